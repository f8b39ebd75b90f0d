#include "Fixture.h"
#include "NfsLocks.h"
#include "app/DatabaseStart.h"
#include "app/ReceiptStart.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <cstdio>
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
            EXPECT_TRUE(run.output.contains("\nrefused: Impossibile creare il database"))
                << run.output.toStdString();
            QStringList found = leftovers;
            found.sort();
            EXPECT_EQ(nfs::filesIn(dir), found.join(", ").toStdString());
        }
    }
}
