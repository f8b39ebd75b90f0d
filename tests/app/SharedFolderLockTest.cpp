#include "Fixture.h"
#include "NfsLocks.h"
#include "app/DatabaseStart.h"
#include "app/FrmTrelossa.h"
#include "app/ReceiptStart.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class SharedFolderLockTest : public Fixture {};

const QString kSharedRegister = QStringLiteral("RidevoRereruza.mdb");

} // namespace

// A first start on a register folder the desks share over NFS makes the register there, clearing
// what a start killed while it made one left behind; where the server refuses every lock the making
// fails with its reason and leaves no lock file of its own, nor touches what it found.
TEST_F(SharedFolderLockTest, TheRegisterIsMadeOnAFolderSharedOverNfs) {
    if (const QString child = nfs::childCase(); !child.isEmpty()) {
        std::printf("%s\n", nfs::probe(QFileInfo(child).path()).constData());
        try {
            const auto made =
                app::createMainDatabase(child, common::mainMigrations(), app::newDatabaseReceiptRow(1, 2024));
            std::printf("%s\n", made == app::Creation::Made ? "made" : "found there");
        } catch (const platform::DatabaseError& e) {
            std::printf("refused: %s\n", e.description().toLocal8Bit().constData());
        }
        std::fflush(stdout);
        return;
    }
    // A killed making's file, journal and lock under a mark; and the fixed name of earlier versions,
    // which a person may give a copy too, and stays.
    const QStringList earlier = {kSharedRegister + ".new", kSharedRegister + ".new-journal"};
    const QStringList leftovers =
        QStringList{kSharedRegister + ".new-0123456789ab", kSharedRegister + ".new-0123456789ab-journal",
                    kSharedRegister + ".new-0123456789ab.lck"} +
        earlier;
    const struct {
        const char* name;
        nfs::Server server;
        bool made;
    } cases[] = {{"server answering", nfs::Server::Answering, true},
                 {"lock manager down", nfs::Server::LockManagerDown, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(dir));
        for (const QString& name : leftovers)
            writeFile(QDir(dir).filePath(name), "left by a killed start\n");
        const QString db = QDir(dir).filePath(kSharedRegister);

        const nfs::ChildRun run = nfs::runChild(
            QStringLiteral("SharedFolderLockTest.TheRegisterIsMadeOnAFolderSharedOverNfs"), db, c.server);
        // The child's locks are the ones the case claims before anything else counts.
        ASSERT_TRUE(run.output.contains(nfs::probeLine(c.server) + '\n')) << run.output.toStdString();
        EXPECT_TRUE(run.ended && run.exitCode == 0) << run.output.toStdString();
        if (c.made) {
            EXPECT_TRUE(run.output.contains("\nmade\n")) << run.output.toStdString();
            EXPECT_EQ(nfs::filesIn(dir), (QStringList{kSharedRegister} + earlier).join(", ").toStdString());
            EXPECT_EQ(app::databaseProblem(db, 0).value_or("").toStdString(), "");
        } else {
            // The register and its making's lock named, and what to do.
            EXPECT_TRUE(run.output.contains("\nrefused: Impossibile creare il database " + db.toUtf8() +
                                            ": il file di blocco " + db.toUtf8() + ".new-"))
                << run.output.toStdString();
            EXPECT_TRUE(
                run.output.contains("servizio dei blocchi della cartella condivisa, da chi cura il sistema; "
                                    "poi avviare di nuovo il programma\n"))
                << run.output.toStdString();
            QStringList found = leftovers;
            found.sort();
            EXPECT_EQ(nfs::filesIn(dir), found.join(", ").toStdString());
        }
    }
}

// A start whose program folder is shared over NFS, the server's lock service not answering: the
// single-start lock is refused, and the start is refused with it, naming the lock file and the share
// and saying what to do; the system's words go to the log, and no lock file is left behind.
TEST_F(SharedFolderLockTest, AStartOnAShareWhoseLockServiceFailsSaysSo) {
    if (const QString child = nfs::childCase(); !child.isEmpty()) {
        std::printf("%s\n", nfs::probe(child).constData());
        platform::setProgramFolder(child);
        int ends = 0;
        app::setEndProgramHandler([&ends](int) { ++ends; });
        dialogs.expectAnyMessage();
        const auto* start = platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
        std::printf("refused: %d, ended: %d\n", start && start->startRefused() ? 1 : 0, ends);
        for (const platform::MessageRequest& box : dialogs.messages())
            std::printf("told: %s\n",
                        QString(box.text).replace(QLatin1Char('\n'), QLatin1Char('|')).toUtf8().constData());
        std::fflush(stdout);
        platform::Forms::unload(app::FrmTrelossa::kName);
        app::setEndProgramHandler(nullptr);
        app::releaseSingleStart();
        return;
    }
    const QString dir = path(QStringLiteral("condivisa"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const nfs::ChildRun run =
        nfs::runChild(QStringLiteral("SharedFolderLockTest.AStartOnAShareWhoseLockServiceFailsSaysSo"), dir,
                      nfs::Server::LockManagerDown);
    ASSERT_TRUE(run.output.contains(nfs::probeLine(nfs::Server::LockManagerDown) + '\n'))
        << run.output.toStdString();
    EXPECT_TRUE(run.ended && run.exitCode == 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("\nrefused: 1, ended: 1\n")) << run.output.toStdString();
    const QString lock = QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("RidevoRereruza.lck")));
    const QString told =
        QStringLiteral(
            "told: Il programma non può essere avviato: il sistema non concede il blocco del file %1, con "
            "cui evita di essere avviato due volte dalla stessa cartella; succede quando la cartella "
            "del programma è condivisa in rete e il servizio dei blocchi del suo server non risponde.|"
            "Va controllato, da chi cura il sistema, il servizio dei blocchi della cartella condivisa "
            "%2 (o il programma va installato in una cartella di questo computer); poi avviare di "
            "nuovo il programma.\n")
            .arg(lock, QDir::toNativeSeparators(dir));
    EXPECT_TRUE(run.output.contains(told.toUtf8())) << run.output.toStdString();
    // The system's words in the log only.
    const QByteArray system = std::strerror(ENOLCK);
    EXPECT_TRUE(run.output.contains("single-start lock: " + lock.toUtf8() + " " + system))
        << run.output.toStdString();
    EXPECT_EQ(run.output.count(system), 1) << run.output.toStdString();
    EXPECT_EQ(nfs::filesIn(dir), "");
}
