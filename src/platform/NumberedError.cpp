#include "NumberedError.h"

#include <QDebug>

namespace platform {

QString errorText(const std::exception& error) {
    if (const auto* numbered = dynamic_cast<const NumberedError*>(&error))
        return QStringLiteral("Errore %1 %2").arg(numbered->number()).arg(numbered->description());
    // A failure none of the program's own: its text (a library's, in English) goes to the log.
    qWarning().noquote() << "failure:" << QString::fromUtf8(error.what());
    return QStringLiteral("Errore imprevisto del programma; ripetere l'operazione e, se l'errore si ripete, "
                          "chiudere il programma e avviarlo di nuovo");
}

namespace {

// The operation as the failure sentence goes on: after "completare", with its article.
QString asCompleted(const QString& operation) {
    const QString words = operation.trimmed();
    static const char* const kArticles[] = {"il ", "lo ", "la ",  "i ",   "gli ", "le ",
                                            "l'",  "un ", "uno ", "una ", "un'"};
    for (const char* article : kArticles)
        if (words.startsWith(QLatin1String(article), Qt::CaseInsensitive))
            return words.left(1).toLower() + words.mid(1);
    if (words.isEmpty())
        return QStringLiteral("l'operazione");
    return QStringLiteral("l'operazione «%1»").arg(words);
}

} // namespace

QString failureMessage(const QString& operation, const QString& reason) {
    return QStringLiteral("Non è stato possibile completare %1.\n").arg(asCompleted(operation)) + reason;
}

QString failureMessage(const QString& operation, const std::exception& error) {
    return failureMessage(operation, errorText(error));
}

} // namespace platform
