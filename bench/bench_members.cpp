// The front desk at the size of a club's history: 100,000 members with badges and 1.5
// subscriptions each, 1,000,000 payments (2% annulled) and 2,000,000 transits. Each figure stands
// beside the same work done by plain SQLite statements (same rows, same columns, prepared the same
// way) in the same run.
//
// The data is generated once into a cache folder (RIDEVO_BENCH_DATA, by default bench-data in the
// build folder) and reused by later runs. The start and the peak memory are measured in child
// processes of this same program (--child start|card|bare --folder DIR): each reports the time from
// its main() to the first paint of its window, and its VmHWM. The start runs the main window's load
// on the stress data until the members' card is painted, the splash skipped (its ticks and pause run
// at once); the card alone builds and paints the members' card with nothing else; the bare start
// shows an empty QWidget after the same QApplication set-up. Peak memory is
// the child's VmHWM on the stress data beside the same child on an empty database.
// BM_Start_* time from main() to the first paint, offscreen; the start as the desk feels it is the
// whole process under X beside an empty window in a program that links Qt Widgets alone
// (bench_bare_window), started the same way, in pairs:
// scripts/bench-start.sh build-rel/bin/bench_members "$RIDEVO_BENCH_DATA".
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/MemberState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"
#include "support/BenchDesk.h"
#include "support/BenchSqlite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr int kMembers = 100000;
constexpr int kPayments = 1000000;
constexpr int kTransits = 2000000;
constexpr int kSurnameRow = 99000;  // the only "Zanetti", near the end of the register
constexpr int kAccentedRow = 98000; // the only "Èrcoli"
constexpr int kWalkedMember = 77777;
const char* const kSurnames[] = {"Rossi", "Russo",    "Ferrari", "Esposito", "Bianchi",  "Romano", "Colombo",
                                 "Ricci", "Marino",   "Greco",   "Bruno",    "Gallo",    "Conti",  "De Luca",
                                 "Costa", "Giordano", "Mancini", "Rizzo",    "Lombardi", "Moretti"};
const char* const kMarker = "complete-v1";

const auto kProcessStart = std::chrono::steady_clock::now();

using bench::BenchDialogs;
using bench::db;
using bench::prepared;

BenchDialogs* dialogs = nullptr;
QString dataFolder;

QString cacheFolder() {
    const QString env = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    return env.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : env;
}

QString badgeOf(int member) {
    return QStringLiteral("%1").arg(member % 9999 + 1, 4, 10, QLatin1Char('0'));
}

QString surnameOf(int member) {
    if (member == kSurnameRow)
        return QStringLiteral("Zanetti");
    if (member == kAccentedRow)
        return QStringLiteral("Èrcoli");
    return QString::fromLatin1(kSurnames[member % std::size(kSurnames)]);
}

QString dateOf(int n) {
    return QDate(2016, 1, 1).addDays(n % 3650).toString(Qt::ISODate);
}

// The stress rows, through prepared statements: a few minutes at most in Release.
void fill(const QSqlDatabase& d) {
    QSqlQuery member = prepared(
        d, QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, DataNascita, NumeroBadge, "
                          "DataInizioIscrizione, DataFineIscrizione, Citta, Abilitato) "
                          "VALUES (?, ?, ?, ?, ?, '2023-09-01', '2024-08-31', 'Roma', 1)"));
    QSqlQuery badge = prepared(d, QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"));
    QSqlQuery subscription =
        prepared(d, QStringLiteral("INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, "
                                   "NomeAbbonamento) VALUES (?, ?, ?)"));
    for (int i = 1; i <= 9999; ++i) {
        badge.addBindValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        badge.exec();
    }
    for (int i = 1; i <= kMembers; ++i) {
        member.addBindValue(i);
        member.addBindValue(surnameOf(i));
        member.addBindValue(QStringLiteral("Nome%1").arg(i));
        member.addBindValue(dateOf(i * 7));
        member.addBindValue(badgeOf(i));
        member.exec();
        for (int s = 0; s < (i % 2 == 0 ? 2 : 1); ++s) {
            subscription.addBindValue(i);
            subscription.addBindValue(s + 1);
            subscription.addBindValue(s == 0 ? QStringLiteral("Sala") : QStringLiteral("Corsi"));
            subscription.exec();
        }
    }
    QSqlQuery payment =
        prepared(d, QStringLiteral(
                        "INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, NumeroBadge, Data, "
                        "Importo, ImportoNormale, tipo_abbonamento, CodiceAbbonamento, numeroricevuta, "
                        "Contanti, Ricevutaannullata) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Sala', 1, ?, 1, ?)"));
    for (int n = 0; n < kPayments; ++n) {
        const int m = n % kMembers + 1; // ten payments a member, spread over the table
        payment.addBindValue(m);
        payment.addBindValue(m);
        payment.addBindValue(surnameOf(m));
        payment.addBindValue(QStringLiteral("Nome%1").arg(m));
        payment.addBindValue(badgeOf(m));
        payment.addBindValue(dateOf(n / 274));
        payment.addBindValue(30.0 + n % 7 * 5);
        payment.addBindValue(30.0 + n % 7 * 5);
        payment.addBindValue(QStringLiteral("%1/%2").arg(n % 100000 + 1).arg(2016 + n / 100000));
        payment.addBindValue(n % 50 == 0 ? 1 : 0);
        payment.exec();
    }
    QSqlQuery transit =
        prepared(d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                                   "PosizioneLettore, nota) VALUES (?, ?, ?, ?, ?, ?, 'Ingresso', '')"));
    for (int n = 0; n < kTransits; ++n) {
        const int m = static_cast<int>(static_cast<qint64>(n) * 7919 % kMembers) + 1;
        transit.addBindValue(dateOf(n / 548));
        transit.addBindValue(QStringLiteral("%1:%2")
                                 .arg(7 + n % 14, 2, 10, QLatin1Char('0'))
                                 .arg(n % 60, 2, 10, QLatin1Char('0')));
        transit.addBindValue(surnameOf(m));
        transit.addBindValue(QStringLiteral("Nome%1").arg(m));
        transit.addBindValue(m);
        transit.addBindValue(badgeOf(m));
        transit.exec();
    }
    platform::exec(d, QStringLiteral("UPDATE numero_codice SET Codice = ?"), {kMembers});
}

void ensureData() {
    dataFolder = cacheFolder();
    bench::generateOnce(dataFolder, kMarker, fill);
}

// A program folder whose settings point the main database at the given folder.
void writeProgramFolder(const QString& folder, const QString& databaseFolder) {
    QFile ini(QDir(folder).filePath(QString::fromLatin1(common::kSettingsFileName)));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Server]\r\nDirDB=%1\r\n").arg(databaseFolder).toUtf8());
}

long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// ---- The child processes ----

// Notes the first paint of the window of that name. Painting is synchronous, so once control is back
// in the child after the window was sent its paint event, the window is on screen.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QString& window) : m_window(window) { qApp->installEventFilter(this); }
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && watched->objectName() == m_window)
            done = true;
        return false;
    }

private:
    QString m_window;
};

int runChild(const QString& what, const QString& folder) {
    if (what == QLatin1String("card")) {
        // The members' card alone, for what its own windows cost: built and painted with no database,
        // no main window and no splash, the font list read on a thread as the start reads it.
        PaintWatch painted(QStringLiteral("FrmSchedeUtenti"));
        std::thread fonts([] { QFontDatabase::families(); });
        auto* card = new members::FrmSchedeUtenti;
        card->show();
        for (int i = 0; i < 2 && !painted.done; ++i)
            QCoreApplication::processEvents();
        fonts.join();
    } else if (what == QLatin1String("bare")) {
        PaintWatch painted(QStringLiteral("bare"));
        QWidget window;
        window.setObjectName(QStringLiteral("bare"));
        window.resize(800, 600);
        window.show();
        for (int i = 0; i < 2 && !painted.done; ++i)
            QCoreApplication::processEvents();
    } else {
        BenchDialogs boxes;
        platform::setDialogs(&boxes);
        platform::FixedClock fixed(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        platform::setClock(&fixed);
        platform::setProgramFolder(folder);
        app::setEndProgramHandler([](int) {});
        app::registerForms();
        PaintWatch painted(QStringLiteral("FrmSchedeUtenti"));
        auto* main = platform::Forms::load<app::FrmTrelossa>(QString::fromLatin1(app::FrmTrelossa::kName));
        platform::Forms::show(QString::fromLatin1(app::FrmTrelossa::kName));
        if (auto* timer = main->findChild<QTimer*>(QStringLiteral("Timer1")))
            timer->stop();
        for (int i = 0; i < 115 && !platform::Forms::isLoaded(QStringLiteral("FrmSchedeUtenti")); ++i)
            main->splashTick();
        // The figure ends when the card has been painted: what the program puts off until then is not
        // part of the start.
        for (int i = 0; i < 2 && !painted.done; ++i)
            QCoreApplication::processEvents();
        QWidget* card = platform::Forms::find(QStringLiteral("FrmSchedeUtenti"));
        if (!card || !card->isVisible() || !painted.done) {
            fprintf(stdout, "error=card not shown\n");
            return 1;
        }
        if (what == QLatin1String("use")) {
            QCoreApplication::processEvents(); // what the start put off, for the memory figure
            // The memory figure: the start, then a walk of the card and a search, as a desk would.
            auto* c = qobject_cast<members::FrmSchedeUtenti*>(card);
            for (int i = 0; i < 200; ++i)
                c->findChild<QPushButton*>(QStringLiteral("DataAnagraficaSuccessivo"))->click();
            boxes.answer = QStringLiteral("zan");
            c->findChild<QPushButton*>(QStringLiteral("CmdRicercaIscritto"))->click();
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
    fprintf(stdout, "ms=%.3f\nhwm_kb=%ld\n", ms, peakKilobytes());
    fflush(stdout);
    std::_Exit(0); // the figure is taken: no teardown to wait for
}

struct ChildResult {
    double ms = -1;
    long kb = -1;
};

ChildResult child(const QString& what, const QString& databaseFolder) {
    QTemporaryDir folder;
    writeProgramFolder(folder.path(), databaseFolder);
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), what, QStringLiteral("--folder"), folder.path()});
    p.waitForFinished(600000);
    ChildResult r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ms="))
            r.ms = line.mid(3).toDouble();
        else if (line.startsWith("hwm_kb="))
            r.kb = line.mid(7).toLong();
    }
    return r;
}

void startBenchmark(benchmark::State& state, const QString& what) {
    for (auto _ : state) {
        const ChildResult r = child(what, dataFolder);
        if (r.ms < 0) {
            state.SkipWithError("the child did not report");
            return;
        }
        state.SetIterationTime(r.ms / 1000.0);
    }
}

void BM_Start_CardShown(benchmark::State& state) {
    startBenchmark(state, QStringLiteral("start"));
}
BENCHMARK(BM_Start_CardShown)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same start on an empty database, for what the data itself costs.
void BM_Start_CardShown_EmptyDatabase(benchmark::State& state) {
    QTemporaryDir empty;
    for (auto _ : state) {
        const ChildResult r = child(QStringLiteral("start"), empty.path());
        state.SetIterationTime(r.ms / 1000.0);
    }
}
BENCHMARK(BM_Start_CardShown_EmptyDatabase)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The members' card built and painted on its own: what its windows cost before any data is read.
void BM_Start_CardAlone(benchmark::State& state) {
    startBenchmark(state, QStringLiteral("card"));
}
BENCHMARK(BM_Start_CardAlone)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Start_BareWindow(benchmark::State& state) {
    startBenchmark(state, QStringLiteral("bare"));
}
BENCHMARK(BM_Start_BareWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
    QTemporaryDir empty;
    ChildResult stress;
    ChildResult none;
    for (auto _ : state) {
        stress = child(QStringLiteral("use"), dataFolder);
        none = child(QStringLiteral("use"), empty.path());
    }
    state.counters["stress_MB"] = static_cast<double>(stress.kb) / 1024.0;
    state.counters["empty_MB"] = static_cast<double>(none.kb) / 1024.0;
    state.counters["difference_MB"] = static_cast<double>(stress.kb - none.kb) / 1024.0;
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- In this process, on the stress data ----

members::FrmSchedeUtenti* card() {
    return qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::load(QStringLiteral("FrmSchedeUtenti")));
}

void unloadCard() {
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads every column of the current row, as the control hands a row to its reader.
template <typename Q> void readRow(const Q& q, int columns) {
    for (int i = 0; i < columns; ++i)
        benchmark::DoNotOptimize(q.value(i));
}

// The card's statements after the member's row: its subscriptions, and their periods for the lights.
const char* const kSubscriptionsSql =
    "SELECT * FROM AbbonamentiClienti WHERE CodiceCliente = ? ORDER BY upper(NomeAbbonamento)";
const char* const kPeriodsSql =
    "SELECT rowid, DataUltimoIngresso, ingressilimitati, periodolimitazioneingressi, "
    "IngressiEffettuatiPeriodo, IngressiConsentitiPeriodo, DataFineAbbonamento, "
    "DataInizioAbbonamento FROM AbbonamentiClienti WHERE CodiceCliente = ?";

// A card move: the member's row, that member's subscriptions, and the walk of their periods for the
// status lights. The plain side runs the same three statements; the card also shows what it read.
void BM_CardMove(benchmark::State& state) {
    members::FrmSchedeUtenti* c = card();
    QPushButton* next = c->findChild<QPushButton*>(QStringLiteral("DataAnagraficaSuccessivo"));
    c->dati().DataAnagrafica().moveFirst();
    for (auto _ : state)
        next->click();
    unloadCard();
}
BENCHMARK(BM_CardMove)->Unit(benchmark::kMicrosecond);

// Through QtSql: the card's three statements prepared once, every column read; no boxes filled.
void BM_CardMove_PlainQueries(benchmark::State& state) {
    QSqlQuery member = prepared(db(), QStringLiteral("SELECT rowid, * FROM Anagrafica WHERE rowid > ? "
                                                     "ORDER BY rowid LIMIT 1"));
    QSqlQuery subscriptions = prepared(db(), QString::fromLatin1(kSubscriptionsSql));
    QSqlQuery periods = prepared(db(), QString::fromLatin1(kPeriodsSql));
    qint64 key = 0;
    for (auto _ : state) {
        member.bindValue(0, key);
        member.exec();
        member.next();
        key = member.value(0).toLongLong();
        readRow(member, member.record().count());
        const QVariant codice = member.value(QStringLiteral("Codice"));
        subscriptions.bindValue(0, codice);
        subscriptions.exec();
        while (subscriptions.next())
            readRow(subscriptions, subscriptions.record().count());
        periods.bindValue(0, codice);
        periods.exec();
        while (periods.next())
            readRow(periods, periods.record().count());
    }
}
BENCHMARK(BM_CardMove_PlainQueries)->Unit(benchmark::kMicrosecond);

// The card's boxes filled plainly from a C statement's row: each box's column found once, then for
// every row the column's value formatted as the box shows it and set where it differs.
class PlainFill {
public:
    PlainFill(QWidget* card, const bench::CStatement& row) {
        for (QWidget* box :
             platform::boundControls(card->findChild<QGroupBox*>(QStringLiteral("FrameAnagrafica"))))
            m_boxes.push_back(
                {box, row.column(platform::dataField(box).toUtf8().constData()), platform::fieldKind(box)});
    }
    void fill(const bench::CStatement& row) const {
        for (const Box& b : m_boxes) {
            const bool none = b.column < 0 || sqlite3_column_type(row.get(), b.column) == SQLITE_NULL;
            if (b.kind == platform::FieldKind::Boolean) {
                static_cast<QAbstractButton*>(b.box)->setChecked(!none && row.int64(b.column) != 0);
                continue;
            }
            QString text;
            if (!none && b.kind == platform::FieldKind::Amount)
                text = platform::amountText(sqlite3_column_double(row.get(), b.column));
            else if (!none && b.kind == platform::FieldKind::Date)
                text = platform::storedDateText(row.text(b.column));
            else if (!none)
                text = row.text(b.column);
            platform::setControlText(b.box, text);
        }
    }

private:
    struct Box {
        QWidget* box;
        int column;
        platform::FieldKind kind;
    };
    std::vector<Box> m_boxes;
};

// The card's three statements through SQLite's C API, prepared once.
struct CardStatements {
    bench::CStatement member{db(), "SELECT rowid, * FROM Anagrafica WHERE rowid > ? ORDER BY rowid LIMIT 1"};
    bench::CStatement byKey{db(), "SELECT rowid, * FROM Anagrafica WHERE rowid = ?"};
    bench::CStatement subscriptions{db(), kSubscriptionsSql};
    bench::CStatement periods{db(), kPeriodsSql};

    // The member's row on `row` (stepped on it) read and shown, then its subscriptions and periods read.
    void showAndReadRest(bench::CStatement& row, const PlainFill& boxes) {
        row.readRow();
        boxes.fill(row);
        const qint64 codice = row.int64(row.column("Codice"));
        row.reset();
        for (bench::CStatement* s : {&subscriptions, &periods}) {
            s->bind(1, codice);
            while (s->step())
                s->readRow();
            s->reset();
        }
    }
};

// The floor: the same three statements through SQLite's C API prepared once, and a plain fill of the
// card's same boxes from the member's row.
void BM_CardMove_PlainCStatementsAndFill(benchmark::State& state) {
    members::FrmSchedeUtenti* c = card();
    CardStatements plain;
    const PlainFill boxes(c, plain.member);
    qint64 key = 0;
    for (auto _ : state) {
        plain.member.bind(1, key);
        if (!plain.member.step()) { // past the last member: from the first again
            plain.member.reset();
            plain.member.bind(1, 0);
            plain.member.step();
        }
        key = plain.member.int64(0);
        plain.showAndReadRest(plain.member, boxes);
    }
    unloadCard();
}
BENCHMARK(BM_CardMove_PlainCStatementsAndFill)->Unit(benchmark::kMicrosecond);

// The search from the card's button, landing on the member (the card reloaded).
void searchOnCard(benchmark::State& state, const QString& answer, qint64 expected) {
    members::FrmSchedeUtenti* c = card();
    QPushButton* search = c->findChild<QPushButton*>(QStringLiteral("CmdRicercaIscritto"));
    dialogs->answer = answer;
    for (auto _ : state) {
        state.PauseTiming();
        c->dati().DataAnagrafica().moveFirst();
        state.ResumeTiming();
        search->click();
    }
    if (c->dati().DataAnagrafica().value(QStringLiteral("Codice")).toLongLong() != expected)
        state.SkipWithError("the search did not reach the member");
    unloadCard();
}

// Through QtSql: the search's query, then the card's three statements (the member's row, its
// subscriptions and their periods), prepared once; no boxes filled.
void searchPlain(benchmark::State& state, const QString& sql, const std::vector<QVariantList>& params) {
    QSqlQuery find = prepared(db(), sql);
    QSqlQuery member = prepared(db(), QStringLiteral("SELECT * FROM Anagrafica WHERE rowid = ?"));
    QSqlQuery subscriptions = prepared(db(), QString::fromLatin1(kSubscriptionsSql));
    QSqlQuery periods = prepared(db(), QString::fromLatin1(kPeriodsSql));
    for (auto _ : state) {
        qint64 best = -1;
        for (const QVariantList& values : params) {
            for (int i = 0; i < values.size(); ++i)
                find.bindValue(i, values[i]);
            find.exec();
            if (find.next() && !find.value(0).isNull() && (best < 0 || find.value(0).toLongLong() < best))
                best = find.value(0).toLongLong();
        }
        member.bindValue(0, best);
        member.exec();
        if (!member.next()) {
            state.SkipWithError("the query did not reach the member");
            return;
        }
        readRow(member, member.record().count());
        for (QSqlQuery* q : {&subscriptions, &periods}) {
            q->bindValue(0, best);
            q->exec();
            while (q->next())
                readRow(*q, q->record().count());
        }
    }
}

// The floor of the search landing on a member: the search's query, the member's row by key, its
// subscriptions and periods, all through SQLite's C API prepared once, and a plain fill of the
// card's same boxes.
void searchPlainC(benchmark::State& state, const char* sql, const std::vector<QStringList>& params,
                  qint64 expected) {
    members::FrmSchedeUtenti* c = card();
    CardStatements plain;
    bench::CStatement find(db(), sql);
    const PlainFill boxes(c, plain.byKey);
    qint64 shown = -1;
    for (auto _ : state) {
        // Untimed, as the card stands on the first member before each search: the boxes show it.
        state.PauseTiming();
        plain.byKey.bind(1, 1);
        plain.byKey.step();
        boxes.fill(plain.byKey);
        plain.byKey.reset();
        state.ResumeTiming();
        qint64 best = -1;
        for (const QStringList& values : params) {
            for (int i = 0; i < values.size(); ++i)
                find.bind(i + 1, values[i]);
            if (find.step() && sqlite3_column_type(find.get(), 0) != SQLITE_NULL &&
                (best < 0 || find.int64(0) < best))
                best = find.int64(0);
            find.reset();
        }
        plain.byKey.bind(1, best);
        if (!plain.byKey.step()) {
            state.SkipWithError("the query did not reach the member");
            break;
        }
        shown = plain.byKey.int64(plain.byKey.column("Codice"));
        plain.showAndReadRest(plain.byKey, boxes);
    }
    if (shown != expected)
        state.SkipWithError("the query did not reach the member");
    unloadCard();
}

const char* const kSurnameRangeC =
    "SELECT min(+Codice) FROM Anagrafica WHERE Cognome >= ? COLLATE NOCASE AND Cognome < ? COLLATE NOCASE";
const QString kSurnameRange = QString::fromLatin1(kSurnameRangeC);

void BM_SearchSurname(benchmark::State& state) {
    searchOnCard(state, QStringLiteral("zan"), kSurnameRow);
}
BENCHMARK(BM_SearchSurname)->Unit(benchmark::kMicrosecond);

// Through QtSql: the range query, then the card's three statements.
void BM_SearchSurname_PlainQuery(benchmark::State& state) {
    searchPlain(state, kSurnameRange, {QVariantList{QStringLiteral("zan"), QStringLiteral("zao")}});
}
BENCHMARK(BM_SearchSurname_PlainQuery)->Unit(benchmark::kMicrosecond);

// The floor: the same through the C API, and the boxes filled plainly.
void BM_SearchSurname_PlainCStatementsAndFill(benchmark::State& state) {
    searchPlainC(state, kSurnameRangeC, {{QStringLiteral("zan"), QStringLiteral("zao")}}, kSurnameRow);
}
BENCHMARK(BM_SearchSurname_PlainCStatementsAndFill)->Unit(benchmark::kMicrosecond);

void BM_SearchSurnameAccented(benchmark::State& state) {
    searchOnCard(state, QStringLiteral("èrc"), kAccentedRow);
}
BENCHMARK(BM_SearchSurnameAccented)->Unit(benchmark::kMicrosecond);

// Through QtSql: the range query in both spellings, then the card's three statements.
void BM_SearchSurnameAccented_PlainQuery(benchmark::State& state) {
    searchPlain(state, kSurnameRange,
                {QVariantList{QStringLiteral("èrc"), QStringLiteral("èrd")},
                 QVariantList{QStringLiteral("Èrc"), QStringLiteral("Èrd")}});
}
BENCHMARK(BM_SearchSurnameAccented_PlainQuery)->Unit(benchmark::kMicrosecond);

// The floor: the same through the C API, and the boxes filled plainly.
void BM_SearchSurnameAccented_PlainCStatementsAndFill(benchmark::State& state) {
    searchPlainC(
        state, kSurnameRangeC,
        {{QStringLiteral("èrc"), QStringLiteral("èrd")}, {QStringLiteral("Èrc"), QStringLiteral("Èrd")}},
        kAccentedRow);
}
BENCHMARK(BM_SearchSurnameAccented_PlainCStatementsAndFill)->Unit(benchmark::kMicrosecond);

void BM_SearchCardNumber(benchmark::State& state) {
    searchOnCard(state, QStringLiteral("9876"), 9875);
}
BENCHMARK(BM_SearchCardNumber)->Unit(benchmark::kMicrosecond);

// Through QtSql: the badge look-up, then the card's three statements.
void BM_SearchCardNumber_PlainQuery(benchmark::State& state) {
    searchPlain(state,
                QStringLiteral("SELECT Codice FROM Anagrafica WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1"),
                {QVariantList{QStringLiteral("9876")}});
}
BENCHMARK(BM_SearchCardNumber_PlainQuery)->Unit(benchmark::kMicrosecond);

// The floor: the same through the C API, and the boxes filled plainly.
void BM_SearchCardNumber_PlainCStatementsAndFill(benchmark::State& state) {
    searchPlainC(state, "SELECT Codice FROM Anagrafica WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1",
                 {{QStringLiteral("9876")}}, 9875);
}
BENCHMARK(BM_SearchCardNumber_PlainCStatementsAndFill)->Unit(benchmark::kMicrosecond);

// The floor: the same first row through SQLite's C API, prepared once.
void queryFirstRowC(benchmark::State& state, const char* sql, std::optional<qint64> param) {
    bench::CStatement q(db(), sql);
    for (auto _ : state) {
        if (param)
            q.bind(1, *param);
        if (q.step())
            q.readRow();
        q.reset();
    }
}

// ---- The main window's table control over the transits ----

// Refresh and stand on the first row, as the main window does at every start.
void BM_RefreshTransits(benchmark::State& state) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    control.setRecordSource(QStringLiteral("Transiti"));
    for (auto _ : state) {
        control.refresh();
        const QSqlRecord row = control.record();
        readRow(row, row.count());
    }
}
BENCHMARK(BM_RefreshTransits)->Unit(benchmark::kMicrosecond);

// Through QtSql: the first row of the table, prepared once, every column read.
void BM_RefreshTransits_PlainFirstRow(benchmark::State& state) {
    QSqlQuery q = prepared(db(), QStringLiteral("SELECT * FROM Transiti ORDER BY rowid LIMIT 1"));
    for (auto _ : state) {
        q.exec();
        q.next();
        readRow(q, q.record().count());
    }
}
BENCHMARK(BM_RefreshTransits_PlainFirstRow)->Unit(benchmark::kMicrosecond);

// The floor: the same first row through the C API, prepared once.
void BM_RefreshTransits_PlainCFirstRow(benchmark::State& state) {
    queryFirstRowC(state, "SELECT * FROM Transiti ORDER BY rowid LIMIT 1", std::nullopt);
}
BENCHMARK(BM_RefreshTransits_PlainCFirstRow)->Unit(benchmark::kMicrosecond);

// The count after a refresh, as the callers ask it.
void BM_CountTransits(benchmark::State& state) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    control.setRecordSource(QStringLiteral("Transiti"));
    for (auto _ : state) {
        control.refresh();
        benchmark::DoNotOptimize(control.recordCount());
    }
}
BENCHMARK(BM_CountTransits)->Unit(benchmark::kMillisecond);

// Same work: the count the control asks, prepared once.
void BM_CountTransits_PlainCount(benchmark::State& state) {
    QSqlQuery q = prepared(db(), QStringLiteral("SELECT count(*) FROM Transiti"));
    for (auto _ : state) {
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_CountTransits_PlainCount)->Unit(benchmark::kMillisecond);

// ---- Query controls over the payments ----

const QString kMemberPayments = QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Codice = ? ORDER BY Data");
const QString kAllPayments =
    QStringLiteral("select * from pagamenti_1 where Ricevutaannullata = false order by data, cognome,nome");

void queryControl(benchmark::State& state, const QString& sql, const QVariantList& params) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    for (auto _ : state) {
        control.setRecordSource(sql, params);
        control.refresh();
        const QSqlRecord row = control.record();
        readRow(row, row.count());
    }
}

// Through QtSql: the same query prepared once, its first row read whole.
void queryFirstRow(benchmark::State& state, const QString& sql, const QVariantList& params) {
    QSqlQuery q = prepared(db(), sql);
    for (auto _ : state) {
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        q.exec();
        q.next();
        readRow(q, q.record().count());
        q.finish();
    }
}

void BM_QueryControl_MemberPayments(benchmark::State& state) {
    queryControl(state, kMemberPayments, {kWalkedMember});
}
BENCHMARK(BM_QueryControl_MemberPayments)->Unit(benchmark::kMicrosecond);

// Through QtSql: the member's payments, first row read whole.
void BM_QueryControl_MemberPayments_PlainQuery(benchmark::State& state) {
    queryFirstRow(state, kMemberPayments, {kWalkedMember});
}
BENCHMARK(BM_QueryControl_MemberPayments_PlainQuery)->Unit(benchmark::kMicrosecond);

// The floor: the same first row through the C API.
void BM_QueryControl_MemberPayments_PlainC(benchmark::State& state) {
    queryFirstRowC(state, "SELECT * FROM Pagamenti_1 WHERE Codice = ? ORDER BY Data", kWalkedMember);
}
BENCHMARK(BM_QueryControl_MemberPayments_PlainC)->Unit(benchmark::kMicrosecond);

void BM_QueryControl_AllPayments(benchmark::State& state) {
    queryControl(state, kAllPayments, {});
}
BENCHMARK(BM_QueryControl_AllPayments)->Unit(benchmark::kMillisecond);

// Through QtSql: every payment in the control's order, first row read whole.
void BM_QueryControl_AllPayments_PlainQuery(benchmark::State& state) {
    queryFirstRow(state, kAllPayments, {});
}
BENCHMARK(BM_QueryControl_AllPayments_PlainQuery)->Unit(benchmark::kMillisecond);

// The floor: the same first row through the C API.
void BM_QueryControl_AllPayments_PlainC(benchmark::State& state) {
    queryFirstRowC(state,
                   "select * from pagamenti_1 where Ricevutaannullata = false order by data, cognome,nome",
                   std::nullopt);
}
BENCHMARK(BM_QueryControl_AllPayments_PlainC)->Unit(benchmark::kMillisecond);

// ---- Long query controls opened and stepped ----

// Every transit in the order of its index on date and time: the engine hands the rows over as it
// walks the index, without sorting them.
const QString kTransitsByDate = QStringLiteral("SELECT * FROM Transiti ORDER BY Data, Ora");
// Every member by name: no index gives the order, the engine sorts every row before the first.
const QString kMembersByName = QStringLiteral("SELECT * FROM Anagrafica ORDER BY Nome, Cognome");
// A list stepped a row at a time as the navigator's ">" steps it: past the rows the control reads
// at its refresh, and past its first page of further keys.
constexpr int kSteppedRows = 5000;

void stepControl(benchmark::State& state, const QString& sql) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    int stepped = 0;
    for (auto _ : state) {
        control.setRecordSource(sql);
        control.refresh();
        for (stepped = 0; stepped < kSteppedRows && !control.eof(); ++stepped, control.moveNext()) {
            const QVariantList row = control.values();
            readRow(row, static_cast<int>(row.size()));
        }
    }
    if (stepped != kSteppedRows)
        state.SkipWithError("the list is shorter than the rows stepped");
}

// Through QtSql: the same query prepared once, its first rows read whole.
void stepPlain(benchmark::State& state, const QString& sql) {
    QSqlQuery q = prepared(db(), sql);
    for (auto _ : state) {
        q.exec();
        for (int i = 0; i < kSteppedRows && q.next(); ++i)
            readRow(q, q.record().count());
        q.finish();
    }
}

void BM_QueryControl_TransitsByDate(benchmark::State& state) {
    queryControl(state, kTransitsByDate, {});
}
BENCHMARK(BM_QueryControl_TransitsByDate)->Unit(benchmark::kMicrosecond);

// Through QtSql: every transit by date, first row read whole.
void BM_QueryControl_TransitsByDate_PlainQuery(benchmark::State& state) {
    queryFirstRow(state, kTransitsByDate, {});
}
BENCHMARK(BM_QueryControl_TransitsByDate_PlainQuery)->Unit(benchmark::kMicrosecond);

void BM_QueryControl_StepTransitsByDate(benchmark::State& state) {
    stepControl(state, kTransitsByDate);
}
BENCHMARK(BM_QueryControl_StepTransitsByDate)->Unit(benchmark::kMillisecond);

// Same rows: the first 5,000 transits by date read whole through QtSql.
void BM_QueryControl_StepTransitsByDate_PlainQuery(benchmark::State& state) {
    stepPlain(state, kTransitsByDate);
}
BENCHMARK(BM_QueryControl_StepTransitsByDate_PlainQuery)->Unit(benchmark::kMillisecond);

void BM_QueryControl_MembersByName(benchmark::State& state) {
    queryControl(state, kMembersByName, {});
}
BENCHMARK(BM_QueryControl_MembersByName)->Unit(benchmark::kMillisecond);

// Through QtSql: every member by name, first row read whole.
void BM_QueryControl_MembersByName_PlainQuery(benchmark::State& state) {
    queryFirstRow(state, kMembersByName, {});
}
BENCHMARK(BM_QueryControl_MembersByName_PlainQuery)->Unit(benchmark::kMillisecond);

void BM_QueryControl_StepMembersByName(benchmark::State& state) {
    stepControl(state, kMembersByName);
}
BENCHMARK(BM_QueryControl_StepMembersByName)->Unit(benchmark::kMillisecond);

// Same rows: the first 5,000 members by name read whole through QtSql.
void BM_QueryControl_StepMembersByName_PlainQuery(benchmark::State& state) {
    stepPlain(state, kMembersByName);
}
BENCHMARK(BM_QueryControl_StepMembersByName_PlainQuery)->Unit(benchmark::kMillisecond);

void BM_QueryControl_StepAllPayments(benchmark::State& state) {
    stepControl(state, kAllPayments);
}
BENCHMARK(BM_QueryControl_StepAllPayments)->Unit(benchmark::kMillisecond);

// Same rows: the first 5,000 payments in the control's order read whole through QtSql.
void BM_QueryControl_StepAllPayments_PlainQuery(benchmark::State& state) {
    stepPlain(state, kAllPayments);
}
BENCHMARK(BM_QueryControl_StepAllPayments_PlainQuery)->Unit(benchmark::kMillisecond);

// ---- Finds on the payments table ----

void BM_FindNoMatch(benchmark::State& state) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    control.setRecordSource(QStringLiteral("Pagamenti_1"));
    control.refresh();
    for (auto _ : state) {
        if (control.findFirst(QStringLiteral("numeroricevuta"), QStringLiteral("nessuna")))
            state.SkipWithError("found a receipt that does not exist");
    }
}
BENCHMARK(BM_FindNoMatch)->Unit(benchmark::kMillisecond);

// Same work: the database's search of the column, no row found.
void BM_FindNoMatch_PlainScan(benchmark::State& state) {
    QSqlQuery q = prepared(db(), QStringLiteral("SELECT rowid, * FROM Pagamenti_1 WHERE numeroricevuta = ? "
                                                "COLLATE NOCASE LIMIT 1"));
    for (auto _ : state) {
        q.bindValue(0, QStringLiteral("nessuna"));
        q.exec();
        if (q.next())
            state.SkipWithError("found a receipt that does not exist");
    }
}
BENCHMARK(BM_FindNoMatch_PlainScan)->Unit(benchmark::kMillisecond);

void BM_WalkMemberPayments(benchmark::State& state) {
    platform::DataControl control;
    control.setConnection(QLatin1String(common::kMainConnection));
    control.setRecordSource(QStringLiteral("Pagamenti_1"));
    control.refresh();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (bool ok = control.findFirst(QStringLiteral("Codice"), kWalkedMember); ok;
             ok = control.findNext(QStringLiteral("Codice"), kWalkedMember)) {
            const QSqlRecord row = control.record();
            readRow(row, row.count());
            ++found;
        }
    }
    if (found != kPayments / kMembers)
        state.SkipWithError("not every payment of the member was walked");
}
BENCHMARK(BM_WalkMemberPayments)->Unit(benchmark::kMicrosecond);

// Same work: the member's payments read through the index, every column.
void BM_WalkMemberPayments_IndexedQuery(benchmark::State& state) {
    QSqlQuery q = prepared(db(), QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Codice = ? ORDER BY rowid"));
    for (auto _ : state) {
        q.bindValue(0, kWalkedMember);
        q.exec();
        while (q.next())
            readRow(q, q.record().count());
    }
}
BENCHMARK(BM_WalkMemberPayments_IndexedQuery)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]));

    ensureData();
    QTemporaryDir dir;
    BenchDialogs boxes;
    dialogs = &boxes;
    platform::setDialogs(&boxes);
    bench::openDesk(dataFolder, dir.path());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::closeDesk();
    return 0;
}
