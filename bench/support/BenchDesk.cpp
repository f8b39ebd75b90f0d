/*
 * Sets up and runs a desk benchmark. Stress data is generated once into a cached folder on its own
 * connection. The program's main and reports databases are then opened on that folder, with boxes
 * that answer at once and a fixed clock, and the registered benchmarks run. runOnDesk fixes the
 * order: generateOnce must close its connection before openDesk opens the same file, and closeDesk
 * must run before the boxes and clock on runOnDesk's stack go away.
 */
#include "BenchDesk.h"

#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace bench {

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QSqlQuery prepared(const QSqlDatabase& d, const QString& sql) {
    QSqlQuery q(d);
    q.setForwardOnly(true);
    // A statement that does not prepare stops the run and prints its SQL, so no benchmark times a
    // statement that cannot run.
    if (!q.prepare(sql))
        qFatal("%s", qPrintable(sql));
    return q;
}

qint64 readWhole(const QSqlDatabase& d, const QString& sql) {
    QSqlQuery q(d);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.exec();
    const int columns = q.record().count();
    qint64 values = 0;
    // Counts each valid value of each row read forward; for example, 3 rows of 4 valid columns
    // give 12.
    while (q.next())
        for (int c = 0; c < columns; ++c)
            values += q.value(c).isValid();
    return values;
}

void generateOnce(const QString& folder, const char* marker,
                  const std::function<void(const QSqlDatabase&)>& fill) {
    QDir().mkpath(folder);
    const QString markerFile = QDir(folder).filePath(QString::fromLatin1(marker));
    // The marker is written only after the data is committed and analysed, so its presence means a
    // complete database that later runs reuse. A new marker name makes the data be rebuilt.
    if (QFile::exists(markerFile))
        return;
    const QString file = QDir(folder).filePath(QString::fromLatin1(common::kMainDatabaseFileName));
    // A file left by a run that stopped before writing its marker is dropped, so the data is built
    // from nothing.
    QFile::remove(file);
    QElapsedTimer clock;
    clock.start();
    {
        const QSqlDatabase d =
            platform::openDatabase(QStringLiteral("generate"), file, common::mainMigrations());
        // Journal and syncing off only speed the bulk load; a crash mid-fill leaves no marker, so
        // the next run starts over.
        platform::exec(d, QStringLiteral("PRAGMA journal_mode = OFF"));
        platform::exec(d, QStringLiteral("PRAGMA synchronous = OFF"));
        platform::Transaction work(d);
        fill(d);
        work.commit();
        platform::exec(d, QStringLiteral("ANALYZE"));
    }
    // The inner block has already dropped its copy of the connection, so none is held when the
    // connection is closed.
    platform::closeDatabase(QStringLiteral("generate"));
    QFile done(markerFile);
    // Opening the file for writing creates the empty marker.
    done.open(QIODevice::WriteOnly);
    fprintf(stderr, "stress data generated in %.1f s\n", clock.elapsed() / 1000.0);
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
        common::reportsMigrations(), platform::Spill::WorkTables);
    app::registerForms();
}

void closeDesk() {
    platform::Forms::unloadAll();
    // Deletions deferred by the unloaded windows run now, while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The boxes live on runOnDesk's stack, so they are taken back before it returns.
    platform::setDialogs(nullptr);
}

int runOnDesk(int argc, char** argv, const QString& name, const char* marker,
              const std::function<void(const QSqlDatabase&)>& fill, QString& dataFolder) {
    platform::keepFreedMemory(); // as the program starts
    // Without a display the windows are drawn offscreen; a platform already chosen in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString root = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    dataFolder = QDir(root.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : root).filePath(name);
    // Generation opens and closes its own connection before the desk opens the same file under the
    // main connection.
    generateOnce(dataFolder, marker, fill);

    // The program folder, which holds the reports database, is new on each run and is removed as
    // the function returns.
    QTemporaryDir dir;
    BenchDialogs boxes;
    platform::setDialogs(&boxes);
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    platform::setClock(&clock);
    openDesk(dataFolder, dir.path());

    // Google Benchmark reads its own flags from the arguments QApplication has left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeDesk();
    // The clock lives on this stack, so it is taken back before the function returns.
    platform::setClock(nullptr);
    return 0;
}

} // namespace bench
