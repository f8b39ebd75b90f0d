#pragma once
// The two kinds of formula text the program hands the report control: named values such as
// `Titolo = "…"` shown in a template's headings, and selection formulas such as
// `{IscrizioniTurni.IdUtente}=12` that keep or drop each row.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace platform::report {

// `Titolo = "text"`, `DATI RICERCA= 'text'`: a name, an equals sign, a quoted text kept as it
// stands. The empty (or blank) text gives nothing. Throws ReportError(FormulaSyntax).
struct NamedFormula {
    QString name;
    QString value;
};
std::optional<NamedFormula> parseNamedFormula(const QString& text);
// The formula `Titolo = "…"` through which a report shows its title, a double quote inside doubled.
QString titleFormula(const QString& title);

// What the rows' columns hold, as far as a selection needs to know.
enum class FieldKind { Unknown, Number, Boolean, Text, Date };
struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::Unknown;
};
using Row = std::vector<QVariant>;

// A date as the databases keep it ("YYYY-MM-DD", possibly followed by a time) or as the program
// writes it ("dd/mm/yyyy"); an invalid date for anything else.
QDate dateOf(const QVariant& value);

// Conditions a selection may name by a word of their own (a rule several templates share), by
// name in lower case; and the values the program hands the engine (`Param(Name)`), the same way.
using NamedConditions = QHash<QString, QString>;
using Parameters = QHash<QString, QVariant>;

class SelectionFormula {
public:
    struct Node;

    // The empty (or blank) text selects every row. Throws ReportError(SelectionSyntax).
    static SelectionFormula parse(const QString& text, const NamedConditions& conditions = {});
    bool isEmpty() const { return !m_root; }

    // Resolves every {Table.Field} against the rows' table and fields (names without regard to
    // case), and every Param(Name) against the parameters, and checks each field's use. Throws
    // ReportError(UnknownTableOrField) or ReportError(SelectionFieldType).
    void bind(const QString& tableName, const std::vector<FieldInfo>& fields,
              const Parameters& parameters = {});
    bool matches(const Row& row) const;

private:
    QString m_text;
    std::shared_ptr<Node> m_root;
};

} // namespace platform::report
