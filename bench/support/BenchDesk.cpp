#include "BenchDesk.h"

#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

namespace bench {

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QSqlQuery prepared(const QSqlDatabase& d, const QString& sql) {
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        qFatal("%s", qPrintable(sql));
    return q;
}

void openDesk(const QString& dataFolder, const QString& programFolder) {
    platform::setProgramFolder(programFolder);
    common::ImpostazioniProgramma.Foto = programFolder;
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           QDir(dataFolder).filePath(QString::fromLatin1(common::kMainDatabaseFileName)),
                           common::mainMigrations());
    platform::openDatabase(
        QLatin1String(common::kReportsConnection),
        QDir(programFolder).filePath(QString::fromLatin1(common::kReportsDatabaseFileName)),
        common::reportsMigrations());
    app::registerForms();
}

void closeDesk() {
    platform::Forms::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setDialogs(nullptr);
}

} // namespace bench
