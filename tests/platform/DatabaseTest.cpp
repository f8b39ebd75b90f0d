#include "platform/Database.h"
#include "ErrorNumber.h"
#include "Fixture.h"
#include "platform/DirectRead.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

using platform::DatabaseError;
using platform::Migration;
namespace dberr = platform::dberr;

namespace {

const QString kDbConn = QStringLiteral("dbtest");

const std::vector<Migration> kTwoSteps{
    {1,
     {"CREATE TABLE Soci (Id INTEGER PRIMARY KEY, Nome TEXT NOT NULL)",
      "INSERT INTO Soci VALUES (1, 'Anna')"}},
    {2, {"ALTER TABLE Soci ADD COLUMN Credito REAL"}},
};

} // namespace

class DatabaseTest : public Fixture {
protected:
    void TearDown() override {
        platform::closeDatabase(kDbConn);
        Fixture::TearDown();
    }
    QSqlDatabase open(const std::vector<Migration>& migrations = kTwoSteps) {
        return platform::openDatabase(kDbConn, path("archivio.db"), migrations);
    }
    int count(const QSqlDatabase& db) { return platform::scalar(db, "SELECT count(*) FROM Soci").toInt(); }
};

TEST_F(DatabaseTest, MissingFileGetsTheWholeSchema) {
    const QSqlDatabase db = open();
    EXPECT_EQ(platform::schemaVersion(db), 2);
    EXPECT_EQ(platform::scalar(db, "SELECT Nome FROM Soci WHERE Id = ?", {1}).toString(), "Anna");
    EXPECT_FALSE(platform::scalar(db, "SELECT Credito FROM Soci WHERE Id = ?", {99}).isValid());
}

TEST_F(DatabaseTest, OlderFileIsUpgradedWithoutRerunningEarlierSteps) {
    open({kTwoSteps[0]});
    platform::closeDatabase(kDbConn);
    const QSqlDatabase db = open(); // step 1 again would fail: the table exists
    EXPECT_EQ(platform::schemaVersion(db), 2);
    EXPECT_EQ(count(db), 1);
    platform::exec(db, "UPDATE Soci SET Credito = ? WHERE Id = ?", {12.5, 1});
}

TEST_F(DatabaseTest, FailingMigrationLeavesThePreviousVersion) {
    open({kTwoSteps[0]});
    platform::closeDatabase(kDbConn);
    std::vector<Migration> broken = kTwoSteps;
    broken.push_back({3, {"CREATE TABLE Nuova (X INTEGER)", "INSERT INTO Tabellainesistente VALUES (1)"}});
    EXPECT_EQ(errorNumber<DatabaseError>([&] { open(broken); }), dberr::MigrationFailed);

    const QSqlDatabase db = open({});
    EXPECT_EQ(platform::schemaVersion(db), 1);
    // Step 2 and the first half of step 3 were undone together.
    EXPECT_EQ(platform::scalar(db, "SELECT count(*) FROM sqlite_master WHERE name = ?", {"Nuova"}).toInt(),
              0);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { platform::exec(db, "SELECT Credito FROM Soci"); }),
              dberr::StatementFailed);
}

TEST_F(DatabaseTest, UnopenableFilesFailWithOpenFailed) {
    writeFile("testo.db", "questo non è un database, solo testo lungo abbastanza da avere un'intestazione");
    const QStringList paths{path("cartella/inesistente/a.db"), path("testo.db"), path("")};
    for (const QString& p : paths)
        EXPECT_EQ(errorNumber<DatabaseError>([&] { platform::openDatabase(kDbConn, p, kTwoSteps); }),
                  dberr::OpenFailed)
            << p.toStdString();
}

// The journal's deletion is the commit: every opening syncs the folder after it as well, of a new
// file and of one already at the last version alike.
TEST_F(DatabaseTest, EveryOpeningKeepsItsCommitsThroughAPowerCut) {
    for (const char* opening : {"new", "existing"}) {
        const QSqlDatabase db = open();
        EXPECT_EQ(platform::scalar(db, "PRAGMA synchronous").toInt(), 3) << opening;
        platform::closeDatabase(kDbConn);
    }
}

TEST_F(DatabaseTest, PreparedStatementRunsAgainWithNewValues) {
    const QSqlDatabase db = open();
    platform::PreparedStatement insert(db, "INSERT INTO Soci (Id, Nome) VALUES (?, ?)");
    insert.exec({2, "Bruno"});
    insert.exec({3, "Carla"});
    EXPECT_EQ(errorNumber<DatabaseError>([&] { insert.exec({2, "Doppio"}); }), dberr::Constraint);
    insert.exec({4, "Dario"}); // a refused row leaves the statement usable
    EXPECT_EQ(count(db), 4);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { platform::PreparedStatement(db, "SELEC 1"); }),
              dberr::StatementFailed);
}

// The statements kept prepared: a look-up leaves no read open on the file, and a connection closed
// and opened again, or a table made again, gets its statement prepared anew.
TEST_F(DatabaseTest, KeptStatementsLeaveNoReadOpenAndFollowTheConnection) {
    const QSqlDatabase db = open();
    platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Bruno"});
    EXPECT_EQ(platform::scalar(db, "SELECT Nome FROM Soci ORDER BY Id").toString(), "Anna"); // Bruno unread
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "scrittore");
        other.setDatabaseName(path("archivio.db"));
        ASSERT_TRUE(other.open());
        QSqlQuery write(other);
        EXPECT_TRUE(write.exec("UPDATE Soci SET Credito = 1")) << write.lastError().text().toStdString();
        other.close();
    }
    QSqlDatabase::removeDatabase("scrittore");

    QSqlDatabase same = db;
    same.close();
    ASSERT_TRUE(same.open());
    EXPECT_EQ(platform::scalar(db, "SELECT count(*) FROM Soci WHERE Credito = ?", {1}).toInt(), 2);
    QSqlQuery& names = platform::execCached(db, "SELECT Nome FROM Soci WHERE Id >= ? ORDER BY Id", {2});
    ASSERT_TRUE(names.next());
    EXPECT_EQ(names.value(0).toString(), "Bruno");
    EXPECT_FALSE(names.next()); // read to the end, as its callers do: nothing is left open

    platform::exec(db, "DROP TABLE Soci");
    EXPECT_EQ(errorNumber<DatabaseError>(
                  [&] { platform::scalar(db, "SELECT count(*) FROM Soci WHERE Credito = ?", {1}); }),
              dberr::StatementFailed);
    platform::exec(db, "CREATE TABLE Soci (Id INTEGER PRIMARY KEY, Nome TEXT, Credito REAL)");
    EXPECT_EQ(platform::scalar(db, "SELECT count(*) FROM Soci WHERE Credito = ?", {1}).toInt(), 0);
}

// A walk hands every row once, in order, whichever way it is read: straight from the engine, through
// the driver for a value only the driver binds, and when the engine fails midway (the rows handed
// before the failure are not handed again, and the failure is reported as any statement's).
TEST_F(DatabaseTest, AWalkHandsEachRowOnceWhicheverWayItIsRead) {
    const QSqlDatabase db = open();
    platform::exec(db, "INSERT INTO Soci (Id, Nome, Credito) VALUES (2, 'Bruno', 7.5), (3, 'Città', NULL)");
    const auto walk = [&db](const QString& sql, const QVariantList& params) {
        QStringList rows;
        platform::forEachRow(db, sql, params, [&rows](const platform::RowView& r) {
            rows << QStringLiteral("%1 %2 %3")
                        .arg(r.integer(0))
                        .arg(QString::fromUtf8(r.utf8(1)))
                        .arg(r.isNull(2) ? QStringLiteral("null") : QString::fromUtf8(r.utf8(2)));
        });
        return rows;
    };
    const QStringList all{"1 Anna null", "2 Bruno 7.5", "3 Città null"};
    EXPECT_EQ(walk("SELECT Id, Nome, Credito FROM Soci WHERE Id >= ? ORDER BY Id", {1}), all);
    EXPECT_EQ(walk("SELECT Id, Nome, Credito FROM Soci WHERE Id >= ? OR ? IS NOT NULL ORDER BY Id",
                   {9, QDate(2024, 5, 10)}),
              all);

    // The third row overflows an integer.
    const QString failing = "SELECT Id, Nome, CASE WHEN Id = 3 THEN abs(-9223372036854775807 - 1) END "
                            "FROM Soci ORDER BY Id";
    QStringList handed;
    EXPECT_EQ(errorNumber<DatabaseError>([&] {
                  platform::forEachRow(db, failing, {}, [&handed](const platform::RowView& r) {
                      handed << QString::fromUtf8(r.utf8(1));
                  });
              }),
              dberr::StatementFailed);
    EXPECT_EQ(handed, (QStringList{"Anna", "Bruno"}));
    EXPECT_EQ(errorNumber<DatabaseError>([&] { walk("SELEC 1", {}); }), dberr::StatementFailed);
}

TEST_F(DatabaseTest, ValuesAreBoundNeverSpliced) {
    const QSqlDatabase db = open();
    const QString name = "D'Angelo'); DROP TABLE Soci; --";
    platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {name});
    EXPECT_EQ(platform::scalar(db, "SELECT Nome FROM Soci WHERE Nome = ?", {name}).toString(), name);
    EXPECT_EQ(count(db), 2);
}

TEST_F(DatabaseTest, RefusedRowsAndBadStatementsHaveTheirOwnNumbers) {
    const QSqlDatabase db = open();
    EXPECT_EQ(errorNumber<DatabaseError>([&] {
                  platform::exec(db, "INSERT INTO Soci (Id, Nome) VALUES (?, ?)", {1, "Doppio"});
              }),
              dberr::Constraint);
    EXPECT_EQ(errorNumber<DatabaseError>(
                  [&] { platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {QVariant()}); }),
              dberr::Constraint);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { platform::exec(db, "SELEC 1"); }), dberr::StatementFailed);
}

// Only a file the engine finds damaged is called damaged: a refused row or a bad statement is not.
TEST_F(DatabaseTest, OnlyADamagedFileCarriesTheEnginesWordsForTheDamage) {
    {
        const QSqlDatabase db = open();
        platform::Transaction unit(db);
        for (int i = 2; i <= 500; ++i)
            platform::exec(db, "INSERT INTO Soci (Id, Nome) VALUES (?, ?)",
                           {i, QString(60, QChar('a' + i % 26))});
        unit.commit();
    }
    platform::closeDatabase(kDbConn);
    {
        // The file's last page, a leaf of the table, zeroed.
        QFile file(path("archivio.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        ASSERT_EQ(file.size() % pageSize, 0);
        ASSERT_TRUE(file.seek(file.size() - pageSize));
        ASSERT_EQ(file.write(QByteArray(pageSize, '\0')), pageSize);
    }
    const QSqlDatabase db = open();
    const struct {
        const char* name;
        std::function<void()> action;
        QString damage;
    } cases[] = {
        {"damaged page", [&] { platform::scalar(db, "SELECT sum(length(Nome)) FROM Soci"); },
         "database disk image is malformed"},
        {"refused row", [&] { platform::exec(db, "INSERT INTO Soci (Id, Nome) VALUES (1, 'Doppio')"); }, ""},
        {"bad statement", [&] { platform::exec(db, "SELEC 1"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no failure";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.damage(), c.damage);
        }
    }
}

// A row written straight through the engine lands as the driver writes it and is refused with the
// driver's number and words; a value or a statement the driver handles its own way is left to it.
TEST_F(DatabaseTest, RowsWrittenStraightThroughTheEngine) {
    const QSqlDatabase db = open();
    const QString sql = "INSERT INTO Soci (Id, Nome, Credito) VALUES (?, ?, ?)";
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare(sql));
    EXPECT_TRUE(platform::direct::write(insert, {2, "Bruno", QVariant()}));
    EXPECT_EQ(platform::scalar(db, "SELECT Nome FROM Soci WHERE Id = 2 AND Credito IS NULL").toString(),
              "Bruno");

    const auto failure = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const DatabaseError& e) {
            return std::pair(e.number(), e.description());
        }
        return std::pair(0, QString());
    };
    const auto straight = failure([&] { platform::direct::write(insert, {1, "Doppio", 1.0}); });
    EXPECT_EQ(straight.first, dberr::Constraint);
    EXPECT_EQ(straight, failure([&] { platform::exec(db, sql, {1, "Doppio", 1.0}); }));

    EXPECT_FALSE(platform::direct::write(insert, {3, "Carla", QDate(2024, 1, 1)}));
    QSqlQuery select(db);
    ASSERT_TRUE(select.prepare("SELECT Nome FROM Soci WHERE Id = ?"));
    EXPECT_FALSE(platform::direct::write(select, {1}));
    EXPECT_EQ(count(db), 2);
}

// The operator reads the operation and the engine's reason; the statement stays in the log.
TEST_F(DatabaseTest, RefusalShownToTheOperatorNamesTheOperationNotTheStatement) {
    const QSqlDatabase db = open();
    const struct {
        const char* sql;
        QVariantList params;
        const char* reason; // part of the engine's reason
    } cases[] = {
        {"INSERT INTO Soci (Id, Nome) VALUES (?, ?)", {1, "Doppio"}, "UNIQUE"},
        {"SELEC Nome FROM Soci", {}, "syntax error"},
        {"SELECT Nome FROM Assenti", {}, "no such table"},
    };
    for (const auto& c : cases) {
        try {
            platform::exec(db, c.sql, c.params);
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const DatabaseError& e) {
            const QString shown = platform::failureMessage("il salvataggio del socio", e);
            EXPECT_TRUE(
                shown.startsWith("Non è stato possibile completare il salvataggio del socio.\nErrore "))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
            EXPECT_FALSE(shown.contains("Soci (") || shown.contains("FROM")) << shown.toStdString();
        }
    }
}

TEST_F(DatabaseTest, TransactionCommitsOnlyWhenCommitted) {
    const QSqlDatabase db = open();
    {
        platform::Transaction unit(db);
        platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Bruno"});
        unit.commit();
    }
    EXPECT_EQ(count(db), 2);
    try {
        platform::Transaction unit(db);
        platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Carla"});
        platform::exec(db, "INSERT INTO Soci (Id, Nome) VALUES (?, ?)", {1, "Doppio"}); // throws
        unit.commit();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(count(db), 2);
}

TEST_F(DatabaseTest, NestedUnitsJoinTheOuterOne) {
    const QSqlDatabase db = open();
    {
        platform::Transaction outer(db);
        {
            platform::Transaction inner(db);
            platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Bruno"});
            inner.commit(); // not yet written: the outer unit decides
        }
        platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Carla"});
    } // outer not committed: both rows go
    EXPECT_EQ(count(db), 1);

    {
        platform::Transaction outer(db);
        platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Bruno"});
        { platform::Transaction abandoned(db); }
        EXPECT_EQ(errorNumber<DatabaseError>([&] { outer.commit(); }), dberr::TransactionFailed);
    }
    EXPECT_EQ(count(db), 1);

    {
        platform::Transaction outer(db);
        {
            platform::Transaction inner(db);
            platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Bruno"});
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(count(db), 2);
    // The next unit starts clean.
    platform::Transaction after(db);
    platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Carla"});
    after.commit();
    EXPECT_EQ(count(db), 3);
}
