// Receipt numbering, the decision of the receipt settings and the preparation's three steps
// around the payment's transaction.
#include "PaymentsFixture.h"
#include "Rows.h"

#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "payments/PredisponiRicevuta.h"
#include "payments/RegistrazioneVersamento.h"
#include "payments/Ricevute.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>

using payments::ProssimoNumero;
using Esito = payments::ProssimoNumero::Esito;
using platform::Answer;

// Each case runs prossimoNumeroRicevuta with 2025 as the current year. An earlier year restarts at
// the given start, so 500 gives 500/2025, even when its number part is not a number. The current
// year adds one, 57 to 58 and 0 to 1, and a later year is refused as AnnoFuturo. A value without a
// slash fails at step 1, and a current-year one whose number part is not a number fails at step 2;
// neither gives a number.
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
    // The description and "in predisponi ricevuta" are joined with no space, and the expected text
    // keeps it that way.
    EXPECT_EQ(
        payments::messaggioErrorePredisponi(9, QStringLiteral("Indice non compreso nell'intervallo"), 1),
        QStringLiteral("Errore 9 Indice non compreso nell'intervalloin predisponi ricevuta passo 1"));
}

class PredisponiRicevutaTest : public PaymentsFixture {
protected:
    // The clock, fixed in March 2025, makes 2025 the current year, and the stored 57/2025 makes
    // 58/2025 the next number. Both settings at Sempre number and print every payment unless a
    // test changes them.
    void SetUp() override {
        PaymentsFixture::SetUp();
        fixedClock->set(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        setLayout({{"Intestatario_x", 20}, {"Intestatario_y", 40}});
        setVarie({{"ultimaricevuta", "57/2025"}});
        imp().Stamparicevuta = common::RicevutaSempre;
        imp().Prepararicevuta = common::RicevutaSempre;
    }
    // These are the program-wide settings the receipt code reads, and the tests change them in
    // place.
    static common::Impostazioni& imp() { return common::programma().ImpostazioniProgramma; }

    // A payment recorded as the dialogs record it: questions, then the row and its number in one
    // transaction, then the printing and the message. The payment's key.
    qint64 pay(const QString& kind = QStringLiteral("mensile"), const QVariantMap& columns = {}) {
        // The questions are asked first, outside any transaction. registraConRicevuta then runs
        // the row's insertion and the numbering together, and stampa prints and shows the final
        // message after it returns.
        payments::PredisponiRicevuta ricevuta;
        ricevuta.chiedi(kind);
        const qint64 id = payments::registraConRicevuta(
            db(), kind, [&](const QSqlDatabase&) { return addReceiptPayment(columns); }, ricevuta);
        ricevuta.stampa();
        return id;
    }
    QVariant field(qint64 id, const char* name) const {
        // The column name is put into the SQL text rather than bound, because a column name cannot
        // be a parameter.
        return value(QStringLiteral("SELECT \"%1\" FROM Pagamenti_1 WHERE Id = ?").arg(QLatin1String(name)),
                     {id});
    }
    QString last() const { return value(QStringLiteral("SELECT ultimaricevuta FROM Varie")).toString(); }
    qint64 payments() const { return value(QStringLiteral("SELECT count(*) FROM Pagamenti_1")).toLongLong(); }
    // The surname line printed on the last page.
    QString printedName() const {
        // Empty when nothing was printed or the last page has no text.
        return printer.pages.empty() || printer.pages.back().empty() ? QString()
                                                                     : printer.pages.back().front().text;
    }
};

// Each row sets both settings and the answers. The print question comes first when printing is
// Chiedi, and the prepare question follows only after a No to it, or is asked alone when printing
// is Mai. A payment is numbered when it is printed or prepared, and a page exists only when it is
// printed. The "non prodotta e non stampata" message comes when an answer left the payment
// unnumbered, and the shorter one when both settings are Mai.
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
        // Pages are cleared so each row counts only its own.
        printer.pages.clear();
        // Kept to check that an unnumbered payment leaves the stored last number as it was.
        const QString before = last();
        for (const auto& [domanda, risposta] : c.domande)
            dialogs.expectMessage(QLatin1String(domanda), risposta);
        dialogs.expectMessage(c.messaggio);
        const qint64 id = pay();
        EXPECT_EQ(field(id, "numeroricevuta").toString().isEmpty(), !c.numerata);
        // The to-print flag is 1 for every numbered payment here, the printed ones included.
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

// Deferred printing overrides the Sempre settings from SetUp: the payment is numbered 58/2025 and
// flagged for the batch, its to-print flag stays 0, and no page is sent.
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

// With 57/2024 stored and 2025 as the current year, numbering restarts at 1, the second payment
// continues from the first, and the stored value follows each one.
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

// The card's receipt cursor is left on the whole table, on the payment printed; a receipt not
// printed leaves it at the table's start.
TEST_F(PredisponiRicevutaTest, TheCardsReceiptCursorIsLeftOnThePrintedPayment) {
    // The card form must be open, since the receipt cursor belongs to the current card.
    ASSERT_NE(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")), nullptr);
    members::SchedaSoci* scheda = members::schedaCorrente();
    ASSERT_NE(scheda, nullptr);
    platform::DataControl& sel = scheda->DataPagamenti_1Sel();
    // The query a batch printing left.
    sel.setRecordSource(QStringLiteral("select * from pagamenti_1 where stampadifferitaricevuta = true"));
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."))
        .expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    const qint64 first = pay();
    const qint64 second = pay();
    ASSERT_NE(first, second);
    // The filtered query matches none of these payments, since they are not deferred, so finding
    // the second payment shows the cursor was moved onto the whole table.
    EXPECT_EQ(sel.value(QStringLiteral("Id")).toLongLong(), second);
    imp().Stamparicevuta = common::RicevutaMai;
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata."));
    pay();
    // The table's start here is `first`, the earliest payment in the table.
    EXPECT_EQ(sel.value(QStringLiteral("Id")).toLongLong(), first);
}

// A stored value that cannot be read does not lose the payment. The payment is saved unnumbered
// with its to-print flag at 0, the stored value is left untouched, nothing is printed, and the
// message names the error and its step; a future year gets its own explanation instead.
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
        // Each case replaces the stored last number before paying.
        setVarie({{"ultimaricevuta", QLatin1String(c.ultima)}});
        dialogs.expectMessage(c.messaggio);
        const qint64 id = pay();
        EXPECT_TRUE(field(id, "numeroricevuta").isNull());
        EXPECT_EQ(field(id, "stamparicevuta").toInt(), 0);
        EXPECT_EQ(last(), QLatin1String(c.ultima));
        EXPECT_TRUE(printer.pages.empty());
    }
    // No settings row at all is the stored value's fault too: the payment stays, told at step 1.
    exec(QStringLiteral("DELETE FROM Varie"));
    dialogs.expectMessage(
        QStringLiteral("Errore 110 Impostazioni delle ricevute non trovatein predisponi ricevuta passo 1"));
    EXPECT_TRUE(field(pay(), "numeroricevuta").isNull());
    // Every payment of the loop and the last one remain, four plus one.
    EXPECT_EQ(payments(), static_cast<qint64>(std::size(casi)) + 1);
}

// A trigger aborts any update of Varie, then of Pagamenti_1. Either way pay throws, no payment row
// remains and the stored number is still 57/2025, so the row and the numbering commit or roll back
// together. The row's number is written by an update, which the second trigger catches.
TEST_F(PredisponiRicevutaTest, AFailedWriteLeavesNoPaymentAndNoNumberUsed) {
    for (const char* tabella : {"Varie", "Pagamenti_1"}) {
        SCOPED_TRACE(tabella);
        exec(QStringLiteral(
                 "CREATE TRIGGER guasto BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                 .arg(QLatin1String(tabella)));
        EXPECT_THROW(pay(), platform::DatabaseError);
        EXPECT_EQ(payments(), 0);
        EXPECT_EQ(last(), QStringLiteral("57/2025"));
        // Dropped each round so the next CREATE can reuse the name.
        exec(QStringLiteral("DROP TRIGGER guasto"));
    }
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    // With both triggers gone, the payment receives 58/2025, the number the failures did not use.
    EXPECT_EQ(field(pay(), "numeroricevuta").toString(), QStringLiteral("58/2025"));
}

// The refused page is reported as error 483 at step 4, after the commit. The payment keeps 58/2025
// and its to-print flag of 1, and the next payment moves on to 59/2025.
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
    // Another payment already holds 58/2025, the number the new payment will receive. The page
    // must show the new payment's name, so the printing finds the payment by its key rather than
    // by its number.
    addReceiptPayment({{"Cognome", "Piantato"}, {"numeroricevuta", "58/2025"}});
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta in stampa."));
    pay();
    EXPECT_EQ(printedName(), QStringLiteral("Rossi Mario"));
}

// ---- Two desks on one database ------------------------------------------------------------------

namespace {

// Connection name of the second desk, opened on the fixture's file.
const QString kAltroBanco = QStringLiteral("altroBanco");

// A monthly fee of the member with visible number 12 on the desk `d`: what the payment dialogs
// write before the receipt's number.
qint64 rigaDelBanco(const QSqlDatabase& d) {
    // Has the callback's shape, so registraConRicevuta can insert the row on whichever connection
    // runs the transaction.
    return testsupport::insertRow(d, QStringLiteral("Pagamenti_1"),
                                  {{"Codice", 12},
                                   {"Cognome", "Rossi"},
                                   {"Nome", "Mario"},
                                   {"Data", "2025-03-14"},
                                   {"Importo", 50.0},
                                   {"tipo_rata", "mensile"},
                                   {"Contanti", 1}});
}

} // namespace

// The fixture's connection is one desk; a second connection to the same file is the other. Both
// wait 100 ms for a lock instead of the 5 s of the program's connections.
class DueBanchiTest : public PredisponiRicevutaTest {
protected:
    // The second connection opens the same file under its own name. Both connections get the 100
    // ms timeout after opening, since busy_timeout is set per connection.
    void SetUp() override {
        PredisponiRicevutaTest::SetUp();
        imp().Stamparicevuta = common::RicevutaMai; // numbered and not printed
        QSqlDatabase altro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kAltroBanco);
        altro.setDatabaseName(db().databaseName());
        ASSERT_TRUE(altro.open());
        for (const QSqlDatabase& d : {db(), altro})
            platform::exec(d, QStringLiteral("PRAGMA busy_timeout = 100"));
    }
    void TearDown() override {
        // The second connection is closed before the fixture's own teardown.
        platform::closeDatabase(kAltroBanco);
        PredisponiRicevutaTest::TearDown();
    }
    static QSqlDatabase altro() { return QSqlDatabase::database(kAltroBanco); }
    static qint64 registra(const QSqlDatabase& d, payments::PredisponiRicevuta& ricevuta) {
        return payments::registraConRicevuta(d, QStringLiteral("mensile"), rigaDelBanco, ricevuta);
    }
    // The payments' numbers in the order they were written, one blank between.
    QString numeri() const {
        // Ordered by Id, which is the order the rows were inserted.
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT numeroricevuta FROM Pagamenti_1 ORDER BY Id"));
        QStringList n;
        while (q.next())
            n << q.value(0).toString();
        return n.join(u' ');
    }
    const QString kProdotta = QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata.");
};

// Both desks ask their questions before either writes, and the desk that writes first alternates
// each round, so a number comes from the write, not from the question. Six rounds of two give 58
// to 69 in insertion order, with each desk's numero() matching its row.
TEST_F(DueBanchiTest, InterleavedPaymentsTakeDistinctNumbersNoneSkipped) {
    QStringList attesi;
    for (int giro = 0; giro < 6; ++giro) {
        SCOPED_TRACE(giro);
        // Both desks have answered their questions before either writes.
        payments::PredisponiRicevuta primo, secondo;
        primo.chiedi(QStringLiteral("mensile"));
        secondo.chiedi(QStringLiteral("mensile"));
        // In even rounds this desk writes first; in odd rounds the other desk does.
        if (giro % 2 == 0) {
            registra(db(), primo);
            registra(altro(), secondo);
            attesi << primo.numero() << secondo.numero();
        } else {
            registra(altro(), secondo);
            registra(db(), primo);
            attesi << secondo.numero() << primo.numero();
        }
        // Each stampa shows one final message, so two are scripted per round.
        dialogs.expectMessage(kProdotta).expectMessage(kProdotta);
        primo.stampa();
        secondo.stampa();
    }
    QStringList consecutivi;
    // Twelve payments after the stored 57/2025 run from 58/2025 through 69/2025.
    for (int n = 58; n < 70; ++n)
        consecutivi << QStringLiteral("%1/2025").arg(n);
    EXPECT_EQ(numeri(), consecutivi.join(u' '));
    EXPECT_EQ(attesi.join(u' '), consecutivi.join(u' '));
    EXPECT_EQ(last(), QStringLiteral("69/2025"));
}

TEST_F(DueBanchiTest, NoOtherDeskWritesInsideAPaymentAndALockPastTheTimeoutAbandonsIt) {
    // The other desk pays while this one's payment is open: it waits its timeout and gives up with
    // nothing written, and this payment keeps the number it read.
    payments::PredisponiRicevuta primo, secondo;
    primo.chiedi(QStringLiteral("mensile"));
    secondo.chiedi(QStringLiteral("mensile"));
    QString motivo;
    // The callback runs inside this desk's transaction, between reading the number and committing,
    // and the other desk's whole payment is attempted there.
    const qint64 id = payments::registraConRicevuta(
        db(), QStringLiteral("mensile"),
        [&](const QSqlDatabase& d) {
            try {
                registra(altro(), secondo);
            } catch (const platform::DatabaseError& e) {
                motivo = e.description();
            }
            return rigaDelBanco(d);
        },
        primo);
    EXPECT_EQ(motivo, QStringLiteral("Impossibile iniziare la transazione: ") + platform::busyReason() +
                          QStringLiteral(". Attendere che sia finita, poi ripetere l'operazione."));
    EXPECT_EQ(field(id, "numeroricevuta").toString(), QStringLiteral("58/2025"));
    EXPECT_EQ(payments(), 1);

    // A lock another desk holds only while the questions are asked does not matter: the number is
    // read inside the payment.
    platform::exec(altro(), QStringLiteral("BEGIN EXCLUSIVE"));
    // The other desk holds an exclusive lock while the third payment's questions are asked and
    // releases it before registra, so the third payment reads 59/2025.
    payments::PredisponiRicevuta terzo;
    terzo.chiedi(QStringLiteral("mensile"));
    platform::exec(altro(), QStringLiteral("ROLLBACK"));
    registra(db(), terzo);
    EXPECT_EQ(terzo.numero(), QStringLiteral("59/2025"));

    dialogs.expectMessage(kProdotta).expectMessage(kProdotta);
    // The other desk's payment, refused earlier, now succeeds and takes 60/2025, after the two
    // already written.
    registra(altro(), secondo);
    primo.stampa();
    secondo.stampa();
    EXPECT_EQ(numeri(), QStringLiteral("58/2025 59/2025 60/2025"));
}

// ---- Two processes: the check run by hand -------------------------------------------------------
//
//   test_payments --gtest_also_run_disabled_tests --gtest_filter='DueProcessiTest.*'
//
// starts a second copy of this executable on the same database and both pay monthly fees through
// the program's payment code for RIDEVO_BANCO_SECONDI seconds (15 unless set), with the program's
// busy timeout; then every payment must hold its own number, none skipped.

namespace {

// Names the variable that carries the database file to the second process; when it is set, the
// test runs as that process.
const QString kBancoDb = QStringLiteral("RIDEVO_BANCO_DB");

// Counts the payments one process wrote and those refused with a database error.
struct ContoBanco {
    int registrati = 0;
    int falliti = 0;
};

// Pays monthly fees on `d` until `secondi` seconds have passed, using the first member and the
// first subscription row the parent created. Each round asks the questions, reads the member and
// the subscription again, builds a cash fee of 50.00 for March and registers it with its receipt.
// A database error is counted and the round skipped, with no printing.
ContoBanco pagaPerSecondi(const QSqlDatabase& d, int secondi, ScriptedDialogs& dialogs) {
    const qint64 socio = platform::scalar(d, QStringLiteral("SELECT Codice FROM Anagrafica")).toLongLong();
    const qint64 riga =
        platform::scalar(d, QStringLiteral("SELECT rowid FROM AbbonamentiClienti")).toLongLong();
    ContoBanco conto;
    QElapsedTimer tempo;
    tempo.start();
    // The limit is computed in 64 bits, so a large number of seconds does not overflow.
    while (tempo.elapsed() < secondi * 1000LL) {
        payments::PredisponiRicevuta ricevuta;
        ricevuta.chiedi(QStringLiteral("mensile"));
        try {
            // What "Salva" does: the member and the subscription read again, then the payment.
            const payments::SocioPagante s = payments::leggiSocio(d, socio);
            const payments::AbbonamentoPagato a = payments::leggiAbbonamento(d, riga);
            payments::Versamento v;
            v.tipo = QStringLiteral("mensile");
            v.mese = QStringLiteral("Marzo");
            v.valori = {QDate(2025, 3, 14),
                        QDate(2025, 3, 1),
                        QDate(2025, 3, 31),
                        platform::Money::fromCents(5000),
                        platform::Money::fromCents(5000),
                        platform::Money()};
            v.mezzo = payments::kContanti;
            v.cognome = s.cognome;
            v.nome = s.nome;
            v.numeroBadge = s.numeroBadge;
            payments::registraConRicevuta(
                d, v.tipo,
                [&](const QSqlDatabase& x) { return payments::registraVersamento(x, v, s, a, {}); },
                ricevuta);
        } catch (const platform::DatabaseError& e) {
            std::printf("pagamento non registrato: %s\n", qPrintable(e.description()));
            ++conto.falliti;
            // Nothing was registered, so no receipt message is expected and stampa is skipped.
            continue;
        }
        // The scripted dialogs are reset each round, so only this payment's message is expected.
        dialogs.clear();
        dialogs.expectMessage(
            QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata."));
        ricevuta.stampa();
        ++conto.registrati;
    }
    return conto;
}

} // namespace

class DueProcessiTest : public PredisponiRicevutaTest {};

// The same test runs in both processes. With the database variable set it acts as the second
// process; otherwise it prepares the data, starts the second process and checks the table when
// both are done.
TEST_F(DueProcessiTest, DISABLED_PaymentsOfTwoProcessesTakeDistinctNumbersNoneSkipped) {
    imp().Stamparicevuta = common::RicevutaMai;
    // The time is 15 seconds unless the variable is set; a value that cannot be read as a number
    // gives 0, so the loop ends at once.
    const int secondi = qEnvironmentVariableIsSet("RIDEVO_BANCO_SECONDI")
                            ? qEnvironmentVariableIntValue("RIDEVO_BANCO_SECONDI")
                            : 15;
    const QString altroFile = qEnvironmentVariable(qPrintable(kBancoDb));
    if (!altroFile.isEmpty()) {
        // The second process: the file it was given becomes its main database, as at a desk.
        platform::openDatabase(QLatin1String(common::kMainConnection), altroFile, common::mainMigrations());
        // The second process asserts nothing: it prints its counts, and the first process checks
        // its exit code.
        const ContoBanco c = pagaPerSecondi(db(), secondi, dialogs);
        std::printf("secondo processo: %d registrati, %d non registrati\n", c.registrati, c.falliti);
        return;
    }

    // The member and the subscription that both processes read.
    addSubscription(addMember());
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kBancoDb, db().databaseName());
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same executable with the disabled test selected, so the child takes the branch
    // above.
    altro.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DueProcessiTest.*")});
    ASSERT_TRUE(altro.waitForStarted());
    const ContoBanco c = pagaPerSecondi(db(), secondi, dialogs);
    // A minute beyond the paying time is allowed for the second process to finish.
    ASSERT_TRUE(altro.waitForFinished(secondi * 1000 + 60000));
    EXPECT_EQ(altro.exitCode(), 0);
    std::printf("primo processo: %d registrati, %d non registrati\n", c.registrati, c.falliti);

    // SQLite's CAST of a value such as 58/2025 to INTEGER keeps its leading digits, 58, so min and
    // max compare the numbers of one year.
    const qint64 righe = count(QStringLiteral("SELECT count(*) FROM Pagamenti_1"));
    const qint64 distinti = count(QStringLiteral("SELECT count(DISTINCT numeroricevuta) FROM Pagamenti_1"));
    const qint64 senza =
        count(QStringLiteral("SELECT count(*) FROM Pagamenti_1 WHERE numeroricevuta IS NULL"));
    const qint64 primo =
        count(QStringLiteral("SELECT min(CAST(numeroricevuta AS INTEGER)) FROM Pagamenti_1"));
    const qint64 ultimo =
        count(QStringLiteral("SELECT max(CAST(numeroricevuta AS INTEGER)) FROM Pagamenti_1"));
    std::printf("pagamenti %lld, numeri distinti %lld, senza numero %lld, numeri da %lld a %lld, Varie %s\n",
                righe, distinti, senza, primo, ultimo, qPrintable(last()));
    // More rows than this process wrote means the second process wrote too.
    EXPECT_GT(righe, c.registrati);
    // No number is shared or missing, the first number follows the stored 57/2025, and the range
    // has no gap: 100 rows starting at 58 must end at 157.
    EXPECT_EQ(distinti, righe);
    EXPECT_EQ(senza, 0);
    EXPECT_EQ(primo, 58);
    EXPECT_EQ(ultimo - primo + 1, righe);
    EXPECT_EQ(last(), QStringLiteral("%1/2025").arg(ultimo));
}
