#include "platform/Database.h"
#include "EngineWords.h"
#include "ErrorNumber.h"
#include "Fixture.h"
#include "ProgramLog.h"
#include "Rows.h"
#include "ShareReads.h"
#include "platform/DirectRead.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <optional>
#include <utility>

#include <sqlite3.h>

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
// the driver for a value only the driver binds, and when the engine fails midway (the rows before
// the failure handed once, and the failure reported as any statement's).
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

// Every cell reads as the driver gives it, whichever way the walk goes: straight from the engine, or
// through the driver for a value only the driver binds.
TEST_F(DatabaseTest, AWalkReadsEveryCellAsTheDriverGivesIt) {
    const QSqlDatabase db = open();
    platform::exec(db, "CREATE TABLE Celle (Id INTEGER PRIMARY KEY, Valore)");
    const char* const cells[] = {
        // stored as REAL
        "7.9", "-7.5", "45.0", "0.1", "1e20", "1e19", "-2.5e-7",
        // as text
        "'12abc'", "'7.9'", "' 12 '", "'9223372036854775808'", "''", "'2024-05-10'", "'Città'",
        "CAST(x'43697474e0' AS TEXT)", "CAST(x'efbfbe' AS TEXT)", "CAST(x'610062' AS TEXT)",
        // as integer, null and blob
        "9223372036854775807", "-9223372036854775808", "0", "NULL", "x'3132'", "x'ff41'", "x''"};
    for (const char* cell : cells)
        platform::exec(db, QStringLiteral("INSERT INTO Celle (Valore) VALUES (%1)").arg(QLatin1String(cell)));

    // Each cell read as text, as a whole number, then as text again.
    struct Read {
        bool null;
        QByteArray text;
        qint64 integer;
        QByteArray textAgain;
    };
    std::vector<Read> driver;
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT Valore FROM Celle ORDER BY Id"));
    while (query.next()) {
        const QByteArray text = query.value(0).toString().toUtf8();
        driver.push_back({query.isNull(0), text, query.value(0).toLongLong(), text});
    }
    ASSERT_EQ(driver.size(), std::size(cells));

    const struct {
        const char* path;
        const char* sql;
        QVariantList params;
    } paths[] = {
        {"straight from the engine", "SELECT Valore FROM Celle WHERE Id > ? ORDER BY Id", {0}},
        {"through the driver",
         "SELECT Valore FROM Celle WHERE ? IS NOT NULL ORDER BY Id",
         {QDate(2024, 5, 10)}},
    };
    for (const auto& p : paths) {
        std::vector<Read> walked;
        platform::forEachRow(db, p.sql, p.params, [&walked](const platform::RowView& r) {
            Read read{r.isNull(0), r.utf8(0).toByteArray(), 0, {}};
            read.integer = r.integer(0);
            read.textAgain = r.utf8(0).toByteArray();
            walked.push_back(read);
        });
        ASSERT_EQ(walked.size(), driver.size()) << p.path;
        for (size_t i = 0; i < walked.size(); ++i) {
            EXPECT_EQ(walked[i].null, driver[i].null) << p.path << ": " << cells[i];
            EXPECT_EQ(walked[i].integer, driver[i].integer) << p.path << ": " << cells[i];
            EXPECT_EQ(walked[i].text, driver[i].text) << p.path << ": " << cells[i];
            EXPECT_EQ(walked[i].textAgain, driver[i].textAgain) << p.path << ": " << cells[i];
        }
    }
}

// A walk the file stops part way fails there, each row before the failure handed once. Run again,
// the select would read the register at another moment: a member another desk added in between
// would push a row already handed over into the count of the rows to skip, and it would come twice.
TEST_F(DatabaseTest, AWalkStoppedPartWayFailsAtOnce) {
    const auto marker = [](int id) { return QStringLiteral("Socio %1;").arg(id, 3, 10, QLatin1Char('0')); };
    {
        const QSqlDatabase db = open();
        platform::Transaction unit(db);
        for (int id = 2; id <= 150; ++id)
            platform::exec(db, "INSERT INTO Soci (Id, Nome) VALUES (?, ?)",
                           {id, marker(id) + QString(300, QLatin1Char('.'))});
        unit.commit();
    }
    platform::closeDatabase(kDbConn);
    const QString file = path("archivio.db");
    QByteArray bytes;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    const int pageSize = (static_cast<uchar>(bytes[16]) << 8) | static_cast<uchar>(bytes[17]);
    const auto pageOf = [&](int id) { return bytes.indexOf(marker(id).toUtf8()) / pageSize; };
    // The page of member 120, far from the first leaf another desk writes to; the members of the
    // pages before it are read before the walk comes to it.
    const qsizetype page = pageOf(120);
    QList<qint64> before{1};
    for (int id = 2; pageOf(id) < page; ++id)
        before << id;
    ASSERT_GT(before.size(), 20);

    const struct {
        const char* failure;
        bool damaged;   // the page is damaged on disk; otherwise the share drops its read once
        QString reason; // the engine's reason, in the operator's words
    } cases[] = {{"a page damaged on disk", true, words::kDamaged},
                 {"a read the share drops", false, words::kUnreadableDisk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        QByteArray onDisk = bytes;
        if (c.damaged)
            for (qsizetype i = page * pageSize; i < (page + 1) * pageSize; ++i)
                onDisk[i] = static_cast<char>(0x5A ^ (i & 0xFF));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(onDisk);
        }
        QList<qint64> handed;
        QString reason;
        {
            const QSqlDatabase desk = share::openThrough(QStringLiteral("cassa"), file, kTwoSteps);
            const QSqlDatabase other = platform::openDatabase(QStringLiteral("altra cassa"), file, kTwoSteps);
            if (!c.damaged)
                share::dropReadAt = page * pageSize;
            try {
                platform::forEachRow(
                    desk, "SELECT Id FROM Soci ORDER BY Id", {}, [&](const platform::RowView& r) {
                        handed << r.integer(0);
                        // Another desk waits to add a member ahead of all; it writes once the file is free.
                        if (handed.size() == 1)
                            share::beforeTaking = [&other] {
                                platform::exec(other, "INSERT INTO Soci (Id, Nome) VALUES (0, 'Zeno')");
                            };
                    });
                ADD_FAILURE() << "the walk went to the end";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.number(), dberr::StatementFailed);
                reason = e.description();
            }
            share::beforeTaking = nullptr;
            share::dropReadAt = -1;
        }
        platform::closeDatabase(QStringLiteral("cassa"));
        platform::closeDatabase(QStringLiteral("altra cassa"));
        EXPECT_EQ(handed, before);
        EXPECT_TRUE(reason.endsWith(": " + c.reason)) << reason.toStdString();
    }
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

// The operator reads the operation and the engine's reason in the program's words; the engine's own
// words and the statement stay in the log.
TEST_F(DatabaseTest, RefusalShownToTheOperatorNamesTheOperationNotTheStatement) {
    const QSqlDatabase db = open();
    const struct {
        const char* sql;
        QVariantList params;
        QString shown;      // after the operation
        const char* logged; // part of the engine's reason
    } cases[] = {
        {"INSERT INTO Soci (Id, Nome) VALUES (?, ?)",
         {1, "Doppio"},
         "Errore 108 Il database ha rifiutato i dati: " + words::kRefusedData,
         "UNIQUE constraint failed"},
        {"SELEC Nome FROM Soci",
         {},
         "Errore 102 Il database non ha accettato la richiesta: " + words::kNoSuchTable,
         "syntax error"},
        {"SELECT Nome FROM Assenti",
         {},
         "Errore 102 Il database non ha accettato la richiesta: " + words::kNoSuchTable,
         "no such table: Assenti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const ProgramLog log;
        try {
            platform::exec(db, c.sql, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(platform::failureMessage("il salvataggio del socio", e),
                      "Non è stato possibile completare il salvataggio del socio.\n" + c.shown);
        }
        EXPECT_TRUE(log.holds({c.logged, c.sql})) << log.lines().join('\n').toStdString();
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

namespace {

// A register whose passages carry every kind of index: plain, under a name to quote, partial, on an
// expression, UNIQUE, and the engine's own for a UNIQUE column; another table's index beside them.
const std::vector<Migration> kIndexed{
    {1,
     {"CREATE TABLE Passaggi (Id INTEGER PRIMARY KEY, Socio INTEGER, Badge TEXT, Data TEXT, "
      "Tessera TEXT UNIQUE)",
      "CREATE INDEX Passaggi_Socio ON Passaggi (Socio)",
      "CREATE INDEX \"Passaggi per data\" ON Passaggi (Data, Badge)",
      "CREATE INDEX Passaggi_Recenti ON Passaggi (Data) WHERE Data >= '2024'",
      "CREATE INDEX Passaggi_Valore ON Passaggi (abs(Socio))",
      "CREATE UNIQUE INDEX Passaggi_Badge ON Passaggi (Badge)",
      "CREATE TABLE Soci (Id INTEGER PRIMARY KEY, Nome TEXT)", "CREATE INDEX Soci_Nome ON Soci (Nome)",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
      "INSERT INTO Passaggi (Socio, Badge, Data, Tessera) "
      "SELECT i % 40, printf('%05d', i), printf('20%02d-01-01', 14 + i % 11), 'T' || i FROM n"}},
};

} // namespace

// A large write sets a table's indexes aside and the commit makes them again from the file's own
// text, under their names; UNIQUE ones, and those of other tables, stay. Rolled back, or failing as
// they are made again, the unit leaves every index and row as before. Anywhere but the outermost
// large unit the indexes stay and the write keeps them.
TEST_F(DatabaseTest, IndexesSetAsideComeBackAsTheyWere) {
    enum class End { Committed, RolledBack, FailsAsTheyAreMadeAgain };
    const struct {
        const char* name;
        platform::Transaction::Begin outer; // the outermost unit
        bool joined;                        // the large unit joins it
        End end;
        bool setAside;
    } cases[] = {
        {"a large write, committed", platform::Transaction::Large, false, End::Committed, true},
        {"a large write, rolled back", platform::Transaction::Large, false, End::RolledBack, true},
        {"a large write failing as they are made again", platform::Transaction::Large, false,
         End::FailsAsTheyAreMadeAgain, true},
        {"an immediate unit", platform::Transaction::Immediate, false, End::Committed, false},
        {"a large unit joining an ordinary one", platform::Transaction::Deferred, true, End::Committed,
         false},
    };
    const QStringList kept = {"Passaggi_Badge", "Soci_Nome", "sqlite_autoindex_Passaggi_1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("archivio.db"));
        {
            const QSqlDatabase db = open(kIndexed);
            const QStringList before = testsupport::indexesOf(db, true);
            const int failure = errorNumber<DatabaseError>([&] {
                platform::Transaction unit(db, c.outer);
                std::optional<platform::Transaction> large;
                if (c.joined)
                    large.emplace(db, platform::Transaction::Large);
                (large ? *large : unit).setIndexesAside({"Passaggi"});
                QStringList present;
                for (const QString& index : testsupport::indexesOf(db, false))
                    present << index.section('|', 0, 0);
                if (c.setAside)
                    EXPECT_EQ(present, kept);
                else
                    EXPECT_EQ(present.size(), before.size());
                platform::exec(db, "DELETE FROM Passaggi WHERE Socio % 2 = 0");
                if (c.end == End::FailsAsTheyAreMadeAgain) // abs() of this value fails
                    platform::exec(
                        db, "INSERT INTO Passaggi (Socio, Badge) VALUES (-9223372036854775807 - 1, 'x')");
                if (large)
                    large->commit();
                if (c.end != End::RolledBack)
                    unit.commit();
            });
            EXPECT_EQ(failure, c.end == End::FailsAsTheyAreMadeAgain ? dberr::StatementFailed : 0);
            if (c.end == End::Committed) {
                QStringList withoutRoots;
                for (const QString& index : before)
                    withoutRoots << index.section('|', 0, 2);
                EXPECT_EQ(testsupport::indexesOf(db, false), withoutRoots);
                EXPECT_EQ(platform::scalar(db, "SELECT count(*) FROM Passaggi").toInt(), 200);
            } else {
                EXPECT_EQ(testsupport::indexesOf(db, true), before);
                EXPECT_EQ(platform::scalar(db, "SELECT count(*) FROM Passaggi").toInt(), 400);
            }
            EXPECT_EQ(platform::scalar(db, "PRAGMA integrity_check").toString(), "ok");
            // The indexes serve their lookups again.
            EXPECT_EQ(
                platform::scalar(db, "SELECT count(*) FROM Passaggi INDEXED BY \"Passaggi per data\" "
                                     "WHERE Data = '2024-01-01'")
                    .toInt(),
                platform::scalar(db, "SELECT count(*) FROM Passaggi NOT INDEXED WHERE Data = '2024-01-01'")
                    .toInt());
        }
        platform::closeDatabase(kDbConn);
    }
}

namespace {

QStringList sortFolders; // the folders of the engine's sort files seen open

int noteSortFiles(void*) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("etilqs_")) &&
            !sortFolders.contains(QFileInfo(target).absolutePath()))
            sortFolders << QFileInfo(target).absolutePath();
    }
    return 0;
}

} // namespace

// Indexes set aside are sorted again, once they outgrow the sort's memory, in files of the system's
// temporary folder: never all in memory, never beside the register on the share.
TEST_F(DatabaseTest, IndexesMadeAgainAreSortedInTheTemporaryFolder) {
    const QSqlDatabase db = open(kIndexed);
    platform::exec(
        db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "INSERT INTO Passaggi (Socio, Badge, Data) SELECT i, printf('%040d', i), '2024-02-02' FROM n");
    platform::exec(db, "PRAGMA cache_size = 1"); // the sort's memory at its least, about 1 MB
    sqlite3* engine = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    sortFolders.clear();
    sqlite3_progress_handler(engine, 20000, noteSortFiles, nullptr);
    {
        platform::Transaction unit(db, platform::Transaction::Large);
        unit.setIndexesAside({"Passaggi"});
        unit.commit();
    }
    sqlite3_progress_handler(engine, 0, nullptr, nullptr);
    EXPECT_FALSE(sortFolders.isEmpty());
    EXPECT_FALSE(sortFolders.contains(QFileInfo(path("archivio.db")).absolutePath()))
        << sortFolders.join(' ').toStdString();
    EXPECT_EQ(platform::scalar(db, "PRAGMA integrity_check").toString(), "ok");
}

namespace {

// Pages the connection read from the file since the last call.
int pagesRead(const QSqlDatabase& db) {
    sqlite3* engine = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    int now = 0;
    int most = 0;
    sqlite3_db_status(engine, SQLITE_DBSTATUS_CACHE_MISS, &now, &most, 1);
    return now;
}

} // namespace

// A large write in the connection's own cache (a few members' passages reached through the member
// index, all over the table) keeps the upper pages of the trees it walks as the engine itself does:
// it reads the file no more than the same deletion with the engine's own settings and cache. Were
// the changed pages let take the whole cache, those pages would be read again for about every row.
TEST_F(DatabaseTest, AWriteInItsOwnCacheKeepsTheTreesUpperPages) {
    const std::vector<Migration> passages{
        {1,
         {"CREATE TABLE Passaggi (Id INTEGER PRIMARY KEY, Socio INTEGER, Badge TEXT, Data TEXT)",
          "CREATE INDEX Passaggi_Socio ON Passaggi (Socio)", "CREATE INDEX Passaggi_Data ON Passaggi (Data)",
          "CREATE INDEX Passaggi_Badge ON Passaggi (Badge)",
          // A day's passages by members in turn: each member's rows lie all over the table.
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
          "INSERT INTO Passaggi (Socio, Badge, Data) SELECT i * 7919 % 400, printf('%010d', i * 7919 % 400), "
          "date('2014-01-01', '+' || (i / 40) || ' days') || printf(' %05d', i) FROM n"}},
    };
    const QString kDelete = QStringLiteral("DELETE FROM Passaggi WHERE Socio IN (40, 80, 120, 160, 200)");
    open(passages);
    platform::closeDatabase(kDbConn);
    ASSERT_TRUE(QFile::copy(path("archivio.db"), path("copia.db")));
    const int kCache = 30; // pages: a few hundred of them change

    int plainReads = 0;
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("engine"));
        plain.setDatabaseName(path("copia.db"));
        ASSERT_TRUE(plain.open());
        platform::exec(plain, QStringLiteral("PRAGMA cache_size = %1").arg(kCache));
        pagesRead(plain);
        platform::exec(plain, "BEGIN");
        EXPECT_EQ(platform::exec(plain, kDelete).numRowsAffected(), 500);
        platform::exec(plain, "COMMIT");
        plainReads = pagesRead(plain);
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("engine"));

    const QSqlDatabase db = open(passages);
    platform::exec(db, QStringLiteral("PRAGMA cache_size = %1").arg(kCache));
    pagesRead(db);
    {
        platform::Transaction unit(db, platform::Transaction::Large);
        unit.useOwnCache();
        EXPECT_EQ(platform::exec(db, kDelete).numRowsAffected(), 500);
        unit.commit();
    }
    const int reads = pagesRead(db);
    EXPECT_GT(plainReads, 500);
    EXPECT_LE(reads, plainReads * 21 / 20) << reads << " pages read against the engine's " << plainReads;
    EXPECT_EQ(platform::scalar(db, "PRAGMA integrity_check").toString(), "ok");
}
