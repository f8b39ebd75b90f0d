// The instalment dialog driven as the desk uses it: opened from the card's "Pagamento quote" on a
// subscription paid in instalments, the instalment proposed and picked, "Salva", the debt state and
// the plans it refuses.
#include "payments/FrmPagamentiRateizzati.h"
#include "PaymentsFixture.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <gtest/gtest.h>

using members::FrmSchedeUtenti;
using payments::FrmPagamentiRateizzati;

namespace {

// Total 100, first instalment 30, four instalments every 2 months over 12.
QVariantMap piano(const QVariantMap& altro = {}) {
    // Returns the default instalment plan, with any column in altro replacing the default of the
    // same name, since QVariantMap::insert overwrites an existing key. For example,
    // piano({{"cadenzarate", 4}}) keeps everything else and changes only the interval.
    QVariantMap c{{"quotarateizzata", 1}, {"Numerorate", 4},  {"primarata", 30.0},
                  {"quotatotale", 100.0}, {"cadenzarate", 2}, {"durataabbonamento", 12}};
    for (auto it = altro.begin(); it != altro.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

// Opens the instalment dialog through the member card, exactly as the desk does, and keeps the
// card, the dialog and the recorded receipt steps for the assertions.
class FrmPagamentiRateizzatiTest : public PaymentsFixture {
protected:
    // The member added here supplies the Codice that apri looks up on the card.
    void SetUp() override {
        PaymentsFixture::SetUp();
        socio = addMember();
    }

    // Shows the card, moves to the member by Codice, lists the subscriptions and clicks "Pagamento
    // quote". It then looks the dialog up by name, and gets nullptr when the dialog refused to
    // open. The receipt delivery is replaced by one that records its steps into ricevuta; with
    // ricevutaGuasta set, the last test expects the numbering error.
    FrmPagamentiRateizzati* apri(bool ricevutaGuasta = false) {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(card, nullptr);
        EXPECT_TRUE(card->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), socio));
        card->CmdMostraAbbonamenti_Click();
        card->findChild<QPushButton*>(QStringLiteral("CmdPagaQuota"))->click();
        dialogo = platform::Forms::find<FrmPagamentiRateizzati>(QLatin1String(FrmPagamentiRateizzati::kName));
        // The receipt delivery is set only when a dialog exists; a refused plan leaves nothing to
        // configure.
        if (dialogo)
            dialogo->impostaConsegnaRicevuta(std::make_unique<RicevutaRegistrata>(ricevuta, ricevutaGuasta));
        return dialogo;
    }
    QLineEdit* box(const char* n) const { return dialogo->findChild<QLineEdit*>(QLatin1String(n)); }
    QString text(const char* n) const { return box(n)->text(); }
    QComboBox* rate() const { return dialogo->findChild<QComboBox*>(QStringLiteral("CmbNumeroRata")); }
    // Instalments are 1-based and combo indices are 0-based, so scegli(2) selects index 1.
    void scegli(int k) { rate()->setCurrentIndex(k - 1); }
    // Clears the field, then sends real keystrokes so the dialog's edit handlers run. The residual
    // checks after typing depend on this.
    void digita(const char* n, const QString& testo) {
        box(n)->clear();
        QTest::keyClicks(box(n), testo);
    }
    void salva() { dialogo->findChild<QPushButton*>(QStringLiteral("CmdRegistraPagamento"))->click(); }
    // The dialog counts as closed once the form is no longer loaded.
    bool chiuso() const { return !platform::Forms::isLoaded(QLatin1String(FrmPagamentiRateizzati::kName)); }
    // Reads one column of the newest payment, meaning the highest Id. The column name is quoted so
    // mixed-case names such as "Importoresiduo" are used as written.
    QVariant ultimo(const char* colonna) const {
        return value(QStringLiteral("SELECT \"%1\" FROM Pagamenti_1 ORDER BY Id DESC LIMIT 1")
                         .arg(QString::fromUtf8(colonna)));
    }

    // The member's row as text: the dialog never writes it.
    QString anagrafica() const {
        // Every value of every row is joined with '|', so any change to the member's data gives a
        // different string.
        QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT * FROM Anagrafica"));
        QString out;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out += q.value(i).toString() + QLatin1Char('|');
        return out;
    }

    qint64 socio = 0;
    FrmSchedeUtenti* card = nullptr;
    FrmPagamentiRateizzati* dialogo = nullptr;
    // Receipt steps in the order the recording delivery received them.
    QStringList ricevuta;
};

TEST_F(FrmPagamentiRateizzatiTest, PricesAndPeriodsFollowThePickedInstalment) {
    const qint64 riga = addSubscription(socio, piano());
    const QString socioPrima = anagrafica();
    ASSERT_NE(apri(), nullptr);
    // The card stays disabled while the dialog is open and is enabled again after a successful
    // save.
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Registrazione versamento rata"));
    EXPECT_EQ(text("Text3"), QStringLiteral("Rossi"));
    EXPECT_EQ(text("Text6"), QStringLiteral("12"));
    EXPECT_EQ(text("TxtNomeAbbonamento"), QStringLiteral("Palestra"));
    EXPECT_EQ(rate()->count(), 4);
    EXPECT_EQ(rate()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("LbRate"))->text(),
              QStringLiteral("Rate Previste 4"));
    // Instalment 1 is priced at primarata. With an interval of 2 months the period runs from 01/03
    // to the day before two months later, 30/04.
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("30,00"));
    EXPECT_EQ(text("Text7"), QStringLiteral("01/03/2010"));
    EXPECT_EQ(text("Text8"), QStringLiteral("30/04/2010"));
    EXPECT_TRUE(dialogo->findChild<QWidget*>(QStringLiteral("Text1"))->isHidden());
    screenshot(dialogo, "FrmPagamentiRateizzati");
    // Nothing is paid until the operator types what was handed over: "Salva" at once is refused.
    EXPECT_EQ(text("TxtQuotaVersata"), QString());
    // The residual starts at the whole instalment, 30, because nothing has been paid yet.
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("30"));
    // The snapshot taken before the refused "Salva" proves that nothing was written.
    const QString primaDiSalva = snapshot();
    // The expected message is registered before the click that raises it.
    dialogs.expectMessage(QStringLiteral("Specificare importo."));
    salva();
    EXPECT_FALSE(chiuso());
    EXPECT_EQ(snapshot(), primaDiSalva);

    // 12 months in 4 instalments every 2: the last covers the 6 left.
    struct Caso {
        int rata;
        const char* importo;
        const char* fine;
    };
    // Instalments 2 to 4 share what is left after the first: (100 − 30) / 3 = 23,33. Instalment 1
    // comes last so the dialog is back on its starting instalment for the typing below.
    for (const Caso& c :
         {Caso{2, "23,33", "30/04/2010"}, Caso{4, "23,33", "31/08/2010"}, Caso{1, "30,00", "30/04/2010"}}) {
        scegli(c.rata);
        EXPECT_EQ(dialogo->RataCorrente(), c.rata);
        EXPECT_EQ(text("TxtImporto"), QLatin1String(c.importo));
        EXPECT_EQ(text("Text8"), QLatin1String(c.fine));
        // The dialog's FineNormale field matches the displayed end date. No entries are planned,
        // so IngressiNormali stays 0.
        EXPECT_EQ(dialogo->FineNormale, platform::readDayFirstDate(QLatin1String(c.fine)));
        EXPECT_EQ(dialogo->IngressiNormali, 0);
    }

    // 23,33 typed on instalment 2, then instalment 1 picked: the paid amount stays, the residual follows.
    scegli(2);
    digita("TxtQuotaVersata", QStringLiteral("23,33"));
    // On instalment 2 the amount is 23,33, so paying 23,33 leaves nothing.
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("0"));
    scegli(1);
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("23,33"));
    // Switching to instalment 1 keeps the typed amount and recomputes the residual: 30 − 23,33 =
    // 6,67.
    EXPECT_EQ(text("TxtQuotaResidua"), QStringLiteral("6,67"));
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_TRUE(card->isEnabled());
    // The saved payment records the instalment label, the month name of the period start, the
    // amount paid against the full amount, the residual and the incomplete flag.
    EXPECT_EQ(ultimo("tipo_rata").toString(), QStringLiteral("Rata 1"));
    EXPECT_EQ(ultimo("rata").toString(), QStringLiteral("Marzo"));
    EXPECT_EQ(ultimo("Importo").toDouble(), 23.33);
    EXPECT_EQ(ultimo("ImportoNormale").toDouble(), 30.0);
    EXPECT_EQ(ultimo("Importoresiduo").toDouble(), 6.67);
    EXPECT_EQ(ultimo("PagamentoIncompleto").toInt(), 1);
    EXPECT_EQ(ultimo("inizioperiodo").toString(), QStringLiteral("2010-03-01"));
    EXPECT_EQ(ultimo("fineperiodo").toString(), QStringLiteral("2010-04-30"));
    EXPECT_EQ(ultimo("CodiceAbbonamento").toInt(), 7);
    EXPECT_EQ(ultimo("Contanti").toInt(), 1);
    // The subscription's end moves to the end of the paid period, and it takes over the incomplete
    // flag and the residual.
    EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QStringLiteral("2010-04-30"));
    EXPECT_EQ(subscription(riga, "finenormaleabbonamento").toString(), QStringLiteral("2010-04-30"));
    EXPECT_EQ(subscription(riga, "PagamentoIncompleto").toInt(), 1);
    EXPECT_EQ(subscription(riga, "ImportoResiduo").toDouble(), 6.67);
    EXPECT_EQ(anagrafica(), socioPrima);
    const qint64 id = ultimo("Id").toLongLong();
    // The receipt is requested, numbered with the new payment's Id, then printed.
    EXPECT_EQ(ricevuta, (QStringList{QStringLiteral("chiedi rata"), QStringLiteral("numera %1 rata").arg(id),
                                     QStringLiteral("stampa")}));
}

TEST_F(FrmPagamentiRateizzatiTest, TheProposalFollowsTheLatestPaymentNotAnnulled) {
    struct Pagamento {
        const char* data;
        const char* tipo;
        int annullato;
    };
    struct Caso {
        const char* nome;
        std::vector<Pagamento> pagamenti;
        int proposta;
    };
    // The proposal is the instalment after the latest payment that is not annulled. It wraps to 1
    // after the last instalment (Rata 4 of 4). An annulled latest payment is skipped, so the
    // earlier Rata 1 gives 2. A latest payment that is not an instalment ("mensile") gives 1, even
    // though an earlier Rata 2 exists.
    const std::vector<Caso> casi{
        {"none", {}, 1},
        {"after 2 of 4", {{"2010-01-05", "Rata 1", 0}, {"2010-02-05", "Rata 2", 0}}, 3},
        {"after the last", {{"2010-02-05", "Rata 4", 0}}, 1},
        {"latest annulled", {{"2010-01-05", "Rata 1", 0}, {"2010-02-05", "Rata 3", 1}}, 2},
        {"latest no instalment", {{"2010-01-05", "Rata 2", 0}, {"2010-02-05", "mensile", 0}}, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Both tables are emptied so one case's payments and subscription cannot affect the next
        // case.
        exec(QStringLiteral("DELETE FROM Pagamenti_1"));
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        addSubscription(socio, piano());
        for (const Pagamento& p : c.pagamenti)
            addPayment({{"Data", p.data}, {"tipo_rata", p.tipo}, {"Ricevutaannullata", p.annullato}});
        ASSERT_NE(apri(), nullptr);
        EXPECT_EQ(dialogo->RataCorrente(), c.proposta);
        EXPECT_EQ(rate()->currentText(), QString::number(c.proposta));
        // The dialog is closed and pending deleteLater deletions are processed before the next
        // case opens it again.
        dialogo->Esci();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagamentiRateizzatiTest, AnIncompleteInstalmentOpensInDebtAndSettlesIt) {
    const qint64 riga = addSubscription(socio, piano({{"PagamentoIncompleto", 1},
                                                      {"ImportoResiduo", 6.67},
                                                      {"finenormaleabbonamento", "2010-02-28"},
                                                      {"numeroNormaleIngressi", 3}}));
    // The latest payment is an incomplete Rata 2, so the dialog proposes instalment 2 again
    // instead of 3.
    addPayment({{"Data", "2010-01-05"}, {"tipo_rata", "Rata 2"}, {"PagamentoIncompleto", 1}});
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(rate()->currentText(), QStringLiteral("2"));
    EXPECT_FALSE(dialogo->findChild<QGroupBox*>(QStringLiteral("Frame2"))->isEnabled());
    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("LblTipoPagamento"))->text(),
              QStringLiteral("Quota non pagata "));
    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("LblResiduoPagamento"))->text(),
              QStringLiteral("Ultimo pagamento non completo"));
    EXPECT_FALSE(dialogo->findChild<QPushButton*>(QStringLiteral("CmdResetDebito"))->isHidden());
    // In the debt state the amount is only the residual 6,67, and the paid field is filled with
    // it, in the form shown.
    EXPECT_EQ(text("TxtImporto"), QStringLiteral("6,67"));
    EXPECT_EQ(text("TxtQuotaVersata"), QStringLiteral("06,67"));
    EXPECT_EQ(text("Text7"), QStringLiteral("01/03/2010"));
    EXPECT_EQ(text("Text8"), QStringLiteral("01/03/2010"));
    // FineNormale and IngressiNormali come from the subscription's finenormaleabbonamento and
    // numeroNormaleIngressi.
    EXPECT_EQ(dialogo->FineNormale, QDate(2010, 2, 28));
    EXPECT_EQ(dialogo->IngressiNormali, 3);
    screenshot(dialogo, "FrmPagamentiRateizzati-debito");
    salva();
    ASSERT_TRUE(chiuso());
    EXPECT_EQ(ultimo("tipo_rata").toString(), QStringLiteral("Rata 2"));
    // Paying the whole residual clears the incomplete flag on both the payment and the
    // subscription.
    EXPECT_EQ(ultimo("PagamentoIncompleto").toInt(), 0);
    EXPECT_EQ(subscription(riga, "PagamentoIncompleto").toInt(), 0);
    EXPECT_EQ(subscription(riga, "ImportoResiduo").toDouble(), 0.0);
    EXPECT_EQ(subscription(riga, "DataFineAbbonamento").toString(), QStringLiteral("2010-03-01"));
}

TEST_F(FrmPagamentiRateizzatiTest, OnlyTheFirstInstalmentCarriesUnusedEntriesOver) {
    for (const int k : {1, 2}) {
        SCOPED_TRACE(k);
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        exec(QStringLiteral("DELETE FROM Pagamenti_1"));
        const qint64 riga =
            addSubscription(socio, piano({{"ingressilimitati", 1},
                                          {"periodolimitazioneingressi", "Durata Abbonamento"},
                                          {"IngressiConsentitiPeriodo", 20},
                                          {"IngressiEffettuatiPeriodo", 14},
                                          {"DataUltimoIngresso", "2010-02-20 10:00"}}));
        ASSERT_NE(apri(), nullptr);
        scegli(k);
        // The full instalment amount is typed so the save goes through with no residual.
        digita("TxtQuotaVersata", text("TxtImporto"));
        // Only instalment 1 asks about carrying the 6 unused entries over. After "Yes", the used
        // count is set to −6, so the new period starts with 6 extra entries. Instalment 2 asks
        // nothing and leaves the count at 14.
        if (k == 1)
            dialogs
                .expectMessage(QStringLiteral("6 non utilizzati. Riportarli al nuovo periodo ?"),
                               platform::Answer::Yes)
                .expectMessage(QStringLiteral("Ingressi utilizzati riportati a - 6 per consentire il riporto "
                                              "degli ingressi non utilizzati"));
        salva();
        ASSERT_TRUE(chiuso());
        EXPECT_EQ(subscription(riga, "IngressiEffettuatiPeriodo").toInt(), k == 1 ? -6 : 14);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmPagamentiRateizzatiTest, AFaultyPlanIsRefusedAtOpening) {
    // The plans refused are: zero or eleven instalments, no interval, no length, no end date, and
    // 4 instalments every 4 months, which spans 16 months against a length of 12.
    const std::vector<std::pair<const char*, QVariantMap>> casi{
        {"no instalments", {{"Numerorate", 0}}},   {"eleven instalments", {{"Numerorate", 11}}},
        {"no interval", {{"cadenzarate", 0}}},     {"no length", {{"durataabbonamento", 0}}},
        {"no end", {{"DataFineAbbonamento", ""}}}, {"instalments past the length", {{"cadenzarate", 4}}},
    };
    for (const auto& [nome, colonne] : casi) {
        SCOPED_TRACE(nome);
        exec(QStringLiteral("DELETE FROM AbbonamentiClienti"));
        addSubscription(socio, piano(colonne));
        dialogs.expectMessage(QString::fromUtf8(payments::kPianoRateNonValido));
        EXPECT_EQ(apri(), nullptr);
        // The refusal is shown under the title "Attenzione", and the card is enabled again. No
        // pending message means every expected message was shown.
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
        EXPECT_TRUE(card->isEnabled());
        EXPECT_EQ(dialogs.pending(), 0);
    }
}

TEST_F(FrmPagamentiRateizzatiTest, RefusedAmountsAndAFailedNumberWriteNothing) {
    addSubscription(socio, piano());
    // A faulty receipt delivery is used so the final save reaches the numbering error.
    ASSERT_NE(apri(true), nullptr);
    const QString prima = snapshot();
    struct Caso {
        const char* versato;
        const char* residuo;
        const char* messaggio;
    };
    // The first refusal is an empty amount, the second is 31 against an instalment of 30, and the
    // third is a residual that is not a number.
    for (const Caso& c : {Caso{"", nullptr, "Specificare importo."},
                          Caso{"31", nullptr, "Versamento maggiore dell'importo della quota"},
                          Caso{"30", "niente", "Quota residua non valida."}}) {
        SCOPED_TRACE(c.messaggio);
        digita("TxtQuotaVersata", QLatin1String(c.versato));
        if (c.residuo)
            box("TxtQuotaResidua")->setText(QLatin1String(c.residuo));
        dialogs.expectMessage(QLatin1String(c.messaggio));
        salva();
        EXPECT_FALSE(chiuso());
        EXPECT_EQ(snapshot(), prima);
    }
    // A valid 30 passes every check. The numbering failure is then reported, the dialog stays open
    // and the snapshot is unchanged.
    digita("TxtQuotaVersata", QStringLiteral("30"));
    dialogs.expectMessage(QStringLiteral("Non è stato possibile completare la registrazione del versamento.\n"
                                         "Errore 102 numerazione"));
    salva();
    EXPECT_FALSE(chiuso());
    EXPECT_EQ(snapshot(), prima);
}

} // namespace
