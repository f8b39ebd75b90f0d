#pragma once
// A report template: a text file of ours that says what a report reads and how it lays it out.
// The format is described in docs/report-templates.md.
#include "ReportFormula.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::report {

enum class ColumnFormat { Text, Date, Amount, Integer, Boolean };

// Where a heading line takes its text: a formula the program passed, a field of the first row, or
// a fixed text. A heading lists its sources in order and shows the first that gives a non-empty text.
struct TextSource {
    enum Kind { Formula, Field, Fixed } kind = Fixed;
    QString value; // formula name, field name or the text itself
};

struct Column {
    QString field;
    QString caption;
    double widthMm = 20;
    ColumnFormat format = ColumnFormat::Text;
};

struct SortKey {
    QString field;
    bool descending = false;
};

// A group breaks the rows on a field: a header line before its rows, a footer line after them with
// the count ({#} in its texts) and the sums of the listed columns.
struct Group {
    QString field;
    QString header;
    QString footer;
    QStringList sums;
};

struct Totals {
    bool present = false;
    QString label;
    QStringList sums;
};

// A bar chart of one group's sum, drawn after the report totals.
struct Chart {
    bool present = false;
    QString group; // the field of one of the groups
    QString sum;   // one of that group's summed columns
    QString title;
};

struct ReportTemplate {
    std::vector<TextSource> title;
    std::vector<TextSource> subtitle;
    QString table;    // the table read from the data file, or
    QString query;    // a read-only query over it,
    QString rowsName; // whose rows the selection formulas call by this name
    QString selection;
    // The file of named conditions beside the template (`conditions:`), and what it holds.
    QString conditionsFile;
    NamedConditions conditions;
    bool details = true; // false: the groups and totals only, without a line per row
    std::vector<SortKey> sort;
    bool landscape = false;
    std::vector<Group> groups;
    std::vector<Column> columns;
    Totals totals;
    Chart chart;

    // The name by which selection formulas reach the rows.
    QString selectionTable() const { return query.isEmpty() ? table : rowsName; }
};

// Throws ReportError(TemplateInvalid) with the line at fault.
ReportTemplate parseTemplate(const QString& text);
// Throws ReportError(TemplateMissing) when the file cannot be read, else as parseTemplate. The
// template's conditions file is read from the template's folder, with the same failures.
ReportTemplate loadTemplate(const QString& path);
// "Name = condition" lines; "#" comments, blank lines and continuation lines as in a template.
// Throws ReportError(TemplateInvalid).
NamedConditions parseConditions(const QString& text);

} // namespace platform::report
