// The transit history at the size of a club's history: 2,000,000 passages over ten years, one in
// twenty a staff stamp of one of 40 staff badges. The listing of the whole history and of one month
// (temp refilled from the attached main database) and the presence times of a month of staff
// passages, each beside the plain statements doing the same work on the same file: the raw
// ATTACH, DELETE and INSERT … SELECT for the listing, and the same ordered SELECT, pairing loop and
// prepared INSERTs in one transaction for the presence times.
//
// The data is generated once into RIDEVO_BENCH_DATA/readers (by default bench-data in the build
// folder) and reused by later runs.
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "readers/StoricoTransiti.h"
#include "support/BenchDesk.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTransits = 2000000;
constexpr int kPerDay = 548;
const char* const kMarker = "readers-v1";
const QDate kFirstDay(2016, 1, 1);
const QDate kMonthFirst(2020, 3, 1);
const QDate kMonthLast(2020, 3, 31);

using bench::BenchDialogs;
using bench::db;
using bench::prepared;

QString dataFolder;

QSqlDatabase reports() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

void fill(const QSqlDatabase& d) {
    QSqlQuery transit =
        prepared(d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                                   "PosizioneLettore, nota) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int n = 0; n < kTransits; ++n) {
        const bool staff = n % 20 == 0;
        const int person = staff ? n / 20 % 40 : static_cast<int>(static_cast<qint64>(n) * 7919 % 100000);
        transit.addBindValue(kFirstDay.addDays(n / kPerDay).toString(Qt::ISODate));
        transit.addBindValue(QStringLiteral("%1:%2")
                                 .arg(7 + n % kPerDay * 14 / kPerDay, 2, 10, QLatin1Char('0'))
                                 .arg(n % 60, 2, 10, QLatin1Char('0')));
        transit.addBindValue(staff ? QStringLiteral("Staff%1").arg(person)
                                   : QStringLiteral("Socio%1").arg(person));
        transit.addBindValue(QStringLiteral("Nome%1").arg(person));
        transit.addBindValue(person);
        transit.addBindValue(
            QStringLiteral("%1").arg(staff ? 9000 + person : person % 8999 + 1, 4, 10, QLatin1Char('0')));
        transit.addBindValue(staff || n % 7 == 0 ? QStringLiteral("Pulsante") : QStringLiteral("Sala"));
        transit.addBindValue(
            staff ? QStringLiteral("Personale")
                  : (n % 7 == 0 ? QStringLiteral("Ingresso senza badge") : QStringLiteral(" ")));
        if (!transit.exec())
            qFatal("transit row refused");
    }
}

readers::FiltroStoria whole() {
    return {{true, {}, {}}, std::nullopt, {}};
}
readers::FiltroStoria month(const QString& criterio = {}) {
    return {{false, kMonthFirst, kMonthLast}, std::nullopt, criterio};
}

void listing(benchmark::State& state, const readers::FiltroStoria& filter) {
    // One untimed round first, so every timed round empties what a round of its own left in temp.
    int rows = readers::presentaStoria(reports(), db(), filter);
    for (auto _ : state)
        rows = readers::presentaStoria(reports(), db(), filter);
    state.counters["rows"] = rows;
}

// The same refill as plain statements, prepared as the program prepares them.
void listingPlain(benchmark::State& state, bool wholeHistory) {
    const QString where = wholeHistory ? QString() : QStringLiteral(" WHERE (Data >= ? AND Data <= ?)");
    int rows = 0;
    const auto round = [&] {
        QSqlQuery attach(reports());
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS principale"));
        attach.addBindValue(db().databaseName());
        attach.exec();
        reports().transaction();
        QSqlQuery(QStringLiteral("DELETE FROM main.temp"), reports());
        QSqlQuery copy(reports());
        copy.prepare(
            QStringLiteral("INSERT INTO main.temp (Cognome, Nome, Ora, NumeroBadge, Data, causale, nota) "
                           "SELECT Cognome, Nome, Ora, NumeroBadge, Data, PosizioneLettore, nota FROM "
                           "principale.Transiti") +
            where + QStringLiteral(" ORDER BY Data, Ora, indice"));
        if (!wholeHistory) {
            copy.addBindValue(kMonthFirst.toString(Qt::ISODate));
            copy.addBindValue(kMonthLast.toString(Qt::ISODate));
        }
        copy.exec();
        rows = copy.numRowsAffected();
        copy.finish();
        reports().commit();
        QSqlQuery(QStringLiteral("DETACH DATABASE principale"), reports());
    };
    round(); // untimed, as for the program's listing
    for (auto _ : state)
        round();
    state.counters["rows"] = rows;
}

void BM_Listing_WholeHistory(benchmark::State& state) {
    listing(state, whole());
}
BENCHMARK(BM_Listing_WholeHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the raw ATTACH, DELETE and INSERT … SELECT of the whole history.
void BM_Listing_WholeHistory_PlainStatements(benchmark::State& state) {
    listingPlain(state, true);
}
BENCHMARK(BM_Listing_WholeHistory_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Listing_OneMonth(benchmark::State& state) {
    listing(state, month());
}
BENCHMARK(BM_Listing_OneMonth)->Unit(benchmark::kMillisecond);

// Same work: the raw statements for one month.
void BM_Listing_OneMonth_PlainStatements(benchmark::State& state) {
    listingPlain(state, false);
}
BENCHMARK(BM_Listing_OneMonth_PlainStatements)->Unit(benchmark::kMillisecond);

// A month of staff passages in temp, as the staff listing leaves it.
void staffMonth() {
    readers::presentaStoria(reports(), db(), month(readers::selezioneStoria(1101, 1).criterio));
}

void BM_PresenceTimes_OneMonthOfStaff(benchmark::State& state) {
    staffMonth();
    int rows = 0;
    for (auto _ : state)
        rows = readers::ricalcolaPresenze(reports());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PresenceTimes_OneMonthOfStaff)->Unit(benchmark::kMillisecond);

// Same work: the ordered SELECT, the pairing loop and prepared INSERTs.
void BM_PresenceTimes_OneMonthOfStaff_PlainStatements(benchmark::State& state) {
    staffMonth();
    int rows = 0;
    for (auto _ : state) {
        struct Stamp {
            QString badge, surname, name, day;
            int minute;
        };
        std::vector<Stamp> stamps;
        {
            QSqlQuery read =
                prepared(reports(), QStringLiteral("SELECT NumeroBadge, Cognome, Nome, Data, Ora FROM "
                                                   "temp ORDER BY Cognome COLLATE NOCASE, Nome COLLATE "
                                                   "NOCASE, NumeroBadge, Data, Ora, rowid"));
            read.exec();
            while (read.next()) {
                const QTime t = QTime::fromString(read.value(4).toString(), QStringLiteral("HH:mm"));
                stamps.push_back({read.value(0).toString(), read.value(1).toString(),
                                  read.value(2).toString(), read.value(3).toString(),
                                  t.hour() * 60 + t.minute()});
            }
        }
        reports().transaction();
        QSqlQuery(QStringLiteral("DELETE FROM presenze"), reports());
        QSqlQuery write(reports());
        write.prepare(QStringLiteral("INSERT INTO presenze (numerobadge, cognome, nome, data, numeroore, "
                                     "numerominuti) VALUES (?, ?, ?, ?, ?, ?)"));
        rows = 0;
        for (size_t i = 0; i < stamps.size();) {
            size_t j = i;
            while (j < stamps.size() && stamps[j].badge == stamps[i].badge && stamps[j].day == stamps[i].day)
                ++j;
            int total = 0;
            for (size_t k = i; k + 1 < j; k += 2)
                total += stamps[k + 1].minute - stamps[k].minute;
            const bool odd = (j - i) % 2 != 0;
            write.addBindValue(stamps[i].badge);
            write.addBindValue(stamps[i].surname);
            write.addBindValue(stamps[i].name);
            write.addBindValue(stamps[i].day);
            write.addBindValue(odd ? -1 : total / 60);
            write.addBindValue(odd ? -1 : total % 60);
            write.exec();
            ++rows;
            i = j;
        }
        reports().commit();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PresenceTimes_OneMonthOfStaff_PlainStatements)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnDesk(argc, argv, QStringLiteral("readers"), kMarker, fill, dataFolder);
}
