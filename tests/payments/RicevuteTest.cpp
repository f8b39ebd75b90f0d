// Receipt numbering, the decision of the receipt settings and the preparation's three steps
// around the payment's transaction.
#include "PaymentsFixture.h"

#include "common/ProgramContext.h"
#include "payments/PredisponiRicevuta.h"
#include "payments/RegistrazioneVersamento.h"
#include "payments/Ricevute.h"
#include "platform/Database.h"

using payments::ProssimoNumero;
using Esito = payments::ProssimoNumero::Esito;
using platform::Answer;

TEST(NumerazioneRicevute, NextNumberOfTheYear) {
    struct Caso {
        const char* ultima;
        int inizio;
        Esito esito;
        const char* numero;
        int passo;
    };
    const Caso casi[] = {
        {"57/2024", 1, Esito::Numero, "1/2025", 0},  // a new year restarts
        {"57/2025", 1, Esito::Numero, "58/2025", 0}, // the year goes on
        {"0/2025", 1, Esito::Numero, "1/2025", 0},   // left by a confirmed restart at 1
        {"812/2024", 500, Esito::Numero, "500/2025", 0},
        {"abc/2024", 1, Esito::Numero, "1/2025", 0}, // an earlier year's number is not read
        {"3/2026", 1, Esito::AnnoFuturo, "", 0},     // the computer's date is behind
        {"12", 1, Esito::Errore, "", 1},             // no year
        {"", 1, Esito::Errore, "", 1},
        {"abc/2025", 1, Esito::Errore, "", 2}, // a number part that makes no number
        {"/2025", 1, Esito::Errore, "", 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.ultima);
        const ProssimoNumero r = payments::prossimoNumeroRicevuta(QLatin1String(c.ultima), c.inizio, 2025);
        EXPECT_EQ(r.esito, c.esito);
        EXPECT_EQ(r.numero, QLatin1String(c.numero));
        EXPECT_EQ(r.passo, c.passo);
    }
    EXPECT_EQ(
        payments::messaggioErrorePredisponi(9, QStringLiteral("Indice non compreso nell'intervallo"), 1),
        QStringLiteral("Errore 9 Indice non compreso nell'intervalloin predisponi ricevuta passo 1"));
}

class PredisponiRicevutaTest : public PaymentsFixture {
protected:
    void SetUp() override {
        PaymentsFixture::SetUp();
        fixedClock->set(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        setLayout({{"Intestatario_x", 20}, {"Intestatario_y", 40}});
        setVarie({{"ultimaricevuta", "57/2025"}});
        imp().Stamparicevuta = common::RicevutaSempre;
        imp().Prepararicevuta = common::RicevutaSempre;
    }
    static common::Impostazioni& imp() { return common::programma().ImpostazioniProgramma; }

    // A payment recorded as the dialogs record it: questions, then the row and its number in one
    // transaction, then the printing and the message. The payment's key.
    qint64 pay(const QString& kind = QStringLiteral("mensile"), const QVariantMap& columns = {}) {
        payments::PredisponiRicevuta ricevuta;
        ricevuta.chiedi(kind);
        const qint64 id = payments::registraConRicevuta(
            db(), kind, [&](const QSqlDatabase&) { return addReceiptPayment(columns); }, ricevuta);
        ricevuta.stampa();
        return id;
    }
    QVariant field(qint64 id, const char* name) const {
        return value(QStringLiteral("SELECT \"%1\" FROM Pagamenti_1 WHERE Id = ?").arg(QLatin1String(name)),
                     {id});
    }
    QString last() const { return value(QStringLiteral("SELECT ultimaricevuta FROM Varie")).toString(); }
    qint64 payments() const { return value(QStringLiteral("SELECT count(*) FROM Pagamenti_1")).toLongLong(); }
    // The surname line printed on the last page.
    QString printedName() const {
        return printer.pages.empty() || printer.pages.back().empty() ? QString()
                                                                     : printer.pages.back().front().text;
    }
};

TEST_F(PredisponiRicevutaTest, TheTenRowsOfTheDecision) {
    constexpr auto S = common::RicevutaSempre;
    constexpr auto M = common::RicevutaMai;
    constexpr auto C = common::RicevutaChiedi;
    const QString inStampa = QStringLiteral("I dati sono stati salvati. Ricevuta in stampa.");
    const QString prodotta = QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata.");
    const QString nonNon = QStringLiteral("I dati sono stati salvati. Ricevuta non prodotta e non stampata.");
    const QString nonProdotta = QStringLiteral("I dati sono stati salvati. Ricevuta non prodotta.");
    struct Caso {
        qint16 stampa, prepara;
        std::vector<std::pair<const char*, Answer>> domande;
        bool numerata, stampata;
        QString messaggio;
    };
    const Caso casi[] = {
        {S, M, {}, true, true, inStampa},
        {C, M, {{payments::kDomandaStampa, Answer::Yes}}, true, true, inStampa},
        {C, M, {{payments::kDomandaStampa, Answer::No}}, false, false, nonNon},
        {C, S, {{payments::kDomandaStampa, Answer::No}}, true, false, prodotta},
        {C,
         C,
         {{payments::kDomandaStampa, Answer::No}, {payments::kDomandaPrepara, Answer::Yes}},
         true,
         false,
         prodotta},
        {C,
         C,
         {{payments::kDomandaStampa, Answer::No}, {payments::kDomandaPrepara, Answer::No}},
         false,
         false,
         nonNon},
        {M, M, {}, false, false, nonProdotta},
        {M, S, {}, true, false, prodotta},
        {M, C, {{payments::kDomandaPrepara, Answer::Yes}}, true, false, prodotta},
        {M, C, {{payments::kDomandaPrepara, Answer::No}}, false, false, nonNon},
    };
    int riga = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(++riga);
        imp().Stamparicevuta = c.stampa;
        imp().Prepararicevuta = c.prepara;
        printer.pages.clear();
        const QString before = last();
        for (const auto& [domanda, risposta] : c.domande)
            dialogs.expectMessage(QLatin1String(domanda), risposta);
        dialogs.expectMessage(c.messaggio);
        const qint64 id = pay();
        EXPECT_EQ(field(id, "numeroricevuta").toString().isEmpty(), !c.numerata);
        EXPECT_EQ(field(id, "stamparicevuta").toInt(), c.numerata ? 1 : 0);
        EXPECT_EQ(field(id, "stampadifferitaricevuta").toInt(), 0);
        EXPECT_EQ(field(id, "ricevutastampata").toInt(), 0); // never set here
        EXPECT_EQ(printer.pages.size(), c.stampata ? 1u : 0u);
        if (!c.numerata) {
            EXPECT_EQ(last(), before);
        }
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
        EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    }
    // The questions: Yes/No, no icon, the default title.
    for (const auto& m : dialogs.messages()) {
        if (m.text != QLatin1String(payments::kDomandaStampa) &&
            m.text != QLatin1String(payments::kDomandaPrepara))
            continue;
        EXPECT_EQ(m.title, QString());
        EXPECT_EQ(m.icon, platform::Icon::None);
        EXPECT_EQ(m.buttons, platform::Buttons::YesNo);
    }
}

TEST_F(PredisponiRicevutaTest, DeferredPrintingFlagsTheReceiptAndPrintsNothing) {
    imp().Stamparicevutedifferita = true;
    dialogs.expectMessage(
        QStringLiteral("I dati sono stati salvati. Ricevuta preparata per stampa successiva."));
    const qint64 id = pay();
    EXPECT_EQ(field(id, "numeroricevuta").toString(), QStringLiteral("58/2025"));
    EXPECT_EQ(field(id, "stampadifferitaricevuta").toInt(), 1);
    EXPECT_EQ(field(id, "stamparicevuta").toInt(), 0);
    EXPECT_TRUE(printer.pages.empty());
}

TEST_F(PredisponiRicevutaTest, NumbersFollowEachOtherAcrossTheNewYear) {
    setVarie({{"ultimaricevuta", "57/2024"}});
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."))
        .expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    const qint64 first = pay();
    const qint64 second = pay();
    EXPECT_EQ(field(first, "numeroricevuta").toString(), QStringLiteral("1/2025"));
    EXPECT_EQ(field(second, "numeroricevuta").toString(), QStringLiteral("2/2025"));
    EXPECT_EQ(last(), QStringLiteral("2/2025"));
}

TEST_F(PredisponiRicevutaTest, AStoredNumberThatCannotBeReadKeepsThePaymentWithoutANumber) {
    struct Caso {
        const char* ultima;
        QString messaggio;
    };
    const Caso casi[] = {
        {"12", QStringLiteral("Errore 9 Indice non compreso nell'intervalloin predisponi ricevuta passo 1")},
        {"", QStringLiteral("Errore 9 Indice non compreso nell'intervalloin predisponi ricevuta passo 1")},
        {"x/2025", QStringLiteral("Errore 13 Tipo non corrispondentein predisponi ricevuta passo 2")},
        {"3/2026",
         QString::fromUtf8("I dati sono stati salvati. Ricevuta non prodotta: la data del computer è "
                           "anteriore all'anno dell'ultima ricevuta (3/2026).")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.ultima);
        setVarie({{"ultimaricevuta", QLatin1String(c.ultima)}});
        dialogs.expectMessage(c.messaggio);
        const qint64 id = pay();
        EXPECT_TRUE(field(id, "numeroricevuta").isNull());
        EXPECT_EQ(field(id, "stamparicevuta").toInt(), 0);
        EXPECT_EQ(last(), QLatin1String(c.ultima));
        EXPECT_TRUE(printer.pages.empty());
    }
}

TEST_F(PredisponiRicevutaTest, AFailedWriteLeavesNoPaymentAndNoNumberUsed) {
    for (const char* tabella : {"Varie", "Pagamenti_1"}) {
        SCOPED_TRACE(tabella);
        exec(QStringLiteral(
                 "CREATE TRIGGER guasto BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")
                 .arg(QLatin1String(tabella)));
        EXPECT_THROW(pay(), platform::DatabaseError);
        EXPECT_EQ(payments(), 0);
        EXPECT_EQ(last(), QStringLiteral("57/2025"));
        exec(QStringLiteral("DROP TRIGGER guasto"));
    }
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    EXPECT_EQ(field(pay(), "numeroricevuta").toString(), QStringLiteral("58/2025"));
}

TEST_F(PredisponiRicevutaTest, APrinterFailureKeepsTheNumberAndTheFlag) {
    printer.failNextPage = true;
    dialogs.expectMessage(QStringLiteral("Errore 483 Stampa non riuscitain predisponi ricevuta passo 4"));
    const qint64 failed = pay();
    EXPECT_EQ(field(failed, "numeroricevuta").toString(), QStringLiteral("58/2025"));
    EXPECT_EQ(field(failed, "stamparicevuta").toInt(), 1);
    EXPECT_TRUE(printer.pages.empty());

    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    EXPECT_EQ(field(pay(), "numeroricevuta").toString(), QStringLiteral("59/2025"));
}

TEST_F(PredisponiRicevutaTest, TheReceiptPrintedIsThePaymentsOwnNotOneWithTheSameNumber) {
    addReceiptPayment({{"Cognome", "Piantato"}, {"numeroricevuta", "58/2025"}});
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    pay();
    EXPECT_EQ(printedName(), QStringLiteral("Rossi Mario"));
}
