#pragma once
// The failures of the report engine. Each kind keeps its number from one release to the next,
// because operators read it off the message box and quote it.
#include "platform/NumberedError.h"

namespace platform {

enum class ReportErrorKind : int {
    TemplateMissing = 501,     // the template file is missing or cannot be read
    TemplateInvalid = 502,     // the template's text does not follow the template format
    DataFileUnreadable = 503,  // the data file is missing or is not a database
    UnknownTableOrField = 504, // a table or field named by the template or a formula is not there
    FormulaSyntax = 505,       // a formula passed by the program does not parse
    SelectionSyntax = 506,     // a selection formula (the program's or the template's) does not parse
    SelectionFieldType = 507,  // a field in a selection is of the wrong type for its use
    StatementRejected = 508,   // the template's query is not a single read-only statement
    DataReadFailed = 509,      // the database refused the template's query
    InvalidSetting = 510,      // a setting of the control got a value it does not know
    OutputFailed = 511,        // the PDF file cannot be written
};

class ReportError : public NumberedError {
public:
    ReportError(ReportErrorKind kind, const QString& description)
        : NumberedError(static_cast<int>(kind), description), m_kind(kind) {}
    ReportErrorKind kind() const { return m_kind; }

private:
    ReportErrorKind m_kind;
};

// The text the callers show for a failed report: "Errore nella produzione del report " followed
// by the number, a blank and the description.
QString reportErrorMessage(const ReportError& error);

} // namespace platform
