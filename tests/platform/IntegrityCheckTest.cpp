#include "platform/IntegrityCheck.h"
#include "EngineTemporaryFolder.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "ProgramLog.h"
#include "SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <vector>

// The background check of every page of the register: it copies the register a few pages at a time
// and checks the copy, so that other desks writing the register wait no longer than one step of the
// copy, and finds on the copy every damage the engine's quick check finds in the register itself.

namespace {

using platform::IntegrityCheck;

// Every core of the machine kept busy by a child process of its own, as other programs keep a desk's
// computer busy; the children killed when it goes.
class BusyCores {
public:
    BusyCores() {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto& loop = m_loops.emplace_back(std::make_unique<QProcess>());
            loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loop->waitForStarted(60000);
        }
    }
    ~BusyCores() { stop(); }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    // Whether every child still runs.
    bool busy() const {
        return !m_loops.empty() && std::all_of(m_loops.begin(), m_loops.end(), [](const auto& loop) {
            return loop->state() == QProcess::Running;
        });
    }
    void stop() {
        for (auto& loop : m_loops) {
            loop->kill();
            loop->waitForFinished(60000);
        }
        m_loops.clear();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// The steps of a check's copy as its observer sees them, from the check's thread.
struct Steps {
    std::atomic<int> count = 0;
    std::atomic<int> begun = 0;    // the copies begun, the first and those begun again
    std::atomic<qint64> pages = 0; // the register's pages put into the copies
    std::mutex mutex;
    std::vector<qint64> held; // how long each step kept the register

    void observe(IntegrityCheck& check) {
        check.setStepObserver([this](const IntegrityCheck::CopyStep& step) {
            {
                const std::lock_guard lock(mutex);
                held.push_back(step.heldMs);
            }
            ++count;
            if (step.begun)
                ++begun;
            pages += step.pages;
        });
    }
};

void runSql(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
}

qint64 scalarOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The pages of the register the damage cases touch.
struct Pages {
    qint64 size = 0;
    qint64 mainRoot = 0;     // the root of `t`, an interior page
    qint64 mainLastLeaf = 0; // `t`'s last rows, a leaf near the file's end
    qint64 otherRoot = 0;    // `v`, one leaf whose rows come after every row of `t`
    qint64 freeTrunk = 0;    // the free list's first page, the pages of the table dropped after it
};

class IntegrityCheckTest : public Fixture {
protected:
    QString registerPath() const { return path(QStringLiteral("registro.mdb")); }
    QString temporaryFolder() const { return path(QStringLiteral("temporanea")); }

    // A register of `rows` rows of `t` behind the pages of a table dropped (on the free list now), and
    // a table `v` of a few rows; `indexed`: `t` has an index on its text too.
    Pages makeRegister(int rows, bool indexed = false) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(registerPath()).constData(), &db), SQLITE_OK);
        runSql(db, "PRAGMA page_size = 4096");
        runSql(db, "BEGIN");
        runSql(db, "CREATE TABLE u (id INTEGER PRIMARY KEY, note TEXT)");
        runSql(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                   "INSERT INTO u SELECT i, printf('%.200c', 'u') FROM n");
        runSql(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT)");
        if (indexed)
            runSql(db, "CREATE INDEX t_name ON t (name)");
        const QByteArray fill =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO t SELECT i, 'Nome' || (i * 7919 % "
                           "%1), printf('%.200c', 'n') FROM n")
                .arg(rows)
                .toUtf8();
        runSql(db, fill.constData());
        runSql(db, "CREATE TABLE v (id INTEGER PRIMARY KEY, note TEXT)");
        runSql(db, "INSERT INTO v VALUES (1000000001, 'a'), (1000000002, 'b'), (1000000003, 'c')");
        runSql(db, "COMMIT");
        runSql(db, "DROP TABLE u");
        Pages pages;
        pages.size = scalarOf(db, "PRAGMA page_size");
        pages.mainRoot = scalarOf(db, "SELECT rootpage FROM sqlite_master WHERE name = 't'");
        pages.otherRoot = scalarOf(db, "SELECT rootpage FROM sqlite_master WHERE name = 'v'");
        EXPECT_GT(scalarOf(db, "PRAGMA freelist_count"), 2);
        sqlite3_close(db);
        pages.freeTrunk = word(pages, 1, 32);
        for (qint64 page = pages.mainRoot;;) {
            const quint8 kind = quint8(bytes(pages, page, 0, 1)[0]);
            if (kind == 0x0D) {
                pages.mainLastLeaf = page;
                break;
            }
            EXPECT_EQ(kind, 0x05) << "not a page of a table";
            if (kind != 0x05)
                break;
            page = word(pages, page, 8); // the right-most child
        }
        return pages;
    }

    QByteArray bytes(const Pages& pages, qint64 page, qint64 at, qint64 count) const {
        QFile file(registerPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        file.seek((page - 1) * pages.size + at);
        return file.read(count);
    }
    quint32 word(const Pages& pages, qint64 page, qint64 at) const {
        return qFromBigEndian<quint32>(bytes(pages, page, at, 4).constData());
    }
    void put(const Pages& pages, qint64 page, qint64 at, const QByteArray& content) const {
        QFile file(registerPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((page - 1) * pages.size + at);
        ASSERT_EQ(file.write(content), content.size());
    }
    void putWord(const Pages& pages, qint64 page, qint64 at, quint32 value) const {
        QByteArray content(4, '\0');
        qToBigEndian(value, content.data());
        put(pages, page, at, content);
    }

    // The lines the engine's own quick check gives on the register itself, or its words where it cannot
    // run.
    QStringList engineLines() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(registerPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* check = nullptr;
        QStringList lines;
        int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        while (code == SQLITE_OK && (code = sqlite3_step(check)) == SQLITE_ROW) {
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)))
                         .split(u'\n');
            code = SQLITE_OK;
        }
        if (code != SQLITE_DONE)
            lines << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(check);
        sqlite3_close(db);
        return lines;
    }

    QByteArray fileBytes() const {
        QFile file(registerPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What the check left in the engine's temporary folder.
    QStringList leftInTemporaryFolder() const {
        return QDir(temporaryFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The check of the register run to its end: what it reported, one report at most.
    std::optional<QString> checked() {
        IntegrityCheck check(registerPath());
        QSignalSpy damaged(&check, &IntegrityCheck::damaged);
        check.start();
        check.wait();
        QCoreApplication::processEvents();
        EXPECT_LE(damaged.count(), 1);
        if (damaged.isEmpty())
            return std::nullopt;
        EXPECT_EQ(damaged.first().at(0).toString(), registerPath());
        return damaged.first().at(1).toString();
    }
};

} // namespace

// With every core of the computer kept busy by other programs and another desk writing the register
// every 100 ms, the check never keeps the register from that desk longer than the bound it promises:
// no write is refused, none waits much beyond the bound. Once the writes end, the check completes on a
// register that has nothing wrong, and its copy goes.
TEST_F(IntegrityCheckTest, AnotherDeskWritingEveryTenthOfASecondWaitsNoLongerThanTheBoundOnBusyCores) {
    const EngineTemporaryFolder temporary(temporaryFolder());
    makeRegister(20000, true); // about 5 MB: its copy outlasts the tenth of a second between two writes
    BusyCores busy;
    RepeatedWrites writer(registerPath(), 100, 5000); // a desk's save waits 5 s, then fails busy
    ASSERT_TRUE(writer.awaitWrites(1));

    IntegrityCheck check(registerPath());
    QSignalSpy damaged(&check, &IntegrityCheck::damaged);
    check.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.copySteps() > 0; }, 60000));
    // The copy reads the register while the other desk writes it: 30 writes, at least three seconds.
    const int stepsBefore = check.copySteps();
    ASSERT_TRUE(writer.awaitWrites(writer.writes() + 30));
    EXPECT_GT(check.copySteps(), stepsBefore);
    EXPECT_TRUE(busy.busy());
    const qint64 longest = writer.stop();
    EXPECT_EQ(writer.refusals(), 0);
    EXPECT_GE(longest, 0);
    EXPECT_LE(longest, IntegrityCheck::kLongestHoldMs * 3 / 2);

    busy.stop();
    check.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(damaged.count(), 0);
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

// On a register whose copy takes many steps, no step keeps the register from the other desks longer
// than the bound the check is given, however quickly the steps before it went: the pages a step
// copies follow how long the steps take. A bound shorter than the program's second lets a register of
// a test's size (about 130 MB) be copied in as many steps as a club's ten years are. A step the
// computer stalls in its middle (other programs taking every core) may go past so short a bound now
// and then, one step in many; a step sized past it goes past it every time.
TEST_F(IntegrityCheckTest, NoStepOfTheCopyOutlastsTheBound) {
    const EngineTemporaryFolder temporary(temporaryFolder());
    const Pages pages = makeRegister(600000);
    const qint64 registerPages = QFileInfo(registerPath()).size() / pages.size;
    constexpr int kBoundMs = 40;
    Steps steps;
    {
        IntegrityCheck check(registerPath());
        check.setLongestHoldMs(kBoundMs);
        steps.observe(check);
        check.start();
        // The copy made whole; its check, which holds nothing of the register, is ended unfinished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return steps.pages >= registerPages; }, 120000));
    }
    EXPECT_EQ(steps.begun, 1);
    const auto over =
        std::count_if(steps.held.begin(), steps.held.end(), [](qint64 ms) { return ms > kBoundMs; });
    EXPECT_LE(over * 50, qsizetype(steps.held.size()))
        << over << " of " << steps.held.size() << " steps longer than " << kBoundMs << " ms, the longest "
        << *std::max_element(steps.held.begin(), steps.held.end()) << " ms";
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

// Another desk writing more often than a copy takes makes the engine begin the copy again at the next
// step: the check then waits for the register to stay unchanged about as long as a copy takes, so it
// begins no new copy while the writes go on, however long, and writes no more of the register into
// the temporary folder. Once the writes end, the copy is made whole and checked, and goes.
TEST_F(IntegrityCheckTest, WritesMoreOftenThanTheCopyTakesBeginNoNewCopyWhileTheyGoOn) {
    const EngineTemporaryFolder temporary(temporaryFolder());
    makeRegister(20000, true);
    RepeatedWrites writer(registerPath(), 20, 5000);
    ASSERT_TRUE(writer.awaitWrites(1));

    IntegrityCheck check(registerPath());
    check.setLongestHoldMs(20); // a copy of many short steps, which two writes always come between
    Steps steps;
    steps.observe(check);
    QSignalSpy damaged(&check, &IntegrityCheck::damaged);
    check.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.count > 0; }, 60000));
    const int writesBefore = writer.writes();
    QTest::qWait(5000);
    // The first copy, and at most one begun by a write that came between a look at the register and
    // a step.
    const int begunWhileWriting = steps.begun;
    EXPECT_GE(writer.writes(), writesBefore + 50);
    writer.stop();
    EXPECT_EQ(writer.refusals(), 0);
    EXPECT_LE(begunWhileWriting, 2);

    check.wait();
    QCoreApplication::processEvents();
    EXPECT_GT(steps.begun, begunWhileWriting);
    EXPECT_EQ(damaged.count(), 0);
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

// Each damage the engine's quick check finds in the whole file is still found on the copy and reported,
// those outside every table included; the register itself is left as it is, and the copy goes. The
// report is the program's words first, then the engine's own findings where it names any; the engine's
// sentences that say only that the file is damaged, or that it is no database, go to the log.
TEST_F(IntegrityCheckTest, EveryDamageOfTheFileIsFoundOnTheCopy) {
    const EngineTemporaryFolder temporary(temporaryFolder());
    const QString malformed = QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT));
    const struct {
        const char* name;
        std::function<void(const Pages&)> damage;
        std::function<QString(const Pages&)> found; // the engine's finding the report shows; none: empty
        QString engineWords; // the engine's sentence for the damage: in the log, never in the report
    } cases[] = {
        {"a page of a table deep in the file overwritten",
         [this](const Pages& p) {
             QByteArray garbage(p.size - 8, '\0');
             for (qsizetype i = 0; i < garbage.size(); ++i)
                 garbage[i] = char(0x5A ^ (i & 0xFF));
             put(p, p.mainLastLeaf, 8, garbage);
         },
         [](const Pages& p) { return QStringLiteral("page %1").arg(p.mainLastLeaf); }, malformed},
        {"the free list emptied: its pages held by nothing",
         [this](const Pages& p) {
             putWord(p, 1, 32, 0);
             putWord(p, 1, 36, 0);
         },
         [](const Pages& p) { return QStringLiteral("Page %1").arg(p.freeTrunk); }, QString()},
        {"a page two tables hold",
         [this](const Pages& p) { putWord(p, p.mainRoot, 8, quint32(p.otherRoot)); },
         [](const Pages& p) { return QStringLiteral("2nd reference to page %1").arg(p.otherRoot); },
         QString()},
        {"a page of the free list that says it holds more pages than a page can",
         [this](const Pages& p) { putWord(p, p.freeTrunk, 4, 0x7FFFFFFF); },
         [](const Pages& p) {
             return QStringLiteral("freelist leaf count too big on page %1").arg(p.freeTrunk);
         },
         QString()},
        {"the tables' list unreadable: its page no page of a table",
         [this](const Pages& p) { put(p, 1, 100, QByteArray(1, '\0')); },
         [](const Pages&) { return QString(); }, malformed},
        {"a file that is no database", [this](const Pages& p) { put(p, 1, 0, QByteArray(16, 'x')); },
         [](const Pages&) { return QString(); }, QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(registerPath());
        const Pages pages = makeRegister(2000);
        ASSERT_GT(pages.mainLastLeaf, pages.freeTrunk);
        // Nothing is found before the damage.
        ASSERT_EQ(checked(), std::nullopt);
        c.damage(pages);
        const QByteArray damaged = fileBytes();
        const ProgramLog log;
        const std::optional<QString> reason = checked();
        ASSERT_TRUE(reason.has_value());
        const QString found = c.found(pages);
        // One line of the program's words, the engine's findings after it.
        const qsizetype wordsEnd = reason->indexOf(u'\n');
        EXPECT_FALSE(engineLines().contains(reason->left(wordsEnd))) << reason->toStdString();
        if (found.isEmpty()) {
            EXPECT_EQ(wordsEnd, -1) << reason->toStdString();
        } else {
            EXPECT_GT(wordsEnd, 0);
            EXPECT_GT(reason->indexOf(found), wordsEnd) << reason->toStdString();
        }
        if (!c.engineWords.isEmpty()) {
            EXPECT_FALSE(reason->contains(c.engineWords)) << reason->toStdString();
            EXPECT_TRUE(log.holds({registerPath(), c.engineWords})) << log.lines().join('\n').toStdString();
        }
        if (!found.isEmpty()) {
            EXPECT_TRUE(log.holds({registerPath(), found})) << log.lines().join('\n').toStdString();
        }
        EXPECT_EQ(reason, platform::quickCheckProblem(registerPath()));
        EXPECT_EQ(fileBytes(), damaged);
        EXPECT_EQ(leftInTemporaryFolder(), QStringList());
    }
}

// A copy that cannot be made for lack of room in the temporary folder (a small disk that fills up)
// says nothing of the register: the damage the check finds with room enough is not reported then, and
// nothing else is either; the log says the copy was not made, the disk being full.
TEST_F(IntegrityCheckTest, ACopyWithoutRoomReportsNothing) {
    // Larger than the pages the engine keeps in memory for its temporary database, so that the copy
    // must reach the disk.
    const Pages pages = makeRegister(20000);
    putWord(pages, pages.mainRoot, 8, quint32(pages.otherRoot));
    ASSERT_TRUE(platform::quickCheckProblem(registerPath()).has_value());
    const SmallDisk disk(temporaryFolder(), QFileInfo(registerPath()).size() / 2);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no file system may be mounted here";
    }
    const EngineTemporaryFolder temporary(temporaryFolder());
    const ProgramLog log;
    EXPECT_EQ(platform::quickCheckProblem(registerPath()), std::nullopt);
    EXPECT_TRUE(log.holds({QStringLiteral("per la verifica non è stata fatta"),
                           QString::fromUtf8(sqlite3_errstr(SQLITE_FULL))}))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

// A register another desk holds whole (a long write) is waited for, however long, and is no damage;
// a check ended while it waits (the program closing) takes its copy with it.
TEST_F(IntegrityCheckTest, ARegisterHeldElsewhereIsWaitedForAndNeverReported) {
    const EngineTemporaryFolder temporary(temporaryFolder());
    makeRegister(2000);
    HeldLock held(registerPath(), HeldLock::Exclusive);
    ASSERT_TRUE(held.held());
    {
        IntegrityCheck ended(registerPath());
        ended.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.isRunning(); }, 60000));
    }
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());

    IntegrityCheck check(registerPath());
    QSignalSpy damaged(&check, &IntegrityCheck::damaged);
    check.start();
    // Held longer than a desk's save waits: another one's is refused meanwhile.
    RepeatedWrites writer(registerPath(), 60000, 5000);
    ASSERT_TRUE(writer.awaitWrites(1));
    EXPECT_EQ(writer.refusals(), 1);
    writer.stop();
    EXPECT_TRUE(check.isRunning());
    EXPECT_EQ(check.copySteps(), 0);
    ASSERT_TRUE(held.release());
    check.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(damaged.count(), 0);
    EXPECT_GT(check.copySteps(), 0);
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}
