/*
 * Joins the fixed prefix, the error's number, a blank and its description into one message.
 */
#include "ReportError.h"

namespace platform {

QString reportErrorMessage(const ReportError& error) {
    return QStringLiteral("Errore nella produzione del report ") + QString::number(error.number()) +
           QLatin1Char(' ') + error.description();
}

} // namespace platform
