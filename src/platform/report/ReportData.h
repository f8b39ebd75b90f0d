#pragma once
// Reads a template's rows from its data file: a connection of its own opened read-only, the
// template's table or query, both record selections, then the groups' and the sort order.
#include "ReportFormula.h"
#include "ReportTemplate.h"

namespace platform::report {

struct ReportRows {
    QString tableName; // as the selection formulas name it
    std::vector<FieldInfo> fields;
    std::vector<Row> rows;

    // The position of a field (without regard to case), or -1.
    int indexOf(const QString& field) const;
};

// Throws ReportError: DataFileUnreadable, UnknownTableOrField, StatementRejected, DataReadFailed,
// SelectionSyntax, SelectionFieldType.
// `parameters`: the values the selections reach by Param(Name).
ReportRows readRows(const QString& dataFile, const ReportTemplate& t, const QString& programSelection,
                    const QString& connectionName, const Parameters& parameters = {});

// Throws ReportError(StatementRejected) unless the text is one SELECT (or WITH … SELECT) statement.
void checkReadOnlyStatement(const QString& sql);

} // namespace platform::report
