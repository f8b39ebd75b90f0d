// The subscribers per day and the inactive members on the payment stress data (100,000 members,
// 1,000,000 payments over ten seasons): the totals and the detail of a one-year range and the
// inactive-members extraction, each beside the plain statements doing the same work on the same
// files (the same ATTACH, DELETE and INSERT … SELECT, prepared once, in one transaction); the
// disabling of the members who no longer attend, from the selection to the recount of the shifts,
// beside the same selection and statements through SQLite's C API.
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "queries/Disabilitazione.h"
#include "queries/Frequentatori.h"
#include "queries/SociInattivi.h"
#include "support/BenchDesk.h"
#include "support/BenchPayments.h"
#include "support/BenchSqlite.h"

#include <QDir>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <string>
#include <vector>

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

// The window's whole work after "Disabilita se abbonamento scaduto prima del" is answered Yes: the
// members none of whose subscriptions runs a month after the earliest end (6,000 of 100,000: the ends
// run over a year, staff left out) read from the join of members and subscriptions, then disabled,
// their enrolments in both plannings removed and every shift of both plannings recounted. Each
// planning has ten shifts in each of its twenty activities; each of those members holds an
// enrolment in both plannings (shift 1 of activity 1), beside every 50th member's own in one of the
// 200 shifts, which the recount counts. They live in a file of their own (the payments' members
// alone, with the shifts), as the runs change them.
const QDate kDisablingDay = bench::paymentsLastDay().addDays(-365 + 31);

void fillDisabling(const QSqlDatabase& d) {
    bench::fillPaymentMembers(d);
    for (const char* shifts : {"Turni", "TurniNew"}) {
        platform::PreparedStatement shift(
            d, QString::fromUtf8("INSERT INTO %1 (\"NumeroAttività\", NumeroTurno, NomeTurno, Giorno, "
                                 "InizioTurno, FineTurno, Posti) VALUES (?, ?, ?, ?, ?, ?, 10000)")
                   .arg(QLatin1String(shifts)));
        for (int activity = 1; activity <= 20; ++activity)
            for (int number = 1; number <= 10; ++number) {
                const QTime start = QTime(8, 0).addSecs(3600 * (number - 1));
                shift.exec({activity, number, QStringLiteral("Turno %1").arg(number), activity % 7,
                            start.toString(QStringLiteral("HH:mm")),
                            start.addSecs(3600).toString(QStringLiteral("HH:mm"))});
            }
    }
}

QSqlDatabase disablingDb() {
    const QString name = QStringLiteral("disabling");
    if (!QSqlDatabase::contains(name)) {
        const QString folder = QDir(dataFolder).filePath(QStringLiteral("../disabling"));
        bench::generateOnce(folder, "disabling-v3", fillDisabling);
        // Opened as the program opens the main file: the comparison below runs on this very
        // connection, so both sides work under the pragmas the program's opening sets.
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

void run(const QSqlDatabase& d, const char* sql) {
    if (sqlite3_exec(bench::sqliteHandle(d), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(bench::sqliteHandle(d)));
}

// Between runs: the members enabled and enrolled again, so every run disables and recounts the same.
void enableAgain(const QList<qint64>& members) {
    const QSqlDatabase d = disablingDb();
    bench::CStatement enable(d, "UPDATE Anagrafica SET Abilitato = 1 WHERE Codice = ?");
    bench::CStatement enrol(d, "INSERT OR IGNORE INTO \"IscrizioniAttività\" (IdUtente, "
                               "\"NumeroAttività\", Turni) VALUES (?, 1, '-01-')");
    bench::CStatement enrolFuture(d, "INSERT OR IGNORE INTO \"IscrizioniAttivitàNew\" (IdUtente, "
                                     "\"NumeroAttività\", Turni) VALUES (?, 1, '-01-')");
    run(d, "BEGIN");
    for (const qint64 m : members)
        for (bench::CStatement* s : {&enable, &enrol, &enrolFuture}) {
            s->bind(1, m);
            s->run();
        }
    // Every 50th member's own enrolment, put back where a run took it away.
    for (const char* enrolments : {"\"IscrizioniAttività\"", "\"IscrizioniAttivitàNew\""})
        run(d, (std::string("INSERT OR IGNORE INTO ") + enrolments +
                " (IdUtente, \"NumeroAttività\", Turni) SELECT Codice, Codice / 50 % 20 + 1, "
                "printf('-%02d-', Codice / 1000 % 10 + 1) FROM Anagrafica WHERE Codice % 50 = 0")
                   .c_str());
    run(d, "COMMIT");
}

void BM_DisableNonAttending(benchmark::State& state) {
    const QList<qint64> members = nonAttending();
    qsizetype disabled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        enableAgain(members);
        state.ResumeTiming();
        const queries::SelezioneNonFrequentanti selection =
            queries::selezionaNonFrequentanti(disablingDb(), kDisablingDay);
        queries::disabilitaSoci(disablingDb(), selection.selezionati);
        disabled = selection.selezionati.size();
    }
    state.counters["members"] = static_cast<double>(disabled);
}
BENCHMARK(BM_DisableNonAttending)->Unit(benchmark::kMillisecond)->Iterations(10);

// A stored end as the program judges it: still running at the day (its ISO key, yyyymmdd) when it
// ends on that day or later; ISO read from the first ten characters of the trimmed text, any other
// text with two slashes read day first, the rest never runs.
bool runsAt(const unsigned char* text, int bytes, int dayKey, const QDate& day) {
    while (bytes > 0 && std::isspace(text[0]))
        ++text, --bytes;
    while (bytes > 0 && std::isspace(text[bytes - 1]))
        --bytes;
    const auto digit = [text](int i) { return text[i] >= '0' && text[i] <= '9'; };
    if (bytes >= 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
        digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto number = [text](int i, int n) {
            int v = 0;
            for (int k = i; k < i + n; ++k)
                v = v * 10 + (text[k] - '0');
            return v;
        };
        const int y = number(0, 4), m = number(5, 2), dd = number(8, 2);
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (m >= 1 && m <= 12 && dd >= 1 && dd <= kDays[m - 1] + (m == 2 && leap ? 1 : 0))
            return y * 10000 + m * 100 + dd >= dayKey;
    }
    if (std::count(text, text + bytes, '/') != 2)
        return false;
    const std::optional<QDate> end =
        platform::readDayFirstDate(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes));
    return end && *end >= day;
}

// Same work through SQLite's C API on the same connection: the same join read row by row, each
// member's rows judged together by the same rule; then, in one transaction, the same three
// statements for each member selected and the same recount of each planning, each prepared once.
void BM_DisableNonAttending_PlainCStatements(benchmark::State& state) {
    const QList<qint64> members = nonAttending();
    const QSqlDatabase d = disablingDb();
    const int dayKey = kDisablingDay.year() * 10000 + kDisablingDay.month() * 100 + kDisablingDay.day();
    std::string recount[2];
    for (const bool future : {false, true})
        recount[future] =
            QString::fromUtf8(
                "WITH RECURSIVE pezzi(chiave, pezzo, resto, ordine) AS ("
                "SELECT rowid, '', coalesce(Turni, ''), 0 FROM %1 "
                "UNION ALL SELECT chiave, substr(resto, 1, instr(resto, '-') - 1), "
                "substr(resto, instr(resto, '-') + 1), ordine + 1 FROM pezzi WHERE instr(resto, '-') > 0), "
                "conti(attivita, turno, n) AS MATERIALIZED (SELECT e.\"NumeroAttività\", CAST(p.pezzo AS "
                "INTEGER), "
                "count(e.IdUtente) FROM pezzi p JOIN %1 e ON e.rowid = p.chiave "
                "JOIN Anagrafica a ON e.IdUtente = a.Codice WHERE p.ordine > 0 AND p.pezzo <> '' "
                "GROUP BY 1, 2) "
                "UPDATE %2 SET Iscritti = coalesce((SELECT n FROM conti WHERE conti.attivita = "
                "%2.\"NumeroAttività\" AND conti.turno = %2.NumeroTurno), 0)")
                .arg(QString::fromUtf8(future ? "\"IscrizioniAttivitàNew\"" : "\"IscrizioniAttività\""),
                     QLatin1String(future ? "TurniNew" : "Turni"))
                .toStdString();
    qsizetype disabled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        enableAgain(members);
        state.ResumeTiming();
        bench::CStatement select(d, "SELECT a.Codice, s.DataFineAbbonamento FROM Anagrafica a "
                                    "LEFT JOIN AbbonamentiClienti s ON a.Codice = s.CodiceCliente "
                                    "WHERE a.Is_personale = 0 ORDER BY a.Codice");
        std::vector<qint64> selected;
        int examined = 0;
        qint64 member = 0;
        bool any = false, running = false;
        while (select.step()) {
            const qint64 codice = select.int64(0);
            if (!any || codice != member) {
                if (any) {
                    ++examined;
                    if (!running)
                        selected.push_back(member);
                }
                member = codice;
                any = true;
                running = false;
            }
            if (!running && sqlite3_column_type(select.get(), 1) != SQLITE_NULL)
                running = runsAt(sqlite3_column_text(select.get(), 1), sqlite3_column_bytes(select.get(), 1),
                                 dayKey, kDisablingDay);
        }
        if (any) {
            ++examined;
            if (!running)
                selected.push_back(member);
        }
        benchmark::DoNotOptimize(examined);
        bench::CStatement disable(d, "UPDATE Anagrafica SET Abilitato = 0 WHERE Codice = ?");
        bench::CStatement leave(d, "DELETE FROM \"IscrizioniAttività\" WHERE IdUtente = ?");
        bench::CStatement leaveFuture(d, "DELETE FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ?");
        bench::CStatement recountCurrent(d, recount[0].c_str());
        bench::CStatement recountFuture(d, recount[1].c_str());
        run(d, "BEGIN");
        for (const qint64 m : selected)
            for (bench::CStatement* s : {&disable, &leave, &leaveFuture}) {
                s->bind(1, m);
                s->run();
            }
        recountCurrent.run();
        recountFuture.run();
        run(d, "COMMIT");
        disabled = static_cast<qsizetype>(selected.size());
    }
    state.counters["members"] = static_cast<double>(disabled);
}
BENCHMARK(BM_DisableNonAttending_PlainCStatements)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPayments(argc, argv, dataFolder);
}
