#include "ReportError.h"

namespace platform {

ReportError::ReportError(ReportErrorKind kind, const QString& description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_description(description) {}

QString reportErrorMessage(const ReportError& error) {
    return QStringLiteral("Errore nella produzione del report ") + QString::number(error.number()) +
           QLatin1Char(' ') + error.description();
}

} // namespace platform
