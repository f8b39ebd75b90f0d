// The fee and daily-entry dialog driven as the desk uses it: opened from the card's "Pagamento
// quote", types chosen, amounts typed, "Salva" with its questions, the debt, and the ways out.
#include "payments/FrmPagaQuote.h"
#include "EngineWords.h"
#include "HeldLock.h"
#include "PaymentsFixture.h"
#include "WindowClick.h"
#include "common/ProgramContext.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "payments/Rate.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using members::FrmSchedeUtenti;
using payments::FrmPagaQuote;
using platform::Answer;

namespace {

// Title the dialog gives to its warnings, compared in several tests.
const QString kAttenzione = QStringLiteral("Attenzione");

// Fixture for the fee dialog; SetUp adds one member, and each test adds the subscriptions and
// payments it needs before opening.
class FrmPagaQuoteTest : public PaymentsFixture {
protected:
    void SetUp() override {
        PaymentsFixture::SetUp();
        socio = addMember();
    }

    // ricevutaGuasta makes the recorded receipt step fail, which the failed-write test turns into
    // "Errore 102 numerazione". Returns nullptr when the card's pay button opened no fee dialog,
    // as for a subscription paid in instalments.
    FrmPagaQuote* apri(bool ricevutaGuasta = false) {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        EXPECT_NE(card, nullptr);
        EXPECT_TRUE(card->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), socio));
        // Shows the card's subscriptions through a direct call, before the pay button is clicked.
        card->CmdMostraAbbonamenti_Click();
        card->findChild<QPushButton*>(QStringLiteral("CmdPagaQuota"))->click();
        dialogo = platform::Forms::find<FrmPagaQuote>(QLatin1String(FrmPagaQuote::kName));
        // The recorder replaces the receipt delivery at once after opening, before anything is
        // saved.
        if (dialogo)
            dialogo->impostaConsegnaRicevuta(std::make_unique<RicevutaRegistrata>(ricevuta, ricevutaGuasta));
        return dialogo;
    }
    QLineEdit* box(const char* n) const { return dialogo->findChild<QLineEdit*>(QLatin1String(n)); }
    QString text(const char* n) const { return box(n)->text(); }
    QComboBox* combo(const char* n) const { return dialogo->findChild<QComboBox*>(QLatin1String(n)); }
    QPushButton* button(const char* n) const { return dialogo->findChild<QPushButton*>(QLatin1String(n)); }
    // isHidden reads the widget's own hidden flag, so the result does not depend on whether the
    // dialog's parents are shown.
    bool visible(const char* n) const { return !dialogo->findChild<QWidget*>(QLatin1String(n))->isHidden(); }
    void scegli(const char* tipo) {
        QComboBox* c = combo("CmbTipoQuota");
        // findText gives -1 for a text not in the list, and index -1 clears the selection, so a
        // misspelt type leaves no type chosen.
        c->setCurrentIndex(c->findText(QLatin1String(tipo)));
    }
    // Typed as the operator types, key by key through the amount filter.
    void digita(const char* n, const QString& testo) {
        box(n)->clear();
        // Key by key, so the box's filter and its per-key handlers run, for example proposing the
        // amount as paid.
        QTest::keyClicks(box(n), testo);
    }
    // setText skips the key filter; it is used to put in text the filter would stop, such as a
    // slashed date or "niente".
    void scrivi(const char* n, const QString& testo) { box(n)->setText(testo); }
    void salva() { button("Command2")->click(); }
    bool chiuso() const { return !platform::Forms::isLoaded(QLatin1String(FrmPagaQuote::kName)); }
    qint64 pagamenti() const { return count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")); }
    QVariant ultimo(const char* colonna) const {
        // Newest payment row by highest Id; the column name is quoted so that names such as
        // "Città" work.
        return value(QStringLiteral("SELECT \"%1\" FROM Pagamenti_1 ORDER BY Id DESC LIMIT 1")
                         .arg(QString::fromUtf8(colonna)));
    }

    qint64 socio = 0;
    FrmSchedeUtenti* card = nullptr;
    FrmPagaQuote* dialogo = nullptr;
    QStringList ricevuta;
};

TEST_F(FrmPagaQuoteTest, OpensOnTheCardsSubscriptionAndFollowsTheType) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Registrazione versamento"));
    EXPECT_EQ(text("TxtCognome"), QStringLiteral("Rossi"));
    EXPECT_EQ(text("TxtCodiceVisivo"), QStringLiteral("12"));
    EXPECT_EQ(text("TxtBadge"), QStringLiteral("0001"));
    EXPECT_EQ(text("TxtNomeAbbonamento"), QStringLiteral("Palestra"));
    EXPECT_EQ(text("Text9"), QStringLiteral("10/03/2010"));
    EXPECT_EQ(combo("CmbRata")->currentText(), QStringLiteral("Marzo"));
    // The first type of the list, annual.
    EXPECT_EQ(combo("CmbTipoQuota")->currentText(), QStringLiteral("annuale"));
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("400,00"));
    EXPECT_EQ(text("TxtInizioPeriodo"), QStringLiteral("01/03/2010"));
    EXPECT_EQ(text("TxtFinePeriodo"), QStringLiteral("28/02/2011"));
    EXPECT_EQ(text("Text1"), QStringLiteral(" 360"));
    EXPECT_EQ(button("CmdRiportaAInizioMese")->text(), QStringLiteral("Riporta inizio periodo a 01/02/2010"));
    EXPECT_EQ(button("CmdRiportaAFineMese")->text(), QStringLiteral("Riporta inizio periodo a 01/04/2010"));
    EXPECT_FALSE(visible("CmdResetDebito"));

    // Switching to monthly must recompute everything: the end becomes 31/03/2010, the amount
    // 50,00, and it is proposed as paid in full, so the residual is 0.
    scegli("mensile");
    EXPECT_EQ(text("TxtFinePeriodo"), QStringLiteral("31/03/2010"));
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("50,00"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("50,00"));
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("0"));
    digita("TxtQuotaVersata", QStringLiteral("30"));
    // The residual is the amount less the paid sum: 50 − 30 = 20.
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("20"));
    // A key in the amount due proposes it as paid.
    digita("TxtImporto", QStringLiteral("5"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("05,00"));
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("0"));

    // A daily entry has no period or instalment, so those controls hide and the amount becomes the
    // daily price, 8,00.
    scegli("ingresso giornaliero");
    EXPECT_FALSE(visible("TxtInizioPeriodo"));
    EXPECT_FALSE(visible("CmdRiportaAFineMese"));
    EXPECT_FALSE(visible("CmbRata"));
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("8,00"));
    // Going back to monthly shows the period controls again; the enrolment end stays hidden in the
    // fee dialog.
    scegli("mensile");
    for (const char* n :
         {"TxtInizioPeriodo", "TxtFinePeriodo", "CmbRata", "CmdRiportaAInizioMese", "CmdRiportaAFineMese"})
        EXPECT_TRUE(visible(n)) << n;
    EXPECT_FALSE(visible("TxtFineIscrizione"));
}

TEST_F(FrmPagaQuoteTest, PaymentMeansShowAndEmptyTheDetails) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    EXPECT_FALSE(visible("FrameEstremiPagamento"));
    // Payment means 1 shows the frame for bank and cheque details; means 3 hides it and empties
    // both boxes, so details typed for one means are not saved under another.
    dialogo->findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(1)"))->click();
    EXPECT_TRUE(visible("FrameEstremiPagamento"));
    scrivi("TxtBanca", QStringLiteral("Banca Uno"));
    scrivi("TxtAssegno", QStringLiteral("1234"));
    dialogo->findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(3)"))->click();
    EXPECT_FALSE(visible("FrameEstremiPagamento"));
    EXPECT_EQ(text("TxtBanca"), QString());
    EXPECT_EQ(text("TxtAssegno"), QString());
}

TEST_F(FrmPagaQuoteTest, AlignmentButtonsMoveThePeriodOrRefuseABox) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    // Moving back one month: the start becomes 01/02/2010, the end 03/03/2010, and the button then
    // offers the month before, 01/01/2010.
    button("CmdRiportaAInizioMese")->click();
    EXPECT_EQ(text("TxtInizioPeriodo"), QStringLiteral("01/02/2010"));
    EXPECT_EQ(text("TxtFinePeriodo"), QStringLiteral("03/03/2010"));
    EXPECT_EQ(button("CmdRiportaAInizioMese")->text(), QStringLiteral("Riporta inizio periodo a 01/01/2010"));

    struct Caso {
        const char* casella;
        const char* messaggio;
    };
    for (const Caso& c : {Caso{"TxtInizioPeriodo", "Data inizio periodo non valida."},
                          Caso{"TxtFinePeriodo", "Data fine periodo non valida."}}) {
        // Choosing another type and then monthly again rebuilds the period, undoing the previous
        // pass.
        scegli("annuale");
        scegli("mensile");
        // With an impossible date in either period box, an alignment button refuses with that
        // box's own message and leaves the text as it was.
        scrivi(c.casella, QStringLiteral("31/02/2010"));
        dialogs.expectMessage(QLatin1String(c.messaggio));
        button("CmdRiportaAFineMese")->click();
        EXPECT_EQ(dialogs.messages().back().title, kAttenzione);
        EXPECT_EQ(text(c.casella), QStringLiteral("31/02/2010"));
    }
}

TEST_F(FrmPagaQuoteTest, DebtModeTakesThisSubscriptionsLatestPayment) {
    // A subscription in debt by 20, with its normal end and entry count stored.
    addSubscription(socio, {{"PagamentoIncompleto", 1},
                            {"ImportoResiduo", 20.0},
                            {"finenormaleabbonamento", "2010-03-31"},
                            {"numeroNormaleIngressi", 30}});
    // Three payments. Only the February monthly one belongs to this subscription and is not
    // annulled; the March one is of subscription 8, and the April one is annulled. The dialog must
    // start from the February one.
    addPayment({{"Data", "2010-02-01"}, {"rata", "Febbraio"}, {"tipo_rata", "mensile"}});
    addPayment(
        {{"Data", "2010-03-05"}, {"rata", "Marzo"}, {"tipo_rata", "trimestrale"}, {"CodiceAbbonamento", 8}});
    addPayment(
        {{"Data", "2010-03-06"}, {"rata", "Aprile"}, {"tipo_rata", "annuale"}, {"Ricevutaannullata", 1}});
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(combo("CmbTipoQuota")->currentText(), QStringLiteral("mensile"));
    EXPECT_EQ(combo("CmbRata")->currentText(), QStringLiteral("Febbraio"));
    // In debt mode the amount, and the sum proposed as paid, are the outstanding 20,00, leaving no
    // residual.
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("20,00"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("20,00"));
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("0"));
    EXPECT_EQ(text("TxtInizioPeriodo"), QStringLiteral("01/03/2010"));
    // Start and end are the same day, 01/03/2010, and the payment means frame is disabled.
    EXPECT_EQ(text("TxtFinePeriodo"), QStringLiteral("01/03/2010"));
    EXPECT_TRUE(visible("CmdResetDebito"));
    EXPECT_FALSE(dialogo->findChild<QGroupBox*>(QStringLiteral("Frame2"))->isEnabled());
    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("LblTipoPagamento"))->text(),
              QStringLiteral("Quota non pagata "));
    // The subscription's normal end and entry count are kept on the dialog.
    EXPECT_EQ(dialogo->FineNormale, QDate(2010, 3, 31));
    EXPECT_EQ(dialogo->IngressiNormali, 30);
}

TEST_F(FrmPagaQuoteTest, DebtModeWithoutAPaymentOfThisSubscriptionKeepsTheFirstType) {
    addSubscription(socio, {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 20.0}});
    // The only payment belongs to subscription 8, so nothing fixes the type: the first type,
    // annuale, and the current month stay.
    addPayment({{"Data", "2010-03-05"},
                {"rata", "Gennaio"},
                {"tipo_rata", "ingresso giornaliero"},
                {"CodiceAbbonamento", 8}});
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(combo("CmbTipoQuota")->currentText(), QStringLiteral("annuale"));
    EXPECT_EQ(combo("CmbRata")->currentText(), QStringLiteral("Marzo"));
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("20,00"));
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_EQ(ultimo("tipo_rata").toString(), QStringLiteral("annuale"));
    // A debt payment moves the subscription's end to the day after it, and leaves the member alone.
    EXPECT_EQ(ultimo("fineperiodo").toString(), QStringLiteral("2010-03-01"));
    EXPECT_EQ(member(socio, "DataFineIscrizione").toString(), QStringLiteral("2010-08-31"));
}

// The typed paid sum must survive a refused payment date and be the one saved.
TEST_F(FrmPagaQuoteTest, ACorrectedDateKeepsWhatWasTyped) {
    const qint64 riga = addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    digita("TxtQuotaVersata", QStringLiteral("30"));
    scrivi("Text9", QStringLiteral("31/02/2010"));
    dialogs.expectMessage(QStringLiteral("Data versamento non valida."));
    salva();
    // A bad payment date is reported with an information icon and writes no row.
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    EXPECT_EQ(pagamenti(), 0);
    scrivi("Text9", QStringLiteral("10/03/2010"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("30"));
    salva();
    EXPECT_TRUE(chiuso());
    EXPECT_EQ(ultimo("Importo").toDouble(), 30.0);
    // 30 paid against the monthly 50 leaves 20 owed on the subscription.
    EXPECT_EQ(subscription(riga, "ImportoResiduo").toDouble(), 20.0);
}

TEST_F(FrmPagaQuoteTest, LeavingTheDateBoxChecksItAndAnActivationStartsAgain) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    digita("TxtQuotaVersata", QStringLiteral("30"));
    scrivi("Text9", QStringLiteral("31/02/2010"));
    // Focus must sit in the date box, so that moving it away is what triggers the check.
    box("Text9")->setFocus();
    ASSERT_TRUE(box("Text9")->hasFocus());
    dialogs.expectMessage(QStringLiteral("Data versamento non valida."));
    // A Tab focus change away from the bad date brings the warning and puts focus back in the date
    // box; the typed sum is untouched.
    box("TxtQuotaVersata")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.messages().back().title, kAttenzione);
    EXPECT_TRUE(box("Text9")->hasFocus());
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("30"));

    // Back from another window of the program, the dialog starts again from the subscription.
    card->activate();
    dialogo->activate();
    // After activation the dialog is reloaded from the subscription: first type annuale, and its
    // full 400,00 proposed as paid.
    EXPECT_EQ(combo("CmbTipoQuota")->currentText(), QStringLiteral("annuale"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("400,00"));
}

// A click on the greyed card leaves the dialog in front, owned by the card and centred on it, with
// what was typed; "Esci" gives the card back.
TEST_F(FrmPagaQuoteTest, TheDialogStaysInFrontOfTheDisabledCard) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    ASSERT_FALSE(card->isEnabled());
    // The dialog's window is transient for the card's window, so the window system keeps it above
    // the card.
    EXPECT_EQ(dialogo->windowHandle()->transientParent(), card->windowHandle());
    // A manhattan distance of at most 1 pixel allows for rounding when the dialog is centred.
    EXPECT_LE((dialogo->frameGeometry().center() - card->frameGeometry().center()).manhattanLength(), 1);
    scegli("mensile");
    digita("TxtQuotaVersata", QStringLiteral("30"));

    // The operator clicks on the card where the dialog stands; the window system activates the card.
    testsupport::clickOnWindow(card, dialogo->frameGeometry().center());
    // After the click the dialog, not the card, must be the active window, still showing the typed
    // sum.
    EXPECT_EQ(QApplication::activeWindow(), dialogo);
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("30"));

    button("Command1")->click();
    // Lets the pending close and activation events run before checking the closed state and the
    // active window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(chiuso());
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(QApplication::activeWindow(), card);
}

TEST_F(FrmPagaQuoteTest, EsciEscAndCloseLeaveWithABadDate) {
    addSubscription(socio);
    // Three ways out, tried in turn: clicking Esci, Esc in the date box, and closing the window.
    // Each starts with an impossible date in the focused box, which must not stop the dialog from
    // closing, and each writes no row.
    for (int via = 0; via < 3; ++via) {
        SCOPED_TRACE(via);
        ASSERT_NE(apri(), nullptr);
        scrivi("Text9", QStringLiteral("31/02/2010"));
        box("Text9")->setFocus();
        if (via == 0)
            QTest::mouseClick(button("Command1"), Qt::LeftButton);
        else if (via == 1)
            QTest::keyClick(box("Text9"), Qt::Key_Escape);
        else
            dialogo->close();
        EXPECT_TRUE(chiuso());
        EXPECT_TRUE(card->isEnabled());
        EXPECT_EQ(pagamenti(), 0);
        // Destroys the closed dialog so the next pass opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, AValueThatIsNoNumberIsRefused) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    struct Caso {
        const char* versato;
        const char* residuo;
        const char* messaggio;
    };
    // Empty paid sum: "Specificare importo."; residual "niente": not a number; 60 paid against a
    // 50 amount: too much. The third case leaves the residual as the previous case set it.
    for (const Caso& c :
         {Caso{"", "0", "Specificare importo."}, Caso{"50,00", "niente", "Quota residua non valida."},
          Caso{"60", nullptr, "Versamento maggiore dell'importo della quota"}}) {
        scrivi("TxtQuotaVersata", QLatin1String(c.versato));
        if (c.residuo)
            scrivi("TxtQuotaResidua", QLatin1String(c.residuo));
        dialogs.expectMessage(QLatin1String(c.messaggio));
        salva();
        EXPECT_EQ(dialogs.messages().back().title, kAttenzione);
    }
    // None of the refused saves wrote a row, and the dialog is still open.
    EXPECT_EQ(pagamenti(), 0);
    EXPECT_FALSE(chiuso());
}

TEST_F(FrmPagaQuoteTest, TheSameMonthOfTheYearIsAskedAbout) {
    addSubscription(socio);
    // An annulled March monthly payment of the same year still brings the duplicate question.
    addPayment(
        {{"Data", "2010-01-20"}, {"rata", "Marzo"}, {"tipo_rata", "mensile"}, {"Ricevutaannullata", 1}});
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    // The question must match exactly, double space included.
    const QString domanda =
        QStringLiteral("Versamento quota Marzo 2010  gia' presente in archivio. Confermi nuovo pagamento ?");
    dialogs.expectMessage(domanda, Answer::No)
        .expectMessage(QStringLiteral("Registrazione versamento annullata"));
    salva();
    // Answering No leaves only the existing row, no receipt is asked for, and the dialog stays
    // open.
    EXPECT_EQ(pagamenti(), 1);
    EXPECT_FALSE(chiuso());
    EXPECT_TRUE(ricevuta.isEmpty());
    dialogs.expectMessage(domanda, Answer::Yes);
    salva();
    EXPECT_EQ(pagamenti(), 2);
    EXPECT_TRUE(chiuso());
}

TEST_F(FrmPagaQuoteTest, NoDuplicateQuestionForAnotherYearADailyEntryOrADebt) {
    struct Caso {
        const char* tipo;
        bool debito;
    };
    // Three cases with no question expected: a March payment of the year before, a daily entry,
    // and a debt payment. For the daily entry and the debt the old March payment is from
    // 2010-01-20, the same year, so only the type or the debt keeps the question away.
    for (const Caso& c :
         {Caso{"mensile", false}, Caso{"ingresso giornaliero", false}, Caso{"mensile", true}}) {
        SCOPED_TRACE(std::string(c.tipo) + (c.debito ? " debt" : ""));
        // Each pass starts with no subscriptions or payments.
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        exec(QStringLiteral("DELETE FROM Pagamenti_1"));
        addSubscription(
            socio, {{"PagamentoIncompleto", c.debito ? 1 : 0}, {"ImportoResiduo", c.debito ? 20.0 : 0.0}});
        addPayment({{"Data", c.tipo[0] == 'i' || c.debito ? "2010-01-20" : "2009-03-01"},
                    {"rata", "Marzo"},
                    {"tipo_rata", "mensile"}});
        ASSERT_NE(apri(), nullptr);
        if (!c.debito)
            scegli(c.tipo); // in debt mode the type is the last payment's
        // The instalment is set to March in every case, so it matches the old payment's month.
        combo("CmbRata")->setCurrentText(QStringLiteral("Marzo"));
        salva();
        EXPECT_TRUE(chiuso());
        // No question was queued, and the save still wrote the second row.
        EXPECT_EQ(pagamenti(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, APartialCashPaymentRecordsTheRowAndTheDebt) {
    const qint64 riga = addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    digita("TxtQuotaVersata", QStringLiteral("30"));
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_TRUE(card->isEnabled());
    const qint64 id = ultimo("Id").toLongLong();
    // The recorder logs the receipt request, its numbering with the new row's Id, and the print.
    EXPECT_EQ(ricevuta, QStringList({QStringLiteral("chiedi mensile"),
                                     QStringLiteral("numera %1 mensile").arg(id), QStringLiteral("stampa")}));
    // The row copies the member, badge and subscription, and records 30 paid against a normal 50
    // with 20 outstanding. Empty bank and cheque details are stored as a single blank, and only
    // the cash flag is set.
    const std::pair<const char*, QVariant> attesi[] = {
        {"Codice", 12},
        {"codicecliente", socio},
        {"Cognome", "Rossi"},
        {"Nome", "Mario"},
        {"Indirizzo", "Via Roma 1"},
        {"CF", "RSSMRA80"},
        {"CAP", "00100"},
        {"Città", "Roma"},
        {"NumeroBadge", "0001"},
        {"Data", "2010-03-10"},
        {"Importo", 30.0},
        {"ImportoNormale", 50.0},
        {"Importoresiduo", 20.0},
        {"PagamentoIncompleto", 1},
        {"tipo_rata", "mensile"},
        {"rata", "Marzo"},
        {"tipo_abbonamento", "Palestra"},
        {"CodiceAbbonamento", 7},
        {"inizioperiodo", "2010-03-01"},
        {"fineperiodo", "2010-03-31"},
        {"banca", " "},
        {"NumAssegno", " "},
        {"Assegno", 0},
        {"Bancomat", 0},
        {"Cartacredito", 0},
        {"Contanti", 1},
        {"Finanziaria", 0},
    };
    for (const auto& [colonna, atteso] : attesi)
        EXPECT_EQ(ultimo(colonna).toString(), atteso.toString()) << colonna;
    // The subscription's end and normal end both move to the end of the paid month, and the debt
    // of 20 is recorded on it.
    EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QStringLiteral("2010-03-31"));
    EXPECT_EQ(subscription(riga, "finenormaleabbonamento").toString(), QStringLiteral("2010-03-31"));
    EXPECT_EQ(subscription(riga, "numeroNormaleIngressi").toInt(), 30);
    EXPECT_EQ(subscription(riga, "PagamentoIncompleto").toInt(), 1);
    EXPECT_EQ(subscription(riga, "ImportoResiduo").toDouble(), 20.0);
    // The card shows the subscription's new end.
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtDataFineAbb"))->text(),
              QStringLiteral("31/03/2010"));
}

TEST_F(FrmPagaQuoteTest, AChequeKeepsItsDetails) {
    addSubscription(socio);
    ASSERT_NE(apri(), nullptr);
    scegli("mensile");
    // Means 0 sets the cheque flag and clears the cash one.
    dialogo->findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(0)"))->click();
    scrivi("TxtBanca", QStringLiteral("BPM"));
    scrivi("TxtAssegno", QStringLiteral("123"));
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_EQ(ultimo("Assegno").toInt(), 1);
    EXPECT_EQ(ultimo("Contanti").toInt(), 0);
    // Bank and cheque number are stored with a trailing blank.
    EXPECT_EQ(ultimo("banca").toString(), QStringLiteral("BPM "));
    EXPECT_EQ(ultimo("NumAssegno").toString(), QStringLiteral("123 "));
    EXPECT_EQ(ultimo("PagamentoIncompleto").toInt(), 0);
}

TEST_F(FrmPagaQuoteTest, EntriesLimitedOverThePeriodMayBeCarriedOver) {
    struct Caso {
        const char* periodo;
        const char* ultimoIngresso;
        std::vector<std::pair<const char*, Answer>> domande;
        int effettuati;
    };
    // 20 entries allowed and 14 used leave 6 unused, the number the question names.
    const QString riporto = QStringLiteral("6 non utilizzati. Riportarli al nuovo periodo ?");
    const QString primo = QStringLiteral("Primo pagamento per questo abbonamento ?");
    // Limit over the subscription's length with an entry before the new period: Yes carries the 6
    // over as −6 used, with a notice; No resets to 0. Never entered: a Yes to "first payment"
    // resets to 0 without asking about carry-over, while a No leads to the carry-over question,
    // answered No here. Monthly limit with an entry in March: no question, and the 14 stay.
    const Caso casi[] = {
        {"Durata Abbonamento",
         "2010-02-20 10:00",
         {{"6 non utilizzati. Riportarli al nuovo periodo ?", Answer::Yes},
          {"Ingressi utilizzati riportati a - 6 per consentire il riporto degli ingressi non utilizzati",
           Answer::Ok}},
         -6},
        {"Durata Abbonamento",
         "2010-02-20 10:00",
         {{"6 non utilizzati. Riportarli al nuovo periodo ?", Answer::No}},
         0},
        {"Durata Abbonamento", nullptr, {{"Primo pagamento per questo abbonamento ?", Answer::Yes}}, 0},
        {"Durata Abbonamento",
         nullptr,
         {{"Primo pagamento per questo abbonamento ?", Answer::No},
          {"6 non utilizzati. Riportarli al nuovo periodo ?", Answer::No}},
         0},
        {"Mese", "2010-03-05 10:00", {}, 14},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.periodo) + (c.ultimoIngresso ? " entered" : " never entered"));
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        exec(QStringLiteral("DELETE FROM Pagamenti_1"));
        const qint64 riga = addSubscription(
            socio, {{"ingressilimitati", 1},
                    {"periodolimitazioneingressi", c.periodo},
                    {"IngressiConsentitiPeriodo", 20},
                    {"IngressiEffettuatiPeriodo", 14},
                    {"DataUltimoIngresso", c.ultimoIngresso ? QVariant(c.ultimoIngresso) : QVariant()}});
        ASSERT_NE(apri(), nullptr);
        scegli("mensile");
        // Queues the answers in the order the questions must come.
        for (const auto& [testo, risposta] : c.domande)
            dialogs.expectMessage(QString::fromUtf8(testo), risposta);
        salva();
        EXPECT_TRUE(chiuso());
        EXPECT_EQ(subscription(riga, "IngressiEffettuatiPeriodo").toInt(), c.effettuati);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, ADailyEntryMovesTheMembershipEndOnlyForward) {
    // Fixes the clock at 15 March 2010, the day a daily entry is dated.
    fixedClock->set(QDateTime(QDate(2010, 3, 15), QTime(9, 0)));
    struct Caso {
        const char* fine;
        const char* nuova;
    };
    // A membership ending before the entry day is moved up to 2010-03-15; one ending later,
    // 2010-08-31, is kept.
    for (const Caso& c : {Caso{"2009-12-31", "2010-03-15"}, Caso{"2010-08-31", "2010-08-31"}}) {
        SCOPED_TRACE(c.fine);
        exec(QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = ?"), {QLatin1String(c.fine)});
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        const qint64 riga = addSubscription(socio);
        ASSERT_NE(apri(), nullptr);
        scegli("ingresso giornaliero");
        salva();
        ASSERT_TRUE(chiuso());
        EXPECT_EQ(ultimo("inizioperiodo").toString(), QStringLiteral("2010-03-15"));
        EXPECT_EQ(ultimo("fineperiodo").toString(), QStringLiteral("2010-03-15"));
        EXPECT_EQ(ultimo("rata").toString(), QStringLiteral("Marzo"));
        EXPECT_EQ(ultimo("Importo").toDouble(), 8.0);
        EXPECT_EQ(member(socio, "DataFineIscrizione").toString(), QLatin1String(c.nuova));
        // The member's DataFine becomes the entry day, while the subscription's end is expected at
        // 2010-02-28, not extended by a daily entry.
        EXPECT_EQ(member(socio, "DataFine").toString(), QStringLiteral("2010-03-15"));
        EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QStringLiteral("2010-02-28"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, AClearedDebtMayRestoreTheNormalEnd) {
    const QString domanda =
        QStringLiteral("Debito annullato. Si vuole ripristinare il valore normale per fine abbonamento ?");
    struct Caso {
        Answer risposta;
        const char* fine;
    };
    // After a debt is paid off, Yes restores the normal end 2010-03-31; No keeps the end a debt
    // payment gives, 2010-03-01. Either way the debt flag and residual go to zero.
    for (const Caso& c : {Caso{Answer::Yes, "2010-03-31"}, Caso{Answer::No, "2010-03-01"}}) {
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        const qint64 riga = addSubscription(
            socio,
            {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 20.0}, {"finenormaleabbonamento", "2010-03-31"}});
        ASSERT_NE(apri(), nullptr);
        dialogs.expectMessage(domanda, c.risposta);
        salva();
        ASSERT_TRUE(chiuso());
        EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QLatin1String(c.fine));
        EXPECT_EQ(subscription(riga, "PagamentoIncompleto").toInt(), 0);
        EXPECT_EQ(subscription(riga, "ImportoResiduo").toDouble(), 0.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, AnnullaDebitoClearsTheDebtWithoutAPayment) {
    const qint64 riga = addSubscription(
        socio,
        {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 20.0}, {"finenormaleabbonamento", "2010-03-31"}});
    ASSERT_NE(apri(), nullptr);
    // No to the first question leaves everything alone and the dialog open.
    dialogs.expectMessage(QStringLiteral("Cancellare debito ?"), Answer::No);
    button("CmdResetDebito")->click();
    EXPECT_FALSE(chiuso());
    // Yes, then Yes to restoring the normal end: the dialog closes with the debt cleared and no
    // payment row.
    dialogs.expectMessage(QStringLiteral("Cancellare debito ?"), Answer::Yes)
        .expectMessage(
            QStringLiteral(
                "Debito annullato. Si vuole ripristinare il valore normale per fine abbonamento ?"),
            Answer::Yes);
    button("CmdResetDebito")->click();
    EXPECT_TRUE(chiuso());
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(pagamenti(), 0);
    EXPECT_EQ(subscription(riga, "PagamentoIncompleto").toInt(), 0);
    EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QStringLiteral("2010-03-31"));
}

TEST_F(FrmPagaQuoteTest, AFailedWriteLeavesEveryTableAsItWas) {
    struct Caso {
        bool ricevutaGuasta;
        QString motivo;
    };
    // Two failures. A trigger aborts any update of AbbonamentiClienti, and the database refusal
    // shows as error 108 with the engine's words; or the receipt recorder fails its numbering,
    // shown as error 102.
    for (const Caso& c : {Caso{false, "Errore 108 Il database ha rifiutato i dati: " + words::kRefusedData},
                          Caso{true, "Errore 102 numerazione"}}) {
        SCOPED_TRACE(c.motivo.toStdString());
        // Drops the trigger left by an earlier pass, so only the pass that wants it has it.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS guasto"));
        if (!c.ricevutaGuasta)
            exec(QStringLiteral("CREATE TRIGGER guasto BEFORE UPDATE ON AbbonamentiClienti "
                                "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        addSubscription(socio);
        ASSERT_NE(apri(c.ricevutaGuasta), nullptr);
        const QString prima = snapshot();
        scegli("mensile");
        digita("TxtQuotaVersata", QStringLiteral("30"));
        dialogs.expectMessage(
            QStringLiteral("Non è stato possibile completare la registrazione del versamento.\n") + c.motivo);
        salva();
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
        EXPECT_FALSE(chiuso());
        EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("30"));
        // The snapshot matches the one taken before: nothing written in the failed attempt
        // remains, and the dialog keeps the typed sum.
        EXPECT_EQ(snapshot(), prima);
        // Leaves through Esci so the next pass can reopen the dialog.
        dialogo->Esci();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaQuoteTest, ASubscriptionPaidInInstalmentsDoesNotOpenTheFeeDialog) {
    // The instalment dialog opens in its place, and refuses a subscription without a plan.
    addSubscription(socio, {{"quotarateizzata", 1}});
    // The plan error message is expected before apri() returns nullptr, and the card stays
    // enabled.
    dialogs.expectMessage(QString::fromUtf8(payments::kPianoRateNonValido));
    EXPECT_EQ(apri(), nullptr);
    EXPECT_TRUE(card->isEnabled());
}

} // namespace

// Another desk holds the register's lock past the wait, in a process of its own: its payment still
// open (the write lock) or its long write under way (no desk reads either). "Salva" says the payment
// could not be recorded, with why and what to do, under the number the failing step gives; nothing
// is written and the dialog stays open. Once the lock is gone, the same "Salva" records the payment.
TEST_F(FrmPagaQuoteTest, ALockAnotherDeskKeepsPastTheTimeoutAbandonsThePaymentWithItsReason) {
    // Receipts are always prepared but never printed, so a successful save ends with the "produced
    // but not printed" notice.
    common::programma().ImpostazioniProgramma.Stamparicevuta = common::RicevutaMai;
    common::programma().ImpostazioniProgramma.Prepararicevuta = common::RicevutaSempre;
    // With 57/2010 as the last receipt, the first pass's payment takes 58/2010 and the second's
    // 59/2010, since the payments table is emptied between passes but the counter is not.
    setVarie({{"ultimaricevuta", "57/2010"}});
    addSubscription(socio);
    platform::exec(db(), QStringLiteral("PRAGMA busy_timeout = 100")); // the program's 5 s, shortened
    const struct {
        // Write stands for another desk's open payment, Exclusive for a long write under way; each
        // maps to its own error number and opening words in the message.
        const char* name;
        HeldLock::Kind lock;
        int number;
        const char* opening;
        const char* receipt; // the number the payment takes once the lock is gone
    } cases[] = {
        {"another payment open", HeldLock::Write, 104, "Impossibile iniziare la transazione", "58/2010"},
        {"a long write under way", HeldLock::Exclusive, 102, "Il database non ha eseguito la richiesta",
         "59/2010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::exec(db(), QStringLiteral("DELETE FROM Pagamenti_1")); // the period not paid yet
        ASSERT_NE(apri(), nullptr);
        // The real receipt delivery is used, not the recorder, so the receipt number comes from
        // the stored counter.
        dialogo->impostaConsegnaRicevuta(payments::nuovaConsegnaRicevuta());
        scegli("mensile");
        const QString prima = snapshot();
        // The lock is taken after the snapshot and after choosing the type, so only the save meets
        // it.
        HeldLock lock(db().databaseName(), c.lock);
        ASSERT_TRUE(lock.held());
        dialogs.expectMessage(
            QStringLiteral(
                "Non è stato possibile completare la registrazione del versamento.\nErrore %1 %2: ")
                .arg(c.number)
                .arg(QString::fromUtf8(c.opening)) +
            platform::busyReason() +
            QStringLiteral(". Attendere che sia finita, poi ripetere l'operazione."));
        salva();
        // Exactly the one error message was shown; no other question came.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(chiuso());
        EXPECT_TRUE(lock.release()); // held by the other process all along
        // The failed save left every table as it was.
        EXPECT_EQ(snapshot(), prima);

        dialogs.expectMessage(
            QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata."));
        // The same save, now without the lock, records the payment and closes the dialog.
        salva();
        EXPECT_TRUE(chiuso());
        EXPECT_EQ(ultimo("numeroricevuta").toString(), QString::fromUtf8(c.receipt));
    }
}
