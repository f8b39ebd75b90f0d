#include "NumberedError.h"

namespace platform {

QString errorText(const std::exception& error) {
    if (const auto* numbered = dynamic_cast<const NumberedError*>(&error))
        return QStringLiteral("Errore %1 %2").arg(numbered->number()).arg(numbered->description());
    return QStringLiteral("Errore ") + QString::fromUtf8(error.what());
}

QString failureMessage(const QString& operation, const QString& reason) {
    return QStringLiteral("Non è stato possibile completare %1.\n").arg(operation) + reason;
}

QString failureMessage(const QString& operation, const std::exception& error) {
    return failureMessage(operation, errorText(error));
}

} // namespace platform
