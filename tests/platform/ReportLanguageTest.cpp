// The report engine's languages: formulas, selection formulas, the template format, the
// read-only check on a template's query, and the printed formats of values.
#include "ErrorNumber.h"
#include "platform/Clock.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFormula.h"
#include "platform/report/ReportTemplate.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::report;

namespace {} // namespace

// Each case pairs a raw formula with the name and value it must split into. The value keeps
// leading, doubled and inner spaces and apostrophes as written. An empty pair of quotes gives an
// empty value, and doubled double quotes inside a double-quoted value read back as one.
TEST(ReportFormulaTest, NamedFormulasKeepTheirTextAsPassed) {
    struct Case {
        QString text;
        QString name;
        QString value;
    };
    const Case cases[] = {
        {"Titolo = \" Iscritti ai turni  'dell'attività  Yoga\"", "Titolo",
         " Iscritti ai turni  'dell'attività  Yoga"},
        {"DATI RICERCA= 'Inizio periodo di osservazione 01/03/2024 Importo pagamenti minimo 1234,5'",
         "DATI RICERCA", "Inizio periodo di osservazione 01/03/2024 Importo pagamenti minimo 1234,5"},
        {"Titolo = \"\"", "Titolo", ""},
        {"Titolo=\"Dice \"\"ciao\"\"\"", "Titolo", "Dice \"ciao\""},
    };
    for (const Case& c : cases) {
        const auto f = parseNamedFormula(c.text);
        // ASSERT_TRUE ends the whole test at the first unparsed case, so f is never dereferenced
        // when empty.
        ASSERT_TRUE(f) << c.text.toStdString();
        EXPECT_EQ(f->name, c.name);
        EXPECT_EQ(f->value, c.value);
    }
    // Blank or whitespace-only text gives an empty result rather than an error, unlike the
    // malformed texts of the next test, which throw.
    EXPECT_FALSE(parseNamedFormula(""));
    EXPECT_FALSE(parseNamedFormula("   "));
}

// titleFormula must quote each title so that parseNamedFormula reads back the same text under the
// name Titolo. The titles cover a leading space, inner double quotes, an apostrophe and the empty
// title.
TEST(ReportFormulaTest, ATitleFormulaGivesTheTitleBackWhateverQuotesItHolds) {
    for (const QString title :
         {" Soci nati tra 01/01/1980 e 31/12/1990", "Città \"Centro\"", "L'Aquila", ""}) {
        const auto f = parseNamedFormula(titleFormula(title));
        ASSERT_TRUE(f) << title.toStdString();
        EXPECT_EQ(f->name, QStringLiteral("Titolo"));
        EXPECT_EQ(f->value, title);
    }
}

// Each text must throw a ReportError numbered 505: no equals sign, an unquoted value, an unclosed
// quote, no name, text after the closing quote, and a single quote closed by a double one.
TEST(ReportFormulaTest, MalformedNamedFormulasAreRefused) {
    for (const QString text :
         {"Titolo \"x\"", "Titolo = x", "Titolo = \"x", "= \"x\"", "Titolo = \"a\" b\"", "Titolo = 'a\""})
        EXPECT_EQ(errorNumber<ReportError>([&] { parseNamedFormula(text); }), 505) << text.toStdString();
}

namespace {

// The declared kinds drive the type checks at bind time. Data is Text, so the date cases compare
// against its ISO text. In kRows, row 3 has a null Abilitato, and row 4 has only an Id and an
// integer 1 for Abilitato.
const std::vector<FieldInfo> kFields = {{"Id", report::FieldKind::Number},
                                        {"Cognome", report::FieldKind::Text},
                                        {"Abilitato", report::FieldKind::Boolean},
                                        {"Data", report::FieldKind::Text},
                                        {"NumeroAttività", report::FieldKind::Number}};

// Id, Cognome, Abilitato, Data (ISO text), NumeroAttività
const std::vector<Row> kRows = {
    {1, "Rossi", true, "2024-03-01", 3},
    {2, "Bianchi", false, "2024-03-15", 3},
    {3, "Verdi", QVariant(), "2024-04-02", 5},
    {4, QVariant(), 1, QVariant(), QVariant()},
};

// Parses the formula, binds it to table IscrizioniTurni with kFields, and collects the Id in
// column 0 of each matching row, in row order. Parse and bind errors reach the caller as
// exceptions.
QList<int> selected(const QString& formula) {
    SelectionFormula s = SelectionFormula::parse(formula);
    s.bind("IscrizioniTurni", kFields);
    QList<int> ids;
    for (const Row& r : kRows)
        if (s.matches(r))
            ids << r[0].toInt();
    return ids;
}

} // namespace

// An empty formula selects every row. Table and field names match regardless of case, but text
// equality does not, so "rossi" selects nothing. A null field is false as a condition and fails
// every comparison, <> included. The integer 1 in row 4 counts as true and equals true.
TEST(ReportSelectionTest, SelectsTheRowsTheFormulaDescribes) {
    struct Case {
        QString formula;
        QList<int> ids;
    };
    // And binds tighter than or, so the first mixed case reads Id=1 or (Id=3 and Abilitato),
    // giving only 1 because row 3's Abilitato is null. Date(y,m,d), #dd/mm/yyyy# and #yyyy-mm-dd#
    // all compare with Data's ISO text. Cognome > 'C' keeps Rossi and Verdi but not Bianchi.
    const Case cases[] = {
        {"", {1, 2, 3, 4}},
        {"{IscrizioniTurni.Abilitato}", {1, 4}}, // null is false
        {"{iscrizioniturni.abilitato}", {1, 4}},
        {"not {IscrizioniTurni.Abilitato}", {2, 3}},
        {"{IscrizioniTurni.Id}=2", {2}},
        {" {IscrizioniTurni.Id} = 2 ", {2}},
        {"{IscrizioniTurni.NumeroAttività}=3", {1, 2}},
        {"{IscrizioniTurni.NUMEROATTIVITÀ}<>3", {3}}, // null compares to nothing
        {"{IscrizioniTurni.Id} < 2", {1}},
        {"{IscrizioniTurni.Id} <= 2", {1, 2}},
        {"{IscrizioniTurni.Id} > 2.5", {3, 4}},
        {"{IscrizioniTurni.Id} >= -1", {1, 2, 3, 4}},
        {"{IscrizioniTurni.Cognome} = 'Rossi'", {1}},
        {"{IscrizioniTurni.Cognome} = \"rossi\"", {}},
        {"{IscrizioniTurni.Cognome} > 'C'", {1, 3}},
        {"{IscrizioniTurni.Data} >= Date(2024, 3, 15)", {2, 3}},
        {"{IscrizioniTurni.Data} = #15/03/2024#", {2}},
        {"{IscrizioniTurni.Data} < #2024-03-15#", {1}},
        {"{IscrizioniTurni.Id}=1 or {IscrizioniTurni.Id}=3 and {IscrizioniTurni.Abilitato}", {1}},
        {"({IscrizioniTurni.Id}=1 OR {IscrizioniTurni.Id}=3) AND NOT {IscrizioniTurni.Abilitato}", {3}},
        {"not ({IscrizioniTurni.Id} > 1 and {IscrizioniTurni.Id} < 4)", {1, 4}},
        {"{IscrizioniTurni.Abilitato} = true", {1, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selected(c.formula), c.ids) << c.formula.toStdString();
}

// Each text must fail at parse time, before any bind, with 506: an incomplete comparison, an
// unclosed brace or bracket, a dangling and, a field without its table, ==, an unclosed string,
// two operands with no operator, 30 February, an unknown operator and a bare word.
TEST(ReportSelectionTest, FormulasThatDoNotParseAreRefused) {
    for (const QString text : {"{IscrizioniTurni.Id}=", "{IscrizioniTurni.Id", "({IscrizioniTurni.Id}=1",
                               "{IscrizioniTurni.Id}=1 and", "{Id}=1", "{IscrizioniTurni.Id} == 1",
                               "{IscrizioniTurni.Cognome} = 'abc", "{IscrizioniTurni.Id} = 1 2",
                               "Date(2024,2,30)", "{IscrizioniTurni.Id} ! 3", "pippo"})
        EXPECT_EQ(errorNumber<ReportError>([&] { SelectionFormula::parse(text); }), 506)
            << text.toStdString();
}

// Texts that would otherwise recurse past the stack: refused whole, with the selection's number.
TEST(ReportSelectionTest, OverlongAndOverNestedFormulasAreRefused) {
    const QString term = "{IscrizioniTurni.Id}=1";
    QStringList terms;
    // 30,000 copies joined by or and by and give the long chains. The bracket, not and minus cases
    // test depth rather than length.
    for (int i = 0; i < 30000; ++i)
        terms << term;
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"30,000 or terms", terms.join(" or ")},
        {"30,000 and terms", terms.join(" and ")},
        {"10,000 brackets", QString(10000, u'(') + term + QString(10000, u')')},
        {"10,000 nots", QString("not ").repeated(10000) + term},
        {"5,000 minus signs", "{IscrizioniTurni.Id}=" + QString(5000, u'-') + "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorNumber<ReportError>([&] { SelectionFormula::parse(c.text); }), 506) << c.name;
    // A formula of the program's own size still parses.
    EXPECT_NO_THROW(SelectionFormula::parse(terms.mid(0, 100).join(" or ")));
    // Doubled brackets, not, and, or and a negative number together must still parse.
    EXPECT_NO_THROW(
        SelectionFormula::parse("((" + term + ")) and not " + term + " or {IscrizioniTurni.Id}=-1"));
}

// A year, month or day that is out of range, fractional or negative throws 507 during parse, with
// no bind needed. The impossible 30 February of the previous test throws 506 instead.
TEST(ReportSelectionTest, DateWithNumbersNoDateCanHoldIsATypeError) {
    for (const QString text :
         {"{IscrizioniTurni.Data} = Date(1000000000000000000000000000000, 1, 1)",
          "{IscrizioniTurni.Data} = Date(99999999999, 1, 1)", "{IscrizioniTurni.Data} = Date(2024, 13, 1)",
          "{IscrizioniTurni.Data} = Date(2024, 1, 1.5)", "{IscrizioniTurni.Data} = Date(2024, -1, 1)",
          "{IscrizioniTurni.Data} = Date(0, 1, 1)"})
        EXPECT_EQ(errorNumber<ReportError>([&] { SelectionFormula::parse(text); }), 507)
            << text.toStdString();
}

// Parsing succeeds for every case here, and the error appears only at bind. A table other than the
// bound one or an unknown field gives 504. A Text field used as a condition, text compared with a
// number either way round, a number compared with a date, and a number as an operand of and give
// 507.
TEST(ReportSelectionTest, UnknownNamesAndWrongTypesAreReportedWhenBound) {
    struct Case {
        QString formula;
        int number;
    };
    const Case cases[] = {
        {"{Anagrafica.Id}=1", 504},
        {"{IscrizioniTurni.Codice}=1", 504},
        {"{IscrizioniTurni.Cognome}", 507},
        {"not {IscrizioniTurni.Data}", 507},
        {"{IscrizioniTurni.Cognome}=3", 507},
        {"{IscrizioniTurni.Id}='3'", 507},
        {"{IscrizioniTurni.Id} > Date(2024,1,1)", 507},
        {"{IscrizioniTurni.Abilitato} and 3", 507},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumber<ReportError>([&] {
                      SelectionFormula s = SelectionFormula::parse(c.formula);
                      s.bind("IscrizioniTurni", kFields);
                  }),
                  c.number)
            << c.formula.toStdString();
}

// Today from the program's clock, a date moved by days (an empty count adding nothing), the test for
// an empty value, the program's parameters and the named conditions a template shares.
TEST(ReportSelectionTest, DayArithmeticParametersAndNamedConditions) {
    // The fixed clock makes Today 17 March 2024, so the expected rows do not depend on when the
    // test runs.
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 17), QTime(9, 0)));
    platform::setClock(&clock);
    // Named conditions are referred to regardless of case, so Recente finds recente. Completo
    // builds on recente, and ciclo refers to itself.
    const NamedConditions named = {{"recente", "AddDays({IscrizioniTurni.Data}, Param(Grazia), "
                                               "{IscrizioniTurni.NumeroAttività}) >= Today"},
                                   {"completo", "not IsEmpty({IscrizioniTurni.Cognome}) and Recente"},
                                   {"ciclo", "not Ciclo"}};
    // Binds with the parameter grazia set to grace, which Param(Grazia) reads under different
    // case.
    const auto ids = [&named](const QString& formula, int grace) {
        SelectionFormula s = SelectionFormula::parse(formula, named);
        s.bind("IscrizioniTurni", kFields, {{"grazia", grace}});
        QList<int> out;
        for (const Row& r : kRows)
            if (s.matches(r))
                out << r[0].toInt();
        return out;
    };
    // Rows 1 and 2 fall on or before 17 March. Row 3 is in April, and row 4 has no date, so it
    // fails the comparison.
    EXPECT_EQ(ids("{IscrizioniTurni.Data} <= Today", 0), (QList<int>{1, 2}));
    EXPECT_EQ(ids("IsEmpty({IscrizioniTurni.Data})", 0), QList<int>{4});
    // 15/03 + 3 + 0 is 18/03; 01/03 + 3 + 3 is 07/03; 02/04 counts; row 4 has no date.
    EXPECT_EQ(ids("Recente", 0), (QList<int>{2, 3}));
    // With grace -2, row 2 gives 15/03 - 2 + 3 = 16/03, before Today, and row 1 gives 02/03. Only
    // row 3 stays, at 05/04.
    EXPECT_EQ(ids("Recente", -2), QList<int>{3});
    // Completo needs a surname and Recente. Rows 2 and 3 have both, so its negation keeps row 1,
    // which is not recent, and row 4, which has no surname.
    EXPECT_EQ(ids("not Completo", 0), (QList<int>{1, 4}));
    // A condition that refers to itself, a named condition compared with a number, and AddDays
    // with one argument each fail at parse time with 506.
    EXPECT_EQ(errorNumber<ReportError>([&] { SelectionFormula::parse("Ciclo", named); }), 506);
    EXPECT_EQ(errorNumber<ReportError>([&] { SelectionFormula::parse("Recente = 1", named); }), 506);
    EXPECT_EQ(
        errorNumber<ReportError>([&] { SelectionFormula::parse("AddDays({IscrizioniTurni.Data}) > Today"); }),
        506);
    // Binding without grazia leaves Param(Grazia) unknown, giving 504. AddDays on a boolean field
    // gives 507.
    EXPECT_EQ(errorNumber<ReportError>([&] {
                  SelectionFormula s = SelectionFormula::parse("Recente", named);
                  s.bind("IscrizioniTurni", kFields);
              }),
              504);
    EXPECT_EQ(errorNumber<ReportError>([&] {
                  SelectionFormula s =
                      SelectionFormula::parse("AddDays({IscrizioniTurni.Abilitato}, 1) > Today");
                  s.bind("IscrizioniTurni", kFields);
              }),
              507);
    // Undoes the setClock call made at the start of the test.
    platform::setClock(nullptr);
}

// Accepted: one SELECT, or WITH followed by SELECT, with an optional closing semicolon. Write
// keywords inside a string literal, a line comment or a bracketed name do not count.
TEST(ReportStatementTest, OnlyOneReadingStatementIsAllowed) {
    for (const QString sql :
         {"SELECT * FROM t", "select a from t;", "WITH x AS (SELECT 1) SELECT * FROM x",
          "SELECT 'delete; drop' FROM t", "SELECT a -- update\nFROM t", "SELECT [update] FROM t"})
        EXPECT_NO_THROW(checkReadOnlyStatement(sql)) << sql.toStdString();
    for (const QString sql :
         {"", "DELETE FROM t", "SELECT 1; DELETE FROM t", "SELECT 1; SELECT 2", "UPDATE t SET a = 1",
          "WITH x AS (SELECT 1) DELETE FROM t", "PRAGMA writable_schema = 1", "ATTACH 'x.db' AS y",
          "SELECT 1 /* open", "INSERT INTO t SELECT * FROM t"})
        EXPECT_EQ(errorNumber<ReportError>([&] { checkReadOnlyStatement(sql); }), 508) << sql.toStdString();
}

TEST(ReportTemplateTest, ReadsEverySection) {
    const ReportTemplate t = parseTemplate(R"(# a comment
[report]
title: formula Titolo
title: field titolo_report
title: text Elenco
table: soci
select: {soci.Abilitato}
sort: Cognome, Nome desc
orientation: landscape

[group]
field: Corso
header: Corso {Corso}
footer: Totale {Corso}: {#}
sum: Importo, Quote

[columns]
Cognome | Cognome | 40 | text
Importo | Importo | 25.5 | amount
Quote   | Quote   | 10 | integer

[totals]
label: Totale {#}
sum: Importo

[chart]
group: Corso
sum: Importo
title: Incassi
)");
    // Title lines are kept in their order, each with its kind. Sort keys are split on commas, with
    // desc marking a key descending. Group sums are split on commas, and a column width may be
    // fractional.
    ASSERT_EQ(t.title.size(), 3u);
    EXPECT_EQ(t.title[0].kind, TextSource::Formula);
    EXPECT_EQ(t.title[1].value, "titolo_report");
    EXPECT_EQ(t.title[2].value, "Elenco");
    EXPECT_EQ(t.table, "soci");
    EXPECT_EQ(t.selection, "{soci.Abilitato}");
    ASSERT_EQ(t.sort.size(), 2u);
    EXPECT_TRUE(t.sort[1].descending);
    EXPECT_TRUE(t.landscape);
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_EQ(t.groups[0].sums, QStringList({"Importo", "Quote"}));
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_DOUBLE_EQ(t.columns[1].widthMm, 25.5);
    EXPECT_EQ(t.columns[2].format, ColumnFormat::Integer);
    EXPECT_TRUE(t.totals.present);
    EXPECT_TRUE(t.chart.present);
}

TEST(ReportTemplateTest, MistakesNameTheirLine) {
    // head is a minimal valid template of four lines, so any mistake appended to it sits on the
    // template's fifth line.
    const QString head = "[report]\ntable: t\n[columns]\nA | A | 10 | text\n";
    struct Case {
        QString text;
        QString expected; // part of the description
    };
    // A key outside any section fails at the first line. A width that is not a number, not finite,
    // negative or zero is refused, as are an unknown format, section or key. The remaining cases
    // name no line: no columns, both query and table, a totals sum naming no column, and a chart
    // case whose description mentions grafico.
    const Case cases[] = {
        {"table: t", "riga 1"},
        {head + "[legend]\n", "riga 5"},
        {head + "B | B | wide | text\n", "riga 5"},
        {head + "B | B | nan | text\n", "riga 5"},
        {head + "B | B | inf | text\n", "riga 5"},
        {head + "B | B | -3 | text\n", "riga 5"},
        {head + "B | B | 0 | text\n", "riga 5"},
        {head + "B | B | 10 | currency\n", "riga 5"},
        {head + "[report]\ncolour: red\n", "riga 6"},
        {"[report]\ntable: t\n", "nessuna colonna"},
        {"[report]\ntable: t\nquery: SELECT 1\n[columns]\nA | A | 10 | text\n", "non tutte e due"},
        {head + "[totals]\nsum: B\n", "B non è una colonna"},
        {head + "[group]\nfield: A\n[chart]\ngroup: A\nsum: A\n", "grafico"},
    };
    // Every case must throw. ADD_FAILURE records acceptance as a failure, and the catch requires
    // number 502 with the expected words in the description.
    for (const Case& c : cases) {
        try {
            parseTemplate(c.text);
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const ReportError& e) {
            EXPECT_EQ(e.number(), 502);
            EXPECT_TRUE(e.description().contains(c.expected)) << e.description().toStdString();
        }
    }
}

// Amounts show two decimals, a comma before the decimals and dots between thousands. For example,
// 0.125 prints as 0,13, 999.999 as 1.000,00, and the text "12.5" as 12,50. ISO dates and
// date-times print as dd/mm/yyyy, and a date already in that form passes through. Null and empty
// values print empty, and booleans print as Sì or No.
TEST(ReportFormatTest, ValuesArePrintedTheItalianWay) {
    struct Case {
        QVariant value;
        ColumnFormat format;
        QString shown;
    };
    const Case cases[] = {
        {1234.56, ColumnFormat::Amount, "1.234,56"},
        {0, ColumnFormat::Amount, "0,00"},
        {-1234.5, ColumnFormat::Amount, "-1.234,50"},
        {1234567.891, ColumnFormat::Amount, "1.234.567,89"},
        {999.999, ColumnFormat::Amount, "1.000,00"},
        {0.125, ColumnFormat::Amount, "0,13"},
        {"12.5", ColumnFormat::Amount, "12,50"},
        {QVariant(), ColumnFormat::Amount, ""},
        {"2024-03-05", ColumnFormat::Date, "05/03/2024"},
        {"2024-03-05 10:30", ColumnFormat::Date, "05/03/2024"},
        {"05/03/2024", ColumnFormat::Date, "05/03/2024"},
        {"", ColumnFormat::Date, ""},
        {12.0, ColumnFormat::Integer, "12"},
        {1, ColumnFormat::Boolean, "Sì"},
        {0, ColumnFormat::Boolean, "No"},
        {QVariant(), ColumnFormat::Boolean, ""},
        {"Dell'Acqua", ColumnFormat::Text, "Dell'Acqua"},
    };
    // Each failure is tagged with the value's text to show which case it came from.
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format), c.shown) << c.value.toString().toStdString();
}
