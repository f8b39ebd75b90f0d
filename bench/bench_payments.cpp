// Payments at the size of a club's ten seasons (bench/support/BenchPayments.h: 100,000 members,
// 1,000,000 payments, 2,000,000 transits): recording one fee payment with its receipt number,
// opening one member's payment view, refilling pagamenti2 for a year of one member and a season of
// every member, a batch of 1,000 receipts and a year's batch by date, each rendered to one PDF
// file. Each beside the same work done plainly on the same file: the same look-ups and writes in
// one transaction, the season's rows and sums by plain queries, the raw INSERT … SELECT, the same
// texts drawn straight on a QPdfWriter.
//
// The benchmarks that write put the rows back as generated afterwards, so the cached data stays the
// same for every run and every payment benchmark.
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FinestreSoci.h"
#include "members/SchedaSoci.h"
#include "payments/FrmViewPagamenti.h"
#include "payments/PredisponiRicevuta.h"
#include "payments/RegistrazioneVersamento.h"
#include "payments/RicevuteLotto.h"
#include "payments/StampaRicevuta.h"
#include "payments/VersamentiSocio.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Forms.h"
#include "platform/Printer.h"
#include "support/BenchDesk.h"
#include "support/BenchPayments.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

using bench::db;
using bench::prepared;

// Handed to bench::runOnPayments by main. Nothing else in this file reads or writes it.
QString dataFolder;

// Both recording benchmarks bind this member code. RipristinoVersamento snapshots this member's
// subscription rows and writes them back afterwards.
constexpr int kPayer = 777;       // a member paying monthly fees
constexpr int kViewed = 12345;    // the member whose payments are viewed and printed
// Seasons here run from 1 September of this year up to, but not including, 1 September of the
// next. So 2022 selects Data in [2022-09-01, 2023-09-01), and the payment view's combo is found by
// the text "2022-2023".
constexpr int kReportYear = 2022; // the calendar year of the season "2022-2023"
// Receipt numbers have the form n/year. The number batch asks for 1/2023 through kBatchLast/2023,
// and kBatchRows matches them with the pattern '%/2023'.
constexpr int kBatchYear = 2023;  // the year of the batch's receipt numbers
constexpr int kBatchLast = 1000;  // receipts 1/2023 to 1000/2023
// The monthly fee covers this day through one month later less a day, 2024-03-15 to 2024-04-14.
// The plain version binds those two dates as literal strings.
const QDate kPaymentDay(2024, 3, 15);

// Looked up by name on each call. pagamenti2 lives on this connection while Pagamenti_1 stays on
// db(), which is why the plain fills ATTACH the main file.
QSqlDatabase reports() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// qFatal ends the process, so a failed step stops the run instead of letting partial work be
// timed.
void require(bool ok, const char* what) {
    if (!ok)
        qFatal("%s", what);
}

// ---- Putting the cached data back ---------------------------------------------------------------

// The named columns of the rows a condition selects, written back by rowid when it goes out of scope.
class RigheRipristinate {
public:
    // Table, columns and condition are spliced into the SQL text; only valori are bound. rowid
    // comes first in the select list, so the destructor can address each row again.
    RigheRipristinate(const QString& tabella, const QStringList& colonne, const QString& dove,
                      const QVariantList& valori)
        : m_tabella(tabella), m_colonne(colonne) {
        QSqlQuery q = platform::exec(db(),
                                     QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
                                         .arg(colonne.join(QStringLiteral(", ")), tabella, dove),
                                     valori);
        // Each saved row holds colonne.size()+1 values, with index 0 the rowid; hence the <=
        // bound. For example, two columns give three values per row.
        while (q.next()) {
            QVariantList riga;
            for (int i = 0; i <= colonne.size(); ++i)
                riga << q.value(i);
            m_righe.push_back(riga);
        }
    }
    // Runs when the owner leaves scope, after the benchmark's writes, and rewrites every saved row
    // inside one Transaction. Rows inserted after the snapshot are not touched here, which is why
    // RipristinoVersamento deletes new payments itself.
    ~RigheRipristinate() {
        QStringList assegna;
        for (const QString& c : m_colonne)
            assegna << c + QStringLiteral(" = ?");
        platform::Transaction t(db());
        // The text reads UPDATE table SET c1 = ?, c2 = ? WHERE rowid = ?. Binding must follow it:
        // the saved values from index 1 on, then the rowid from index 0 last.
        QSqlQuery scrivi = prepared(db(), QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                              .arg(m_tabella, assegna.join(QStringLiteral(", "))));
        for (const QVariantList& riga : m_righe) {
            for (qsizetype i = 1; i < riga.size(); ++i)
                scrivi.addBindValue(riga[i]);
            scrivi.addBindValue(riga.first());
            // A failed write stops the process through qFatal before the commit is reached.
            require(scrivi.exec(), "restore");
        }
        t.commit();
    }

private:
    QString m_tabella;
    QStringList m_colonne;
    std::vector<QVariantList> m_righe;
};

// The layout column names from payments::kCampiLayout, so RipristinoLotto saves exactly the fields
// that impostaLayout overwrites.
QStringList colonneLayout() {
    QStringList c;
    for (const char* campo : payments::kCampiLayout)
        c << QLatin1String(campo);
    return c;
}

// A receipt form as a desk would set it, for the printing benchmarks.
void impostaLayout() {
    // An x and a y per field, plus the second copy's y offset, keyed by column name. Any layout
    // column missing from this map is written as 0. plainBatch skips a field whose x and y are
    // both at most 0.
    const QVariantMap posizioni = {
        {"TipoDocumento_x", 20},   {"TipoDocumento_y", 20},   {"DataRicevuta_x", 150},
        {"DataRicevuta_y", 30},    {"NumeroRicevuta_x", 150}, {"NumeroRicevuta_y", 20},
        {"Intestatario_x", 20},    {"Intestatario_y", 45},    {"Servizio_x", 20},
        {"Servizio_y", 80},        {"Importo_x", 150},        {"Importo_y", 80},
        {"Dovuto_x", 150},         {"Dovuto_y", 90},          {"NonPagato_x", 150},
        {"NonPagato_y", 100},      {"Pagato_x", 150},         {"Pagato_y", 110},
        {"SecondaRicevuta_y", 148}};
    QStringList assegna;
    QVariantList valori;
    for (const char* campo : payments::kCampiLayout) {
        assegna << QLatin1String(campo) + QStringLiteral(" = ?");
        valori << posizioni.value(QLatin1String(campo), 0);
    }
    // With no WHERE, the UPDATE sets every Varie row. RipristinoLotto saves them all with
    // condition "1".
    platform::exec(db(), QStringLiteral("UPDATE Varie SET ") + assegna.join(QStringLiteral(", ")), valori);
}

// ---- Recording one fee payment ------------------------------------------------------------------

qint64 rigaAbbonamento() {
    // The lowest rowid among kPayer's subscriptions. Both recording benchmarks read and update
    // this one row, so they touch the same subscription.
    return platform::scalar(db(),
                            QStringLiteral("SELECT rowid FROM AbbonamentiClienti WHERE CodiceCliente = ? "
                                           "ORDER BY rowid LIMIT 1"),
                            {kPayer})
        .toLongLong();
}

// What recording writes, put back afterwards.
struct RipristinoVersamento {
    // max(Id) is taken before any payment is recorded. Members initialise in declaration order
    // (ultimo, varie, abbonamento), so all three snapshots precede the timed loop.
    RipristinoVersamento()
        : ultimo(platform::scalar(db(), QStringLiteral("SELECT max(Id) FROM Pagamenti_1")).toLongLong()),
          varie(QStringLiteral("Varie"), {QStringLiteral("ultimaricevuta")}, QStringLiteral("1"), {}),
          abbonamento(QStringLiteral("AbbonamentiClienti"),
                      {QStringLiteral("DataFineAbbonamento"), QStringLiteral("IngressiEffettuatiPeriodo"),
                       QStringLiteral("finenormaleabbonamento"), QStringLiteral("numeroNormaleIngressi"),
                       QStringLiteral("PagamentoIncompleto"), QStringLiteral("ImportoResiduo")},
                      QStringLiteral("CodiceCliente = ?"), {kPayer}) {}
    // Deletes every payment with an Id above the saved maximum, which covers all the rows the loop
    // inserted. Then the members' destructors run in reverse order, abbonamento before varie,
    // restoring the subscription fields and the last receipt number.
    ~RipristinoVersamento() {
        platform::exec(db(), QStringLiteral("DELETE FROM Pagamenti_1 WHERE Id > ?"), {ultimo});
    }
    qint64 ultimo;
    RigheRipristinate varie;
    RigheRipristinate abbonamento;
};

// The fee as the form would hold it. valori are the payment day twice and the period's last day,
// then 45 units, 45 units and a default Money. It is paid by kContanti with no normal entries, and
// the name and badge are copied from the member just read.
payments::Versamento versamentoMensile(const payments::SocioPagante& socio) {
    payments::Versamento v;
    v.tipo = QStringLiteral("mensile");
    v.mese = QStringLiteral("marzo");
    v.valori = {kPaymentDay,
                kPaymentDay,
                kPaymentDay.addMonths(1).addDays(-1),
                platform::Money::fromUnits(45),
                platform::Money::fromUnits(45),
                platform::Money()};
    v.mezzo = payments::kContanti;
    v.ingressiNormali = 0;
    v.cognome = socio.cognome;
    v.nome = socio.nome;
    v.numeroBadge = socio.numeroBadge;
    return v;
}

// The program-wide settings are changed before the loop to never print, always prepare and no
// deferred printing. Each round therefore prepares a numbered receipt through ricevuta.stampa().
void BM_RecordFeePayment(benchmark::State& state) {
    const RipristinoVersamento ripristino;
    common::Impostazioni& imp = common::programma().ImpostazioniProgramma;
    imp.Stamparicevuta = common::RicevutaMai;
    imp.Prepararicevuta = common::RicevutaSempre;
    imp.Stamparicevutedifferita = false;
    // Resolved once, outside the timed loop.
    const qint64 riga = rigaAbbonamento();
    for (auto _ : state) {
        // What "Salva" does: the member and the subscription read again, the duplicate looked for,
        // then the payment, the receipt's number read and the next one written in one transaction.
        const payments::SocioPagante socio = payments::leggiSocio(db(), kPayer);
        const payments::AbbonamentoPagato abbonamento = payments::leggiAbbonamento(db(), riga);
        // DoNotOptimize keeps the duplicate check's result in use so the call is not dropped. Its
        // value does not change what the round does next.
        benchmark::DoNotOptimize(
            payments::versamentoGiaPresente(db(), socio.codiceVisivo, abbonamento.codiceAbbonamento,
                                            QStringLiteral("marzo"), kPaymentDay.year()));
        const payments::Versamento v = versamentoMensile(socio);
        payments::PredisponiRicevuta ricevuta;
        ricevuta.chiedi(v.tipo);
        // The write is passed as a callback that receives the connection to use, together with the
        // kind and the prepared receipt. The final empty braces are registraVersamento's last
        // argument.
        payments::registraConRicevuta(
            db(), v.tipo,
            [&](const QSqlDatabase& d) { return payments::registraVersamento(d, v, socio, abbonamento, {}); },
            ricevuta);
        ricevuta.stampa();
        // Every round must yield a receipt number. An empty one aborts the run, so a skipped write
        // cannot pass as a fast round.
        require(!ricevuta.numero().isEmpty(), "no receipt number");
    }
}
// Each of the 200 rounds inserts one payment. The restore deletes all of them once the benchmark
// ends.
BENCHMARK(BM_RecordFeePayment)->Unit(benchmark::kMillisecond)->Iterations(200);

// Same work: the same look-ups and writes, prepared once, one transaction.
void BM_RecordFeePayment_PlainStatements(benchmark::State& state) {
    // Same snapshot and restore as the program's benchmark, so both start from, and leave, the
    // same rows.
    const RipristinoVersamento ripristino;
    const qint64 riga = rigaAbbonamento();
    QSqlQuery socio = prepared(db(), QStringLiteral("SELECT * FROM Anagrafica WHERE Codice = ?"));
    QSqlQuery abbonamento =
        prepared(db(), QStringLiteral("SELECT * FROM AbbonamentiClienti WHERE rowid = ?"));
    // Matches the same member and subscription, the month name compared without case, a tipo_rata
    // other than the fourth bound value, and the year taken from the first four characters of the
    // ISO date.
    QSqlQuery doppio = prepared(
        db(),
        QStringLiteral("SELECT 1 FROM Pagamenti_1 WHERE Codice = ? AND CodiceAbbonamento = ? AND rata = ? "
                       "COLLATE NOCASE AND tipo_rata <> ? AND substr(Data, 1, 4) = ? LIMIT 1"));
    // The last receipt number lives in the first Varie row by rowid. The read here and the write
    // in varie address that row with the same subquery.
    QSqlQuery ultima = prepared(
        db(),
        QStringLiteral("SELECT ultimaricevuta FROM Varie WHERE rowid = (SELECT min(rowid) FROM Varie)"));
    // Twenty-two placeholders, bound in the loop in the same order. The five payment-method flags
    // are fixed, with Contanti = 1 and the others 0.
    QSqlQuery inserisci = prepared(
        db(), QStringLiteral(
                  "INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, Indirizzo, CF, CAP, "
                  "\"Città\", NumeroBadge, rata, Data, Importo, ImportoNormale, Importoresiduo, "
                  "PagamentoIncompleto, tipo_rata, CodiceAbbonamento, tipo_abbonamento, inizioperiodo, "
                  "fineperiodo, banca, NumAssegno, Assegno, Bancomat, Cartacredito, Contanti, "
                  "Finanziaria) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "0, 0, 0, 1, 0)"));
    // coalesce keeps IngressiEffettuatiPeriodo when a null is bound, which the loop does.
    QSqlQuery fine = prepared(
        db(),
        QStringLiteral("UPDATE AbbonamentiClienti SET DataFineAbbonamento = ?, IngressiEffettuatiPeriodo = "
                       "coalesce(?, IngressiEffettuatiPeriodo), finenormaleabbonamento = ?, "
                       "numeroNormaleIngressi = ? WHERE rowid = ?"));
    QSqlQuery debito =
        prepared(db(), QStringLiteral(
                           "UPDATE AbbonamentiClienti SET PagamentoIncompleto = 0, ImportoResiduo = ? WHERE "
                           "rowid = ?"));
    QSqlQuery varie = prepared(
        db(),
        QStringLiteral("UPDATE Varie SET ultimaricevuta = ? WHERE rowid = (SELECT min(rowid) FROM Varie)"));
    QSqlQuery numero = prepared(
        db(), QStringLiteral("UPDATE Pagamenti_1 SET numeroricevuta = ?, stamparicevuta = 1 WHERE Id = ?"));
    // The payment's unit holds the write lock from its start, as the program's does.
    QSqlQuery inizia = prepared(db(), QStringLiteral("BEGIN IMMEDIATE"));
    // The member, subscription and duplicate reads come first, outside any transaction. Then one
    // write unit runs: insert, subscription updates, receipt number read, incremented and written
    // back, then commit.
    for (auto _ : state) {
        socio.addBindValue(kPayer);
        socio.exec();
        socio.next();
        const QSqlRecord s = socio.record();
        // finish releases the result set so the prepared statement can run again next round.
        socio.finish();
        abbonamento.addBindValue(riga);
        abbonamento.exec();
        abbonamento.next();
        const QSqlRecord a = abbonamento.record();
        abbonamento.finish();
        // The fourth value is the tipo_rata the duplicate must differ from. The year is the
        // literal "2024", matching substr(Data, 1, 4).
        for (const QVariant& x :
             {QVariant(kPayer), a.value(QStringLiteral("codiceabbonamento")),
              QVariant(QStringLiteral("marzo")), QVariant(QStringLiteral("ingresso giornaliero")),
              QVariant(QStringLiteral("2024"))})
            doppio.addBindValue(x);
        doppio.exec();
        benchmark::DoNotOptimize(doppio.next());
        doppio.finish();

        // BEGIN IMMEDIATE takes SQLite's write lock at once. The receipt number is therefore read
        // and advanced while the lock is held.
        inizia.exec();
        for (const QVariant& x : {QVariant(kPayer),
                                  QVariant(kPayer),
                                  s.value(QStringLiteral("Cognome")),
                                  s.value(QStringLiteral("Nome")),
                                  s.value(QStringLiteral("Indirizzo")),
                                  s.value(QStringLiteral("CF")),
                                  s.value(QStringLiteral("Cap")),
                                  s.value(QStringLiteral("Citta")),
                                  s.value(QStringLiteral("NumeroBadge")),
                                  QVariant(QStringLiteral("marzo")),
                                  QVariant(QStringLiteral("2024-03-15")),
                                  QVariant(45.0),
                                  QVariant(45.0),
                                  QVariant(0.0),
                                  QVariant(0),
                                  QVariant(QStringLiteral("mensile")),
                                  a.value(QStringLiteral("codiceabbonamento")),
                                  a.value(QStringLiteral("NomeAbbonamento")),
                                  QVariant(QStringLiteral("2024-03-15")),
                                  QVariant(QStringLiteral("2024-04-14")),
                                  QVariant(QStringLiteral(" ")),
                                  QVariant(QStringLiteral(" "))})
            inserisci.addBindValue(x);
        inserisci.exec();
        // The new payment's Id, later stamped with the receipt number.
        const qint64 id = inserisci.lastInsertId().toLongLong();
        // The new end date, then null for entries (kept by coalesce), a null normal end, 0 normal
        // entries, and the subscription's rowid.
        for (const QVariant& x :
             {QVariant(QStringLiteral("2024-04-14")), QVariant(), QVariant(), QVariant(0), QVariant(riga)})
            fine.addBindValue(x);
        fine.exec();
        debito.addBindValue(0.0);
        debito.addBindValue(riga);
        debito.exec();
        ultima.exec();
        ultima.next();
        const QString ultimaRicevuta = ultima.value(0).toString();
        ultima.finish();
        // The part before '/' as an integer plus one, with the year fixed to 2024: "41/2024" gives
        // "42/2024". An empty or non-numeric last number reads as 0 and gives "1/2024".
        const QString nuovo = QString::number(ultimaRicevuta.section(QLatin1Char('/'), 0, 0).toInt() + 1) +
                              QStringLiteral("/2024");
        varie.addBindValue(nuovo);
        varie.exec();
        numero.addBindValue(nuovo);
        numero.addBindValue(id);
        numero.exec();
        db().commit();
    }
}
BENCHMARK(BM_RecordFeePayment_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(200);

// ---- One member's payment view ------------------------------------------------------------------

void schedaSu(int codice) {
    // The member form must sit on codice before the payment view is opened. A missing form or
    // member aborts the run.
    platform::Forms::load(QLatin1String(members::kNomeScheda));
    members::SchedaSoci* scheda = members::schedaCorrente();
    require(scheda && scheda->vaiAlSocio(codice), "member not found");
}

void BM_PaymentView_Open(benchmark::State& state) {
    schedaSu(kViewed);
    int righe = 0;
    // Each round builds the view from nothing and removes it again, so every round times a full
    // opening.
    for (auto _ : state) {
        auto* w = platform::Forms::load<payments::FrmViewPagamenti>(
            QLatin1String(payments::FrmViewPagamenti::kName));
        righe = w->DataPag().recordCount();
        platform::Forms::unload(QLatin1String(payments::FrmViewPagamenti::kName));
        // Delivers pending DeferredDelete events, so objects scheduled with deleteLater during
        // unload are destroyed within the round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The row count seen by the last round.
    state.counters["rows"] = righe;
}
// No Iterations is set, so the library chooses how many rounds to run.
BENCHMARK(BM_PaymentView_Open)->Unit(benchmark::kMillisecond);

// A season chosen on the open view: the rows, the grid and the summary.
void BM_PaymentView_Season(benchmark::State& state) {
    schedaSu(kViewed);
    auto* w =
        platform::Forms::load<payments::FrmViewPagamenti>(QLatin1String(payments::FrmViewPagamenti::kName));
    auto* stagioni = w->findChild<QComboBox*>(QStringLiteral("Combo1"));
    // The index of "2022-2023". The loop switches to it and then to the entry before it, so each
    // round makes two season changes.
    const int indice = stagioni->findText(QStringLiteral("%1-%2").arg(kReportYear).arg(kReportYear + 1));
    for (auto _ : state) {
        stagioni->setCurrentIndex(indice);
        stagioni->setCurrentIndex(indice - 1);
    }
    platform::Forms::unload(QLatin1String(payments::FrmViewPagamenti::kName));
}
BENCHMARK(BM_PaymentView_Season)->Unit(benchmark::kMillisecond);

// The view's work by plain queries: pagamenti2 emptied, the season's rows read in date order and
// summed by month; one season as at the opening, or the season benchmark's two.
void BM_PaymentView_PlainQueries(benchmark::State& state) {
    // Arg 1 reads only kReportYear's season, as at the view's opening. Arg 2 reads it and the
    // season before, the same pair BM_PaymentView_Season switches between.
    const std::vector<int> anni =
        state.range(0) == 1 ? std::vector<int>{kReportYear} : std::vector<int>{kReportYear, kReportYear - 1};
    QSqlQuery righe = prepared(
        db(), QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Codice = ? AND Data >= ? AND Data < ? AND "
                             "Ricevutaannullata = 0 ORDER BY Data, Cognome, Nome, Id"));
    int contate = 0;
    for (auto _ : state) {
        // pagamenti2 is emptied only in the one-season case.
        if (anni.size() == 1)
            QSqlQuery(QStringLiteral("DELETE FROM pagamenti2"), reports());
        for (int anno : anni) {
            righe.addBindValue(kViewed);
            righe.addBindValue(QStringLiteral("%1-09-01").arg(anno));
            righe.addBindValue(QStringLiteral("%1-09-01").arg(anno + 1));
            righe.exec();
            // Thirteen slots indexed by numeroMese of the rata text. Amounts are summed in cents,
            // each Importo rounded on its own: 45.0 becomes 4500.
            std::array<qint64, 13> mesi{};
            qint64 totale = 0;
            // Reset for each season, so the counter reports the last season's rows.
            contate = 0;
            while (righe.next()) {
                const qint64 centesimi = qRound64(righe.value(QStringLiteral("Importo")).toDouble() * 100);
                const int mese = payments::numeroMese(righe.value(QStringLiteral("rata")).toString());
                mesi[mese] += centesimi;
                totale += centesimi;
                ++contate;
            }
            benchmark::DoNotOptimize(mesi);
            benchmark::DoNotOptimize(totale);
        }
    }
    state.counters["rows"] = contate;
}
// Registers both ranges: one season (Arg 1) and two seasons (Arg 2).
BENCHMARK(BM_PaymentView_PlainQueries)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2);

// ---- pagamenti2 ---------------------------------------------------------------------------------

payments::CriterioPagamenti stagioneDiTutti() {
    // Every member's non-cancelled payments from 2022-09-01 up to, not including, 2023-09-01. ISO
    // date strings compare in date order.
    return {QStringLiteral("Data >= ? AND Data < ? AND Ricevutaannullata = 0"),
            {QStringLiteral("%1-09-01").arg(kReportYear), QStringLiteral("%1-09-01").arg(kReportYear + 1)}};
}

// The rows counter keeps riempiPagamenti2's result from the last round.
void riempi(benchmark::State& state, const payments::CriterioPagamenti& criterio) {
    int righe = 0;
    for (auto _ : state)
        righe = payments::riempiPagamenti2(reports(), db(), criterio);
    state.counters["rows"] = righe;
}

// Every pagamenti2 column except titolo_report is quoted and used as both the target and the
// source list. Each such column must therefore also exist in Pagamenti_1.
void riempiPlain(benchmark::State& state, const payments::CriterioPagamenti& criterio) {
    // The column list both tables share, written out once as a hand-made statement would.
    QStringList colonne;
    QSqlQuery q(QStringLiteral("SELECT name FROM pragma_table_info('pagamenti2')"), reports());
    while (q.next())
        if (q.value(0).toString() != QLatin1String("titolo_report"))
            colonne << QLatin1Char('"') + q.value(0).toString() + QLatin1Char('"');
    q.finish();
    const QString elenco = colonne.join(QStringLiteral(", "));
    int righe = 0;
    for (auto _ : state) {
        // Each round attaches the main file, then runs the delete and the ordered copy in one
        // transaction on the reports connection, commits and detaches. The whole round is timed.
        QSqlQuery attach(reports());
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS principale"));
        attach.addBindValue(db().databaseName());
        attach.exec();
        reports().transaction();
        QSqlQuery(QStringLiteral("DELETE FROM pagamenti2"), reports());
        QSqlQuery copia(reports());
        copia.prepare(
            QStringLiteral("INSERT INTO pagamenti2 (%1) SELECT %1 FROM principale.Pagamenti_1 WHERE %2 "
                           "ORDER BY Data, Cognome, Nome, Id")
                .arg(elenco, criterio.condizione));
        for (const QVariant& v : criterio.valori)
            copia.addBindValue(v);
        copia.exec();
        // Read before finish, from the INSERT just run.
        righe = copia.numRowsAffected();
        copia.finish();
        reports().commit();
        QSqlQuery(QStringLiteral("DETACH DATABASE principale"), reports());
    }
    state.counters["rows"] = righe;
}

void BM_Pagamenti2_OneMemberYear(benchmark::State& state) {
    // One member's calendar year, with the Totale view.
    riempi(state, payments::criterioAnnoSolare(kViewed, kReportYear, payments::TipoVisione::Totale));
}
BENCHMARK(BM_Pagamenti2_OneMemberYear)->Unit(benchmark::kMillisecond);

// Same work: the raw ATTACH, DELETE and INSERT … SELECT of the member's year.
void BM_Pagamenti2_OneMemberYear_PlainStatements(benchmark::State& state) {
    riempiPlain(state, payments::criterioAnnoSolare(kViewed, kReportYear, payments::TipoVisione::Totale));
}
BENCHMARK(BM_Pagamenti2_OneMemberYear_PlainStatements)->Unit(benchmark::kMillisecond);

void BM_Pagamenti2_AllMembersSeason(benchmark::State& state) {
    riempi(state, stagioneDiTutti());
}
// Five rounds only: each copies a full season of every member.
BENCHMARK(BM_Pagamenti2_AllMembersSeason)->Unit(benchmark::kMillisecond)->Iterations(5);

// Same work: the raw statements for every member's season.
void BM_Pagamenti2_AllMembersSeason_PlainStatements(benchmark::State& state) {
    riempiPlain(state, stagioneDiTutti());
}
BENCHMARK(BM_Pagamenti2_AllMembersSeason_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- A batch of receipts to PDF -----------------------------------------------------------------

// Every page of a batch into one PDF file, drawn as the PDF device of the program draws a page.
class LottoPdf : public platform::PrintDevice {
public:
    // The page has A4 size, portrait orientation and zero margins.
    explicit LottoPdf(const QString& file) : m_writer(file) {
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Line height in twips: the default font's line spacing in device pixels times 1440,
        // divided by the resolution in dots per inch. For example, 40 pixels at 1200 dpi gives 48.
        m_altezza = QFontMetricsF(QFont(), &m_writer).lineSpacing() * 1440.0 / m_writer.resolution();
    }
    double lineHeight() override { return m_altezza; }
    // The painter begins on the first page. Each later page starts with newPage, so N pages make
    // N−1 newPage calls.
    void sendPage(const std::vector<platform::PrintedText>& texts) override {
        if (!m_painter.isActive())
            require(m_painter.begin(&m_writer), "pdf");
        else
            m_writer.newPage();
        platform::paintPrintedTexts(m_painter, m_writer.resolution(), texts);
    }
    // Ending the painter finishes the PDF file. batch calls it once stampaRicevuteLotto returns.
    void fine() { m_painter.end(); }

private:
    QPdfWriter m_writer;
    QPainter m_painter;
    double m_altezza = 0;
};

// The batches' payments: those numbered in the batch's year, and those paid in it.
const QString kBatchRows = QStringLiteral("numeroricevuta LIKE ? OR (Data >= ? AND Data < ?)");
// Bound in kBatchRows' order: numbers ending in /2023, then dates from 2023-01-01 up to, not
// including, 2024-01-01.
const QVariantList kBatchRowValues = {QStringLiteral("%/%1").arg(kBatchYear),
                                      QStringLiteral("%1-01-01").arg(kBatchYear),
                                      QStringLiteral("%1-01-01").arg(kBatchYear + 1)};

struct RipristinoLotto {
    // The layout rows and the three print flags of every batch row are saved first. Only then does
    // the body write the test layout. On destruction the flags are restored before the layout.
    RipristinoLotto()
        : layout(QStringLiteral("Varie"), colonneLayout(), QStringLiteral("1"), {}),
          flag(QStringLiteral("Pagamenti_1"),
               {QStringLiteral("stampadifferitaricevuta"), QStringLiteral("stamparicevuta"),
                QStringLiteral("ricevutastampata")},
               kBatchRows, kBatchRowValues) {
        // Runs in the body, after both members have taken their snapshots.
        impostaLayout();
    }
    RigheRipristinate layout;
    RigheRipristinate flag;
};

// select runs inside the timed loop, so choosing the receipts is timed along with printing. Every
// round overwrites the same lotto.pdf in a temporary folder.
void batch(benchmark::State& state, const std::function<std::vector<payments::RicevutaInLotto>()>& select) {
    const RipristinoLotto ripristino;
    QTemporaryDir dir;
    int stampate = 0;
    for (auto _ : state) {
        LottoPdf pdf(dir.filePath(QStringLiteral("lotto.pdf")));
        stampate = payments::stampaRicevuteLotto(db(), select(), pdf);
        pdf.fine();
    }
    state.counters["receipts"] = stampate;
}

void BM_ReceiptBatch_1000ToPdf(benchmark::State& state) {
    batch(state, [] { return payments::ricevutePerNumero(db(), kBatchYear, 1, kBatchLast); });
}
// Three rounds of the same 1,000 numbers.
BENCHMARK(BM_ReceiptBatch_1000ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The payments of a calendar year (about 100,000), by date.
void BM_ReceiptBatch_YearByDateToPdf(benchmark::State& state) {
    batch(state,
          [] { return payments::ricevutePerData(db(), QDate(kBatchYear, 1, 1), QDate(kBatchYear, 12, 31)); });
}
BENCHMARK(BM_ReceiptBatch_YearByDateToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Same work by plain statements: the receipts selected (`select` fills their keys and kinds), each
// row read, the same texts drawn at the same places straight on the writer, its flags written.
void plainBatch(benchmark::State& state,
                const std::function<void(std::vector<qint64>&, std::vector<bool>&)>& select) {
    const RipristinoLotto ripristino;
    QTemporaryDir dir;
    QSqlQuery riga = prepared(db(), QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Id = ?"));
    QSqlQuery segna = prepared(db(), QStringLiteral("UPDATE Pagamenti_1 SET stampadifferitaricevuta = 0, "
                                                    "stamparicevuta = 0, ricevutastampata = 1 WHERE Id = ?"));
    int stampate = 0;
    for (auto _ : state) {
        // The layout is reread each round from the first Varie row the query returns.
        QSqlQuery varie(QStringLiteral("SELECT * FROM Varie"), db());
        varie.next();
        const QSqlRecord l = varie.record();
        varie.finish();
        const auto mm = [&](const char* campo) { return l.value(QLatin1String(campo)).toDouble(); };
        const double margineX = mm("MargineStampa_x");
        const double margineY = mm("MargineStampa_y");
        const double copia2 = mm("SecondaRicevuta_y");

        QPdfWriter writer(dir.filePath(QStringLiteral("lotto.pdf")));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        // Device pixels per millimetre. At 1200 dpi this is about 47.24.
        const double punti = writer.resolution() / 25.4;
        const QFontMetricsF metriche(QFont(), &writer);
        const double riga1 = metriche.lineSpacing();
        std::vector<qint64> ids;
        std::vector<bool> iscrizioni;
        select(ids, iscrizioni);
        stampate = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            riga.addBindValue(ids[i]);
            riga.exec();
            riga.next();
            const QSqlRecord p = riga.record();
            riga.finish();
            const auto importo = [&](const char* campo) {
                return platform::Money::fromDatabase(p.value(QLatin1String(campo)))
                    .value_or(platform::Money())
                    .toString(platform::Money::Grouping::None);
            };
            const QString normale = importo("ImportoNormale");
            const QString pagato = importo("Importo");
            // The amount due minus the amount paid: 45 − 30 gives 15.
            const QString resto =
                (platform::Money::fromDatabase(p.value(QStringLiteral("ImportoNormale"))).value() -
                 platform::Money::fromDatabase(p.value(QStringLiteral("Importo"))).value())
                    .toString(platform::Money::Grouping::None);
            // Enrolment rows print "Iscrizione fino a" with the period end. Other rows print the
            // subscription kind first and tipo_rata on the next line.
            const QString servizio2 =
                iscrizioni[i] ? QStringLiteral("Iscrizione fino a ") +
                                    platform::storedDateText(p.value(QStringLiteral("fineperiodo")))
                              : p.value(QStringLiteral("tipo_rata")).toString();
            QStringList servizio;
            if (!iscrizioni[i])
                servizio << p.value(QStringLiteral("tipo_abbonamento")).toString();
            // Four blank lines, then two fixed lines.
            servizio << servizio2 << QString() << QString() << QString() << QString()
                     << QStringLiteral("       ESENTE IVA") << QStringLiteral("   Art. 10 DPR 633/72)");
            // Cancelled receipts add four more blank lines and the cancellation line.
            if (p.value(QStringLiteral("Ricevutaannullata")).toInt() != 0)
                servizio << QString() << QString() << QString() << QString()
                         << QStringLiteral(" R I C E V U T A   A N N U L L A T A ");
            const QStringList intestatario = {
                p.value(QStringLiteral("Cognome")).toString() + QLatin1Char(' ') +
                    p.value(QStringLiteral("Nome")).toString(),
                QStringLiteral("CF ") + p.value(QStringLiteral("CF")).toString(), QString(),
                p.value(QStringLiteral("Indirizzo")).toString(),
                p.value(QStringLiteral("CAP")).toString() + QLatin1Char(' ') +
                    p.value(QStringLiteral("Città")).toString()};

            // The painter begins on the first receipt; every later receipt starts a new page.
            if (stampate == 0)
                require(painter.begin(&writer), "pdf");
            else
                writer.newPage();
            // A field's place comes from Varie as FIELD_x and FIELD_y in millimetres, and a field
            // with both at most 0 is skipped. Lines start at y − alto, sit on their baseline (top
            // + ascent) and step by the line spacing; empty lines still take their space. For
            // example, y 20 with alto 5 gives a top near 708.7 px at 47.24 px/mm.
            const auto voce = [&](const char* campo, double alto, const QStringList& righe) {
                const double x = mm((QByteArray(campo) + "_x").constData());
                const double y = mm((QByteArray(campo) + "_y").constData());
                if (x <= 0 && y <= 0)
                    return;
                double sopra = (y - alto) * punti;
                for (const QString& r : righe) {
                    if (!r.isEmpty())
                        painter.drawText(QPointF((x - margineX) * punti, sopra + metriche.ascent()), r);
                    sopra += riga1;
                }
            };
            // The first pass draws the top copy. The second subtracts copia2 from alto, which
            // moves every field down by SecondaRicevuta_y. When copia2 ≤ 0 only one copy is drawn.
            for (const double alto : {margineY, margineY - copia2}) {
                voce("TipoDocumento", alto, {QStringLiteral("RICEVUTA")});
                voce("DataRicevuta", alto, {platform::storedDateText(p.value(QStringLiteral("Data")))});
                voce("NumeroRicevuta", alto, {p.value(QStringLiteral("numeroricevuta")).toString()});
                voce("Intestatario", alto, intestatario);
                voce("Servizio", alto, servizio);
                voce("Importo", alto, {normale});
                voce("Dovuto", alto, {normale});
                voce("NonPagato", alto, {resto});
                voce("Pagato", alto, {pagato});
                if (copia2 <= 0)
                    break;
            }
            // Writes the printed flags on the row, one UPDATE per receipt.
            segna.addBindValue(ids[i]);
            segna.exec();
            ++stampate;
        }
        painter.end();
    }
    state.counters["receipts"] = stampate;
}

// Same work: each number looked up, then the plain batch.
void BM_ReceiptBatch_1000ToPdf_PlainStatements(benchmark::State& state) {
    // The first payment by Id carrying a given number. Numbers with no row are skipped, so fewer
    // than 1,000 receipts may be printed.
    QSqlQuery cerca = prepared(
        db(),
        QStringLiteral("SELECT Id, tipo_rata FROM Pagamenti_1 WHERE numeroricevuta = ? ORDER BY Id LIMIT 1"));
    plainBatch(state, [&](std::vector<qint64>& ids, std::vector<bool>& iscrizioni) {
        for (int n = 1; n <= kBatchLast; ++n) {
            cerca.addBindValue(QStringLiteral("%1/%2").arg(n).arg(kBatchYear));
            cerca.exec();
            if (cerca.next()) {
                ids.push_back(cerca.value(0).toLongLong());
                // A row counts as an enrolment when tipo_rata equals ISCRIZIONE, ignoring case.
                iscrizioni.push_back(cerca.value(1).toString().toUpper() == QLatin1String("ISCRIZIONE"));
            }
            cerca.finish();
        }
    });
}
// Three rounds; each one looks up all 1,000 numbers again.
BENCHMARK(BM_ReceiptBatch_1000ToPdf_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the year's payments selected in the batches' order, then the plain batch.
void BM_ReceiptBatch_YearByDateToPdf_PlainStatements(benchmark::State& state) {
    plainBatch(state, [](std::vector<qint64>& ids, std::vector<bool>& iscrizioni) {
        // Ordered by the last four characters of numeroricevuta, then its leading integer
        // ("17/2023" casts to 17), then Id.
        QSqlQuery q =
            prepared(db(), QStringLiteral("SELECT Id, tipo_rata FROM Pagamenti_1 WHERE Data >= ? AND "
                                          "Data < ? ORDER BY substr(numeroricevuta, -4), "
                                          "CAST(numeroricevuta AS INTEGER), Id"));
        q.addBindValue(QStringLiteral("%1-01-01").arg(kBatchYear));
        q.addBindValue(QStringLiteral("%1-01-01").arg(kBatchYear + 1));
        q.exec();
        while (q.next()) {
            ids.push_back(q.value(0).toLongLong());
            iscrizioni.push_back(q.value(1).toString().toUpper() == QLatin1String("ISCRIZIONE"));
        }
    });
}
// One round: it covers a whole calendar year of payments.
BENCHMARK(BM_ReceiptBatch_YearByDateToPdf_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// All setup and benchmark running are left to bench::runOnPayments, which receives the arguments
// and dataFolder.
int main(int argc, char** argv) {
    return bench::runOnPayments(argc, argv, dataFolder);
}
