// The enrolment-fee dialog driven as the desk uses it: opened from the card's "&Iscrizione", the
// amount typed, the end proposed or typed, an enrolment with the same end replaced or kept.
#include "payments/FrmPagaIscrizione.h"
#include "PaymentsFixture.h"
#include "Rows.h"
#include "WindowClick.h"
#include "members/CardMenuBar.h"
#include "members/FrmSchedeUtenti.h"
#include "payments/QuotaIscrizione.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using members::FrmSchedeUtenti;
using payments::FrmPagaIscrizione;
using platform::Answer;

namespace {

// Fixture for the enrolment-fee dialog; SetUp adds one member, whose code each test uses to
// position the card.
class FrmPagaIscrizioneTest : public PaymentsFixture {
protected:
    void SetUp() override {
        PaymentsFixture::SetUp();
        socio = addMember();
    }

    // Shows the card, moves it to the member, runs the menu item and swaps the dialog's receipt
    // delivery for a recorder that logs into ricevuta. Returns nullptr when the menu opened no
    // dialog, and callers assert on that.
    FrmPagaIscrizione* apri() {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        EXPECT_NE(card, nullptr);
        // The card must stand on this member, or the dialog would be opened for another record.
        EXPECT_TRUE(card->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), socio));
        members::eseguiVoceScheda(*card, QStringLiteral("mnuPagaIscrizione"));
        dialogo = platform::Forms::find<FrmPagaIscrizione>(QLatin1String(FrmPagaIscrizione::kName));
        if (dialogo)
            dialogo->impostaConsegnaRicevuta(std::make_unique<RicevutaRegistrata>(ricevuta, false));
        return dialogo;
    }
    QLineEdit* box(const char* n) const { return dialogo->findChild<QLineEdit*>(QLatin1String(n)); }
    QString text(const char* n) const { return box(n)->text(); }
    // isHidden reads the widget's own hidden flag, so the check does not depend on whether its
    // parents are visible.
    bool visible(const char* n) const { return !dialogo->findChild<QWidget*>(QLatin1String(n))->isHidden(); }
    // The amount due typed key by key through its filter.
    void importo(const QString& testo) {
        // Clearing first makes the typed keys replace the proposed "0" rather than being added to
        // it.
        box("TxtImporto")->clear();
        QTest::keyClicks(box("TxtImporto"), testo);
    }
    void salva() { dialogo->findChild<QPushButton*>(QStringLiteral("Command2"))->click(); }
    // The dialog counts as closed once the form registry no longer holds it as loaded.
    bool chiuso() const { return !platform::Forms::isLoaded(QLatin1String(FrmPagaIscrizione::kName)); }
    QVariant ultimo(const char* colonna) const {
        // Takes the newest payment row by highest Id. The column name is quoted so that any name
        // stays a valid identifier.
        return value(QStringLiteral("SELECT \"%1\" FROM Pagamenti_1 ORDER BY Id DESC LIMIT 1")
                         .arg(QString::fromUtf8(colonna)));
    }

    qint64 socio = 0;
    FrmSchedeUtenti* card = nullptr;
    FrmPagaIscrizione* dialogo = nullptr;
    QStringList ricevuta;
};

TEST_F(FrmPagaIscrizioneTest, AMemberWithoutSubscriptionsPaysTheProposedOrATypedEnd) {
    struct Caso {
        const char* fineDigitata;
        const char* fine;
    };
    // Two passes: with nothing typed, the proposed end 31/08/2011 is stored as 2011-08-31; a typed
    // 30/06/2011 is stored as 2011-06-30.
    for (const Caso& c : {Caso{nullptr, "2011-08-31"}, Caso{"30/06/2011", "2011-06-30"}}) {
        SCOPED_TRACE(c.fine);
        // Each pass starts from no payments and a membership ending 2010-08-31, so the two passes
        // do not affect each other. From that end the test expects the period to start the next
        // day, 01/09/2010, and the end proposed one year later.
        exec(QStringLiteral("DELETE FROM Pagamenti_1"));
        exec(QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = '2010-08-31'"));
        ricevuta.clear();
        ASSERT_NE(apri(), nullptr);
        // While the dialog is open the card is disabled, and it must be enabled again after a
        // save.
        EXPECT_FALSE(card->isEnabled());
        EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Registrazione versamento"));
        EXPECT_EQ(text("TxtCognome"), QStringLiteral("Rossi"));
        EXPECT_EQ(text("TxtCodiceVisivo"), QStringLiteral("12"));
        QComboBox* tipi = dialogo->findChild<QComboBox*>(QStringLiteral("CmbTipoQuota"));
        EXPECT_EQ(tipi->count(), 1);
        EXPECT_EQ(tipi->currentText(), QStringLiteral("iscrizione"));
        EXPECT_FALSE(tipi->isEnabled());
        EXPECT_EQ(text("TxtFineIscrizione"), QStringLiteral("31/08/2011"));
        EXPECT_EQ(text("TxtInizioPeriodo"), QStringLiteral("01/09/2010"));
        EXPECT_EQ(text("TxtImporto"), QStringLiteral("0"));
        // An enrolment has no subscription, so the controls for paid, residual, subscription name,
        // payment kind and period start, and the two period buttons, stay hidden.
        for (const char* n : {"TxtQuotaVersata", "TxtQuotaResidua", "TxtNomeAbbonamento", "LblTipoPagamento",
                              "TxtInizioPeriodo", "CmdRiportaAFineMese", "CmdResetDebito"})
            EXPECT_FALSE(visible(n)) << n;
        EXPECT_TRUE(visible("Label16"));
        importo(QStringLiteral("25"));
        if (c.fineDigitata)
            box("TxtFineIscrizione")->setText(QLatin1String(c.fineDigitata));
        else
            screenshot(dialogo, "FrmPagaIscrizione");
        salva();
        ASSERT_TRUE(chiuso());
        EXPECT_TRUE(card->isEnabled());
        EXPECT_EQ(ultimo("rata").toString(), QStringLiteral("iscrizione"));
        EXPECT_EQ(ultimo("tipo_rata").toString(), QStringLiteral("iscrizione"));
        EXPECT_EQ(ultimo("tipo_abbonamento").toString(), QStringLiteral("Iscrizione"));
        EXPECT_EQ(ultimo("Importo").toDouble(), 25.0);
        EXPECT_EQ(ultimo("ImportoNormale").toDouble(), 25.0);
        EXPECT_EQ(ultimo("Importoresiduo").toDouble(), 0.0);
        EXPECT_EQ(ultimo("inizioperiodo").toString(), QStringLiteral("2010-09-01"));
        EXPECT_EQ(ultimo("fineperiodo").toString(), QLatin1String(c.fine));
        EXPECT_EQ(member(socio, "DataFineIscrizione").toString(), QLatin1String(c.fine));
        // The card shows the member as recorded.
        EXPECT_EQ(card->dati().DataAnagrafica().value(QStringLiteral("DataFineIscrizione")).toString(),
                  QLatin1String(c.fine));
        // The recorder logs a request for the enrolment receipt first, then its numbering with the
        // Id of the row just written, which ties the receipt to that row.
        EXPECT_EQ(ricevuta.first(), QStringLiteral("chiedi iscrizione"));
        EXPECT_EQ(ricevuta.at(1), QStringLiteral("numera %1 iscrizione").arg(ultimo("Id").toLongLong()));
        // Destroys the closed dialog before the next pass, so that apri() finds a new one by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagaIscrizioneTest, AnEnrolmentWithTheSameEndIsReplacedOnlyWhenEveryAnswerIsYes) {
    const QString domanda = QString::fromUtf8(payments::kDomandaIscrizionePresente);
    // Five rows. Only the first two match: same member, same end, not annulled, and the upper-case
    // "ISCRIZIONE" shows that the type is matched whatever its case. Hence, on the full Yes path,
    // the question is asked twice.
    addPayment({{"Data", "2010-01-10"},
                {"tipo_rata", "iscrizione"},
                {"fineperiodo", "2011-08-31"},
                {"numeroricevuta", "5"}});
    addPayment({{"Data", "2010-01-11"}, {"tipo_rata", "ISCRIZIONE"}, {"fineperiodo", "2011-08-31"}});
    // Annulled, another end, another member: never asked about.
    addPayment({{"Data", "2010-01-12"},
                {"tipo_rata", "iscrizione"},
                {"fineperiodo", "2011-08-31"},
                {"Ricevutaannullata", 1}});
    addPayment({{"Data", "2010-01-13"}, {"tipo_rata", "iscrizione"}, {"fineperiodo", "2011-06-30"}});
    addPayment(
        {{"Codice", 13}, {"Data", "2010-01-14"}, {"tipo_rata", "iscrizione"}, {"fineperiodo", "2011-08-31"}});
    ASSERT_NE(apri(), nullptr);
    importo(QStringLiteral("25"));
    const QString prima = snapshot();

    // The first No stops at once: one question, then the cancellation notice.
    dialogs.expectMessage(domanda, Answer::No)
        .expectMessage(QStringLiteral("Registrazione versamento annullata"));
    salva();
    // The question comes with a warning title.
    EXPECT_EQ(dialogs.messages().front().title, QStringLiteral("Attenzione"));
    // A Yes followed by a No still cancels. The unchanged snapshot shows that the first Yes wrote
    // nothing by itself.
    dialogs.expectMessage(domanda, Answer::Yes)
        .expectMessage(domanda, Answer::No)
        .expectMessage(QStringLiteral("Registrazione versamento annullata"));
    salva();
    EXPECT_FALSE(chiuso());
    EXPECT_EQ(snapshot(), prima);
    EXPECT_TRUE(ricevuta.isEmpty());

    // Two Yes answers and no cancellation notice: the replacement goes through.
    dialogs.expectMessage(domanda, Answer::Yes).expectMessage(domanda, Answer::Yes);
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_EQ(dialogs.pending(), 0);
    // The numbered row is annulled (its number is never given again), the other one deleted.
    EXPECT_EQ(
        value(QStringLiteral("SELECT Ricevutaannullata FROM Pagamenti_1 WHERE Data = '2010-01-10'")).toInt(),
        1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1 WHERE Data = '2010-01-11'")), 0);
    // 5 rows before, minus the deleted one, plus the new payment, gives 5.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")), 5);
    EXPECT_EQ(ultimo("Data").toString(), QStringLiteral("2010-03-10"));
    // The membership end becomes the end of the new enrolment.
    EXPECT_EQ(member(socio, "DataFineIscrizione").toString(), QStringLiteral("2011-08-31"));
}

// The operator's next click on "Situazione Abbonamenti" after an enrolment fee, for a member without
// subscriptions: the card's panel was left as it was, so the click opens the choice and writes nothing.
TEST_F(FrmPagaIscrizioneTest, TheNextClickOnTheSubscriptionsButtonOnlyOpensTheChoice) {
    // Two subscriptions are added to the catalogue; the quotarateizzata flag is true only for the
    // one whose name ends in "rate".
    for (const char* nome : {"Corso Pilates rate", "Palestra Open"})
        testsupport::insertRow(
            db(), QStringLiteral("Abbonamenti"),
            {{"NomeAbbonamento", QString::fromUtf8(nome)},
             {"quotarateizzata", QString::fromUtf8(nome).endsWith(QLatin1String("rate"))}});
    ASSERT_NE(apri(), nullptr);
    importo(QStringLiteral("30"));
    salva();
    ASSERT_TRUE(chiuso());
    // The dialog must be destroyed before the card is checked and clicked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card->isEnabled());
    // Where the operator saw "Situazione Abbonamenti" before the payment.
    auto* mostra = card->findChild<QPushButton*>(QStringLiteral("CmdMostraAbbonamenti"));
    fixedClock->advance(2000); // the operator reads the card before clicking
    testsupport::clickOnWindow(mostra);
    // The click writes no subscription row for the member; it only opens the choice, whose confirm
    // button is shown and enabled.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 0);
    auto* conferma = card->findChild<QPushButton*>(QStringLiteral("CmdConfermaSceltaAbbonamento"));
    EXPECT_TRUE(conferma->isVisible());
    EXPECT_TRUE(conferma->isEnabled());
}

TEST_F(FrmPagaIscrizioneTest, ABadEndIsRefusedAndEsciWritesNothing) {
    ASSERT_NE(apri(), nullptr);
    // The snapshot is taken before typing, so after Esci it must match exactly.
    const QString prima = snapshot();
    importo(QStringLiteral("25"));
    // 31/02/2011 has the form of a date but is no calendar day; the dialog refuses it with a
    // warning, stays open and keeps the text as typed.
    box("TxtFineIscrizione")->setText(QStringLiteral("31/02/2011"));
    dialogs.expectMessage(QStringLiteral("Data fine periodo non valida."));
    salva();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_FALSE(chiuso());
    EXPECT_EQ(text("TxtFineIscrizione"), QStringLiteral("31/02/2011"));
    // Command1 is Esci: it closes the dialog, gives the card back and writes nothing.
    dialogo->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(chiuso());
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(snapshot(), prima);
    EXPECT_TRUE(ricevuta.isEmpty());
}

} // namespace
