// The receipt layout dialog: loading, the digit filter, saving and the test page.
#include "PaymentsFixture.h"

#include "members/FrmSchedeUtenti.h"
#include "payments/FrmImpostaRicevute.h"
#include "payments/StampaRicevuta.h"
#include "platform/Sound.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

using payments::FrmImpostaRicevute;

// Fixture for the receipt layout dialog: each test opens it, through open() or the card's menu,
// then finds boxes by their data field and reads what the fixture's printer recorded.
class FrmImpostaRicevuteTest : public PaymentsFixture {
protected:
    void open() {
        w = platform::Forms::load<FrmImpostaRicevute>(QLatin1String(FrmImpostaRicevute::kName));
        ASSERT_NE(w, nullptr);
        w->show();
    }
    // The box tagged with this field.
    QLineEdit* box(const char* field) const {
        // Returns the first line edit whose data field tag equals the name, or nullptr when none
        // carries it; callers dereference the result at once, so the field must exist.
        for (QLineEdit* b : w->findChildren<QLineEdit*>())
            if (platform::dataField(b) == QLatin1String(field))
                return b;
        return nullptr;
    }
    void click(const char* name) const {
        QTest::mouseClick(w->control<QWidget>(QLatin1String(name)), Qt::LeftButton);
    }
    QStringList printed() const {
        QStringList out;
        // Reads only the most recent page, so it may be called only after something was printed;
        // each entry contributes its text, in the order the page holds them.
        for (const auto& t : printer.pages.back())
            out << t.text;
        return out;
    }

    FrmImpostaRicevute* w = nullptr;
};

TEST_F(FrmImpostaRicevuteTest, OpensFromTheCardWhichStaysEnabled) {
    auto* card =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    ASSERT_NE(card, nullptr);
    // Opens the dialog through the card's menu action, as an operator would, and not through
    // open().
    card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("mnuImpostaStampeRicevute"))->trigger();
    w = platform::Forms::find<FrmImpostaRicevute>(QLatin1String(FrmImpostaRicevute::kName));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Unlike the payment dialogs, which disable the card while open, this dialog leaves the card
    // usable.
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(w->findChildren<QLineEdit*>().size(), 23);
    // The control array element 22 must be the very widget tagged SecondaRicevuta_y, which ties
    // the control names to the data fields.
    EXPECT_EQ(w->control<QWidget>(QStringLiteral("TxtPosizioneRicevuta(22)")), box("SecondaRicevuta_y"));
}

TEST_F(FrmImpostaRicevuteTest, LoadsEachValueAfterABlank) {
    // Three cases at once: an integer, a NULL and a fraction. Each loaded text starts with a
    // blank, so 150 shows as " 150", NULL as a lone " ", and 2.5 as " 2,5" with a decimal comma.
    exec(QStringLiteral("UPDATE Varie SET Importo_x = 150, Importo_y = NULL, MargineStampa_x = 2.5"));
    open();
    EXPECT_EQ(box("Importo_x")->text(), QStringLiteral(" 150"));
    EXPECT_EQ(box("Importo_y")->text(), QStringLiteral(" "));
    EXPECT_EQ(box("MargineStampa_x")->text(), QStringLiteral(" 2,5"));
    screenshot(w, "FrmImpostaRicevute");
}

TEST_F(FrmImpostaRicevuteTest, OnlyDigitsAndBackspaceReachABox) {
    setLayout({{"Importo_x", 15}});
    open();
    QLineEdit* b = box("Importo_x");
    b->setFocus();
    b->end(false);
    // Clears the sound history so that only the refused keys are counted: "a" and "-" give one
    // sound each, hence 2.
    platform::sound::clearHistory();
    QTest::keyClicks(b, QStringLiteral("a-"));
    EXPECT_EQ(b->text(), QStringLiteral(" 15"));
    EXPECT_EQ(platform::sound::history().size(), 2u);
    // Backspace takes the 5 off " 15", leaving " 1"; the digits "07" then give " 107".
    QTest::keyClick(b, Qt::Key_Backspace);
    QTest::keyClicks(b, QStringLiteral("07"));
    EXPECT_EQ(b->text(), QStringLiteral(" 107"));
}

TEST_F(FrmImpostaRicevuteTest, SavesNumbersAndAnEmptyBoxAsZero) {
    setLayout({{"Importo_x", 150}, {"Importo_y", 60}});
    open();
    box("Importo_x")->setText(QStringLiteral(" 140"));
    // An emptied box must still be written: typeof proves Importo_y is stored as real 0.0, not
    // text or NULL, and an untouched field such as Servizio_x is written as real too.
    box("Importo_y")->setText(QString());
    click("CmdSalva");
    EXPECT_EQ(value(QStringLiteral("SELECT Importo_x FROM Varie")).toDouble(), 140.0);
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(Importo_y) || Importo_y FROM Varie")).toString(),
              QStringLiteral("real0.0"));
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(Servizio_x) FROM Varie")).toString(),
              QStringLiteral("real"));
    // A receipt reads the saved layout.
    payments::StampaRicevutaPagamento(db(), addReceiptPayment(), QStringLiteral("rata"), printer);
    EXPECT_EQ(printed(), QStringList{QStringLiteral("50,00")});
}

TEST_F(FrmImpostaRicevuteTest, TheTestPagePrintsTheTypedValues) {
    setLayout({{"Importo_x", 150},
               {"Importo_y", 60},
               {"Dovuto_x", 150},
               {"Dovuto_y", 70},
               {"NonPagato_x", 150},
               {"NonPagato_y", 80},
               {"Pagato_x", 150},
               {"Pagato_y", 90}});
    open();
    // The test page must use what is typed in the boxes, while a receipt reads only the database.
    box("Importo_x")->setText(QStringLiteral(" 100")); // not saved
    click("CmdStampaProva");
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(printed(), (QStringList{QString::fromUtf8("€ 100,00"), QString::fromUtf8("€ 100,00"),
                                      QString::fromUtf8("€ 20,00"), QString::fromUtf8("€ 80,00")}));
    // The first printed text stands 100 mm across, converted to twips, which is the typed value
    // and not the saved 150.
    EXPECT_DOUBLE_EQ(printer.pages.back().front().x, 100 * platform::kTwipsPerMillimetre);
    // A receipt still uses the saved value.
    payments::StampaRicevutaPagamento(db(), addReceiptPayment(), QStringLiteral("rata"), printer);
    EXPECT_DOUBLE_EQ(printer.pages.back().front().x, 150 * platform::kTwipsPerMillimetre);
}

TEST_F(FrmImpostaRicevuteTest, TheTestPageBlocksAndCopies) {
    setLayout({{"Emittente_x", 10},
               {"Emittente_y", 10},
               {"Intestatario_x", 100},
               {"Intestatario_y", 30},
               {"Servizio_x", 10},
               {"Servizio_y", 60}});
    open();
    click("CmdStampaProva");
    EXPECT_EQ(printed(), (QStringList{"Emittente", "Cognome Nome", "CF RSSMRA80A01H501U", "Indirizzo",
                                      QString::fromUtf8("Città"), "Servizio riga 1", "Servizio riga 2",
                                      "Servizio riga 3"}));
    // A second receipt offset makes the test page print both copies: 8 texts each, 16 in all.
    box("SecondaRicevuta_y")->setText(QStringLiteral(" 148"));
    click("CmdStampaProva");
    EXPECT_EQ(printed().size(), 16);
    savePdf(printer.pages.back(), "pagina-di-prova");
    // Text 8 opens the second copy; it must lie exactly 148 mm, in twips, below text 0.
    EXPECT_DOUBLE_EQ(printer.pages.back()[8].y - printer.pages.back()[0].y,
                     148 * platform::kTwipsPerMillimetre);
}

TEST_F(FrmImpostaRicevuteTest, ATestPageWithoutAPrinterIsReported) {
    setLayout({{"Emittente_x", 10}, {"Emittente_y", 10}});
    open();
    // Makes the fixture's printer report that there is no printer; the message the dialog must
    // show wraps that printer error under the action's name.
    printer.noPrinter = true;
    dialogs.expectMessage(
        platform::failureMessage(QStringLiteral("la stampa di prova"),
                                 platform::PrinterError(platform::printerr::NoPrinter,
                                                        QStringLiteral("Nessuna stampante disponibile"))));
    click("CmdStampaProva");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
}
