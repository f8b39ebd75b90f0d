// The period dialog Form15 opened by the card's eight report commands, and the period reports and
// cash sheet it produces.
#include "EngineWords.h"
#include "PaymentReportsFixture.h"
#include "Reference.h"
#include "WindowClick.h"
#include "WindowKeys.h"
#include "reports/Form15.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <vector>

namespace {

class PeriodDialogTest : public PaymentReportsFixture {
protected:
    // Finds the open Form15 by its registered name. It returns null once the dialog has unloaded,
    // which is how the tests tell whether it stayed.
    reports::Form15* dialog() const {
        return platform::Forms::find<reports::Form15>(QString::fromLatin1(reports::Form15::kName));
    }
    // MaskEdBox1 takes the period's start and MaskEdBox2 its end, as setDates passes them.
    QLineEdit* box(const char* name) const { return dialog()->control<QLineEdit>(QLatin1String(name)); }
    // Besides needing the dialog, this expects the card disabled while the dialog is open. The
    // assertion ends only this helper on failure.
    void open(const char* command) {
        trigger(command);
        ASSERT_NE(dialog(), nullptr) << command;
        EXPECT_FALSE(card->isEnabled());
    }
    void setDates(const char* da, const char* a) {
        box("MaskEdBox1")->setText(QString::fromUtf8(da));
        box("MaskEdBox2")->setText(QString::fromUtf8(a));
    }
    void choose(const char* option) {
        // The click lands a few pixels inside the button's corner.
        QTest::mouseClick(dialog()->control<QRadioButton>(QLatin1String(option)), Qt::LeftButton, {},
                          QPoint(5, 5));
    }
    // Command1 is the dialog's Ok. settle afterwards lets a dialog that unloads be destroyed
    // before the caller checks for it.
    void ok() {
        QTest::mouseClick(dialog()->control<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
        settle();
    }
    // The command, the period typed, the option chosen and "Ok": the dialog is gone.
    void produce(const char* command, const char* da, const char* a, const char* option = "OptTutto",
                 const char* detail = "OptDettagliato") {
        // Both radio choices are always made, even for kinds that ignore the detail option.
        open(command);
        setDates(da, a);
        choose(option);
        choose(detail);
        ok();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(card->isEnabled());
    }
    // The same control serves every run, so its window state, formula, files and last dump carry
    // over from the previous produce in a test.
    platform::ReportControl& report() const { return card->Report1(); }
};

// Each command presets its kind on opening. The three previous-season kinds give 01/09/2025 to
// 31/08/2026 whether today is in March or October 2026. The period kinds and the cash sheet give
// today in both boxes, and the chart leaves both empty. Every kind starts on OptTutto and
// OptDettagliato, and only the cash sheet changes the window title.
TEST_F(PeriodDialogTest, EachCommandPresetsTheDialogByItsKind) {
    openCard();
    struct Case {
        const char* command;
        QDate today;
        const char* da;
        const char* a;
    };
    const Case cases[] = {
        {"periodo_pre_clienti", QDate(2026, 3, 15), "01/09/2025", "31/08/2026"},
        {"periodo_pre_clienti", QDate(2026, 10, 15), "01/09/2025", "31/08/2026"},
        {"periodo_pre_abbonamenti", QDate(2026, 3, 15), "01/09/2025", "31/08/2026"},
        {"periodo_pre_abbonamenti", QDate(2026, 10, 15), "01/09/2025", "31/08/2026"},
        {"periodo_pre_rate", QDate(2026, 3, 15), "01/09/2025", "31/08/2026"},
        {"periodo_pre_rate", QDate(2026, 10, 15), "01/09/2025", "31/08/2026"},
        {"clienti_periodo", QDate(2026, 3, 15), "15/03/2026", "15/03/2026"},
        {"abbon_periodo", QDate(2026, 3, 15), "15/03/2026", "15/03/2026"},
        {"rata_periodo", QDate(2026, 10, 15), "15/10/2026", "15/10/2026"},
        {"mnuFoglioCassa", QDate(2026, 3, 15), "15/03/2026", "15/03/2026"},
        {"grafico", QDate(2026, 3, 15), "//", "//"},
    };
    // The plain height comes from the most recent non-cash case, so the cash-sheet case must come
    // after at least one plain case in the table.
    int plainHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The clock is set before opening because the presets are computed when the dialog opens.
        fixedClock->set(QDateTime(c.today, QTime(10, 0)));
        open(c.command);
        EXPECT_EQ(box("MaskEdBox1")->text(), QString::fromUtf8(c.da));
        EXPECT_EQ(box("MaskEdBox2")->text(), QString::fromUtf8(c.a));
        EXPECT_TRUE(dialog()->control<QRadioButton>(QStringLiteral("OptTutto"))->isChecked());
        EXPECT_TRUE(dialog()->control<QRadioButton>(QStringLiteral("OptDettagliato"))->isChecked());
        const bool cash = QLatin1String(c.command) == QLatin1String("mnuFoglioCassa");
        EXPECT_EQ(dialog()->windowTitle(),
                  cash ? QStringLiteral("Foglio Cassa") : QStringLiteral("report periodo"));
        screenshot(dialog(), QStringLiteral("Form15_") + QString::fromUtf8(c.command));
        // The cash sheet's dialog must be exactly 1455 twips taller than the plain one, measured
        // by pixel difference converted to twips.
        if (!cash)
            plainHeight = dialog()->height();
        else
            EXPECT_EQ(platform::pixelsToTwips(dialog()->height() - plainHeight), 1455);
        // F1 writes today into the box that has it, and nowhere else.
        fixedClock->set(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        // F1 reads the clock when the key is pressed, not when the dialog opened; moving the clock
        // to 1 December 2026 shows which one was used.
        QTest::keyClick(box("MaskEdBox2"), Qt::Key_F1);
        EXPECT_EQ(box("MaskEdBox2")->text(), QStringLiteral("01/12/2026"));
        EXPECT_EQ(box("MaskEdBox1")->text(), QString::fromUtf8(c.da));
        QTest::keyClick(box("MaskEdBox1"), Qt::Key_F1);
        EXPECT_EQ(box("MaskEdBox1")->text(), QStringLiteral("01/12/2026"));

        // Command2 closes without producing anything. The dialog unloads and the card is enabled
        // again.
        QTest::mouseClick(dialog()->control<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
        settle();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(card->isEnabled());
    }
}

TEST_F(PeriodDialogTest, TheChartWithoutDatesIsRefusedAndTheDialogStays) {
    seedPayments();
    openCard();
    open("grafico");
    // The expected message is registered before Ok, because the message box appears during that
    // click.
    dialogs.expectMessage(QStringLiteral("I dati sono errati."));
    ok();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(card->isEnabled());
    // Corrected, the same dialog prints.
    setDates("01/01/2005", "31/12/2005");
    ok();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(report().windowTitle(), QStringLiteral("Grafico"));
    // The printed output's dump is compared with a reference text kept beside this source file.
    EXPECT_TRUE(
        matchesReference(report().lastDump(), referencePath(__FILE__, QStringLiteral("grafico_1.txt"))));
    keepPdf(QStringLiteral("grafico_1"));
}

// The period typed as the operator types it: right after the dialog opens on "da", after a click at
// the centre of "da" empty, and after a click past a box's last place, the box empty or preset.
TEST_F(PeriodDialogTest, TypedDatesGoIntoTheBoxesFromTheirStart) {
    // Typed digits fill the mask from its first place and skip the slashes. "01012005" becomes
    // 01/01/2005.
    seedPayments();
    openCard();
    struct Case {
        const char* command;
        bool clickOnDa; // the click on "da" that already has the focus, or none
        const char* title;
    };
    const Case cases[] = {
        {"grafico", false, "Grafico"},
        {"grafico", true, "Grafico"},
        {"mnuFoglioCassa", false, "Foglio Cassa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.clickOnDa ? " click" : ""));
        open(c.command);
        settle();
        // The "da" box already has the focus after opening; this click checks that clicking it
        // again does not move typing away from its start.
        if (c.clickOnDa)
            testsupport::clickOnWindow(box("MaskEdBox1"));
        testsupport::typeOnWindow(dialog(), QStringLiteral("01012005"));
        // A click past the last place of the empty "a" box still types from its start.
        testsupport::clickOnPlace(box("MaskEdBox2"), 10);
        testsupport::typeOnWindow(dialog(), QStringLiteral("31032005"));
        EXPECT_EQ(box("MaskEdBox1")->text().toStdString(), "01/01/2005");
        EXPECT_EQ(box("MaskEdBox2")->text().toStdString(), "31/03/2005");
        // Back into the whole date: typing writes over it.
        testsupport::clickOnPlace(box("MaskEdBox1"), 10);
        testsupport::typeOnWindow(dialog(), QStringLiteral("01032005"));
        EXPECT_EQ(box("MaskEdBox1")->text().toStdString(), "01/03/2005");
        // Ok is clicked through the window here instead of with QTest::mouseClick.
        testsupport::clickOnWindow(dialog()->control(QStringLiteral("Command1")));
        settle();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(report().windowTitle(), QString::fromUtf8(c.title));
        // The heading uses the dates as typed, with two spaces on each side of the colon, and only
        // the March period appears.
        EXPECT_EQ(headings(), QStringList{QStringLiteral("Periodo  :  01/03/2005 - 31/03/2005")});
    }
}

// In March 2005, OptTutto gives the two live payments, Marzi and Ultimi (Annullati is annulled and
// left out), followed by both recharges. OptNoPrep keeps only the payments and OptSoloPrepagato
// only the recharges. A recharge row carries "Prepagato" with leading spaces as its type, the card
// number as its badge and a NULL rate type.
TEST_F(PeriodDialogTest, TheRowOptionsChooseThePaymentsAndTheRecharges) {
    seedPayments();
    seedRecharges();
    openCard();
    const QString payments[] = {"2005-03-01 Marzi | Sala | 0003 | Annuale",
                                "2005-03-31 Ultimi | Corso - Yoga | 0005 | "};
    const QString recharges[] = {"2005-03-01 Ricariche |          Prepagato | 0042 | -",
                                 "2005-03-20 Ricariche |          Prepagato | 0042 | -"};
    struct Case {
        const char* option;
        QStringList rows;
    };
    const Case cases[] = {
        {"OptTutto", {payments[0], payments[1], recharges[0], recharges[1]}},
        {"OptNoPrep", {payments[0], payments[1]}},
        {"OptSoloPrepagato", {recharges[0], recharges[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        produce("clienti_periodo", "01/03/2005", "31/03/2005", c.option);
        EXPECT_EQ(paymentRows(), c.rows);
        EXPECT_EQ(headings(), QStringList{QStringLiteral("Periodo  :  01/03/2005 - 31/03/2005")});
    }
    // A payment keeps every column; the recharge its date and amount.
    EXPECT_EQ(platform::scalar(reports(), QStringLiteral("SELECT sum(Importo) FROM pagamenti2")).toDouble(),
              35.5);
    // Rebuilt with every row so that Marzi's payment is present again. Its receipt "3/2005" joined
    // with Contanti 1 reads "3/20051".
    produce("clienti_periodo", "01/03/2005", "31/03/2005");
    EXPECT_EQ(platform::scalar(reports(), QStringLiteral("SELECT numeroricevuta || Contanti FROM pagamenti2 "
                                                         "WHERE Cognome = 'Marzi'"))
                  .toString(),
              QStringLiteral("3/20051"));
    EXPECT_TRUE(matchesReference(report().lastDump(),
                                 referencePath(__FILE__, QStringLiteral("marzo_dettaglio_clienti.txt"))));
    keepPdf(QStringLiteral("marzo_dettaglio_clienti"));
}

// A one-day period keeps both ends, so the payment and the recharge of 1 March both appear. When
// the start is after the end, no rows are built and no message is shown, yet the report still runs
// and prints a zero total.
TEST_F(PeriodDialogTest, OneDayAndABackwardPeriod) {
    seedPayments();
    seedRecharges();
    openCard();
    produce("abbon_periodo", "01/03/2005", "01/03/2005");
    EXPECT_EQ(paymentRows(), (QStringList{"2005-03-01 Marzi | Sala | 0003 | Annuale",
                                          "2005-03-01 Ricariche |          Prepagato | 0042 | -"}));
    // From after to: an empty report without a word.
    produce("abbon_periodo", "31/03/2005", "01/03/2005");
    EXPECT_TRUE(paymentRows().isEmpty());
    EXPECT_TRUE(report().lastDump().contains(QStringLiteral("totals Totale generale: 0 pagamenti")));
}

// A cash sheet of recharges alone builds its two rows. With only an annulled payment on file,
// OptTutto and OptNoPrep give "nessun record presente" titled "Messaggio". The dialog stays, the
// card is enabled again, and the previous build's two rows remain.
TEST_F(PeriodDialogTest, WithoutAnyPaymentOnlyTheRechargesPrint) {
    seedRecharges();
    openCard();
    produce("mnuFoglioCassa", "01/03/2005", "31/03/2005", "OptSoloPrepagato");
    EXPECT_EQ(paymentRows().size(), 2);

    // Payments asked for, none on record (an annulled one does not count): the dialog stays over the
    // card enabled again, and the rows of the last build stay.
    payment("2005-03-15", "Annullati", "999.00", "Sala", "Mensile", true, true);
    for (const char* option : {"OptTutto", "OptNoPrep"}) {
        SCOPED_TRACE(option);
        // On the second pass the dialog is still open from the refusal, and the command is chosen
        // again over it.
        open("mnuFoglioCassa");
        setDates("01/03/2005", "31/03/2005");
        choose(option);
        dialogs.expectMessage(QStringLiteral("nessun record presente"));
        ok();
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
        ASSERT_NE(dialog(), nullptr);
        EXPECT_TRUE(card->isEnabled());
        EXPECT_EQ(paymentRows().size(), 2);
    }
}

// The chart over an empty book is refused with "nessun record presente" and its dialog stays.
// Choosing the cash sheet over it re-presets the dialog: today in the boxes, its title, and 1455
// twips of extra height. Choosing periodo_pre_rate then brings back the season dates, the plain
// title and the plain height.
TEST_F(PeriodDialogTest, ACommandChosenWhileTheDialogStaysOpenPresetsItForTheNewKind) {
    openCard();
    fixedClock->set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    open("grafico");
    dialogs.expectMessage(QStringLiteral("nessun record presente"));
    setDates("01/03/2026", "02/03/2026");
    ok();
    ASSERT_NE(dialog(), nullptr);
    const int plainHeight = dialog()->height();

    open("mnuFoglioCassa");
    EXPECT_EQ(common::programma().TipoReport, 100);
    EXPECT_EQ(box("MaskEdBox1")->text(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Foglio Cassa"));
    EXPECT_EQ(platform::pixelsToTwips(dialog()->height() - plainHeight), 1455);
    open("periodo_pre_rate");
    EXPECT_EQ(box("MaskEdBox1")->text(), QStringLiteral("01/09/2025"));
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("report periodo"));
    EXPECT_EQ(dialog()->height(), plainHeight);
}

// Each previous-season kind prints its own template whatever the detail chosen, while the cash
// sheet's detail picks one of its three templates. The period kinds leave the window state at 2,
// while the cash sheet keeps the 0 set before each case. After a successful run the data file is
// the reports database and formula(0) is empty, the cash sheet included.
TEST_F(PeriodDialogTest, KindsPrintTheirTemplatesAndOnlyTheCashSheetReadsTheDetail) {
    seedPayments();
    seedRecharges();
    openCard();
    struct Case {
        const char* command;
        const char* detail;
        const char* title;
        const char* file;
        int windowState;
    };
    const Case cases[] = {
        {"periodo_pre_clienti", "OptSintetico2", "Dettaglio clienti", "dettaglio_clienti_annuale.rpt", 2},
        {"periodo_pre_abbonamenti", "OptSintetico1", "Dettaglio abbonamenti", "abbon_annuale.rpt", 2},
        {"periodo_pre_rate", "OptSintetico2", "Dettaglio rate", "rata_annuale.rpt", 2},
        {"mnuFoglioCassa", "OptDettagliato", "Foglio Cassa", "fogliocassa.rpt", 0},
        {"mnuFoglioCassa", "OptSintetico1", "Foglio Cassa", "fogliocassasintetico1.rpt", 0},
        {"mnuFoglioCassa", "OptSintetico2", "Foglio Cassa", "fogliocassasintetico2.rpt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.detail);
        // The cash sheet leaves the window state as it finds it.
        report().setWindowState(0);
        produce(c.command, "01/01/2005", "31/12/2005", "OptTutto", c.detail);
        EXPECT_EQ(report().windowTitle(), QString::fromUtf8(c.title));
        // The expected path ends in a backslash and the template's file name.
        EXPECT_TRUE(report().reportFile().endsWith(QLatin1Char('\\') + QString::fromUtf8(c.file)));
        EXPECT_EQ(report().windowState(), c.windowState);
        EXPECT_EQ(report().dataFile(0), common::ImpostazioniProgramma.PercorsoDBReport);
        EXPECT_TRUE(report().formula(0).isEmpty());
        // chopped(4) drops ".rpt", so "fogliocassa.rpt" names the references "fogliocassa.txt" and
        // "fogliocassa".
        const QString name = QString::fromUtf8(c.file).chopped(4);
        EXPECT_TRUE(
            matchesReference(report().lastDump(), referencePath(__FILE__, name + QStringLiteral(".txt"))));
        keepPdf(name);
    }
}

// The dialog unloads after its run and the card comes back enabled; the preview stays in front of
// it, owned by it, the active window, at a readable size; the next run opens maximised.
TEST_F(PeriodDialogTest, ThePreviewIsTheActiveWindowInFrontOfTheCard) {
    seedPayments();
    openCard();
    report().setPdfOutput({});
    std::vector<QPointer<QPrintPreviewDialog>> previews;
    // The destructor clears the static observer whenever the test leaves, failed assertions
    // included. Otherwise the lambda would outlive the local vector it captures.
    struct ForgetObserver {
        ~ForgetObserver() { platform::ReportControl::setPreviewObserver(nullptr); }
    } forget;
    // QPointer lets a preview that has been deleted show as null instead of as a dangling pointer.
    platform::ReportControl::setPreviewObserver([&](QPrintPreviewDialog* d) { previews.emplace_back(d); });
    report().setWindowState(0);
    produce("clienti_periodo", "01/01/2005", "31/12/2005");
    settle();
    produce("clienti_periodo", "01/03/2005", "31/03/2005");
    settle();

    // Two runs give two previews, both still visible, both transient to the card's window and both
    // fitted to width. The active window is the latest one.
    ASSERT_EQ(previews.size(), 2U);
    for (const auto& preview : previews) {
        ASSERT_FALSE(preview.isNull());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(preview->windowHandle()->transientParent(), card->windowHandle());
        EXPECT_EQ(preview->findChild<QPrintPreviewWidget*>()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    }
    EXPECT_EQ(QApplication::activeWindow(), previews.back());
    // The first run started from window state 0 and opens unmaximised but at least 8/10 of the
    // available width, e.g. at least 1536 pixels on a 1920-pixel screen. The second opens
    // maximised.
    EXPECT_FALSE(previews.front()->windowState() & Qt::WindowMaximized);
    EXPECT_GE(previews.front()->width(), previews.front()->screen()->availableGeometry().width() * 8 / 10);
    EXPECT_TRUE(previews.back()->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(card->isEnabled());
    // Closed and flushed so the previews do not outlive this test.
    for (const auto& preview : previews)
        preview->close();
    settle();
}

// The cash sheet's printed title follows the row option: the dump starts with "title" followed by
// the formula's text, spaces included. The detail stays OptSintetico2 for all three, and
// formula(0) is empty again after each run.
TEST_F(PeriodDialogTest, TheCashSheetIsTitledByTheRowOption) {
    seedPayments();
    seedRecharges();
    openCard();
    const struct {
        const char* option;
        const char* title;
    } cases[] = {{"OptTutto", " Tutti i pagamenti "},
                 {"OptNoPrep", " Solo Abbonamenti "},
                 {"OptSoloPrepagato", " Solo prepagato "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        produce("mnuFoglioCassa", "01/03/2005", "31/03/2005", c.option, "OptSintetico2");
        EXPECT_TRUE(report().lastDump().startsWith(
            QStringLiteral("--- page 1\ntitle %1 |").arg(QString::fromUtf8(c.title))))
            << report().lastDump().toStdString();
        EXPECT_TRUE(report().formula(0).isEmpty());
    }
}

TEST_F(PeriodDialogTest, FailuresOfTheBuildAndOfTheRuns) {
    seedPayments();
    openCard();
    // The whole of 2005 gives four rows: five payments, less the annulled one.
    produce("clienti_periodo", "01/01/2005", "31/12/2005");
    const QStringList before = paymentRows();
    ASSERT_EQ(before.size(), 4);

    // The database fails halfway: the dialog stays over the card enabled, the last build's rows stay.
    breakFillOn("Ultimi");
    // The March build of rata_periodo reaches Ultimi's row and aborts.
    open("rata_periodo");
    setDates("01/03/2005", "31/03/2005");
    dialogs.expectMessage(
        QStringLiteral("Errore nella produzione del report 108 Il database ha rifiutato i dati: ") +
        words::kRefusedData);
    ok();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(card->isEnabled());
    // pagamenti2 is unchanged from the full-year build, so Marzi's March row, which comes before
    // Ultimi's, is not left behind either.
    EXPECT_EQ(paymentRows(), before);
    // The trigger is removed before the dialog closes so that the builds below can store Ultimi.
    mendFill();
    QTest::mouseClick(dialog()->control<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    settle();

    // A period report whose template is missing: the message, the card enabled, the dialog gone.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("rata_annuale.rpt"))));
    dialogs.expectMessage(
        QStringLiteral("Errore nella produzione del report 501 Impossibile aprire il modello di report: %1")
            .arg(path(QStringLiteral("rata_annuale.rpt"))));
    produce("rata_periodo", "01/03/2005", "31/03/2005");
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Exclamation);
    EXPECT_EQ(paymentRows().size(), 2);
    EXPECT_EQ(report().windowState(), 2);

    // The cash sheet's own message; its formula stays for the next run to replace.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("fogliocassa.rpt"))));
    dialogs.expectMessage(
        QStringLiteral(
            "FILE fogliocassa.rpt INVALIDO ERRORE 501  Impossibile aprire il modello di report: %1")
            .arg(path(QStringLiteral("fogliocassa.rpt"))));
    produce("mnuFoglioCassa", "01/03/2005", "31/03/2005");
    EXPECT_EQ(dialogs.messages().back().title, QString());
    EXPECT_EQ(report().formula(0), QStringLiteral("Titolo = \" Tutti i pagamenti \""));
}

// With an operator password set, the cash-sheet command first opens FrmPassword. After a wrong
// answer and its message, no period dialog opens, the card is enabled, and TipoReport still holds
// 3, so the report kind is not switched before the password is accepted.
TEST_F(PeriodDialogTest, ARefusedPasswordLeavesTheCardAndTheKindAsTheyWere) {
    openCard();
    auto& s = common::ImpostazioniProgramma;
    s.PasswordOperatore = QStringLiteral("*****abc");
    s.PasswordImpostata = true;
    common::programma().TipoReport = 3;
    trigger("mnuFoglioCassa");
    platform::Form* prompt = platform::Forms::find(QStringLiteral("FrmPassword"));
    ASSERT_NE(prompt, nullptr);
    prompt->control<QLineEdit>(QStringLiteral("TxtPassword(0)"))->setText(QStringLiteral("abd"));
    dialogs.expectMessage(QString::fromUtf8("La password è sbagliata"));
    QTest::mouseClick(prompt->control<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(common::programma().TipoReport, 3);
}

} // namespace
