// The members' card on a register of 100,000 members: the card shown, a move to the next member
// and the quick search, each beside the same work done by one plain SQLite query on the same file.
#include "app/Startup.h"
#include "common/MemberState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 100000;
constexpr int kSurnameRow = 99000;                   // the only "Zanetti", near the end of the register
constexpr int kFirstWithBadge = kMembers - 9999 + 1; // badges 1..9999 go to the last members
const char* const kSurnames[] = {"Rossi", "Russo",    "Ferrari", "Esposito", "Bianchi",  "Romano", "Colombo",
                                 "Ricci", "Marino",   "Greco",   "Bruno",    "Gallo",    "Conti",  "De Luca",
                                 "Costa", "Giordano", "Mancini", "Rizzo",    "Lombardi", "Moretti"};

// Answers every input box with the text set before the command.
class BenchDialogs : public platform::Dialogs {
public:
    platform::Answer message(const platform::MessageRequest&) override { return platform::Answer::Ok; }
    std::optional<QString> input(const platform::InputRequest&) override { return answer; }
    QString answer;
};

QTemporaryDir* folder = nullptr;
BenchDialogs* dialogs = nullptr;

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

void generateRegister() {
    const QSqlDatabase d = db();
    platform::Transaction work(d);
    QSqlQuery insert(d);
    insert.prepare(
        QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, DataNascita, NumeroBadge, "
                       "DataInizioIscrizione, DataFineIscrizione, Citta, Abilitato) "
                       "VALUES (?, ?, ?, ?, ?, '2023-09-01', '2024-08-31', 'Roma', 1)"));
    QSqlQuery badge(d);
    badge.prepare(QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"));
    QSqlQuery subscription(d);
    subscription.prepare(QStringLiteral("INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, "
                                        "NomeAbbonamento) VALUES (?, 1, 'Sala')"));
    for (int i = 1; i <= kMembers; ++i) {
        const QString surname = i == kSurnameRow ? QStringLiteral("Zanetti")
                                                 : QString::fromLatin1(kSurnames[i % std::size(kSurnames)]);
        const int number = i >= kFirstWithBadge ? i - kFirstWithBadge + 1 : 0;
        const QString badgeText = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        insert.addBindValue(i);
        insert.addBindValue(surname);
        insert.addBindValue(QStringLiteral("Nome%1").arg(i));
        insert.addBindValue(QStringLiteral("19%1-%2-%3")
                                .arg(50 + i % 50)
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        insert.addBindValue(badgeText);
        insert.exec();
        if (number) {
            badge.addBindValue(badgeText);
            badge.exec();
        }
        if (i % 2 == 0) {
            subscription.addBindValue(i);
            subscription.exec();
        }
    }
    platform::exec(d, QStringLiteral("UPDATE numero_codice SET Codice = ?"), {kMembers});
    work.commit();
}

members::FrmSchedeUtenti* card() {
    return qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::load(QStringLiteral("FrmSchedeUtenti")));
}

// ---- Start to card shown ----

void BM_CardShown(benchmark::State& state) {
    for (auto _ : state) {
        platform::Forms::show(QStringLiteral("FrmSchedeUtenti"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CardShown)->Unit(benchmark::kMillisecond);

void BM_CardShown_PlainQuery(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT * FROM Anagrafica ORDER BY Codice LIMIT 1"));
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_CardShown_PlainQuery)->Unit(benchmark::kMillisecond);

// What the card's open spends most on: the member control reads every row at a refresh (also after
// a save, a delete and a cancelled entry), beside the same rows read by one query.
void BM_RefreshMemberControl(benchmark::State& state) {
    members::FrmSchedeUtenti* c = card();
    for (auto _ : state)
        c->DataAnagrafica().refresh();
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RefreshMemberControl)->Unit(benchmark::kMillisecond);

void BM_RefreshMemberControl_PlainQuery(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT * FROM Anagrafica ORDER BY Codice"));
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RefreshMemberControl_PlainQuery)->Unit(benchmark::kMillisecond);

// ---- Move to the next member (the card's reload) ----

void BM_MoveNext(benchmark::State& state) {
    members::FrmSchedeUtenti* c = card();
    QPushButton* next = c->findChild<QPushButton*>(QStringLiteral("DataAnagraficaSuccessivo"));
    c->DataAnagrafica().moveFirst();
    for (auto _ : state) {
        if (c->DataAnagrafica().position() >= kMembers - 1)
            c->DataAnagrafica().moveFirst();
        next->click();
    }
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_MoveNext)->Unit(benchmark::kMicrosecond);

void BM_MoveNext_PlainQuery(benchmark::State& state) {
    qint64 key = 0;
    for (auto _ : state) {
        QSqlQuery q = platform::exec(
            db(), QStringLiteral("SELECT * FROM Anagrafica WHERE Codice > ? ORDER BY Codice LIMIT 1"), {key});
        key = q.next() ? q.value(0).toLongLong() : 0;
    }
}
BENCHMARK(BM_MoveNext_PlainQuery)->Unit(benchmark::kMicrosecond);

// ---- Search ----

void searchOnCard(benchmark::State& state, const QString& answer) {
    members::FrmSchedeUtenti* c = card();
    QPushButton* search = c->findChild<QPushButton*>(QStringLiteral("CmdRicercaIscritto"));
    dialogs->answer = answer;
    for (auto _ : state) {
        state.PauseTiming();
        c->DataAnagrafica().moveFirst();
        state.ResumeTiming();
        search->click();
    }
    if (c->DataAnagrafica().position() < kMembers - 10000)
        state.SkipWithError("the search did not reach the member");
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_SearchSurnamePrefix(benchmark::State& state) {
    searchOnCard(state, QStringLiteral("zan"));
}
BENCHMARK(BM_SearchSurnamePrefix)->Unit(benchmark::kMillisecond);

void BM_SearchSurnamePrefix_PlainQuery(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery q = platform::exec(
            db(), QStringLiteral("SELECT * FROM Anagrafica WHERE Cognome LIKE ? ORDER BY Codice LIMIT 1"),
            {QStringLiteral("zan%")});
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_SearchSurnamePrefix_PlainQuery)->Unit(benchmark::kMillisecond);

void BM_SearchCardNumber(benchmark::State& state) {
    searchOnCard(state, QStringLiteral("9876"));
}
BENCHMARK(BM_SearchCardNumber)->Unit(benchmark::kMillisecond);

void BM_SearchCardNumber_PlainQuery(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery q = platform::exec(
            db(), QStringLiteral("SELECT * FROM Anagrafica WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1"),
            {QStringLiteral("9876")});
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_SearchCardNumber_PlainQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    BenchDialogs boxes;
    dialogs = &boxes;
    platform::setDialogs(&boxes);
    platform::setProgramFolder(dir.path());
    common::ImpostazioniProgramma.Foto = dir.path();
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           dir.filePath(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           dir.filePath(QStringLiteral("ReportsRidevoRereruza.mdb")),
                           common::reportsMigrations());
    generateRegister();
    app::registerForms();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::Forms::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setDialogs(nullptr);
    return 0;
}
