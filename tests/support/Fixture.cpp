/*
 * Prepares and undoes each test's world. `SetUp` points the program folder at the test's temporary
 * folder, puts a fixed clock and the test's dialogs in place, silences and clears sounds, and
 * resets the program. `TearDown` resets again, deletes the windows that leaves behind, checks that
 * every announced dialog appeared, and unhooks dialogs and clock.
 */
#include "Fixture.h"

#include "app/Startup.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

void Fixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    platform::setProgramFolder(folder.path());
    fixedClock = std::make_unique<platform::FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    platform::setClock(fixedClock.get());
    platform::setDialogs(&dialogs);
    platform::sound::setSilent(true);
    platform::sound::clearHistory();
    app::resetProgram();
}

void Fixture::TearDown() {
    app::resetProgram();
    // Unloaded windows are deleted later; no event loop runs here, so delete them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.pending(), 0) << "announced dialog boxes that never appeared";
    platform::setDialogs(nullptr);
    platform::setClock(nullptr);
}

QString Fixture::path(const QString& fileName) const {
    return QDir(folder.path()).filePath(fileName);
}

void Fixture::writeFile(const QString& fileName, const QByteArray& content) const {
    QFile f(path(fileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
