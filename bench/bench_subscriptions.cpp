// Showing a member with five subscriptions on the card (member load, subscription panel, status
// lights) on a register of 100,000 members with 1.5 subscriptions each and 2,000,000 transits,
// beside the plain SQLite statements the same work needs: the member by key, its rows by
// CodiceCliente and, when periods have turned, one UPDATE of those rows in a transaction.
//
// The data is generated once into RIDEVO_BENCH_DATA/subscriptions (by default bench-data in the
// build folder) and reused by later runs. Counters put back between iterations are not timed.
#include "app/Startup.h"
#include "common/MemberState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"
#include "support/BenchDesk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 100000;
constexpr int kTransits = 2000000;
// Odd, so without the exception in fill it would have one subscription.
constexpr int kShown = 55555; // the member with five subscriptions
// Even, so it has two subscription rows.
constexpr int kOther = 44444; // where the card stands between two showings
const char* const kMarker = "complete-subscriptions-v1";

using bench::BenchDialogs;
using bench::db;
using bench::prepared;

QString dataFolder;

// Five subscription types, each limited to 8 entries a month. Odd members get 1 subscription row
// and even members 2, except kShown with 5: 50,000 + 100,000 - 1 + 5 = 150,004 rows. Each row
// starts with 3 entries and a last entry on 2024-03-01 10:00.
void fill(const QSqlDatabase& d) {
    const char* const nomi[] = {"Sala", "Corsi", "Nuoto", "Yoga", "Zumba"};
    for (const char* n : nomi)
        platform::exec(d,
                       QStringLiteral("INSERT INTO Abbonamenti (NomeAbbonamento, ingressilimitati, "
                                      "periodolimitazioneingressi, ingressiconsentitiperiodo) "
                                      "VALUES (?, 1, 'Mese', 8)"),
                       {QLatin1String(n)});
    QSqlQuery member = prepared(d, QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, "
                                                  "NumeroBadge, DataFineIscrizione) VALUES (?, ?, ?, ?, "
                                                  "'2030-12-31')"));
    QSqlQuery subscription =
        prepared(d, QStringLiteral(
                        "INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                        "DataInizioAbbonamento, DataFineAbbonamento, DataUltimoIngresso, "
                        "IngressiEffettuatiPeriodo, IngressiConsentitiPeriodo, ingressilimitati, "
                        "periodolimitazioneingressi) VALUES (?, ?, ?, '2024-01-01', '2030-12-31', "
                        "'2024-03-01 10:00', 3, 8, 1, 'Mese')"));
    for (int i = 1; i <= kMembers; ++i) {
        member.addBindValue(i);
        member.addBindValue(QStringLiteral("Cognome%1").arg(i % 97));
        member.addBindValue(QStringLiteral("Nome%1").arg(i));
        member.addBindValue(QStringLiteral("%1").arg(i % 9999 + 1, 4, 10, QLatin1Char('0')));
        member.exec();
        const int quanti = i == kShown ? 5 : (i % 2 == 0 ? 2 : 1);
        // quanti is at most 5, so nomi[s] and codiceabbonamento s + 1 stay within the five types.
        for (int s = 0; s < quanti; ++s) {
            subscription.addBindValue(i);
            subscription.addBindValue(s + 1);
            subscription.addBindValue(QLatin1String(nomi[s]));
            subscription.exec();
        }
    }
    QSqlQuery transit =
        prepared(d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                                   "PosizioneLettore, nota) VALUES (?, '10:00', 'C', 'N', ?, '0001', "
                                   "'Ingresso', ' ')"));
    for (int n = 0; n < kTransits; ++n) {
        // 548 transits per day, so the 2,000,000 span about 3,650 days from 2016-01-01.
        transit.addBindValue(QDate(2016, 1, 1).addDays(n / 548).toString(Qt::ISODate));
        // Widened to qint64 because n * 7919 reaches about 1.58e10. Since 7919 shares no factor
        // with 100,000, each block of 100,000 transits hits every member once, giving each member
        // exactly 20.
        transit.addBindValue(static_cast<int>(static_cast<qint64>(n) * 7919 % kMembers) + 1);
        transit.exec();
    }
}

// The counters of the shown member: all in the current month, or five whose month has turned.
void putBack(bool turned) {
    // Keeps 3 entries either way. 2024-02-20 falls before March, which showPlain counts as a
    // turned period; 2024-03-01 repeats the value fill wrote.
    platform::exec(
        db(),
        QStringLiteral("UPDATE AbbonamentiClienti SET IngressiEffettuatiPeriodo = 3, "
                       "DataUltimoIngresso = ? WHERE CodiceCliente = ?"),
        {turned ? QStringLiteral("2024-02-20 10:00") : QStringLiteral("2024-03-01 10:00"), kShown});
}

// Loads the form, moves to kShown and clicks CmdMostraAbbonamenti once, all before timing.
members::FrmSchedeUtenti* openCard() {
    auto* c =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::load(QStringLiteral("FrmSchedeUtenti")));
    c->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), kShown);
    c->findChild<QPushButton*>(QStringLiteral("CmdMostraAbbonamenti"))->click();
    return c;
}

// Each iteration moves to kOther and restores the counters untimed, so every timed findFirst
// starts from another member.
void showOnCard(benchmark::State& state, bool turned) {
    members::FrmSchedeUtenti* c = openCard();
    for (auto _ : state) {
        state.PauseTiming();
        c->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), kOther);
        putBack(turned);
        state.ResumeTiming();
        c->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), kShown);
    }
    // Checked once after the loop, on the state the last showing left.
    if (common::SocioCorrente.NumeroAbbonamenti != 5)
        state.SkipWithError("the card does not show the five subscriptions");
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    // Runs pending deferred deletions now, before the next benchmark starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// All three statements are prepared once, outside the loop.
void showPlain(benchmark::State& state, bool turned) {
    QSqlQuery member = prepared(db(), QStringLiteral("SELECT * FROM Anagrafica WHERE Codice = ?"));
    QSqlQuery rows =
        prepared(db(), QStringLiteral("SELECT rowid, * FROM AbbonamentiClienti WHERE CodiceCliente = ? "
                                      "ORDER BY upper(NomeAbbonamento)"));
    QSqlQuery reset =
        prepared(db(), QStringLiteral("UPDATE AbbonamentiClienti SET IngressiEffettuatiPeriodo = 0 "
                                      "WHERE rowid = ?"));
    for (auto _ : state) {
        state.PauseTiming();
        putBack(turned);
        state.ResumeTiming();
        member.addBindValue(kShown);
        member.exec();
        member.next();
        // Every column is read, so fetching and converting values is timed.
        for (int i = 0; i < member.record().count(); ++i)
            benchmark::DoNotOptimize(member.value(i));
        rows.addBindValue(kShown);
        rows.exec();
        std::vector<qint64> turnedRows;
        const int last = rows.record().indexOf(QStringLiteral("DataUltimoIngresso"));
        while (rows.next()) {
            for (int i = 0; i < rows.record().count(); ++i)
                benchmark::DoNotOptimize(rows.value(i));
            // ISO text compares in date order: "2024-02-20 10:00" sorts below "2024-03", while
            // "2024-03-01 10:00" sorts above its own prefix "2024-03".
            if (rows.value(last).toString() < QStringLiteral("2024-03"))
                turnedRows.push_back(rows.value(0).toLongLong());
        }
        // Without turned rows nothing is written and no transaction is opened.
        if (!turnedRows.empty()) {
            platform::Transaction t(db());
            for (qint64 key : turnedRows) {
                reset.addBindValue(key);
                reset.exec();
            }
            t.commit();
        }
    }
}

void BM_ShowMember_FiveSubscriptions(benchmark::State& state) {
    showOnCard(state, false);
}
BENCHMARK(BM_ShowMember_FiveSubscriptions)->Unit(benchmark::kMicrosecond);
// Same work: the member by key and its rows by CodiceCliente, prepared once.
void BM_ShowMember_FiveSubscriptions_PlainQueries(benchmark::State& state) {
    showPlain(state, false);
}
BENCHMARK(BM_ShowMember_FiveSubscriptions_PlainQueries)->Unit(benchmark::kMicrosecond);
void BM_ShowMember_FivePeriodsTurned(benchmark::State& state) {
    showOnCard(state, true);
}
BENCHMARK(BM_ShowMember_FivePeriodsTurned)->Unit(benchmark::kMicrosecond);
// Same work: the same reads and the UPDATE of the turned periods.
void BM_ShowMember_FivePeriodsTurned_PlainQueries(benchmark::State& state) {
    showPlain(state, true);
}
BENCHMARK(BM_ShowMember_FivePeriodsTurned_PlainQueries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnDesk(argc, argv, QStringLiteral("subscriptions"), kMarker, fill, dataFolder);
}
