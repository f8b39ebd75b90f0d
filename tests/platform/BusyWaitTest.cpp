// The busy pointer while a desk waits for a register another process holds: shown from the moment
// the wait begins, gone however it ends, never for a read that did not wait nor on another thread.
#include "platform/BusyWait.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "platform/Database.h"
#include "platform/WaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

using platform::DatabaseError;

namespace {

const QString kConnection = QStringLiteral("busywait");

bool busyPointerOnScreen() {
    const QCursor* shown = QGuiApplication::overrideCursor();
    return shown && shown->shape() == Qt::WaitCursor;
}

// Another desk's long write, in a process of its own driven from a thread: the register is held
// until this desk's wait has put up the busy pointer, then let go, however long the wait takes to
// begin.
class HeldUntilThePointerShows {
public:
    explicit HeldUntilThePointerShows(const QString& file)
        : m_thread([this, file] {
              HeldLock lock(file, HeldLock::Exclusive);
              m_held = lock.held();
              m_started = true;
              const QDeadlineTimer deadline(60000);
              while (m_held && !platform::busyPointerShown() && !deadline.hasExpired())
                  QThread::msleep(5);
              m_letGoWhileShown = platform::busyPointerShown();
          }) {}
    ~HeldUntilThePointerShows() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Whether the other process holds the register now.
    bool held() const {
        const QDeadlineTimer deadline(60000);
        while (!m_started && !deadline.hasExpired())
            QThread::msleep(5);
        return m_held;
    }
    // Whether the register was let go while the pointer showed.
    bool letGoWhileShown() {
        m_thread.join();
        return m_letGoWhileShown;
    }

private:
    std::atomic<bool> m_started = false;
    std::atomic<bool> m_held = false;
    std::atomic<bool> m_letGoWhileShown = false;
    std::thread m_thread;
};

class BusyWaitTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        file = path(QStringLiteral("register.db"));
        db = platform::openDatabase(kConnection, file,
                                    {{1,
                                      {QStringLiteral("CREATE TABLE Soci (Id INTEGER PRIMARY KEY)"),
                                       QStringLiteral("INSERT INTO Soci VALUES (1)")}}});
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        db = QSqlDatabase();
        platform::closeDatabase(kConnection);
        Fixture::TearDown();
    }
    qint64 members() const {
        return platform::scalar(db, QStringLiteral("SELECT count(*) FROM Soci")).toLongLong();
    }

    QString file;
    QSqlDatabase db;
};

TEST_F(BusyWaitTest, TheProgramsConnectionsKeepTheirTimeouts) {
    EXPECT_EQ(platform::busyTimeout(db), 5000); // the driver's, as the register always waited
    platform::ReadOnlyConnection reading(QStringLiteral("busywait-read"), file, 2000);
    ASSERT_TRUE(reading.open());
    EXPECT_EQ(platform::busyTimeout(reading.db()), 2000);
    EXPECT_TRUE(platform::waitWhenBusy(db, 100));
    EXPECT_EQ(platform::busyTimeout(db), 100);
}

// Another desk lets the register go while this one waits: the pointer was put up by the wait and is
// still there when the read comes back, and goes once the program is back at its events.
TEST_F(BusyWaitTest, AWaitThatEndsWithTheRegisterShowsThePointerUntilTheProgramIsBackAtItsEvents) {
    // The register's own wait, as openDatabase set it: the other desk lets go as soon as the pointer
    // shows, well inside it.
    HeldUntilThePointerShows otherDesk(file);
    ASSERT_TRUE(otherDesk.held());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(members(), 1);
    EXPECT_TRUE(otherDesk.letGoWhileShown());
    EXPECT_TRUE(busyPointerOnScreen());
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(platform::busyPointerShown());
}

TEST_F(BusyWaitTest, AWaitThatFailsTakesThePointerAwayBeforeTheFailureIsTold) {
    platform::waitWhenBusy(db, 100);
    HeldLock lock(file, HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    try {
        members();
        ADD_FAILURE() << "the read went through a held register";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.busy());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // before any event is processed
    EXPECT_TRUE(lock.release());
}

TEST_F(BusyWaitTest, AReadThatDoesNotWaitShowsNothing) {
    HeldLock lock(file, HeldLock::Write); // another desk writing: readers still read at once
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(members(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(platform::busyPointerShown());
}

// The start's checks open their connections on a thread of their own: their waits show nothing,
// since nothing of the windows may be touched from there.
TEST_F(BusyWaitTest, AWaitOnAnotherThreadShowsNothing) {
    HeldLock lock(file, HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    bool busy = false;
    std::unique_ptr<QThread> check(QThread::create([this, &busy] {
        platform::ReadOnlyConnection reading(QStringLiteral("busywait-thread"), file, 200);
        if (!reading.open())
            return;
        QSqlQuery query(reading.db());
        busy =
            !query.exec(QStringLiteral("SELECT count(*) FROM Soci")) && platform::isBusy(query.lastError());
    }));
    check->start();
    // The thread's wait, watched from here: the pointer never comes up.
    bool shown = false;
    while (!check->wait(5))
        shown = shown || QGuiApplication::overrideCursor() != nullptr || platform::busyPointerShown();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(shown);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A box asking the operator after a wait shows the arrow, and the pointer does not come back after it.
TEST_F(BusyWaitTest, ABoxAfterAWaitShowsTheArrow) {
    platform::waitWhenBusy(db, 120000);
    HeldUntilThePointerShows otherDesk(file);
    ASSERT_TRUE(otherDesk.held());
    EXPECT_EQ(members(), 1);
    EXPECT_TRUE(otherDesk.letGoWhileShown());
    ASSERT_TRUE(busyPointerOnScreen());
    {
        const platform::ArrowWhileAsking asking;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        QCoreApplication::processEvents(); // the box's own events
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
