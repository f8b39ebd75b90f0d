// The work tables of the member lists on a register of 100,000 members with 1.5 subscriptions each
// and 2,000,000 transits over two years (notes " ", "Ingresso …" and "Personale"): the fill of a
// compliance list (left join by surname and name, with the subscription group), of "Situazione soci"
// (left join in the register's order) and of two attendance lists for one month (with entries by
// subscription, and without entries), each beside the raw statements on the same files: the same
// columns, order and group, the main file attached once beforehand and the tables emptied in the
// same transaction.
//
// The data is generated once into RIDEVO_BENCH_DATA/queries (by default bench-data in the build
// folder) and reused by later runs.
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "queries/CriteriSoci.h"
#include "queries/RicercaSoci.h"
#include "support/BenchDesk.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Number of register rows that fill writes; it is also the modulus of the transit codes, so every
// transit code falls in 1..kMembers and matches some member's CodiceVisivo.
constexpr int kMembers = 100000;
constexpr int kTransits = 2000000;
const char* const kMarker = "complete-queries-v2";

using bench::prepared;

// Passed by reference to runOnDesk together with the folder name, marker and fill; no other shown
// code reads it.
QString dataFolder;

// Writes 100,000 members, then 150,000 subscriptions (one for each odd code, two for each even
// one), then 2,000,000 transits, and finally sets the staff flag on members.
void fill(const QSqlDatabase& d) {
    // Three of the five names contain a dash, one of them at the very start, and one has none, so
    // the group expression meets each of its branches: "Sala-Pesi Mattina" gives "Sala-", "-Promo"
    // gives "-" and "Nuoto" gives 'Abbonamenti Vari'.
    const char* const nomi[] = {"Sala-Pesi Mattina", "Sala-Pesi Sera", "Corso - Yoga", "Nuoto", "-Promo"};
    QSqlQuery member = prepared(d, QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, "
                                                  "NumeroBadge, Abilitato) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery subscription = prepared(
        d, QStringLiteral(
               "INSERT INTO AbbonamentiClienti (CodiceCliente, NomeAbbonamento, DataInizioAbbonamento, "
               "DataFineAbbonamento, giornitolleranza, PagamentoIncompleto) VALUES (?, ?, ?, ?, ?, ?)"));
    const QDate start(2023, 1, 1);
    // The loop counter is bound as CodiceVisivo, which is the column the transits' Codice is
    // joined on in kEntrate.
    for (int i = 1; i <= kMembers; ++i) {
        member.addBindValue(i);
        // Only 50,000 distinct surnames exist for 100,000 members, so the compliance sort needs
        // its later keys to break ties; for example, i = 7 gives 55433 % 50000, which is
        // "Cognome5433".
        member.addBindValue(QStringLiteral("Cognome%1").arg((i * 7919) % 50000));
        member.addBindValue(QStringLiteral("Nome%1").arg(i % 300));
        // The badge is four zero-padded digits in 0001..9999: i = 5 gives "0006" and i = 9999
        // wraps to "0001", so badges repeat across members.
        member.addBindValue(QStringLiteral("%1").arg(i % 9999 + 1, 4, 10, QLatin1Char('0')));
        // Every tenth member is written as not enabled.
        member.addBindValue(i % 10 == 0 ? 0 : 1);
        member.exec();
        // Even codes get two subscription rows and odd codes get one.
        for (int s = 0; s < (i % 2 == 0 ? 2 : 1); ++s) {
            // The start date is offset from 2023-01-01 by up to 599 days: i = 1, s = 0 gives 13
            // days, which is 2023-01-14, and the second subscription is shifted by a further 101
            // days.
            const QDate from = start.addDays((i * 13 + s * 101) % 600);
            subscription.addBindValue(i);
            // (i + s) % 5 gives a member's second subscription the next name in the list, so the
            // two subscriptions of one member never share a name.
            subscription.addBindValue(QLatin1String(nomi[(i + s) % 5]));
            subscription.addBindValue(from.toString(Qt::ISODate));
            subscription.addBindValue(from.addDays(365).toString(Qt::ISODate));
            // The tolerance days cycle through 0, 1 and 2.
            subscription.addBindValue(i % 3);
            // Every seventeenth member has all of its subscriptions flagged as not fully paid.
            subscription.addBindValue(i % 17 == 0 ? 1 : 0);
            subscription.exec();
        }
    }
    // Two years of passages: half from the turnstiles, four in ten at the desk, one in ten staff.
    QSqlQuery transit =
        prepared(d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, "
                                   "NumeroBadge, PosizioneLettore, nota) VALUES (?, '10:00', 'C', "
                                   "'N', ?, '0001', 'Ingresso', ?)"));
    // Transit days cycle over 731 days from this date, and the attendance month of March 2024
    // falls inside that span.
    const QDate first(2023, 4, 1);
    // Indexed by (i / 7) % 10, so runs of seven consecutive transits share a note. kEntrate counts
    // the nine slots that are blank or start with the eight letters "Ingresso" and leaves out
    // "Personale".
    const char* const note[] = {" ",
                                " ",
                                " ",
                                " ",
                                " ",
                                "Ingresso senza badge",
                                "Ingresso supplementare",
                                "Ingresso senza badge",
                                "Ingresso con abbonamento scaduto",
                                "Personale"};
    for (int i = 0; i < kTransits; ++i) {
        transit.addBindValue(first.addDays(i % 731).toString(Qt::ISODate));
        // The product is taken in qint64 because i * 7919 reaches about 1.58e10, which is beyond
        // the range of int.
        transit.addBindValue(static_cast<int>((qint64(i) * 7919) % kMembers + 1));
        transit.addBindValue(QLatin1String(note[(i / 7) % 10]));
        transit.exec();
    }
    // The staff flag is set after all inserts, on members whose Codice is a multiple of 100; the
    // without-entries statements leave these members out through Is_personale.
    platform::exec(d, QStringLiteral("UPDATE Anagrafica SET Is_personale = 1 WHERE Codice % 100 = 0"));
}

// The reports connection is looked up by its name on every call.
QSqlDatabase reports() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The columns of a main-database table, which the work table all has, as the fill copies them.
QString columns(const QString& table) {
    QStringList out;
    QSqlQuery q = platform::exec(bench::db(), QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // Field 1 of each table_info row is the column name, and the rows come in declaration order.
    while (q.next())
        out << q.value(1).toString();
    return out.join(u',');
}

// Runs the program's fill once per iteration; the counter records the row count returned by the
// last iteration.
void ours(benchmark::State& state, queries::ElencoSoci elenco) {
    int rows = 0;
    for (auto _ : state)
        rows = queries::riempiSociAbbonamenti(reports(), bench::db(), elenco);
    state.counters["rows"] = rows;
}

// The main file is attached once before timing starts and detached after, so neither step is
// timed. The inner block makes the two prepared queries go out of scope before the DETACH.
void raw(benchmark::State& state, bool compliance) {
    platform::exec(reports(), QStringLiteral("ATTACH DATABASE ? AS principale"),
                   {bench::db().databaseName()});
    {
        // Column names quoted as the fill quotes them.
        const auto quoted = [](const QString& list, const QString& alias) {
            // For example, with the list "Codice,Cognome" and alias "a" the result is
            // a."Codice",a."Cognome"; with an empty alias it is "Codice","Cognome".
            QStringList out;
            for (const QString& c : list.split(u','))
                out << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1Char('"') + c +
                           QLatin1Char('"');
            return out.join(u',');
        };
        const QString a = columns(QStringLiteral("Anagrafica"));
        const QString s = columns(QStringLiteral("AbbonamentiClienti"));
        // Targets and sources list the same columns in the same order (register first, then
        // subscription), so each value lands in the column of the same name.
        QString targets = quoted(a, QString()) + u',' + quoted(s, QString());
        QString sources = quoted(a, QStringLiteral("a")) + u',' + quoted(s, QStringLiteral("s"));
        QString tail;
        if (compliance) {
            targets += QStringLiteral(",gruppoabbonamento");
            // The group is the text up to and including the first dash, trimmed. When there is no
            // dash, or the trimmed prefix is empty, the group is 'Abbonamenti Vari'.
            sources += QStringLiteral(
                ",CASE WHEN instr(s.NomeAbbonamento, '-') > 0 AND trim(substr(s.NomeAbbonamento, 1, "
                "instr(s.NomeAbbonamento, '-'))) <> '' THEN trim(substr(s.NomeAbbonamento, 1, "
                "instr(s.NomeAbbonamento, '-'))) ELSE 'Abbonamenti Vari' END");
            // Ties on surname and name are broken by Codice and then by the subscription rowid,
            // which keeps each member's subscriptions in insertion order.
            tail = QStringLiteral(
                " WHERE 1 ORDER BY a.Cognome COLLATE NOCASE, a.Nome COLLATE NOCASE, a.Codice, s.rowid");
        }
        // Both statements are prepared outside the loop, so preparation is not part of the timed
        // work.
        QSqlQuery empty = prepared(reports(), QStringLiteral("DELETE FROM anagrafica_ricerca"));
        QSqlQuery insert =
            prepared(reports(), QStringLiteral("INSERT INTO anagrafica_ricerca (%1) SELECT %2 FROM "
                                               "principale.Anagrafica a LEFT JOIN "
                                               "principale.AbbonamentiClienti s ON a.Codice = "
                                               "s.CodiceCliente%3")
                                    .arg(targets, sources, tail));
        int rows = 0;
        for (auto _ : state) {
            // The delete and the insert commit together, as one unit per iteration.
            platform::Transaction unit(reports());
            empty.exec();
            if (!insert.exec())
                state.SkipWithError("the raw fill failed");
            // Every member has at least one subscription, so the LEFT JOIN yields exactly 150,000
            // rows.
            rows = insert.numRowsAffected();
            unit.commit();
        }
        state.counters["rows"] = rows;
    }
    platform::exec(reports(), QStringLiteral("DETACH DATABASE principale"));
}

const queries::Periodo kMarzo{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// The counter counts ReportIngressi after the loop instead of using a return value, so it reflects
// the last fill.
void oursAttendance(benchmark::State& state, queries::Frequenza frequenza) {
    for (auto _ : state)
        queries::riempiFrequenza(reports(), bench::db(), frequenza, kMarzo, false);
    state.counters["rows"] =
        platform::scalar(reports(), QStringLiteral("SELECT count(*) FROM ReportIngressi")).toInt();
}

// The statements the attendance fill runs, written out.
const QString kEntrate = QStringLiteral("SELECT a.Codice AS Codice, a.Cognome AS Cognome, a.Nome AS Nome, "
                                        "a.NumeroBadge AS NumeroBadge, count(*) AS "
                                        "NumeroIngressi FROM principale.Anagrafica a JOIN "
                                        "principale.Transiti t ON t.Codice = a.CodiceVisivo WHERE "
                                        "t.Data BETWEEN '2024-03-01' AND '2024-03-31' AND (substr(t.nota, 1, "
                                        "8) = 'Ingresso' OR t.nota = ' ') GROUP BY "
                                        "a.Codice");
// This must stay identical to the group CASE in raw so that the two attendance variants compute
// the same groups.
const QString kGruppo = QStringLiteral("CASE WHEN instr(s.NomeAbbonamento, '-') > 0 AND "
                                       "trim(substr(s.NomeAbbonamento, 1, instr(s.NomeAbbonamento, "
                                       "'-'))) <> '' THEN trim(substr(s.NomeAbbonamento, 1, "
                                       "instr(s.NomeAbbonamento, '-'))) ELSE 'Abbonamenti Vari' END");

// Statements run in list order inside one transaction per iteration; later statements read the
// tables that earlier ones filled.
void rawAttendance(benchmark::State& state, const QStringList& statements) {
    platform::exec(reports(), QStringLiteral("ATTACH DATABASE ? AS principale"),
                   {bench::db().databaseName()});
    {
        // This local vector hides bench::prepared, which is why the call below names the
        // namespace.
        std::vector<QSqlQuery> prepared;
        for (const QString& sql : statements)
            prepared.push_back(bench::prepared(reports(), sql));
        for (auto _ : state) {
            platform::Transaction unit(reports());
            for (QSqlQuery& q : prepared)
                if (!q.exec())
                    state.SkipWithError("a raw statement failed");
            unit.commit();
        }
        state.counters["rows"] =
            platform::scalar(reports(), QStringLiteral("SELECT count(*) FROM ReportIngressi")).toInt();
    }
    platform::exec(reports(), QStringLiteral("DETACH DATABASE principale"));
}

void BM_AttendanceBySubscription(benchmark::State& state) {
    oursAttendance(state, queries::Frequenza::ConIngressiAbbonamento);
}
BENCHMARK(BM_AttendanceBySubscription)->Unit(benchmark::kMillisecond);
// Same work: the attendance fill's statements written out, one transaction.
void BM_AttendanceBySubscription_RawStatements(benchmark::State& state) {
    // The member counts are joined with every subscription the member holds, so a member with two
    // subscriptions gives two rows.
    rawAttendance(
        state, {QStringLiteral("DELETE FROM ReportIngressi"),
                QStringLiteral("INSERT INTO ReportIngressi (NomeAbbonamento, Cognome, Nome, NumeroBadge, "
                               "CodiceCliente, NumeroIngressi, gruppoabbonamento) SELECT s.NomeAbbonamento, "
                               "c.Cognome, c.Nome, c.NumeroBadge, c.Codice, c.NumeroIngressi, %1 FROM (%2) c "
                               "JOIN principale.AbbonamentiClienti s ON s.CodiceCliente = c.Codice ORDER BY "
                               "s.NomeAbbonamento COLLATE NOCASE, c.Cognome COLLATE NOCASE, c.Nome COLLATE "
                               "NOCASE, c.Codice, s.rowid")
                    .arg(kGruppo, kEntrate)});
}
BENCHMARK(BM_AttendanceBySubscription_RawStatements)->Unit(benchmark::kMillisecond);

void BM_AttendanceWithoutEntries(benchmark::State& state) {
    oursAttendance(state, queries::Frequenza::SenzaIngressi);
}
BENCHMARK(BM_AttendanceWithoutEntries)->Unit(benchmark::kMillisecond);
// Same work: the attendance fill's statements written out, one transaction.
void BM_AttendanceWithoutEntries_RawStatements(benchmark::State& state) {
    // The column lists are read once, before the timed loop.
    const QString a = columns(QStringLiteral("Anagrafica"));
    const QString s = columns(QStringLiteral("AbbonamentiClienti"));
    const auto quoted = [](const QString& list, const QString& alias) {
        QStringList out;
        for (const QString& c : list.split(u','))
            out << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1Char('"') + c +
                       QLatin1Char('"');
        return out.join(u',');
    };
    // First the March entry counts go into the side table, then the full register join goes into
    // anagrafica_ricerca ordered by Codice, and last the rows with no matching entry and no staff
    // flag go into ReportIngressi. coalesce counts a NULL flag as not staff.
    rawAttendance(
        state,
        {QStringLiteral("DELETE FROM ReportsIngressiAppoggio"),
         QStringLiteral("INSERT INTO ReportsIngressiAppoggio (Cognome, Nome, NumeroBadge, CodiceCliente, "
                        "NumeroIngressi) SELECT Cognome, Nome, NumeroBadge, Codice, NumeroIngressi FROM (%1)")
             .arg(kEntrate),
         QStringLiteral("DELETE FROM anagrafica_ricerca"),
         QStringLiteral("INSERT INTO anagrafica_ricerca (%1,%2,gruppoabbonamento) SELECT %3,%4,%5 FROM "
                        "principale.Anagrafica a LEFT JOIN principale.AbbonamentiClienti s ON a.Codice = "
                        "s.CodiceCliente WHERE 1 ORDER BY a.Codice, s.rowid")
             .arg(quoted(a, QString()), quoted(s, QString()), quoted(a, QStringLiteral("a")),
                  quoted(s, QStringLiteral("s")), kGruppo),
         QStringLiteral("DELETE FROM ReportIngressi"),
         QStringLiteral(
             "INSERT INTO ReportIngressi (NomeAbbonamento, Cognome, Nome, NumeroBadge, gruppoabbonamento) "
             "SELECT r.NomeAbbonamento, r.Cognome, r.Nome, r.NumeroBadge, r.gruppoabbonamento FROM "
             "anagrafica_ricerca r LEFT JOIN ReportsIngressiAppoggio p ON p.CodiceCliente = r.Codice "
             "WHERE p.CodiceCliente IS NULL AND NOT coalesce(r.Is_personale, 0) ORDER BY r.rowid")});
}
BENCHMARK(BM_AttendanceWithoutEntries_RawStatements)->Unit(benchmark::kMillisecond);

void BM_FillComplianceList(benchmark::State& state) {
    ours(state, queries::ElencoSoci::Conformita);
}
BENCHMARK(BM_FillComplianceList)->Unit(benchmark::kMillisecond);
// Same work: the raw DELETE and INSERT … SELECT of the compliance list.
void BM_FillComplianceList_RawInsertSelect(benchmark::State& state) {
    // The true argument adds the group column and the sorted tail.
    raw(state, true);
}
BENCHMARK(BM_FillComplianceList_RawInsertSelect)->Unit(benchmark::kMillisecond);
void BM_FillStatusList(benchmark::State& state) {
    ours(state, queries::ElencoSoci::Situazione);
}
BENCHMARK(BM_FillStatusList)->Unit(benchmark::kMillisecond);
// Same work: the raw DELETE and INSERT … SELECT of "Situazione soci".
void BM_FillStatusList_RawInsertSelect(benchmark::State& state) {
    // Without the tail, the insert has no ORDER BY clause.
    raw(state, false);
}
BENCHMARK(BM_FillStatusList_RawInsertSelect)->Unit(benchmark::kMillisecond);

} // namespace

// Passes the "queries" folder name, the marker and fill to runOnDesk, which is given everything
// needed to prepare the data before the benchmarks run.
int main(int argc, char** argv) {
    return bench::runOnDesk(argc, argv, QStringLiteral("queries"), kMarker, fill, dataFolder);
}
