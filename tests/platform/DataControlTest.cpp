#include "platform/DataControl.h"
#include "ErrorNumber.h"
#include "Fixture.h"
#include "platform/Database.h"

using platform::DatabaseError;
using platform::DataControl;
namespace dberr = platform::dberr;

namespace {

const QString kConn = QStringLiteral("dctest");

} // namespace

class DataControlTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        db = platform::openDatabase(
            kConn, path("archivio.db"),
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
        data.setConnection(kConn);
        QObject::connect(&data, &DataControl::repositioned, [this] { ++repositions; });
    }
    void TearDown() override {
        db = {};
        platform::closeDatabase(kConn);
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
    platform::exec(db, "DELETE FROM Soci WHERE Nome = ?", {"Bruno"});
    data.moveFirst();
    EXPECT_EQ(name(), "Anita");

    // The deleted row is still counted and can be stood on, but it has no values and no longer
    // matches a find.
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
