// The member's payment view as the desk uses it from the card, and the card's batch receipt
// commands.
#include "PaymentsFixture.h"
#include "Reference.h"

#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/CardMenuBar.h"
#include "members/FrmSchedeUtenti.h"
#include "payments/FrmViewPagamenti.h"
#include "payments/RegistrazioneVersamento.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using members::FrmSchedeUtenti;
using payments::FrmViewPagamenti;

namespace {

// The confirmation the view asks before annulling a payment; the tests match it word for word,
// including the space before the question mark and the trailing space.
const QString kDomandaAnnullo = QString::fromUtf8(
    "Vuoi annullare il pagamento selezionato ? (La ricevuta verrà stampata con la notazione ANNULLATA) ");

} // namespace

// Drives the payment view as the desk reaches it from the member card: showCard sets card, open
// then sets w, and every helper below reads controls of w, so they need open() to have succeeded
// first.
class FrmViewPagamentiTest : public PaymentsFixture {
protected:
    // The receipt layout gets field positions so that printed and reprinted pages place their
    // texts at these coordinates.
    void SetUp() override {
        PaymentsFixture::SetUp();
        // A form as a desk would set it, so the printed pages can be looked at.
        setLayout({{"TipoDocumento_x", 20},
                   {"TipoDocumento_y", 20},
                   {"NumeroRicevuta_x", 150},
                   {"NumeroRicevuta_y", 20},
                   {"DataRicevuta_x", 150},
                   {"DataRicevuta_y", 30},
                   {"Intestatario_x", 20},
                   {"Intestatario_y", 45},
                   {"Servizio_x", 20},
                   {"Servizio_y", 80},
                   {"Importo_x", 150},
                   {"Importo_y", 80},
                   {"Pagato_x", 150},
                   {"Pagato_y", 100}});
    }
    // Only a card that was shown can hold a PDF path set by a test, so it is cleared here before
    // the base fixture is torn down.
    void TearDown() override {
        if (card)
            card->Report1().setPdfOutput({});
        PaymentsFixture::TearDown();
    }
    // Returns null when the shown form is not a FrmSchedeUtenti, so callers can assert on it.
    FrmSchedeUtenti* showCard() {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        return card;
    }
    // Runs one of the card's menu entries by name; card must already be set by showCard.
    void entry(const char* name) { members::eseguiVoceScheda(*card, QLatin1String(name)); }
    // Returns null either when the card cannot be shown or when the v_incassi entry leaves no view
    // loaded, as it does on an empty register.
    FrmViewPagamenti* open() {
        addMember();
        if (!showCard())
            return nullptr;
        entry("v_incassi");
        w = platform::Forms::find<FrmViewPagamenti>(QLatin1String(FrmViewPagamenti::kName));
        return w;
    }
    // A payment of Rossi Mario (visible number 12).
    void pay(const char* data, const char* rata, const char* tipo, double importo,
             const QVariantMap& altro = {}) {
        // The extra fields are copied first and the named ones are inserted after them, so a
        // caller cannot override date, instalment, kind, amount or badge through altro; Importo
        // and ImportoNormale always get the same value.
        QVariantMap c = altro;
        c.insert(QStringLiteral("Data"), QLatin1String(data));
        c.insert(QStringLiteral("rata"), QString::fromUtf8(rata));
        c.insert(QStringLiteral("tipo_rata"), QString::fromUtf8(tipo));
        c.insert(QStringLiteral("Importo"), importo);
        c.insert(QStringLiteral("ImportoNormale"), importo);
        c.insert(QStringLiteral("NumeroBadge"), QStringLiteral("0001"));
        addReceiptPayment(c);
    }
    QString text(const QString& name) const { return w->control<QLineEdit>(name)->text(); }
    // m is the calendar month, so month(3) is the March box and month(9) the September one.
    QString month(int m) const { return text(QStringLiteral("TxtDatiMese(%1)").arg(m)); }
    void click(const char* name) const { w->control<QPushButton>(QLatin1String(name))->click(); }
    QTableWidget* grid() const { return w->control<QTableWidget>(QStringLiteral("DBGrdDettaglio")); }
    // Reads the text of column c for each grid row, top to bottom; every cell in that column must
    // have an item.
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->item(r, c)->text();
        return out;
    }
    // findText gives -1 for a season not in the list, which clears the selection rather than
    // failing.
    void season(const char* testo) const {
        QComboBox* c = w->control<QComboBox>(QStringLiteral("Combo1"));
        c->setCurrentIndex(c->findText(QLatin1String(testo)));
    }

    // Null until showCard runs; TearDown checks it before touching the card's report.
    FrmSchedeUtenti* card = nullptr;
    // Null until open() finds the view, and null again when no view was loaded.
    FrmViewPagamenti* w = nullptr;
};

// No payment is added, so the entry answers with an information box titled "Messaggio" and neither
// opens the view nor disables the card.
TEST_F(FrmViewPagamentiTest, AnEmptyRegisterOpensNothing) {
    ASSERT_TRUE(showCard());
    dialogs.expectMessage(QString::fromUtf8("L'archivio è vuoto."));
    entry("v_incassi");
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(FrmViewPagamenti::kName)));
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    EXPECT_TRUE(card->isEnabled());
}

// With the clock on 31/08/2025 the selected season is 2025-2026, and the list ends one season
// later at 2026-2027; an empty month shows ",00".
TEST_F(FrmViewPagamentiTest, OpensOnTheCurrentSeasonWithTheCardDisabledUntilEsci) {
    fixedClock->set(QDateTime(QDate(2025, 8, 31), QTime(9, 0)));
    ASSERT_TRUE(open());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pagamenti"));
    EXPECT_EQ(text(QStringLiteral("Text1")), QStringLiteral("Rossi"));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("Mario"));
    EXPECT_EQ(text(QStringLiteral("Text3")), QStringLiteral("0001"));
    const QComboBox* stagioni = w->control<QComboBox>(QStringLiteral("Combo1"));
    EXPECT_EQ(stagioni->currentText(), QStringLiteral("2025-2026"));
    EXPECT_EQ(stagioni->itemText(stagioni->count() - 1), QStringLiteral("2026-2027"));
    EXPECT_EQ(w->tipoVisione(), payments::TipoVisione::Totale);
    EXPECT_EQ(month(9), QStringLiteral(",00"));
    click("Command1");
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(FrmViewPagamenti::kName)));
    EXPECT_TRUE(card->isEnabled());
}

// Worked totals for 2004-2005: the two enrolments, spelt "Iscrizione " and "iscrizione", give
// 25,5+25,5 = 51,00. March gives 50+89,70+8 = 147,70, and September gives 50,00. The 02/04/2005
// payment has an empty rata, so April stays ",00" and its 40 is not in the total 51+147,70+50 =
// 248,70, yet it is one of the 7 payments. The 15/09/2005 payment belongs to the next season.
TEST_F(FrmViewPagamentiTest, TheThreeKindsAndTheDetail) {
    pay("2004-09-15", "settembre", "mensile", 50);
    pay("2004-10-01", "", "Iscrizione ", 25.5);
    pay("2004-10-02", "", "iscrizione", 25.5);
    pay("2005-03-01", "marzo", "mensile", 50);
    pay("2005-03-20", "marzo", "trimestrale", 89.7,
        {{"banca", "Banca Uno"}, {"Assegno", 1}, {"Contanti", 0}});
    pay("2005-03-21", "marzo", "ingresso giornaliero", 8);
    pay("2005-04-02", "", "mensile", 40);
    pay("2005-09-15", "settembre", "mensile", 50);
    ASSERT_TRUE(open());
    season("2004-2005");
    EXPECT_EQ(text(QStringLiteral("TxtIscrizione")), QStringLiteral("51,00"));
    EXPECT_EQ(month(3), QStringLiteral("147,70"));
    EXPECT_EQ(month(9), QStringLiteral("50,00"));
    EXPECT_EQ(month(4), QStringLiteral(",00"));
    EXPECT_EQ(text(QStringLiteral("TxtTotale")), QStringLiteral("248,70"));
    EXPECT_EQ(text(QStringLiteral("TxtNumVersamenti")), QStringLiteral("7"));
    screenshot(w, "FrmViewPagamenti_sintesi");

    // Quote drops the daily entrance, so there are 6 payments; the March box then shows the
    // quarterly payment with its date and kind instead of a sum, and April is empty.
    click("CmdQuote");
    EXPECT_EQ(w->control<QGroupBox>(QStringLiteral("FramePagamenti"))->title(),
              QStringLiteral("Pagamenti Quote "));
    EXPECT_EQ(w->control<QGroupBox>(QStringLiteral("FrameDettagli"))->title(),
              QStringLiteral("Pagamenti Quote  - Dettaglio &"));
    EXPECT_EQ(month(3), QStringLiteral("89,70   del 20/03/2005  -  trimestrale"));
    EXPECT_EQ(month(4), QString());
    EXPECT_EQ(text(QStringLiteral("TxtNumVersamenti")), QStringLiteral("6"));

    // Giornalieri keeps only the daily entrance: no enrolment, 8,00 in March, one payment.
    click("CmdGiornalieri");
    EXPECT_EQ(text(QStringLiteral("TxtIscrizione")), QString());
    EXPECT_EQ(month(3), QStringLiteral("8,00"));
    EXPECT_EQ(text(QStringLiteral("TxtNumVersamenti")), QStringLiteral("1"));

    // Dettagli switches to modoVisione 2 and relabels its own button "Sintesi". The grid replaces
    // the month frame and lists the season's seven payments by date.
    click("CmdTotale");
    click("CmdDettagli");
    EXPECT_EQ(w->modoVisione(), 2);
    EXPECT_EQ(w->control<QPushButton>(QStringLiteral("CmdDettagli"))->text(), QStringLiteral("Sintesi"));
    EXPECT_FALSE(w->control<QWidget>(QStringLiteral("CmdCancella"))->isHidden());
    EXPECT_FALSE(w->control<QWidget>(QStringLiteral("FrameEstremiPagamento"))->isHidden());
    EXPECT_TRUE(w->control<QWidget>(QStringLiteral("FramePagamenti"))->isHidden());
    EXPECT_EQ(column(3), QStringList({"15/09/2004", "01/10/2004", "02/10/2004", "01/03/2005", "20/03/2005",
                                      "21/03/2005", "02/04/2005"}));
    EXPECT_EQ(grid()->item(4, 4)->text(), QStringLiteral("89,70"));
    // Row 4 is the 20/03/2005 cheque payment. Selecting it fills the payment frame: Assegno 1
    // checks option 0, and the bank box shows its bank.
    grid()->setCurrentCell(4, 0);
    EXPECT_TRUE(w->control<QRadioButton>(QStringLiteral("OptTipoPagamento(0)"))->isChecked());
    EXPECT_FALSE(w->control<QRadioButton>(QStringLiteral("OptTipoPagamento(3)"))->isChecked());
    EXPECT_EQ(w->control<QRadioButton>(QStringLiteral("OptTipoPagamento(2)"))->text(),
              QStringLiteral("Carta di credidto"));
    EXPECT_EQ(text(QStringLiteral("TxtBanca")), QStringLiteral("Banca Uno"));
    screenshot(w, "FrmViewPagamenti_dettaglio");

    // Another season keeps the detail.
    season("2005-2006");
    // The detail mode survives the season change, and the grid is refilled with that season's
    // single payment.
    EXPECT_EQ(w->modoVisione(), 2);
    EXPECT_EQ(column(3), QStringList({"15/09/2005"}));
    // A second click returns to the summary, hiding CmdCancella again.
    click("CmdDettagli");
    EXPECT_EQ(w->control<QPushButton>(QStringLiteral("CmdDettagli"))->text(), QStringLiteral("Dettaglio"));
    EXPECT_TRUE(w->control<QWidget>(QStringLiteral("CmdCancella"))->isHidden());
}

// The clock sets the season to 2004-2005, and the grid lists by date, so row 1 is the 01/03
// payment with CodiceAbbonamento 7.
TEST_F(FrmViewPagamentiTest, AnAnnulledPaymentLeavesTheViewAtOnceAndIsKept) {
    fixedClock->set(QDateTime(QDate(2005, 3, 25), QTime(9, 0)));
    pay("2005-03-01", "marzo", "mensile", 50, {{"CodiceAbbonamento", 7}});
    pay("2005-02-01", "febbraio", "mensile", 30);
    ASSERT_TRUE(open());
    click("CmdDettagli");
    dialogs.expectMessage(kDomandaAnnullo, platform::Answer::No);
    grid()->setCurrentCell(1, 0);
    click("CmdCancella");
    // Answering No leaves both rows.
    EXPECT_EQ(grid()->rowCount(), 2);

    dialogs.expectMessage(kDomandaAnnullo, platform::Answer::Yes);
    click("CmdCancella");
    // After Yes, the question itself is the last message, with no title.
    EXPECT_EQ(dialogs.messages().back().title, QString());
    // The annulled payment leaves the grid, the total, the count and March at once. Its row stays
    // in the table, flagged Ricevutaannullata, and versamentoGiaPresente still finds member 12,
    // subscription 7, March 2005.
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(text(QStringLiteral("TxtTotale")), QStringLiteral("30,00"));
    EXPECT_EQ(text(QStringLiteral("TxtNumVersamenti")), QStringLiteral("1"));
    EXPECT_EQ(month(3), QStringLiteral(",00"));
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM Pagamenti_1 WHERE Ricevutaannullata = 1 AND Importo = 50")),
              1);
    // The fee dialog still sees it when it looks for the same month.
    EXPECT_TRUE(payments::versamentoGiaPresente(db(), 12, 7, QStringLiteral("marzo"), 2005));

    // The remaining payment is annulled from the Totale view. Another Cancella on the empty grid
    // only asks for a selection, and both rows are still stored.
    click("CmdTotale");
    dialogs.expectMessage(kDomandaAnnullo, platform::Answer::Yes);
    click("CmdCancella");
    EXPECT_EQ(grid()->rowCount(), 0);
    dialogs.expectMessage(QStringLiteral("Selezionare record da annullare "));
    click("CmdCancella");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pagamenti_1")), 2);
}

// Row 0 carries no receipt number, so reprinting it only warns and prints no page.
TEST_F(FrmViewPagamentiTest, ReprintFromTheDetail) {
    fixedClock->set(QDateTime(QDate(2025, 3, 25), QTime(9, 0)));
    pay("2025-03-01", "marzo", "mensile", 50);
    pay("2025-03-02", "", "iscrizione", 20, {{"numeroricevuta", "5/2025"}, {"fineperiodo", "2025-08-31"}});
    ASSERT_TRUE(open());
    click("CmdDettagli");
    dialogs.expectMessage(
        QStringLiteral("Ricevuta non richiesta all'atto del pagamento. Impossibile ristamparla"));
    click("CmdRistampaRicevuta");
    EXPECT_TRUE(printer.pages.empty());

    // Row 1 has receipt 5/2025 and fineperiodo 2025-08-31, so the single page carries the number
    // and "Iscrizione fino a 31/08/2025". The card's selected payment becomes that row, and the
    // concatenation "01" reads stamparicevuta 0, ricevutastampata 1.
    grid()->setCurrentCell(1, 0);
    click("CmdRistampaRicevuta");
    ASSERT_EQ(printer.pages.size(), 1u);
    QStringList testi;
    for (const auto& t : printer.pages[0])
        testi << t.text;
    EXPECT_TRUE(testi.contains(QStringLiteral("5/2025")));
    EXPECT_TRUE(testi.contains(QStringLiteral("Iscrizione fino a 31/08/2025")));
    EXPECT_EQ(card->dati().DataPagamenti_1Sel().value(QStringLiteral("numeroricevuta")).toString(),
              QStringLiteral("5/2025"));
    EXPECT_EQ(value(QStringLiteral("SELECT stamparicevuta || ricevutastampata FROM Pagamenti_1 WHERE "
                                   "numeroricevuta = '5/2025'"))
                  .toString(),
              QStringLiteral("01"));
    savePdf(printer.pages[0], "ristampa");

    // The next page fails to send: the failure box is titled "Errore", and the row's
    // stamparicevuta reads 1 afterwards.
    printer.failNextPage = true;
    dialogs.expectMessage(platform::failureMessage(
        QStringLiteral("la ristampa della ricevuta"),
        platform::PrinterError(platform::printerr::SendFailed, QStringLiteral("Stampa non riuscita"))));
    click("CmdRistampaRicevuta");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    EXPECT_EQ(value(QStringLiteral("SELECT stamparicevuta FROM Pagamenti_1 WHERE numeroricevuta = '5/2025'"))
                  .toInt(),
              1);
}

// With NomiNuovi, month labels count instalments from September: September is Rata 1, August Rata
// 12, and December Rata 4. A second ModificaLabels call keeps that numbering instead of shifting
// it, and the boxes still sum by calendar month.
TEST_F(FrmViewPagamentiTest, NewNamesRelabelOnceAndTheBoxesStillSumByMonth) {
    fixedClock->set(QDateTime(QDate(2005, 3, 25), QTime(9, 0)));
    common::ImpostazioniProgramma.NomiNuovi = true;
    pay("2004-09-10", "settembre", "mensile", 50);
    ASSERT_TRUE(open());
    const auto label = [&](const char* name) { return w->control<QLabel>(QLatin1String(name))->text(); };
    EXPECT_EQ(label("LblMese(9)"), QStringLiteral("Rata 1"));
    EXPECT_EQ(label("LblMese(8)"), QStringLiteral("Rata 12"));
    EXPECT_EQ(label("LblIscrizione"), QStringLiteral("Quota Sociale"));
    w->ModificaLabels();
    EXPECT_EQ(label("LblMese(9)"), QStringLiteral("Rata 1"));
    EXPECT_EQ(label("LblMese(12)"), QStringLiteral("Rata 4"));
    EXPECT_EQ(month(9), QStringLiteral("50,00"));
}

// Payments span an earlier season, a daily entrance and an annulled fee, so the reference dump
// shows which ones the season's report prints.
TEST_F(FrmViewPagamentiTest, TheReportPrintsTheYearOfTheSeasonsFirstYear) {
    fixedClock->set(QDateTime(QDate(2005, 3, 25), QTime(9, 0)));
    pay("2004-01-15", "gennaio", "mensile", 50, {{"numeroricevuta", "1/2004"}});
    pay("2004-09-15", "settembre", "mensile", 45.5);
    pay("2004-10-01", "", "ingresso giornaliero", 8);
    pay("2004-11-01", "novembre", "mensile", 50, {{"Ricevutaannullata", 1}});
    pay("2005-01-15", "gennaio", "mensile", 50);
    ASSERT_TRUE(open());
    // The report template must sit under the fixture's path; it is removed later to provoke the
    // open error.
    ASSERT_TRUE(QFile::copy(
        QDir(QStringLiteral(TEMPLATES_DIR)).filePath(QStringLiteral("dettaglio_clienti_annuale_2.rpt")),
        path(QStringLiteral("dettaglio_clienti_annuale_2.rpt"))));
    // The PDF goes to SCREENSHOT_DIR when that variable is set, otherwise under the fixture's
    // path; TearDown clears this output.
    const QString pdf =
        qEnvironmentVariable("SCREENSHOT_DIR").isEmpty()
            ? path(QStringLiteral("dettaglio.pdf"))
            : QDir(qEnvironmentVariable("SCREENSHOT_DIR")).filePath(QStringLiteral("dettaglio.pdf"));
    card->Report1().setPdfOutput(pdf);
    click("CmdQuote");
    w->findChild<QAction*>(QStringLiteral("stampa"))->trigger();
    EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Dettaglio clienti"));
    EXPECT_TRUE(
        matchesReference(card->Report1().lastDump(), referencePath(__FILE__, "dettaglio_clienti.txt")));

    // Without the template the "stampa" action reports error 501 with the missing path, under an
    // exclamation icon titled "Attenzione".
    QFile::remove(path(QStringLiteral("dettaglio_clienti_annuale_2.rpt")));
    dialogs.expectMessage(
        QStringLiteral("Errore nella produzione del report 501 Impossibile aprire il modello di report: %1")
            .arg(path(QStringLiteral("dettaglio_clienti_annuale_2.rpt"))));
    w->findChild<QAction*>(QStringLiteral("stampa"))->trigger();
    const platform::MessageRequest& m = dialogs.messages().back();
    EXPECT_EQ(m.icon, platform::Icon::Exclamation);
    EXPECT_EQ(m.title, QStringLiteral("Attenzione"));
}

// The year prompt rejects "05" as too short and "abcd" as wrong data before it accepts 2005.
// Cancelling the start number is told "Dato non numerico." and asked again. The range 10–12 prints
// receipts 10/2005 and 12/2005, two pages.
TEST_F(FrmViewPagamentiTest, BatchCommandsAskUntilAnswered) {
    addMember();
    ASSERT_TRUE(showCard());
    const qint64 dieci = addReceiptPayment({{"numeroricevuta", "10/2005"}, {"Data", "2005-01-10"}});
    addReceiptPayment({{"numeroricevuta", "12/2005"}, {"Data", "2005-01-12"}});
    addReceiptPayment(
        {{"numeroricevuta", "13/2005"}, {"Data", "2005-02-01"}, {"stampadifferitaricevuta", 1}});

    dialogs.expectInput(QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  "), QStringLiteral("05"))
        .expectMessage(QStringLiteral("Inserire l'anno a 4 cifre."))
        .expectInput(QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  "), QStringLiteral("abcd"))
        .expectMessage(QStringLiteral("Dato errato."))
        .expectInput(QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  "), QStringLiteral("2005"))
        .expectInput(QStringLiteral("Inserire numero ricevuta iniziale  "), std::nullopt)
        .expectMessage(QStringLiteral("Dato non numerico."))
        .expectInput(QStringLiteral("Inserire numero ricevuta iniziale  "), QStringLiteral("10"))
        .expectInput(QStringLiteral("Inserire numero ricevuta finale  "), QStringLiteral("12"))
        .expectMessage(QStringLiteral("Ricevute  stampate 2"));
    entry("mnuStampaRicevuteNumero");
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("Messaggio"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::None);
    EXPECT_EQ(printer.pages.size(), 2u);
    if (printer.pages.size() == 2u)
        savePdf(printer.pages[1], "lotto");

    // A blank year ends the command with no further prompt.
    dialogs.expectInput(QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  "), QStringLiteral(" "))
        .expectMessage(QStringLiteral("Dato richiesto non inserito. Funzione terminata"));
    entry("mnuStampaRicevuteNumero");

    // An empty start date is told and asked again, 32/01/2005 is rejected, and the range
    // 10/01–11/01 prints only receipt 10, marking it ricevutastampata.
    dialogs.expectInput(QStringLiteral("Inserire data iniziale  "), QString())
        .expectMessage(QStringLiteral("Dato richiesto non inserito. "))
        .expectInput(QStringLiteral("Inserire data iniziale  "), QStringLiteral("32/01/2005"))
        .expectMessage(QStringLiteral("Dato errato."))
        .expectInput(QStringLiteral("Inserire data iniziale  "), QStringLiteral("10/01/2005"))
        .expectInput(QStringLiteral("Inserire data finale  "), QStringLiteral("11/01/2005"));
    entry("mnuStampaRicevuteData");
    EXPECT_EQ(printer.pages.size(), 3u);
    EXPECT_EQ(value(QStringLiteral("SELECT ricevutastampata FROM Pagamenti_1 WHERE Id = ?"), {dieci}).toInt(),
              1);

    // The two deferred runs add one page between them, so the flagged 13/2005 receipt is printed
    // once.
    entry("mnuStampaRicevuteDifferite");
    entry("mnuStampaRicevuteDifferite");
    EXPECT_EQ(printer.pages.size(), 4u);

    // mnuPrintReceipt answers only that the command is disabled.
    dialogs.expectMessage(QStringLiteral("Errore - Comando disabilitato"));
    members::eseguiVoceScheda(*card, QStringLiteral("mnuPrintReceipt"));
}
