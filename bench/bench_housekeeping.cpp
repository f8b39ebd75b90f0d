// The subscribers per day and the inactive members on the payment stress data (100,000 members,
// 1,000,000 payments over ten seasons): the totals and the detail of a one-year range and the
// inactive-members extraction, each beside the plain statements doing the same work on the same
// files (the same ATTACH, DELETE and INSERT … SELECT, prepared once, in one transaction); the
// disabling of the members who no longer attend beside its three statements through SQLite's C API.
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "queries/Disabilitazione.h"
#include "queries/Frequentatori.h"
#include "queries/SociInattivi.h"
#include "support/BenchDesk.h"
#include "support/BenchPayments.h"
#include "support/BenchSqlite.h"

#include <QDir>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

using bench::db;
using bench::prepared;

QString dataFolder;
const QDate kYearFirst(2022, 9, 1);
const QDate kYearLast(2023, 8, 31);

QSqlDatabase reportsDb() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

const char* const kPlainDays =
    "WITH RECURSIVE giorni(d) AS (SELECT ? UNION ALL SELECT date(d, '+1 day') FROM giorni WHERE d < ?) "
    "SELECT %1 FROM principale.Pagamenti_1 p CROSS JOIN giorni g "
    "WHERE p.fineperiodo >= ? AND p.inizioperiodo <= ? AND p.Ricevutaannullata = 0 "
    "AND g.d BETWEEN p.inizioperiodo AND p.fineperiodo";

void subscribers(benchmark::State& state, queries::ListaFrequentatori list) {
    int rows = 0;
    for (auto _ : state)
        rows = queries::costruisciFrequentatori(reportsDb(), db(), list, kYearFirst, kYearLast);
    state.counters["rows"] = rows;
}

void subscribersPlain(benchmark::State& state, bool detail) {
    const QString insert =
        detail ? QStringLiteral(
                     "INSERT INTO frequentatori (data, tipoabbonamento, cognome, nome, numabbonati) ") +
                     QString::fromLatin1(kPlainDays)
                         .arg(QStringLiteral("g.d, p.tipo_abbonamento, p.Cognome, p.Nome, 1"))
               : QStringLiteral("INSERT INTO frequentatori (data, tipoabbonamento, numabbonati) ") +
                     QString::fromLatin1(kPlainDays)
                         .arg(QStringLiteral("g.d, p.tipo_abbonamento, count(p.tipo_abbonamento)")) +
                     QStringLiteral(" GROUP BY g.d, p.tipo_abbonamento");
    const QString first = kYearFirst.toString(Qt::ISODate);
    const QString last = kYearLast.toString(Qt::ISODate);
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery attach(reportsDb());
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS principale"));
        attach.addBindValue(db().databaseName());
        attach.exec();
        reportsDb().transaction();
        QSqlQuery(QStringLiteral("DELETE FROM frequentatori"), reportsDb());
        QSqlQuery copy = prepared(reportsDb(), insert);
        for (const QString& v : {first, last, first, last})
            copy.addBindValue(v);
        copy.exec();
        rows = copy.numRowsAffected();
        copy.finish();
        reportsDb().commit();
        QSqlQuery(QStringLiteral("DETACH DATABASE principale"), reportsDb());
    }
    state.counters["rows"] = rows;
}

void BM_SubscribersPerDay_Totals_OneYear(benchmark::State& state) {
    subscribers(state, queries::ListaFrequentatori::Totali);
}
BENCHMARK(BM_SubscribersPerDay_Totals_OneYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the same ATTACH, DELETE and grouped INSERT … SELECT over the days, one transaction.
void BM_SubscribersPerDay_Totals_OneYear_PlainStatements(benchmark::State& state) {
    subscribersPlain(state, false);
}
BENCHMARK(BM_SubscribersPerDay_Totals_OneYear_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SubscribersPerDay_Detail_OneYear(benchmark::State& state) {
    subscribers(state, queries::ListaFrequentatori::Dettaglio);
}
BENCHMARK(BM_SubscribersPerDay_Detail_OneYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the same ATTACH, DELETE and INSERT … SELECT of a row per day and payment.
void BM_SubscribersPerDay_Detail_OneYear_PlainStatements(benchmark::State& state) {
    subscribersPlain(state, true);
}
BENCHMARK(BM_SubscribersPerDay_Detail_OneYear_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// Inactive since the start of the season, with nothing paid since the first of the year.
const queries::CriteriInattivi kCriteria{QDate(2023, 9, 1), QDate(2024, 1, 1), platform::Money::fromUnits(1)};

void BM_InactiveMembers_Extraction(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state)
        rows = queries::estraiSociInattivi(db(), kCriteria);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_InactiveMembers_Extraction)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the same DELETE and INSERT … SELECT, prepared once, one transaction.
void BM_InactiveMembers_Extraction_PlainStatements(benchmark::State& state) {
    const QString insert = QString::fromUtf8(
        "INSERT INTO sociinattivi (\"fineattività\", TotalePagamenti, Cognome, nome, codice, "
        "\"confermainattività\") "
        "SELECT CASE WHEN p.Codice IS NULL THEN (CASE WHEN date(substr(a.DataInizioIscrizione, 1, 10), '+0 "
        "days') = "
        "substr(a.DataInizioIscrizione, 1, 10) THEN substr(a.DataInizioIscrizione, 1, 10) END) ELSE p.fine "
        "END, "
        "coalesce(r.centesimi, 0) / 100.0, a.Cognome, a.Nome, a.CodiceVisivo, 1 "
        "FROM Anagrafica a "
        "LEFT JOIN (SELECT Codice, max(fineperiodo) AS fine, max(Contanti = 0) AS altri FROM Pagamenti_1 "
        "WHERE Ricevutaannullata = 0 GROUP BY Codice) p ON p.Codice = a.CodiceVisivo "
        "LEFT JOIN (SELECT Codice, sum(CAST(round(Importo * 100) AS INTEGER)) AS centesimi FROM Pagamenti_1 "
        "WHERE Ricevutaannullata = 0 AND substr(Data, 1, 10) > ? GROUP BY Codice) r ON r.Codice = "
        "a.CodiceVisivo "
        "WHERE p.Codice IS NULL OR (p.altri = 0 AND coalesce(r.centesimi, 0) < ? AND substr(p.fine, 1, 10) < "
        "?) "
        "ORDER BY a.Cognome, a.Nome, a.Codice");
    int rows = 0;
    for (auto _ : state) {
        db().transaction();
        QSqlQuery(QStringLiteral("DELETE FROM sociinattivi"), db());
        QSqlQuery copy = prepared(db(), insert);
        copy.addBindValue(kCriteria.recupero.toString(Qt::ISODate));
        copy.addBindValue(kCriteria.minimo.cents());
        copy.addBindValue(kCriteria.riferimento.toString(Qt::ISODate));
        copy.exec();
        rows = copy.numRowsAffected();
        copy.finish();
        db().commit();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_InactiveMembers_Extraction_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// The members none of whose subscriptions runs a month after the earliest end (6,000 of 100,000:
// the ends run over a year, staff left out), each with an enrolment in both plannings. They live in
// a file of their own (the payments' members alone), as the runs change them.
const QDate kDisablingDay = bench::paymentsLastDay().addDays(-365 + 31);

QSqlDatabase disablingDb() {
    const QString name = QStringLiteral("disabling");
    if (!QSqlDatabase::contains(name)) {
        const QString folder = QDir(dataFolder).filePath(QStringLiteral("../disabling"));
        bench::generateOnce(folder, "disabling-v1", bench::fillPaymentMembers);
        platform::openDatabase(name,
                               QDir(folder).filePath(QString::fromLatin1(common::kMainDatabaseFileName)),
                               common::mainMigrations());
    }
    return QSqlDatabase::database(name);
}

QList<qint64> nonAttending() {
    static const QList<qint64> members =
        queries::selezionaNonFrequentanti(disablingDb(), kDisablingDay).selezionati;
    return members;
}

// Each statement run for every member, in one transaction, through SQLite's C API.
void perMember(const QSqlDatabase& d, std::initializer_list<bench::CStatement*> statements,
               const QList<qint64>& members) {
    sqlite3_exec(bench::sqliteHandle(d), "BEGIN", nullptr, nullptr, nullptr);
    for (const qint64 m : members)
        for (bench::CStatement* s : statements) {
            s->bind(1, m);
            s->run();
        }
    sqlite3_exec(bench::sqliteHandle(d), "COMMIT", nullptr, nullptr, nullptr);
}

// Between runs: the members enabled again and enrolled again, so every run disables the same.
void enableAgain(const QList<qint64>& members) {
    const QSqlDatabase d = disablingDb();
    bench::CStatement enable(d, "UPDATE Anagrafica SET Abilitato = 1 WHERE Codice = ?");
    bench::CStatement enrol(d, "INSERT OR IGNORE INTO \"IscrizioniAttività\" (IdUtente, "
                               "\"NumeroAttività\", Turni) VALUES (?, 1, '1')");
    bench::CStatement enrolFuture(d, "INSERT OR IGNORE INTO \"IscrizioniAttivitàNew\" (IdUtente, "
                                     "\"NumeroAttività\", Turni) VALUES (?, 1, '1')");
    perMember(d, {&enable, &enrol, &enrolFuture}, members);
}

void BM_DisableNonAttending(benchmark::State& state) {
    const QList<qint64> members = nonAttending();
    for (auto _ : state) {
        state.PauseTiming();
        enableAgain(members);
        state.ResumeTiming();
        queries::disabilitaSoci(disablingDb(), members);
    }
    state.counters["members"] = static_cast<double>(members.size());
}
BENCHMARK(BM_DisableNonAttending)->Unit(benchmark::kMillisecond)->Iterations(10);

// Same work: the same three statements per member through SQLite's C API, prepared once, one transaction.
void BM_DisableNonAttending_PlainCStatements(benchmark::State& state) {
    const QList<qint64> members = nonAttending();
    const QSqlDatabase d = disablingDb();
    for (auto _ : state) {
        state.PauseTiming();
        enableAgain(members);
        state.ResumeTiming();
        bench::CStatement disable(d, "UPDATE Anagrafica SET Abilitato = 0 WHERE Codice = ?");
        bench::CStatement leave(d, "DELETE FROM \"IscrizioniAttività\" WHERE IdUtente = ?");
        bench::CStatement leaveFuture(d, "DELETE FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ?");
        perMember(d, {&disable, &leave, &leaveFuture}, members);
    }
    state.counters["members"] = static_cast<double>(members.size());
}
BENCHMARK(BM_DisableNonAttending_PlainCStatements)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPayments(argc, argv, dataFolder);
}
