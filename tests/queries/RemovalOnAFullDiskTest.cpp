// The removal of many inactive members on a full disk: the system's temporary folder, where the
// indexes set aside are sorted again, or the register's own disk, where its journal grows. The
// removal fails whole, and the operator reads which place ran out of room, and where.
#include "EngineTemporaryFolder.h"
#include "Fixture.h"
#include "SmallDisk.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "queries/SociInattivi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

class RemovalOnAFullDiskTest : public Fixture {};

// A register of 400 members with 250 passages each, every other member confirmed as inactive.
void makeRegister(const QString& db) {
    {
        const QSqlDatabase made =
            platform::openDatabase(QStringLiteral("fatto"), db, common::mainMigrations());
        platform::Transaction unit(made);
        platform::exec(
            made, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                  "INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome) SELECT i, 'Rossi', 'Mario' FROM n");
        platform::exec(made,
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                       "INSERT INTO Transiti (Codice, Data, Ora, NumeroBadge) "
                       "SELECT i % 400 + 1, date('2024-01-01', '+' || (i / 400) || ' days'), '08:00', "
                       "hex(randomblob(16)) FROM n");
        platform::exec(made, QString::fromUtf8("INSERT INTO sociinattivi (codice, \"confermainattività\") "
                                               "SELECT CodiceVisivo, CodiceVisivo % 2 FROM Anagrafica"));
        unit.commit();
    }
    platform::closeDatabase(QStringLiteral("fatto"));
}

int rowsIn(const QSqlDatabase& db, const char* table) {
    return platform::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
}

} // namespace

TEST_F(RemovalOnAFullDiskTest, TheOperatorIsToldWhichPlaceRanOutOfRoom) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small disk is mounted by a test run as root";
    const struct {
        const char* name;
        bool temporaryFull; // otherwise the register's disk
    } cases[] = {{"the temporary folder", true}, {"the register's disk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString made = path(QStringLiteral("fatto-%1.mdb").arg(int(c.temporaryFull)));
        makeRegister(made);
        // The temporary folder with room for nothing the sort writes; or the register's disk with room
        // for the register and a little more, not for the journal of half its passages.
        const QString small = path(QStringLiteral("piccolo-%1").arg(int(c.temporaryFull)));
        SmallDisk disk(small, c.temporaryFull ? 64 * 1024 : QFileInfo(made).size() + 256 * 1024);
        if (!disk.mounted()) {
            GTEST_SKIP() << "no file system may be mounted here";
        }
        const QString db =
            c.temporaryFull ? made : QDir(small).filePath(QStringLiteral("RidevoRereruza.mdb"));
        if (!c.temporaryFull) {
            ASSERT_TRUE(QFile::copy(made, db));
        }
        std::optional<EngineTemporaryFolder> temporary;
        if (c.temporaryFull)
            temporary.emplace(small);

        const QString name = QStringLiteral("registro");
        const auto closed = qScopeGuard([&] { platform::closeDatabase(name); });
        {
            const QSqlDatabase register_ = platform::openDatabase(name, db, common::mainMigrations());
            // Sorts past a small cache go into the temporary folder.
            platform::exec(register_, QStringLiteral("PRAGMA cache_size = 10"));
            QString told;
            try {
                queries::rimuoviSociInattivi(register_);
                ADD_FAILURE() << "the removal went through";
            } catch (const platform::DatabaseError& e) {
                told = e.description();
            }
            const QString place = c.temporaryFull
                                      ? QStringLiteral("lo spazio nella cartella temporanea %1, dove il "
                                                       "programma ordina i dati delle operazioni lunghe, "
                                                       "è esaurito (restano ")
                                            .arg(QDir::toNativeSeparators(small))
                                      : QStringLiteral("lo spazio sul disco del database, nella cartella "
                                                       "%1, è esaurito (restano ")
                                            .arg(QDir::toNativeSeparators(small));
            EXPECT_TRUE(told.contains(place)) << told.toStdString();
            EXPECT_TRUE(told.endsWith(QStringLiteral("; va liberato spazio, poi ripetere l'operazione")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("full"))) << told.toStdString();
            // Whole or not at all: nothing went.
            EXPECT_EQ(rowsIn(register_, "Anagrafica"), 400);
            EXPECT_EQ(rowsIn(register_, "Transiti"), 100000);
            EXPECT_EQ(platform::scalar(register_, QStringLiteral("PRAGMA integrity_check")).toString(),
                      QStringLiteral("ok"));
        }
    }
}
