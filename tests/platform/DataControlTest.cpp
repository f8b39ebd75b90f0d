#include "platform/DataControl.h"
#include "ErrorNumber.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "platform/BusyWait.h"
#include "platform/DataNavigator.h"
#include "platform/Database.h"
#include "platform/RowsModel.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QSqlField>
#include <QTableView>
#include <QtEndian>
#include <functional>

using platform::DatabaseError;
using platform::DataControl;
namespace dberr = platform::dberr;

namespace {

const QString kDcConn = QStringLiteral("dctest");

// What `act` asks, under another process's exclusive hold: refused busy, after one wait of the program's.
void expectRefusedBusyAfterOneWait(const std::function<void()>& act) {
    const int before = platform::waitsRunOut();
    try {
        act();
        ADD_FAILURE() << "answered while another process held the register";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.busy()) << e.description().toStdString();
    }
    EXPECT_EQ(platform::waitsRunOut() - before, 1);
}

} // namespace

class DataControlTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        db = platform::openDatabase(
            kDcConn, path("archivio.db"),
            {{1,
              {"CREATE TABLE Soci (Id INTEGER PRIMARY KEY, Nome TEXT NOT NULL, Credito REAL, Attivo INTEGER)",
               "CREATE TABLE Vuota (X TEXT)",
               "CREATE TABLE IscrizioniAttività (IdSocio INTEGER, attività TEXT)",
               "CREATE VIEW Attivi AS SELECT * FROM Soci WHERE Attivo = 1"}}});
        for (const auto& [name, credit] :
             {std::pair{"Anna", 10.0}, {"Bruno", 0.0}, {"anna", 5.5}, {"Carla", 0.0}})
            platform::exec(db, "INSERT INTO Soci (Nome, Credito, Attivo) VALUES (?, ?, 1)", {name, credit});
        for (const char* activity : {"Yoga", "Boxe"}) // stored order differs from sorted order
            platform::exec(db, "INSERT INTO IscrizioniAttività VALUES (1, ?)", {activity});
        data.setConnection(kDcConn);
        QObject::connect(&data, &DataControl::repositioned, [this] { ++repositions; });
    }
    void TearDown() override {
        db = {};
        platform::closeDatabase(kDcConn);
        Fixture::TearDown();
    }
    void bind(const QString& source, const QVariantList& params = {}) {
        data.setRecordSource(source, params);
        data.refresh();
    }
    QString name() const { return data.value("Nome").toString(); }
    int rows(const QString& table) const {
        return platform::scalar(db, QString("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
    }
    // A long list, Lista: Ordine a permutation of 0..n-1 that the rowid order does not follow (an
    // index orders by it), Nome the same order as text (no index orders by it).
    void fillList(int n) {
        platform::exec(db,
                       "CREATE TABLE Lista (Id INTEGER PRIMARY KEY, Ordine INTEGER, Nome TEXT, Data TEXT)");
        platform::exec(db, "CREATE INDEX ListaOrdine ON Lista (Ordine)");
        platform::exec(db,
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                       "INSERT INTO Lista (Ordine, Nome, Data) "
                       "SELECT (i * 7919) % ?, printf('N%06d', (i * 7919) % ?), '2024-01-01' FROM n",
                       {n, n, n});
    }
    // The Ids a plain run of the query gives now, in its order.
    QList<qint64> idsNow(const QString& sql, const QVariantList& params = {}) const {
        QSqlQuery q = platform::execForwardOnly(db, sql, params);
        QList<qint64> ids;
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }

    QSqlDatabase db;
    DataControl data;
    int repositions = 0;
};

TEST_F(DataControlTest, WalksBothEndsInStoredOrder) {
    bind("IscrizioniAttività");
    EXPECT_EQ(data.value("attività").toString(), "Yoga");
    data.movePrevious();
    EXPECT_TRUE(data.bof());
    EXPECT_FALSE(data.eof());
    EXPECT_TRUE(data.record().isEmpty());
    data.movePrevious(); // stays before the first row
    EXPECT_TRUE(data.bof());
    data.moveNext();
    EXPECT_EQ(data.value("attività").toString(), "Yoga");
    data.moveNext();
    EXPECT_EQ(data.value("attività").toString(), "Boxe");
    data.moveNext();
    EXPECT_TRUE(data.eof());
    EXPECT_FALSE(data.bof());
    data.moveNext();
    EXPECT_TRUE(data.eof());
    data.movePrevious();
    EXPECT_EQ(data.value("attività").toString(), "Boxe");
    data.moveFirst();
    EXPECT_EQ(data.position(), 0);
    data.moveLast();
    EXPECT_EQ(data.position(), 1);
}

TEST_F(DataControlTest, EmptyTableIsBothBofAndEof) {
    bind("Vuota");
    const auto bothEnds = [&] {
        EXPECT_TRUE(data.bof());
        EXPECT_TRUE(data.eof());
        EXPECT_FALSE(data.hasCurrent());
    };
    bothEnds();
    EXPECT_EQ(data.recordCount(), 0);
    for (auto move : {&DataControl::moveNext, &DataControl::movePrevious, &DataControl::moveFirst,
                      &DataControl::moveLast}) {
        (data.*move)();
        bothEnds();
    }
    EXPECT_EQ(data.fieldNames(), QStringList{"X"});
    EXPECT_FALSE(data.value("x").isValid());
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.bookmark(); }), dberr::NoCurrentRow);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.edit(); }), dberr::NoCurrentRow);
    EXPECT_FALSE(data.findFirst("X", "a"));
}

TEST_F(DataControlTest, RepositionsOnRefreshAndOnFindButNotOnMiss) {
    bind("Soci");
    EXPECT_EQ(repositions, 1);
    data.moveLast();
    platform::exec(db, "INSERT INTO Soci (Nome) VALUES (?)", {"Dario"});
    data.refresh();
    EXPECT_EQ(repositions, 3);
    EXPECT_EQ(data.position(), 0);
    EXPECT_EQ(data.recordCount(), 5);

    EXPECT_TRUE(data.findFirst("nome", "CARLA"));
    EXPECT_EQ(repositions, 4);
    EXPECT_FALSE(data.noMatch());
    EXPECT_FALSE(data.findFirst("Nome", "Zeno"));
    EXPECT_TRUE(data.noMatch());
    EXPECT_EQ(repositions, 4);
    EXPECT_EQ(name(), "Carla");
}

TEST_F(DataControlTest, FindsContinueFromTheCurrentRow) {
    bind("Soci");
    struct Step {
        const char* what;
        bool found;
        int position;
    };
    const std::vector<Step> steps{{"first", true, 0},    {"next", true, 2}, {"next", false, 2},
                                  {"previous", true, 0}, {"last", true, 2}, {"previous", true, 0},
                                  {"previous", false, 0}};
    for (const Step& s : steps) {
        const QString what = s.what;
        const bool found = what == "first"  ? data.findFirst("Nome", "ANNA")
                           : what == "next" ? data.findNext("Nome", "ANNA")
                           : what == "last" ? data.findLast("Nome", "ANNA")
                                            : data.findPrevious("Nome", "ANNA");
        EXPECT_EQ(found, s.found) << s.what;
        EXPECT_EQ(data.position(), s.position) << s.what;
    }
    // Numbers compare as numbers; a predicate sees the whole row.
    EXPECT_TRUE(data.findFirst("Credito", "5.5"));
    EXPECT_EQ(name(), "anna");
    EXPECT_TRUE(data.findFirst([](const QSqlRecord& r) { return r.value("Credito").toDouble() == 0; }));
    EXPECT_TRUE(data.findNext([](const QSqlRecord& r) { return r.value("Credito").toDouble() == 0; }));
    EXPECT_EQ(name(), "Carla");
}

TEST_F(DataControlTest, BookmarkReturnsToTheSameRow) {
    bind("Soci");
    data.findFirst("Nome", "Bruno");
    const auto mark = data.bookmark();
    data.moveLast();
    data.setBookmark(mark);
    EXPECT_EQ(name(), "Bruno");

    platform::exec(db, "DELETE FROM Soci WHERE Nome = ?", {"Bruno"});
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.setBookmark(mark); }), dberr::RowMissing);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.setBookmark(999); }), dberr::RowMissing);
}

TEST_F(DataControlTest, AddedRowBecomesCurrentWithValuesRoundTripping) {
    bind("Soci");
    data.moveFirst();
    const int before = repositions;
    data.addNew();
    EXPECT_EQ(data.editMode(), DataControl::EditMode::AddNew);
    data.setValue("nome", "D'Angelo'); DROP TABLE Soci; --");
    data.setValue("ATTIVO", true);
    data.setValue("Credito", QVariant());
    data.update();

    EXPECT_EQ(repositions, before + 1);
    EXPECT_EQ(data.editMode(), DataControl::EditMode::None);
    EXPECT_EQ(data.position(), 4);
    EXPECT_EQ(name(), "D'Angelo'); DROP TABLE Soci; --");
    EXPECT_EQ(data.value("Attivo").toLongLong(), 1);
    EXPECT_TRUE(data.value("Credito").isNull());
    EXPECT_EQ(data.value("Id").toLongLong(), 5);
    EXPECT_EQ(rows("Soci"), 5);
    EXPECT_TRUE(platform::scalar(db, "SELECT Credito IS NULL FROM Soci WHERE Id = 5").toBool());
}

TEST_F(DataControlTest, EditWritesOnlyOnUpdate) {
    bind("Soci");
    data.edit();
    data.setValue("Credito", "7.25"); // text from a box becomes a number
    data.setValue("Attivo", false);
    EXPECT_EQ(data.record().value("Credito").toString(), "7.25");
    data.cancelUpdate();
    EXPECT_EQ(data.value("Credito").toDouble(), 10.0);

    data.edit();
    data.setValue("Credito", "7.25");
    data.setValue("Attivo", false);
    data.update();
    EXPECT_EQ(data.value("Credito").toDouble(), 7.25);
    EXPECT_EQ(data.value("Attivo").toLongLong(), 0);
    EXPECT_EQ(platform::scalar(db, "SELECT typeof(Credito) FROM Soci WHERE Id = 1").toString(), "real");
}

TEST_F(DataControlTest, RefusedRowStaysPendingUntilCancelled) {
    bind("Soci");
    struct Case {
        const char* field;
        QVariant value;
    };
    for (const Case& c : {Case{"Nome", QVariant()}, Case{"Id", 1}, Case{"Credito", "dieci"}}) {
        data.moveFirst();
        data.addNew();
        data.setValue("Nome", "Ettore");
        data.setValue(c.field, c.value);
        EXPECT_EQ(errorNumber<DatabaseError>([&] { data.update(); }), dberr::Constraint) << c.field;
        EXPECT_EQ(data.editMode(), DataControl::EditMode::AddNew) << c.field;
        EXPECT_EQ(data.value(c.field), c.value) << c.field;
        data.cancelUpdate();
        EXPECT_EQ(name(), "Anna");
    }
    EXPECT_EQ(rows("Soci"), 4);
    EXPECT_EQ(data.recordCount(), 4);
}

TEST_F(DataControlTest, MisuseThrowsItsOwnNumber) {
    bind("Soci");
    const std::vector<std::pair<std::function<void()>, int>> cases{
        {[&] { data.setValue("Nome", "x"); }, dberr::NotEditing},
        {[&] { data.update(); }, dberr::NotEditing},
        {[&] { data.value("Cognome"); }, dberr::UnknownField},
        {[&] { data.findFirst("Cognome", "x"); }, dberr::UnknownField},
        {[&] {
             data.edit();
             data.setValue("Cognome", "x");
         },
         dberr::UnknownField},
        {[&] { bind("Inesistente"); }, dberr::UnknownTable},
        {[&] { bind("SELECT Nome FROM"); }, dberr::StatementFailed},
        {[&] {
             data.setConnection("chiusa");
             data.refresh();
         },
         dberr::OpenFailed},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(errorNumber<DatabaseError>(cases[i].first), cases[i].second) << "case " << i;
}

TEST_F(DataControlTest, DeletedRowLeavesNoCurrentRowUntilMoved) {
    bind("Soci");
    data.findFirst("Nome", "Bruno");
    data.deleteCurrent();
    EXPECT_FALSE(data.hasCurrent());
    EXPECT_FALSE(data.bof());
    EXPECT_FALSE(data.eof());
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.edit(); }), dberr::NoCurrentRow);
    data.moveNext();
    EXPECT_EQ(name(), "anna");
    EXPECT_EQ(rows("Soci"), 3);

    data.moveLast();
    data.deleteCurrent();
    data.moveNext();
    EXPECT_TRUE(data.eof());
    data.findFirst("Nome", "Anna");
    data.deleteCurrent();
    data.movePrevious();
    EXPECT_TRUE(data.bof());
    EXPECT_EQ(data.recordCount(), 1);
}

TEST_F(DataControlTest, SingleTableQueryIsUpdatable) {
    bind("SELECT Nome FROM Soci WHERE Credito > ? ORDER BY Nome DESC", {1.0});
    EXPECT_EQ(data.recordCount(), 2);
    EXPECT_EQ(data.fieldNames(), QStringList{"Nome"});
    EXPECT_EQ(name(), "anna");

    data.edit();
    data.setValue("Credito", 20); // a column the query does not read
    data.setValue("Nome", "Annalisa");
    data.update();
    EXPECT_EQ(name(), "Annalisa");
    EXPECT_EQ(platform::scalar(db, "SELECT Credito FROM Soci WHERE Nome = ?", {"Annalisa"}).toDouble(), 20.0);

    data.addNew();
    data.setValue("Nome", "Fabio");
    data.update();
    EXPECT_EQ(name(), "Fabio");
    data.deleteCurrent();
    data.moveFirst();
    data.deleteCurrent();
    EXPECT_EQ(platform::scalar(db, "SELECT group_concat(Nome) FROM Soci ORDER BY Id").toString(),
              "Anna,Bruno,Carla");
}

TEST_F(DataControlTest, OnlyPlainSingleTableQueriesAreUpdatable) {
    const std::vector<std::pair<QString, bool>> cases{
        {"SELECT * FROM Soci", true},
        {"SELECT s.Nome, s.Id FROM Soci AS s WHERE s.Id IN (SELECT IdSocio FROM IscrizioniAttività) ORDER BY "
         "1",
         true},
        {"select Nome from \"soci\" s order by Nome, Id", true},
        {"SELECT Nome FROM Soci -- i soci, tutti\nWHERE Id > 0", true},
        {"SELECT Soci.Nome, attività FROM Soci JOIN IscrizioniAttività ON IdSocio = Id", false},
        {"SELECT Soci.Nome, attività FROM Soci, IscrizioniAttività WHERE IdSocio = Id", false},
        {"SELECT Nome, count(*) AS N FROM Soci GROUP BY Nome", false},
        {"SELECT count(*) AS N FROM Soci", false},
        {"SELECT DISTINCT Nome FROM Soci", false},
        {"SELECT Nome FROM Soci UNION SELECT attività FROM IscrizioniAttività", false},
        {"SELECT * FROM Attivi", false},
    };
    for (const auto& [sql, updatable] : cases) {
        bind(sql);
        ASSERT_TRUE(data.hasCurrent()) << sql.toStdString();
        const int number = errorNumber<DatabaseError>([&] { data.edit(); });
        EXPECT_EQ(number, updatable ? 0 : dberr::NotUpdatable) << sql.toStdString();
        data.cancelUpdate();
    }
    // The ORDER BY 1 above still sorted by the query's own first column.
    bind(cases[1].first);
    EXPECT_EQ(data.value("Nome").toString(), "Anna");
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.deleteCurrent(); }), 0);
    bind("SELECT count(*) AS N FROM Soci");
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.addNew(); }), dberr::NotUpdatable);
    EXPECT_EQ(errorNumber<DatabaseError>([&] { data.deleteCurrent(); }), dberr::NotUpdatable);
}

TEST_F(DataControlTest, NonAsciiNamesMatchWithoutRegardToCase) {
    for (const QString& source : {QString("ISCRIZIONIATTIVITÀ"),
                                  QString("SELECT ATTIVITà FROM iscrizioniattività WHERE attività = ?")}) {
        bind(source, {"Boxe"});
        data.addNew();
        data.setValue("ATTIVITÀ", "Pilates");
        data.setValue("idsocio", 2);
        data.update();
        EXPECT_EQ(data.value("Attività").toString(), "Pilates") << source.toStdString();
    }
    EXPECT_EQ(rows("IscrizioniAttività"), 4);
    bind("IscrizioniAttività");
    EXPECT_TRUE(data.findLast("ATTIVITÀ", "pilates"));
    EXPECT_EQ(data.position(), 3);
}

TEST_F(DataControlTest, LongTableWalksAndFindsAcrossItsReads) {
    platform::exec(db, "CREATE TABLE Molti (N INTEGER, T TEXT)");
    {
        platform::Transaction work(db);
        for (int n = 1; n <= 1000; ++n)
            platform::exec(db, "INSERT INTO Molti VALUES (?, ?)", {n, QString("riga %1").arg(n)});
        platform::exec(db, "DELETE FROM Molti WHERE N % 7 = 0"); // gaps among the keys
        work.commit();
    }
    QList<int> expected;
    for (int n = 1; n <= 1000; ++n)
        if (n % 7 != 0)
            expected << n;
    bind("Molti");
    ASSERT_EQ(data.recordCount(), expected.size());
    QList<int> forward;
    for (; !data.eof(); data.moveNext())
        forward << data.value("N").toInt();
    EXPECT_EQ(forward, expected);
    QList<int> backward;
    for (data.moveLast(); !data.bof(); data.movePrevious())
        backward.prepend(data.record().value("n").toInt());
    EXPECT_EQ(backward, expected);

    EXPECT_TRUE(data.findFirst("T", "RIGA 999"));
    EXPECT_EQ(data.position(), expected.indexOf(999));
    EXPECT_TRUE(data.findPrevious([](const QSqlRecord& r) { return r.value("N").toInt() < 3; }));
    EXPECT_EQ(data.value("N").toInt(), 2);
    EXPECT_TRUE(data.findLast("N", 1));
    EXPECT_EQ(data.position(), 0);
    EXPECT_FALSE(data.findNext("N", 1));
    EXPECT_TRUE(data.findNext([](const QSqlRecord& r) { return r.value("T").toString().endsWith("500"); }));
    EXPECT_EQ(data.value("N").toInt(), 500);
    data.moveNext();
    EXPECT_EQ(data.value("N").toInt(), 501);
}

TEST_F(DataControlTest, TableRowsChangedElsewhereShowOnTheNextRead) {
    bind("Soci");
    data.moveLast();
    EXPECT_EQ(name(), "Carla"); // read with the rows before it
    platform::exec(db, "UPDATE Soci SET Nome = ? WHERE Nome = ?", {"Anita", "Anna"});
    DataControl other;
    other.setConnection(kDcConn);
    other.setRecordSource("Soci");
    other.refresh();
    ASSERT_TRUE(other.findFirst("Nome", "Bruno"));
    other.deleteCurrent();
    data.moveFirst();
    EXPECT_EQ(name(), "Anita");

    // The row deleted through the other control is still counted and can be stood on, but it has
    // no values and no longer matches a find.
    data.moveNext();
    EXPECT_TRUE(data.hasCurrent());
    EXPECT_FALSE(data.value("Nome").isValid());
    EXPECT_FALSE(data.record().value("Nome").isValid());
    EXPECT_EQ(errorNumber([&] { data.edit(); }), dberr::RowMissing);
    EXPECT_EQ(data.recordCount(), 4);
    EXPECT_FALSE(data.findFirst([](const QSqlRecord& r) { return r.value("Nome").isNull(); }));
    EXPECT_TRUE(data.findFirst("Credito", 0));
    EXPECT_EQ(name(), "Carla");
}

namespace {

// Walks every match of a find in one direction, as positions.
QList<int> matches(DataControl& data, const std::function<bool(bool first)>& find) {
    QList<int> found;
    for (bool ok = find(true); ok; ok = find(false))
        found << data.position();
    return found;
}

} // namespace

// The database's find must agree with the rule a C++ walk applies, row for row, both ways, on a
// table and on a query with an order of its own.
TEST_F(DataControlTest, FieldFindsAgreeWithTheWalkTheyReplace) {
    platform::exec(db, "CREATE TABLE Valori (T TEXT, I INTEGER, R REAL, X, D TEXT)");
    const std::vector<QVariantList> rows{
        {"Èrica", 12, 1.5, 12, "2026-03-01"},          {"èrica", QVariant(), 12.0, "12", "2026-03-01"},
        {"ERICA", 7, QVariant(), "abc", "2026-03-02"}, {QVariant(), 12, 0.0, QVariant(), QVariant()},
        {"12", 12.0, 12, "ABC", "2026-03-01"},         {"12.0", -3, 1.5, 12.5, "2026-3-1"},
        {"erica", 0, 7, "Àbc", "2026-03-01"},          {"", 1, 1, true, ""},
    };
    for (const QVariantList& row : rows)
        platform::exec(db, "INSERT INTO Valori VALUES (?, ?, ?, ?, ?)", row);
    const std::vector<std::pair<QString, QVariant>> cases{
        {"T", "erica"},      {"T", "ÈRICA"},
        {"T", QVariant()},   {"T", 12},
        {"T", "12"},         {"T", ""},
        {"I", 12},           {"I", "12"},
        {"I", "12.0"},       {"I", QVariant()},
        {"I", true},         {"I", "x"},
        {"R", 1.5},          {"R", "1.5"},
        {"R", 12},           {"X", 12},
        {"X", "12"},         {"X", "abc"},
        {"X", "àBC"},        {"X", QVariant()},
        {"D", "2026-03-01"}, {"D", QDate(2026, 3, 1).toString(Qt::ISODate)},
        {"D", "2026-03-1"},
    };
    for (const QString& source : {QString("Valori"), QString("SELECT * FROM Valori ORDER BY D DESC, T")}) {
        bind(source);
        for (const auto& [field, value] : cases) {
            const auto rule = [field = field, value = value](const QSqlRecord& r) {
                return DataControl::sameValue(r.value(field), value);
            };
            const QString what = source + " " + field + " = " + value.toString();
            const QList<int> walkedForward =
                matches(data, [&](bool first) { return first ? data.findFirst(rule) : data.findNext(rule); });
            const QList<int> forward = matches(data, [&](bool first) {
                return first ? data.findFirst(field, value) : data.findNext(field, value);
            });
            EXPECT_EQ(forward, walkedForward) << what.toStdString();
            const QList<int> walkedBackward = matches(
                data, [&](bool first) { return first ? data.findLast(rule) : data.findPrevious(rule); });
            const QList<int> backward = matches(data, [&](bool first) {
                return first ? data.findLast(field, value) : data.findPrevious(field, value);
            });
            EXPECT_EQ(backward, walkedBackward) << what.toStdString();
        }
    }
    // A few answers by hand, so that both sides agreeing on nothing cannot pass.
    bind("Valori");
    EXPECT_EQ(matches(data,
                      [&](bool first) {
                          return first ? data.findFirst("T", "erica") : data.findNext("T", "erica");
                      }),
              (QList<int>{2, 6}));
    EXPECT_EQ(matches(data,
                      [&](bool first) {
                          return first ? data.findFirst("T", "ÈRICA") : data.findNext("T", "ÈRICA");
                      }),
              (QList<int>{0, 1}));
    EXPECT_EQ(
        matches(data, [&](bool first) { return first ? data.findFirst("X", 12) : data.findNext("X", 12); }),
        (QList<int>{0, 1}));
    EXPECT_EQ(
        matches(data,
                [&](bool first) { return first ? data.findFirst("I", "12") : data.findNext("I", "12"); }),
        (QList<int>{0, 3, 4}));
}

// After a delete the find goes on from the gap; rows added elsewhere after the refresh are found by
// neither kind of find, and rows deleted elsewhere by neither either.
TEST_F(DataControlTest, FindsKeepToTheRowsOfTheRefresh) {
    for (const QString& source : {QString("Soci"), QString("SELECT * FROM Soci ORDER BY Nome DESC")}) {
        SCOPED_TRACE(source.toStdString());
        platform::exec(db, "DELETE FROM Soci");
        for (const char* n : {"Anna", "Bruno", "anna", "Carla"})
            platform::exec(db, "INSERT INTO Soci (Nome, Credito) VALUES (?, 0)", {n});
        bind(source);
        ASSERT_TRUE(data.findFirst("Nome", "anna"));
        const QString deleted = name();
        data.deleteCurrent();
        ASSERT_TRUE(data.findNext("Nome", "ANNA"));
        EXPECT_NE(name(), deleted);
        EXPECT_FALSE(data.findNext("Nome", "anna"));
        EXPECT_TRUE(data.findPrevious("Nome", "Bruno") || data.findNext("Nome", "Bruno"));

        DataControl other;
        other.setConnection(kDcConn);
        other.setRecordSource("Soci");
        other.refresh();
        other.addNew();
        other.setValue("Nome", "Dario");
        other.setValue("Credito", 0);
        other.update();
        ASSERT_TRUE(other.findFirst("Nome", "Carla"));
        other.deleteCurrent();

        EXPECT_EQ(data.recordCount(), 3);
        data.moveFirst();
        EXPECT_FALSE(data.findNext("Nome", "dario")) << "the row added elsewhere";
        EXPECT_FALSE(
            data.findNext([](const QSqlRecord& r) { return r.value("Nome").toString() == "Dario"; }));
        EXPECT_FALSE(data.findFirst("Nome", "Carla"));
        QStringList walked;
        for (data.moveFirst(); !data.eof(); data.moveNext())
            walked << data.value("Nome").toString();
        EXPECT_EQ(walked.size(), 3); // the row deleted elsewhere is walked, without values
        EXPECT_TRUE(walked.contains(QString()));
    }
}

// A query with more rows than it reads at refresh takes the rest of its keys when they are needed,
// and a write through another control does not change which rows it walks.
TEST_F(DataControlTest, LongQueryReadsItsKeysWhenNeeded) {
    {
        platform::Transaction work(db);
        for (int n = 1; n <= 500; ++n)
            platform::exec(db, "INSERT INTO Soci (Nome, Credito) VALUES (?, ?)",
                           {QString("Socio %1").arg(n), n % 10});
        work.commit();
    }
    bind("SELECT Nome, Credito FROM Soci WHERE Credito >= ? ORDER BY Credito DESC, Id", {5.0});
    EXPECT_EQ(data.value("Nome").toString(), "Anna");
    EXPECT_EQ(data.recordCount(), 252); // 250 new members, Anna and anna

    DataControl other;
    other.setConnection(kDcConn);
    other.setRecordSource("Soci");
    other.refresh();
    ASSERT_TRUE(other.findFirst("Nome", "Socio 495"));
    other.deleteCurrent();
    other.addNew();
    other.setValue("Nome", "Nuovo");
    other.setValue("Credito", 9);
    other.update();

    QStringList names;
    for (; !data.eof(); data.moveNext())
        names << data.value("Nome").toString();
    ASSERT_EQ(names.size(), 252);
    EXPECT_EQ(names[1], "Socio 9");
    EXPECT_FALSE(names.contains("Nuovo"));
    EXPECT_TRUE(names.contains(QString())); // Socio 495, deleted after the refresh
    EXPECT_EQ(data.recordCount(), 252);
    data.moveLast();
    EXPECT_EQ(data.value("Nome").toString(), names.back());
    EXPECT_TRUE(data.findPrevious("Nome", "Socio 19"));
    const auto mark = data.bookmark();
    data.moveFirst();
    data.setBookmark(mark);
    EXPECT_EQ(data.value("Nome").toString(), "Socio 19");
}

// The control keeps its statements prepared; a connection opened again under the same name gets
// them prepared anew rather than failing.
TEST_F(DataControlTest, ReadsAgainAfterTheConnectionIsOpenedAgain) {
    for (const QString& source : {QString("Soci"), QString("SELECT Nome FROM Soci WHERE Credito > ?")}) {
        bind(source, {1.0});
        db = {};
        platform::closeDatabase(kDcConn);
        db = platform::openDatabase(kDcConn, path("archivio.db"), {});
        data.refresh();
        EXPECT_EQ(name(), "Anna") << source.toStdString();
        EXPECT_TRUE(data.findFirst("Nome", "ANNA"));
    }
}

// The rows a control reads again at every run come from the engine straight: each value and each
// field must be the driver's, whatever the first row holds and however the values are bound.
TEST_F(DataControlTest, ReadsTheDriversValuesAndFields) {
    platform::exec(db, "CREATE TABLE Misto (N INTEGER, R REAL, T TEXT, B BLOB, U, D NUMERIC)");
    platform::exec(
        db, "INSERT INTO Misto VALUES (1, 1.5, 'uno', x'00ff', NULL, '2024-01-01'), "
            "(2, NULL, NULL, NULL, 7, 3), (3, 2.0, '', x'', 'testo', NULL), (4, 2.5, 'è', NULL, 1.25, 4)");
    const QString few = "SELECT * FROM Misto WHERE N >= ? ORDER BY N DESC";
    const QString whole =
        "SELECT U, count(*) AS Quanti, sum(R) FROM Misto WHERE N >= ? GROUP BY U ORDER BY U";
    const QVariantList firsts{1, 2, 3, 4, 5, qlonglong(2), 2.5, true, "3", QString(), QVariant()};
    // A table's fields are those of its statement without rows.
    const auto sameAsDriver = [&](const QString& source, const QString& sql, const QVariantList& params,
                                  const QString& fieldsSql = {}) {
        const std::string what = (source + " " + params.value(0).toString()).toStdString();
        bind(source, params);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ASSERT_TRUE(q.prepare(sql)) << what;
        for (qsizetype i = 0; i < params.size(); ++i)
            q.bindValue(static_cast<int>(i), params[i]);
        ASSERT_TRUE(q.exec()) << what;
        QSqlRecord fields = fieldsSql.isEmpty() ? q.record() : platform::exec(db, fieldsSql).record();
        fields.clearValues();
        EXPECT_TRUE(data.fields() == fields) << what;
        for (int i = 0; i < fields.count() && i < data.fields().count(); ++i)
            EXPECT_EQ(data.fields().field(i).typeID(), fields.field(i).typeID()) << what << " field " << i;
        while (q.next()) {
            ASSERT_TRUE(data.hasCurrent()) << what;
            const QVariantList values = data.values();
            ASSERT_EQ(values.size(), fields.count()) << what;
            for (int i = 0; i < fields.count(); ++i) {
                EXPECT_EQ(values[i].typeId(), q.value(i).typeId()) << what << " column " << i;
                EXPECT_EQ(values[i].isNull(), q.value(i).isNull()) << what << " column " << i;
                EXPECT_EQ(values[i], q.value(i)) << what << " column " << i;
            }
            data.moveNext();
        }
        EXPECT_TRUE(data.eof()) << what;
    };
    for (int pass = 0; pass < 2; ++pass) { // the second pass meets every statement kept prepared
        for (const QVariant& first : firsts) {
            sameAsDriver(few, few, {first});
            sameAsDriver(whole, whole, {first});
        }
        sameAsDriver("Misto", "SELECT * FROM Misto", {}, "SELECT * FROM Misto LIMIT 0");
    }
}

namespace {

// Long lists as the windows open them: a table walked by key, a one-table query in an index's order
// (its keys read a page at a time), one the engine sorts (every key read at once), and one whose
// value the driver binds itself. Each reads Id first.
struct LongList {
    const char* what;
    QString source;
    QString sql; // the same rows in the same order, for a plain run
    QVariantList params;
};

const LongList kLongLists[] = {
    {"table", "Lista", "SELECT Id FROM Lista ORDER BY rowid", {}},
    {"index order", "SELECT Id, Nome FROM Lista ORDER BY Ordine", "SELECT Id FROM Lista ORDER BY Ordine", {}},
    {"sorted",
     "SELECT Id, Nome FROM Lista WHERE Nome <> '' ORDER BY Nome",
     "SELECT Id FROM Lista WHERE Nome <> '' ORDER BY Nome",
     {}},
    {"bound by the driver",
     "SELECT Id, Nome FROM Lista WHERE Data >= ? ORDER BY Ordine",
     "SELECT Id FROM Lista WHERE Data >= ? ORDER BY Ordine",
     {QDate(2020, 1, 1)}},
};

// Past the rows a refresh reads whole (16), past the first page of keys (4096 after them).
constexpr int kListRows = 4300;

} // namespace

// While a long list stands on any of its rows, another desk writes the register at once: no
// statement of the control is left open between calls.
TEST_F(DataControlTest, LongListsHoldNoLockWhileTheyWait) {
    fillList(kListRows);
    for (const LongList& list : kLongLists) {
        SCOPED_TRACE(list.what);
        bind(list.source, list.params);
        EXPECT_TRUE(writableAtOnce(db)) << "on the first row";
        for (const int at : {20, 4200}) { // past the first rows, past the first page of keys
            while (data.position() < at && !data.eof())
                data.moveNext();
            ASSERT_TRUE(data.hasCurrent());
            EXPECT_TRUE(data.value("Id").isValid());
            EXPECT_TRUE(writableAtOnce(db)) << "on row " << at;
        }
        EXPECT_TRUE(data.findPrevious("Id", 7));
        EXPECT_TRUE(writableAtOnce(db)) << "after a find";
        EXPECT_EQ(data.recordCount(), kListRows);
        data.moveLast();
        EXPECT_TRUE(writableAtOnce(db)) << "on the last row";
    }
}

// Another desk adds, deletes and moves rows in the order while a long list is walked, before and
// after its first page of keys: the rows walked before keep their order, the rows added stay out,
// and every row that was there is walked once, wherever it went.
TEST_F(DataControlTest, LongListsWalkEachRowOnceWhileOtherDesksWrite) {
    struct Change {
        const char* what;
        QString sql; // %1: Id of the row `ahead` of the one stood on, %2: Id of the row `behind`
        int ahead;
        int behind;
        bool moves; // rows may come in another order than at the refresh
    };
    const Change changes[] = {
        {"rows added at both ends and inside",
         "INSERT INTO Lista (Ordine, Nome, Data) VALUES (-1, 'N-00001', '2024-01-01'), "
         "(2500, 'N002500x', '2024-01-01'), (9999999, 'N9999999', '2024-01-01')",
         0, 0, false},
        {"a row behind deleted", "DELETE FROM Lista WHERE Id = %2", 0, 3, false},
        {"a row ahead deleted", "DELETE FROM Lista WHERE Id = %1", 30, 0, false},
        {"a row ahead moved behind", "UPDATE Lista SET Ordine = -1, Nome = 'N-00001' WHERE Id = %1", 300, 0,
         true},
        {"a row far ahead moved behind", "UPDATE Lista SET Ordine = -1, Nome = 'N-00001' WHERE Id = %1", 4150,
         0, true},
        {"a row behind moved ahead", "UPDATE Lista SET Ordine = 9999999, Nome = 'N9999999' WHERE Id = %2", 0,
         3, true},
        {"rows behind deleted and moved ahead, a row ahead moved behind",
         "DELETE FROM Lista WHERE Id = %2; UPDATE Lista SET Ordine = 9999999, Nome = 'N9999999' WHERE Id = "
         "(SELECT Id FROM Lista ORDER BY Ordine LIMIT 1); UPDATE Lista SET Ordine = -1, Nome = 'N-00001' "
         "WHERE Id = %1",
         40, 1, true},
    };
    for (const LongList& list : kLongLists)
        for (const Change& change : changes)
            for (const int at : {10, 100}) {
                if (change.moves && list.source == "Lista")
                    continue; // a table's rows keep their place, their key

                SCOPED_TRACE(std::string(list.what) + ", " + change.what + ", on row " + std::to_string(at));
                db = {};
                platform::closeDatabase(kDcConn);
                QFile::remove(path("archivio.db"));
                db = platform::openDatabase(kDcConn, path("archivio.db"), {});
                fillList(kListRows);
                const QList<qint64> before = idsNow(list.sql, list.params);
                const QSet<qint64> there(before.begin(), before.end());
                bind(list.source, list.params);

                QList<qint64> walked;
                for (; data.position() < at; data.moveNext())
                    walked << data.value("Id").toLongLong();
                ASSERT_EQ(walked, before.mid(0, at));
                QString why;
                ASSERT_TRUE(
                    anotherProcessRunsAtOnce(db.databaseName(),
                                             QString(change.sql)
                                                 .replace("%1", QString::number(before[at + change.ahead]))
                                                 .replace("%2", QString::number(before[at - change.behind])),
                                             &why))
                    << why.toStdString();
                for (; !data.eof(); data.moveNext())
                    if (const QVariant id = data.value("Id"); id.isValid()) // a row deleted reads as none
                        walked << id.toLongLong();

                const QList<qint64> ids = idsNow("SELECT Id FROM Lista");
                const QSet<qint64> now(ids.begin(), ids.end());
                const QSet<qint64> walkedOnce(walked.begin(), walked.end());
                EXPECT_EQ(walkedOnce.size(), walked.size()) << "a row twice";
                for (const qint64 id : walked)
                    EXPECT_TRUE(there.contains(id)) << "row " << id << " was not there at the refresh";
                for (const qint64 id : before)
                    EXPECT_TRUE(!now.contains(id) || walkedOnce.contains(id)) << "row " << id << " left out";
                // A row deleted ahead may still be walked, as the control read it before.
                for (qsizetype i = 1, previous = 0; !change.moves && i < walked.size(); ++i) {
                    const qsizetype place = before.indexOf(walked[i], previous);
                    EXPECT_GT(place, previous) << "row " << walked[i] << " out of order";
                    previous = std::max(place, previous);
                }
            }
}

// This desk changes a long list's table between its reads, inside a unit of work not yet committed
// (the file's data version moves only at a commit): the list reads its keys again all the same, and
// walks every row once, neither skipping one nor walking one twice.
TEST_F(DataControlTest, ALongListWalksEachRowOnceWhileThisDeskWritesInAUnit) {
    fillList(kListRows);
    const struct {
        const char* what;
        QString sql; // %1: Id of a row behind the one stood on
    } changes[] = {
        {"a row behind deleted", "DELETE FROM Lista WHERE Id = %1"},
        {"a row behind moved ahead", "UPDATE Lista SET Ordine = 9999999 WHERE Id = %1"},
    };
    const LongList& list = kLongLists[1]; // in an index's order: its keys read a page at a time
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        const QList<qint64> before = idsNow(list.sql, list.params);
        bind(list.source, list.params);
        QList<qint64> walked;
        for (; data.position() < 10; data.moveNext())
            walked << data.value("Id").toLongLong();
        platform::Transaction unit(db);
        platform::exec(db, QString(change.sql).arg(before[5]));
        for (; !data.eof(); data.moveNext())
            if (const QVariant id = data.value("Id"); id.isValid()) // a row deleted reads as none
                walked << id.toLongLong();
        const QSet<qint64> walkedOnce(walked.begin(), walked.end());
        EXPECT_EQ(walkedOnce.size(), walked.size()) << "a row twice";
        for (const qint64 id : before)
            EXPECT_TRUE(id == before[5] || walkedOnce.contains(id)) << "row " << id << " left out";
    }
}

// A row the register does not give (another desk holding it, a damaged page) is never shown as a
// row with nothing in it: reading it throws, in a table walked by key and in a one-table query, and
// once the cause is gone the row reads as it is.
TEST_F(DataControlTest, RowsTheRegisterDoesNotGiveThrow) {
    fillList(600);
    platform::exec(db, "PRAGMA busy_timeout = 100"); // the program's wait, shortened
    // Stands on a row whose values the control does not hold, so that the next read of them
    // asks the file: a table's row just written, a sorted list's row past its first ones.
    const auto standUnread = [&](const QString& source) {
        bind(source);
        if (source == "Lista") {
            for (int i = 0; i < 300; ++i)
                data.moveNext();
            data.edit();
            data.setValue("Data", "2024-02-02");
            data.update();
        } else {
            for (int i = 0; i < 16; ++i)
                data.moveNext();
        }
        return data.bookmark();
    };
    const auto expectThrown = [&](bool damaged) {
        try {
            const QVariant value = data.value("Nome");
            ADD_FAILURE() << "read as '" << value.toString().toStdString() << "'";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.busy(), !damaged) << e.description().toStdString();
            EXPECT_EQ(e.damage().isEmpty(), !damaged) << e.description().toStdString();
        }
    };
    for (const QString& source :
         {QString("Lista"), QString("SELECT Id, Nome FROM Lista ORDER BY Nome DESC")}) {
        SCOPED_TRACE(source.toStdString());
        const qint64 key = standUnread(source);
        const QString expected =
            platform::scalar(db, "SELECT Nome FROM Lista WHERE Id = ?", {key}).toString();
        standUnread(source);
        {
            HeldLock lock(db.databaseName(), HeldLock::Exclusive);
            ASSERT_TRUE(lock.held());
            expectThrown(false);
        }
        EXPECT_EQ(name(), expected);

        // The page holding the row is damaged behind the connection's back, the file's change
        // counter moved so that the connection reads the file again.
        standUnread(source);
        db = {};
        QFile file(path("archivio.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(expected.toUtf8());
        ASSERT_GT(at, 0);
        const int pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
        bytes[at - at % pageSize] = 0x7f; // no kind of page
        qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 24) + 1, bytes.data() + 24);
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        db = QSqlDatabase::database(kDcConn);
        expectThrown(true);

        db = {};
        platform::closeDatabase(kDcConn);
        QFile::remove(path("archivio.db"));
        db = platform::openDatabase(kDcConn, path("archivio.db"), {});
        fillList(600);
        platform::exec(db, "PRAGMA busy_timeout = 100");
    }
}

// What the operator asks of a control while another desk holds the register fails busy after one
// wait, never two or three: no statement the engine refused busy runs again through the driver, and
// a failed move does not try its way back through the same held register.
TEST_F(DataControlTest, ARegisterHeldElsewhereKeepsTheOperatorWaitingOnce) {
    fillList(600);
    ASSERT_TRUE(platform::waitWhenBusy(db, 100));                           // the program's wait, shortened
    const QString sorted = "SELECT Id, Nome FROM Lista ORDER BY Nome DESC"; // its keys read whole
    const QString indexed = "SELECT Id, Nome FROM Lista ORDER BY Ordine";   // its keys read as needed
    struct Case {
        const char* what;
        QString source;
        std::function<void()> ask;
        QVariantList params = {};
    };
    const Case cases[] = {
        {"a list read again", sorted, [&] { data.refresh(); }},
        {"a table read again", "Lista", [&] { data.refresh(); }},
        {"a list's last row", indexed, [&] { data.moveLast(); }},
        {"a table's last row", "Lista", [&] { data.moveLast(); }},
        {"a row not yet read", indexed,
         [&] {
             for (int i = 0; i < 40; ++i)
                 data.moveNext();
         }},
        {"a move asked on the window's bar", "Lista",
         [&] {
             platform::moveAsAsked(
                 &data, [&] { data.moveLast(); },
                 [](const std::exception& e, bool) {
                     throw DatabaseError(*dynamic_cast<const DatabaseError*>(&e));
                 });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bind(c.source, c.params);
        data.moveNext(); // away from the first row, so that a failed move has somewhere to go back
        HeldLock lock(db.databaseName(), HeldLock::Exclusive);
        ASSERT_TRUE(lock.held());
        expectRefusedBusyAfterOneWait(c.ask);
    }
}

// A statement kept prepared that the engine refused busy is never prepared and run again for the same
// operation: the operator would only wait as long again for the same answer. One whose connection was
// closed and opened again since is prepared anew, and reads. Both a statement the driver runs for its
// searches (a value it binds its own way) and a short list a control reads again.
TEST_F(DataControlTest, AStatementRefusedBusyIsNeverPreparedAgainButOneOfAConnectionOpenedAgainIs) {
    const QDate since(2020, 1, 1); // a value the driver binds itself
    const struct {
        const char* what;
        std::function<QVariant()> read;
    } cases[] = {
        {"a search kept prepared",
         [&] { return platform::scalar(db, "SELECT count(*) FROM Soci WHERE ? IS NOT NULL", {since}); }},
        {"a short list read again",
         [&] {
             data.refresh();
             return data.value("Nome");
         }},
    };
    bind("SELECT Id, Nome FROM Soci WHERE ? IS NOT NULL ORDER BY Nome DESC", {since});
    const QVariantList answers{4, "anna"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.read(), answers[static_cast<qsizetype>(i)]); // prepared and kept
        ASSERT_TRUE(platform::waitWhenBusy(db, 100));            // the program's wait, shortened
        {
            HeldLock lock(db.databaseName(), HeldLock::Exclusive);
            ASSERT_TRUE(lock.held());
            expectRefusedBusyAfterOneWait([&] { c.read(); });
            EXPECT_TRUE(lock.release()); // held by the other process all along
        }
        // The same connection closed and opened again: its kept statements are gone.
        QSqlDatabase same = db;
        same.close();
        ASSERT_TRUE(same.open());
        EXPECT_EQ(c.read(), answers[static_cast<qsizetype>(i)]);
    }
}

// A grid's rows read through the control: the keys when the query is set, each row as the grid
// shows it, no statement open between; rows added later stay out. Rows the grid paints and the register
// does not give are never shown as empty ones nor thrown through the paint: the model asks the register
// no more and tells its window once, after the paint.
TEST_F(DataControlTest, GridRowsHoldNoLockAndTellWhatTheyCannotRead) {
    fillList(3000);
    ASSERT_TRUE(platform::waitWhenBusy(db, 100)); // the program's wait, shortened
    platform::RowsModel model;
    std::vector<DatabaseError> told;
    QObject::connect(&model, &platform::RowsModel::readFailed,
                     [&](const DatabaseError& e) { told.push_back(e); });
    QTableView grid;
    grid.setModel(&model);
    model.setQuery("SELECT Nome, Ordine FROM Lista ORDER BY Ordine DESC", db);
    ASSERT_EQ(model.rowCount(), 3000);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Nome");
    model.setHeaderData(0, Qt::Horizontal, "Socio");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Socio");
    EXPECT_EQ(model.index(0, 0).data().toString(), "N002999");
    grid.resize(300, 400);
    grid.show();
    grid.scrollTo(model.index(1500, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(1500, 1).data().toInt(), 1499);
    EXPECT_TRUE(writableAtOnce(db)) << "stood in the middle";
    platform::exec(db, "INSERT INTO Lista (Ordine, Nome) VALUES (5000, 'N005000')");
    EXPECT_EQ(model.rowCount(), 3000);
    EXPECT_EQ(model.index(2999, 0).data().toString(), "N000000");
    {
        HeldLock lock(db.databaseName(), HeldLock::Exclusive);
        ASSERT_TRUE(lock.held());
        const int waited = platform::waitsRunOut();
        // Rows the grid paints and cannot read, painted again and again.
        grid.scrollTo(model.index(2500, 0));
        for (int i = 0; i < 3; ++i) {
            grid.viewport()->repaint();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].busy()) << told[0].description().toStdString();
        EXPECT_FALSE(model.index(2500, 0).data().isValid());
        EXPECT_EQ(platform::waitsRunOut() - waited, 1) << "waits for the register, each as long";
        EXPECT_TRUE(dialogs.messages().empty()) << "told to the window, never in a box of the paint's";
        EXPECT_TRUE(errorNumber<DatabaseError>([&] { model.setQuery("Lista", db); }) != 0);
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.columnCount(), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1u);
    model.setQuery("Lista", db);
    EXPECT_EQ(model.rowCount(), 3001);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Id");
    EXPECT_EQ(model.index(3000, 2).data().toString(), "N005000"); // asked again once set again
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}
