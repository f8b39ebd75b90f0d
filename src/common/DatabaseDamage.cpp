/*
 * Builds the operator's message for a damaged database and shows it in a critical box at most once
 * per file in a run. The files already reported are kept as absolute paths in the program
 * context's list, so all the finders share it.
 */
#include "DatabaseDamage.h"

#include "ProgramContext.h"

#include <QDir>
#include <QFileInfo>

namespace common {

QString damagedDatabaseMessage(const QString& databasePath, const QString& reason) {
    return QStringLiteral("Il database %1 risulta danneggiato: %2.\n"
                          "Il file non è stato modificato: chiudere il programma e ripristinarne una copia.")
        .arg(QDir::toNativeSeparators(databasePath), reason);
}

QString unreadablePartReason() {
    return QStringLiteral("una parte del file non si legge come quella di un database");
}

void reportDamagedDatabase(platform::Dialogs& dialogs, const QString& databasePath, const QString& reason) {
    QStringList& told = programma().databaseDanneggiatiSegnalati;
    // The absolute path makes a relative and an absolute spelling of the same file count as one
    // file.
    const QString file = QFileInfo(databasePath).absoluteFilePath();
    if (told.contains(file))
        return;
    // The file is recorded before the box opens, so a finder that reports while the box is still
    // open already finds it listed.
    told << file;
    platform::msgBox(dialogs, damagedDatabaseMessage(databasePath, reason), platform::Buttons::Ok,
                     platform::Icon::Critical);
}

} // namespace common
