// The card's monthly and annual payment reports: the prompts, the rows of pagamenti2 and the run.
#include "EngineWords.h"
#include "PaymentReportsFixture.h"
#include "Reference.h"

namespace {

// Both prompts must match exactly, double spaces included, or the queued answers are not given.
const QString kYearPrompt = QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  ");
const QString kMonthPrompt = QStringLiteral("Inserire il  mese in cifre");

// Every test starts with payments and recharges seeded and the card open.
class CalendarReportsTest : public PaymentReportsFixture {
protected:
    void SetUp() override {
        PaymentReportsFixture::SetUp();
        seedPayments();
        seedRecharges();
        openCard();
    }
    // The command answered; `message` is the one message it is expected to show.
    void monthly(const char* command, const char* year, const char* month, const QString& message = {}) {
        // Answers are queued in the order the command asks, year before month, and all before the
        // command runs.
        dialogs.expectInput(kYearPrompt, QString::fromUtf8(year));
        dialogs.expectInput(kMonthPrompt, QString::fromUtf8(month));
        if (!message.isEmpty())
            dialogs.expectMessage(message);
        trigger(command);
    }
    void annual(const char* command, const char* year, const QString& message = {}) {
        dialogs.expectInput(kYearPrompt, QString::fromUtf8(year));
        if (!message.isEmpty())
            dialogs.expectMessage(message);
        trigger(command);
    }
    // The card's single report control, which every command here drives.
    platform::ReportControl& report() const { return card->Report1(); }
};

// 2005-03-01 and 2005-03-31 are both kept, so a month includes its first and last day.
TEST_F(CalendarReportsTest, AMonthHoldsItsOwnDaysOnlyInThePaymentsOrder) {
    monthly("clienti_mensile", "2005", "3");
    EXPECT_EQ(paymentRows(), (QStringList{"2005-03-01 Marzi | Sala | 0003 | Annuale",
                                          "2005-03-31 Ultimi | Corso - Yoga | 0005 | -"}));
    EXPECT_EQ(headings(), QStringList{QStringLiteral("Mese selezionato :  Marzo 2005")});
    EXPECT_EQ(report().windowTitle(), QStringLiteral("Dettaglio clienti"));
    EXPECT_EQ(report().windowState(), 2);
    EXPECT_EQ(report().dataFile(0), common::ImpostazioniProgramma.PercorsoDBReport);
    // Only the columns the monthly report sets: no receipt, no cash flag.
    EXPECT_EQ(
        platform::scalar(reports(), QStringLiteral("SELECT count(*) FROM pagamenti2 WHERE numeroricevuta "
                                                   "IS NULL AND Contanti = 0"))
            .toInt(),
        2);

    struct Case {
        const char* year;
        const char* month;
        QStringList rows;
    };
    // 2024-02-29 shows leap years are handled; "002" reads as month 2, and "02005" is accepted as
    // a year here, though rate_annuali refuses it below.
    const Case cases[] = {
        {"2024",
         "02",
         {"2024-02-28 Bisesti | Sala | 0006 | Mensile", "2024-02-29 Bisesti | Sala | 0007 | Mensile"}},
        {"2023", "002", {"2023-02-28 Comuni | Sala | 0008 | Mensile"}},
        {"02005", "1", {"2005-01-02 Gennari | Sala | 0001 | Mensile"}},
        {"2006", "3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.month);
        monthly("rata_mensile", c.year, c.month);
        EXPECT_EQ(paymentRows(), c.rows);
    }
    EXPECT_EQ(report().windowTitle(), QStringLiteral("Dettaglio rate"));
    // With no rows for March 2006 the report still runs and prints a zero total.
    EXPECT_TRUE(report().lastDump().contains(QStringLiteral("totals Totale generale: 0 pagamenti")));
}

// Recharges are seeded too, and none of them appears among the four 2005 rows.
TEST_F(CalendarReportsTest, AYearHoldsEveryPaymentOfItsYearButNoRecharge) {
    annual("tipologia_anno", "2005");
    EXPECT_EQ(paymentRows(), (QStringList{"2005-01-02 Gennari | Sala | 0001 | Mensile",
                                          "2005-02-15 Febi | Nuoto | 0002 | Mensile",
                                          "2005-03-01 Marzi | Sala | 0003 | Annuale",
                                          "2005-03-31 Ultimi | Corso - Yoga | 0005 | -"}));
    EXPECT_EQ(headings(), QStringList{QStringLiteral("Anno selezionato :  2005")});
    EXPECT_EQ(report().windowTitle(), QStringLiteral("Dettaglio abbonamenti"));
    EXPECT_TRUE(matchesReference(report().lastDump(),
                                 referencePath(__FILE__, QStringLiteral("anno_abbon_annuale.txt"))));
    keepPdf(QStringLiteral("anno_abbon_annuale"));
    annual("anno_clienti", "2024");
    // The two 2024 rows are the February leap-year pair.
    EXPECT_EQ(paymentRows().size(), 2);
}

// Each refusal is checked against the rows of the last run that succeeded, the 2005 year listing.
TEST_F(CalendarReportsTest, RefusedAnswersLeaveTheLastRowsInPlace) {
    annual("anno_clienti", "2005");
    const QStringList before = paymentRows();
    ASSERT_EQ(before.size(), 4);

    struct Case {
        const char* command;
        std::optional<const char*> year;
        std::optional<const char*> month; // asked only past the year
        const char* message;              // "" none
        const char* title;
    };
    const Case cases[] = {
        {"clienti_mensile", "2005", "0", "Dato errato.", "Messaggio"},
        {"abbon_mensile", "2005", "13", "Dato errato.", "Attenzione"},
        {"clienti_mensile", "2005", "", "", ""},
        {"clienti_mensile", "2005", "marzo", "", ""},
        {"clienti_mensile", "2005", std::nullopt, "", ""},
        {"rata_mensile", "", {}, "", ""},
        {"rata_mensile", std::nullopt, {}, "", ""},
        {"rata_mensile", "duemila", {}, "Dato errato.", "Attenzione"},
        {"rata_mensile", "205", {}, "Inserire l'anno a 4 cifre.", "Attenzione"},
        {"tipologia_anno", "205", {}, "Inserire l'anno a 4 cifre", "Messaggio"},
        {"rate_annuali", "02005", {}, "Dato errato.", "Messaggio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dialogs.expectInput(kYearPrompt,
                            c.year ? std::optional<QString>(QString::fromUtf8(*c.year)) : std::nullopt);
        // The month is asked only after a year that is accepted, here only "2005".
        const bool asksMonth = c.year && QByteArray(*c.year) == "2005";
        if (asksMonth)
            dialogs.expectInput(kMonthPrompt,
                                c.month ? std::optional<QString>(QString::fromUtf8(*c.month)) : std::nullopt);
        // An empty message marks a cancelled or blank answer, which shows nothing at all.
        if (*c.message)
            dialogs.expectMessage(QString::fromUtf8(c.message));
        // The count taken before the run lets the silent cases prove no message was added.
        const size_t shown = dialogs.messages().size();
        trigger(c.command);
        if (*c.message) {
            // Titles differ by command for the same refusal: "Messaggio" for clienti_mensile and
            // "Attenzione" for abbon_mensile.
            EXPECT_EQ(dialogs.messages().back().title, QString::fromUtf8(c.title));
            EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
        } else {
            EXPECT_EQ(dialogs.messages().size(), shown);
        }
        EXPECT_EQ(paymentRows(), before);
    }
}

TEST_F(CalendarReportsTest, TheInstalmentsReportPrintsNoTitleLeftByAnEarlierReport) {
    // A title left by another report must not reach this one's first page.
    report().setFormula(0, QStringLiteral("Titolo = \" Tutti i pagamenti \""));
    annual("rate_annuali", "2005");
    EXPECT_TRUE(report().formula(0).isEmpty());
    EXPECT_TRUE(
        report().lastDump().startsWith(QStringLiteral("--- page 1\ntitle Anno selezionato :  2005 |")));
    EXPECT_TRUE(matchesReference(report().lastDump(),
                                 referencePath(__FILE__, QStringLiteral("anno_rata_annuale.txt"))));
    keepPdf(QStringLiteral("anno_rata_annuale"));
}

TEST_F(CalendarReportsTest, FailuresKeepTheRowsTheyFind) {
    // A missing template: the message, and the rows just built stay.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("abbon_annuale.rpt"))));
    // The missing template is abbon_annuale.rpt even for the monthly command, so that file name
    // must appear in the message.
    monthly(
        "abbon_mensile", "2005", "3",
        QStringLiteral("Errore nella produzione del report 501 Impossibile aprire il modello di report: %1")
            .arg(path(QStringLiteral("abbon_annuale.rpt"))));
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Exclamation);
    // The two March 2005 rows built before the failure are still there.
    EXPECT_EQ(paymentRows().size(), 2);

    // The database fails halfway through the year: the month's rows stay as they were.
    breakFillOn("Marzi");
    annual("anno_clienti", "2005",
           QStringLiteral("Errore nella produzione del report 108 Il database ha rifiutato i dati: ") +
               words::kRefusedData);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(paymentRows().size(), 2);
    // The heading still names the month, so nothing of the failed year run replaced the earlier
    // rows.
    EXPECT_EQ(headings(), QStringList{QStringLiteral("Mese selezionato :  Marzo 2005")});
    mendFill();
}

} // namespace
