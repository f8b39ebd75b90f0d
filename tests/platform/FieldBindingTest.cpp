// Controls bound to fields: what each kind shows of a stored value and what it gives back.
#include "Fixture.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlField>
#include <QSqlRecord>
#include <memory>

namespace {

// Adds nothing to Fixture; every test below starts from the fixture's own setup.
class FieldBindingTest : public Fixture {};

// Builds a record with one field of the given name, as loadFields reads it. A Null QVariant has no
// metatype to give, so the field is then declared as text while its value stays Null.
QSqlRecord row(const QString& field, const QVariant& value) {
    QSqlRecord r;
    QSqlField f(field, value.isNull() ? QMetaType(QMetaType::QString) : value.metaType());
    f.setValue(value);
    r.append(f);
    return r;
}

// The collected value, compared by kind of content so that Null and an empty text stay apart.
void expectStored(const QVariant& actual, const QVariant& expected) {
    // On a mismatch the message shows the collected value's text, so a Null given for an empty
    // text, or the other way round, can be told apart in the output.
    EXPECT_EQ(actual.isNull(), expected.isNull()) << actual.toString().toStdString();
    // Values are compared as text, so a double 1234.5 and the text "1234.5" count as equal.
    if (!expected.isNull()) {
        EXPECT_EQ(actual.toString(), expected.toString());
    }
}

// One row of the first test: a stored value of one kind, the text the loaded control must show,
// and what collecting the untouched control must give back.
struct Shown {
    const char* what;
    platform::FieldKind kind;
    QVariant stored;
    QString text;       // what the box shows; for a tick box "1" ticked, "0" not
    QVariant collected; // what the unchanged box gives back
};

TEST_F(FieldBindingTest, EachKindShowsTheStoredValueAndGivesItBack) {
    // Text is trimmed on the way back, and a Null text comes back as an empty text, not Null. An
    // ISO date shows as day/month/year; a date stored as typed shows unchanged and comes back as
    // ISO, so "10/5/80" gives 1980-05-10. An impossible date, or one with a time, shows raw and
    // comes back Null. Amounts show with dot thousands and comma decimals. A Boolean -1 shows
    // ticked and comes back 1; a Null Boolean shows unticked and comes back 0.
    const Shown cases[] = {
        {"text", platform::FieldKind::Text, QStringLiteral("Rossi"), "Rossi", QStringLiteral("Rossi")},
        {"text with blanks", platform::FieldKind::Text, QStringLiteral(" Rossi "), " Rossi ",
         QStringLiteral("Rossi")},
        {"Null text", platform::FieldKind::Text, QVariant(), "", QString("")},
        {"ISO date", platform::FieldKind::Date, QStringLiteral("1980-05-10"), "10/05/1980",
         QStringLiteral("1980-05-10")},
        {"date stored as typed", platform::FieldKind::Date, QStringLiteral("10/5/80"), "10/5/80",
         QStringLiteral("1980-05-10")},
        {"leap day", platform::FieldKind::Date, QStringLiteral("2024-02-29"), "29/02/2024",
         QStringLiteral("2024-02-29")},
        {"impossible ISO date", platform::FieldKind::Date, QStringLiteral("2023-02-29"), "2023-02-29",
         QVariant()},
        {"ISO date and time", platform::FieldKind::Date, QStringLiteral("2024-03-01 10:00"),
         "2024-03-01 10:00", QVariant()},
        {"Null date", platform::FieldKind::Date, QVariant(), "", QVariant()},
        {"amount", platform::FieldKind::Amount, 1234.5, "1.234,50", 1234.5},
        {"negative amount", platform::FieldKind::Amount, -3.0, "-3,00", -3.0},
        {"Null amount", platform::FieldKind::Amount, QVariant(), "", QVariant()},
        {"true", platform::FieldKind::Boolean, 1, "1", 1},
        {"true as -1", platform::FieldKind::Boolean, -1, "1", 1},
        {"false", platform::FieldKind::Boolean, 0, "0", 0},
        {"Null Boolean", platform::FieldKind::Boolean, QVariant(), "0", 0},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        QWidget* control = nullptr;
        if (c.kind == platform::FieldKind::Boolean) {
            auto* tick = new QCheckBox(&window);
            // The box starts in the state opposite to the expected one, so a load that left it
            // alone would fail the check below.
            tick->setChecked(c.text == QLatin1String("0")); // the load must change it
            control = tick;
        } else {
            // The box starts with text, so an expected empty text proves the load cleared it.
            auto* box = new QLineEdit(QStringLiteral("before"), &window);
            control = box;
        }
        platform::bindField(control, QStringLiteral("Campo"), c.kind);
        platform::loadFields(&window, row(QStringLiteral("Campo"), c.stored));
        // A tick box is checked by its state; every other control is checked by the text
        // controlText reads from it.
        if (auto* tick = qobject_cast<QCheckBox*>(control))
            EXPECT_EQ(tick->isChecked(), c.text == QLatin1String("1"));
        else
            EXPECT_EQ(platform::controlText(control), c.text);
        const QVariantMap collected = platform::collectFields(&window);
        // Asserted first because value() of a missing key gives an invalid QVariant, which would
        // pass for an expected Null.
        ASSERT_TRUE(collected.contains(QStringLiteral("Campo")));
        expectStored(collected.value(QStringLiteral("Campo")), c.collected);
    }
}

// Text typed into a box and the value collecting it must give.
struct Typed {
    platform::FieldKind kind;
    const char* text;
    QVariant stored;
};

// Nothing is loaded here: the collected value comes only from parsing the box's starting text.
TEST_F(FieldBindingTest, TypedDatesAndAmountsAreStoredOrNull) {
    // Dates are day/month/year, two-digit years landing in the 1900s (85 gives 1985), and blanks
    // around them are dropped. An impossible day, an ISO text or blanks give Null. Amounts round
    // to two decimals, halves away from zero: "12,345" gives 12.35, and "1,005" gives 1.01
    // although 1.005 as a double lies just below it. "1.500" is 1500, since the dot groups
    // thousands. Two commas, a lone comma, words or nothing give Null.
    const Typed cases[] = {
        {platform::FieldKind::Date, "1/2/85", QStringLiteral("1985-02-01")},
        {platform::FieldKind::Date, " 31/12/2024 ", QStringLiteral("2024-12-31")},
        {platform::FieldKind::Date, "31/02/2024", QVariant()},
        {platform::FieldKind::Date, "2024-12-31", QVariant()},
        {platform::FieldKind::Date, "   ", QVariant()},
        {platform::FieldKind::Amount, "1.234,56", 1234.56},
        {platform::FieldKind::Amount, ",50", 0.5},
        {platform::FieldKind::Amount, "12,345", 12.35},
        {platform::FieldKind::Amount, "1,005", 1.01},
        {platform::FieldKind::Amount, "-1,005", -1.01},
        {platform::FieldKind::Amount, "-3", -3.0},
        {platform::FieldKind::Amount, "1.500", 1500.0},
        {platform::FieldKind::Amount, "1,2,3", QVariant()},
        {platform::FieldKind::Amount, ",", QVariant()},
        {platform::FieldKind::Amount, "dodici", QVariant()},
        {platform::FieldKind::Amount, "", QVariant()},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        QWidget window;
        auto* box = new QLineEdit(QString::fromUtf8(c.text), &window);
        platform::bindField(box, QStringLiteral("Campo"), c.kind);
        expectStored(platform::collectFields(&window).value(QStringLiteral("Campo")), c.stored);
    }
}

// A record holding only "sesso" fills the Sesso box, its name matched regardless of case. It
// empties every other bound control and leaves the unbound one alone. setFields then changes only
// the fields it names.
TEST_F(FieldBindingTest, LoadEmptiesMissingFieldsAndSetTouchesOnlyTheNamedOnes) {
    QWidget window;
    auto* cognome = new QLineEdit(QStringLiteral("Verdi"), &window);
    // Bound with no kind given, as plain text.
    platform::bindField(cognome, QStringLiteral("Cognome"));
    auto* sesso = new QComboBox(&window);
    // Editable, so its current text can be set to any value, not only one of the items.
    sesso->setEditable(true);
    sesso->addItems({QStringLiteral("M"), QStringLiteral("F")});
    platform::bindField(sesso, QStringLiteral("Sesso"));
    auto* note = new QPlainTextEdit(QStringLiteral("vecchie"), &window);
    platform::bindField(note, QStringLiteral("Note"));
    // Never bound: no load, set or collect may touch or report it.
    auto* libero = new QLineEdit(QStringLiteral("non legato"), &window);

    platform::loadFields(&window, row(QStringLiteral("sesso"), QStringLiteral("F")));
    EXPECT_EQ(cognome->text(), QString());
    EXPECT_EQ(sesso->currentText(), QStringLiteral("F"));
    EXPECT_EQ(note->toPlainText(), QString());
    EXPECT_EQ(libero->text(), QStringLiteral("non legato"));

    platform::setFields(&window, {{QStringLiteral("COGNOME"), QStringLiteral("Rossi")}});
    EXPECT_EQ(cognome->text(), QStringLiteral("Rossi"));
    EXPECT_EQ(sesso->currentText(), QStringLiteral("F"));

    const QVariantMap collected = platform::collectFields(&window);
    // QVariantMap keys come sorted. Each carries the name as given to bindField, whatever case the
    // record or setFields used, and the unbound box has none.
    EXPECT_EQ(collected.keys(), (QStringList{"Cognome", "Note", "Sesso"}));
}

// A window loading a data control's rows through BoundFields shows what loadFields shows of the
// control's record, row after row, at the end, and after the source changes its columns.
TEST_F(FieldBindingTest, BoundFieldsShowWhatLoadFieldsShows) {
    // One database with table Soci and three rows: one full; one with a Null name, a date text
    // that is no date and Null amount; one with Null date and Null Boolean.
    platform::openDatabase(
        QStringLiteral("campi"), path(QStringLiteral("campi.db")),
        {{1,
          {QStringLiteral("CREATE TABLE Soci (Cognome TEXT, DataNascita TEXT, Quota REAL, Attivo INTEGER)"),
           QStringLiteral("INSERT INTO Soci VALUES ('Rossi', '1980-05-10', 1234.5, 1), "
                          "(NULL, 'non data', NULL, 0), ('Bianchi', NULL, 3, NULL)")}}});
    // Held by pointer so it can be destroyed before its connection is closed at the end.
    auto soci = std::make_unique<platform::DataControl>();
    soci->setConnection(QStringLiteral("campi"));
    soci->setRecordSource(QStringLiteral("Soci"));
    soci->refresh();

    // Builds the same five controls in any window given, so both windows match control for
    // control. COGNOME differs in case from the column Cognome. Assente matches no column, and it
    // starts with text so that emptying it shows.
    const auto window = [](QWidget& w) {
        platform::bindField(new QLineEdit(QStringLiteral("prima"), &w), QStringLiteral("COGNOME"));
        platform::bindField(new QLineEdit(&w), QStringLiteral("DataNascita"), platform::FieldKind::Date);
        platform::bindField(new QLineEdit(&w), QStringLiteral("Quota"), platform::FieldKind::Amount);
        platform::bindField(new QCheckBox(&w), QStringLiteral("Attivo"), platform::FieldKind::Boolean);
        platform::bindField(new QLineEdit(QStringLiteral("prima"), &w), QStringLiteral("Assente"));
    };
    QWidget bound, loaded;
    window(bound);
    window(loaded);
    // Only the first window goes through BoundFields; the second is filled by loadFields straight
    // from the control's current record.
    platform::BoundFields fields(&bound);
    const auto same = [&](const char* where) {
        SCOPED_TRACE(where);
        fields.load(*soci);
        platform::loadFields(&loaded, soci->record());
        EXPECT_EQ(platform::collectFields(&bound), platform::collectFields(&loaded));
        // Both windows were built by the same lambda, so their line edits come in the same order
        // and can be paired by index.
        const QList<QLineEdit*> a = bound.findChildren<QLineEdit*>(), b = loaded.findChildren<QLineEdit*>();
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i]->text(), b[i]->text());
    };
    same("first row");
    soci->moveNext();
    same("second row");
    soci->moveNext();
    same("third row");
    soci->moveNext();
    // A fourth moveNext on three rows leaves the control past the last row; both windows must show
    // the same for whatever record() then holds.
    same("past the end");
    // The new source has two columns in reversed order and no date column, so BoundFields must
    // follow the changed column set rather than the one it first saw.
    soci->setRecordSource(QStringLiteral("SELECT Quota, Cognome FROM Soci WHERE Cognome IS NOT NULL"));
    soci->refresh();
    same("fewer columns in another order");
    // Index 1 is the DataNascita box, the second line edit made; with its column gone it must be
    // emptied.
    EXPECT_EQ(bound.findChildren<QLineEdit*>()[1]->text(), QString()); // the date is read no more
    // The data control goes before its connection is closed.
    soci.reset();
    platform::closeDatabase(QStringLiteral("campi"));
}

} // namespace
