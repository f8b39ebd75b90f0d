// The work table of the member lists on a register of 100,000 members with 1.5 subscriptions each:
// the fill of a compliance list (left join by surname and name, with the subscription group) and of
// "Situazione soci" (left join in the register's order), each beside the raw INSERT … SELECT on the
// same files: the same columns, the same order and group, the main file attached once beforehand and
// the table emptied in the same transaction.
//
// The data is generated once into RIDEVO_BENCH_DATA/queries (by default bench-data in the build
// folder) and reused by later runs.
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "queries/RicercaSoci.h"
#include "support/BenchDesk.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 100000;
const char* const kMarker = "complete-queries-v1";

using bench::prepared;

QString dataFolder;

void fill(const QSqlDatabase& d) {
    const char* const nomi[] = {"Sala-Pesi Mattina", "Sala-Pesi Sera", "Corso - Yoga", "Nuoto", "-Promo"};
    QSqlQuery member = prepared(d, QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, "
                                                  "NumeroBadge, Abilitato) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery subscription = prepared(
        d, QStringLiteral(
               "INSERT INTO AbbonamentiClienti (CodiceCliente, NomeAbbonamento, DataInizioAbbonamento, "
               "DataFineAbbonamento, giornitolleranza, PagamentoIncompleto) VALUES (?, ?, ?, ?, ?, ?)"));
    const QDate start(2023, 1, 1);
    for (int i = 1; i <= kMembers; ++i) {
        member.addBindValue(i);
        member.addBindValue(QStringLiteral("Cognome%1").arg((i * 7919) % 50000));
        member.addBindValue(QStringLiteral("Nome%1").arg(i % 300));
        member.addBindValue(QStringLiteral("%1").arg(i % 9999 + 1, 4, 10, QLatin1Char('0')));
        member.addBindValue(i % 10 == 0 ? 0 : 1);
        member.exec();
        for (int s = 0; s < (i % 2 == 0 ? 2 : 1); ++s) {
            const QDate from = start.addDays((i * 13 + s * 101) % 600);
            subscription.addBindValue(i);
            subscription.addBindValue(QLatin1String(nomi[(i + s) % 5]));
            subscription.addBindValue(from.toString(Qt::ISODate));
            subscription.addBindValue(from.addDays(365).toString(Qt::ISODate));
            subscription.addBindValue(i % 3);
            subscription.addBindValue(i % 17 == 0 ? 1 : 0);
            subscription.exec();
        }
    }
}

QSqlDatabase reports() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The columns both sides have, as the fill copies them.
QString columns(const QString& schema, const QString& table) {
    QStringList out;
    QSqlQuery q = platform::exec(reports(), QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table));
    while (q.next())
        out << q.value(1).toString();
    return out.join(u',');
}

void ours(benchmark::State& state, queries::ElencoSoci elenco) {
    int rows = 0;
    for (auto _ : state)
        rows = queries::riempiSociAbbonamenti(reports(), bench::db(), elenco);
    state.counters["rows"] = rows;
}

void raw(benchmark::State& state, bool compliance) {
    platform::exec(reports(), QStringLiteral("ATTACH DATABASE ? AS principale"),
                   {bench::db().databaseName()});
    {
        // Column names quoted as the fill quotes them.
        const auto quoted = [](const QString& list, const QString& alias) {
            QStringList out;
            for (const QString& c : list.split(u','))
                out << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1Char('"') + c +
                           QLatin1Char('"');
            return out.join(u',');
        };
        const QString a = columns(QStringLiteral("principale"), QStringLiteral("Anagrafica"));
        const QString s = columns(QStringLiteral("principale"), QStringLiteral("AbbonamentiClienti"));
        QString targets = quoted(a, QString()) + u',' + quoted(s, QString());
        QString sources = quoted(a, QStringLiteral("a")) + u',' + quoted(s, QStringLiteral("s"));
        QString tail;
        if (compliance) {
            targets += QStringLiteral(",gruppoabbonamento");
            sources += QStringLiteral(
                ",CASE WHEN instr(s.NomeAbbonamento, '-') > 0 AND trim(substr(s.NomeAbbonamento, 1, "
                "instr(s.NomeAbbonamento, '-'))) <> '' THEN trim(substr(s.NomeAbbonamento, 1, "
                "instr(s.NomeAbbonamento, '-'))) ELSE 'Abbonamenti Vari' END");
            tail = QStringLiteral(
                " WHERE 1 ORDER BY a.Cognome COLLATE NOCASE, a.Nome COLLATE NOCASE, a.Codice, s.rowid");
        }
        QSqlQuery empty = prepared(reports(), QStringLiteral("DELETE FROM anagrafica_ricerca"));
        QSqlQuery insert =
            prepared(reports(), QStringLiteral("INSERT INTO anagrafica_ricerca (%1) SELECT %2 FROM "
                                               "principale.Anagrafica a LEFT JOIN "
                                               "principale.AbbonamentiClienti s ON a.Codice = "
                                               "s.CodiceCliente%3")
                                    .arg(targets, sources, tail));
        int rows = 0;
        for (auto _ : state) {
            platform::Transaction unit(reports());
            empty.exec();
            if (!insert.exec())
                state.SkipWithError("the raw fill failed");
            rows = insert.numRowsAffected();
            unit.commit();
        }
        state.counters["rows"] = rows;
    }
    platform::exec(reports(), QStringLiteral("DETACH DATABASE principale"));
}

void BM_FillComplianceList(benchmark::State& state) {
    ours(state, queries::ElencoSoci::Conformita);
}
BENCHMARK(BM_FillComplianceList)->Unit(benchmark::kMillisecond);
void BM_FillComplianceList_RawInsertSelect(benchmark::State& state) {
    raw(state, true);
}
BENCHMARK(BM_FillComplianceList_RawInsertSelect)->Unit(benchmark::kMillisecond);
void BM_FillStatusList(benchmark::State& state) {
    ours(state, queries::ElencoSoci::Situazione);
}
BENCHMARK(BM_FillStatusList)->Unit(benchmark::kMillisecond);
void BM_FillStatusList_RawInsertSelect(benchmark::State& state) {
    raw(state, false);
}
BENCHMARK(BM_FillStatusList_RawInsertSelect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString env = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    dataFolder =
        QDir(env.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : env).filePath(QStringLiteral("queries"));
    bench::generateOnce(dataFolder, kMarker, fill);

    QTemporaryDir dir;
    bench::BenchDialogs boxes;
    platform::setDialogs(&boxes);
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    platform::setClock(&clock);
    bench::openDesk(dataFolder, dir.path());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::closeDesk();
    platform::setClock(nullptr);
    return 0;
}
