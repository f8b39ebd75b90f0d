#include "DatabaseStart.h"

#include "platform/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace app {

namespace {

QString engineReason(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

} // namespace

MissingDatabase missingMainDatabase(const QString& databasePath, bool settingsFileExists) {
    const QFileInfo file(databasePath);
    if (file.exists() || file.isSymLink())
        return MissingDatabase::None;
    // A folder that is not there cannot receive a new file: the opening reports it.
    if (!file.absoluteDir().exists())
        return MissingDatabase::None;
    return settingsFileExists ? MissingDatabase::Ask : MissingDatabase::CreateQuiet;
}

QString missingDatabaseQuestion(const QString& databasePath) {
    return QStringLiteral("Il database %1 non è stato trovato.\n"
                          "Creare un nuovo database vuoto in questa posizione?\n"
                          "Rispondendo No il programma termina.")
        .arg(QDir::toNativeSeparators(databasePath));
}

std::optional<QString> databaseProblem(const QString& databasePath, int busyTimeoutMs) {
    const QFileInfo file(databasePath);
    if (file.isDir())
        return QStringLiteral("al suo posto c'è una cartella");
    if (!file.exists())
        return QStringLiteral("il file non esiste");
    if (file.size() == 0)
        return QStringLiteral("il file è vuoto (troncato)");

    const QString name = QStringLiteral("verifica-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return engineReason(connection.db().lastError());
    QSqlQuery check(connection.db());
    check.setForwardOnly(true);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return engineReason(check.lastError());
    QStringList findings;
    while (check.next() && findings.size() < 3)
        findings << check.value(0).toString();
    if (check.lastError().isValid())
        return engineReason(check.lastError());
    if (findings == QStringList{QStringLiteral("ok")})
        return std::nullopt;
    return findings.isEmpty() ? QStringLiteral("verifica del database non riuscita") : findings.join(u"; ");
}

QString unusableDatabaseMessage(const QString& databasePath, const QString& reason) {
    return QStringLiteral("Impossibile aprire il database %1: %2.\n"
                          "Il programma prosegue senza questo database; il file non è stato modificato.")
        .arg(QDir::toNativeSeparators(databasePath), reason);
}

QString unwritableFolderMessage(const QString& folder) {
    return QStringLiteral("Impossibile scrivere nella cartella del programma %1: il programma non può "
                          "essere avviato.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace app
