#pragma once
// The engine's temporary folder (its sorts, its private temporary databases) set to a folder of the
// test's own while one lives. The engine reads the system's (SQLITE_TMPDIR, TMPDIR) once, at its
// start in the process, so only its own setting can move it later.
#include <QFile>
#include <QString>
#include <sqlite3.h>

class EngineTemporaryFolder {
public:
    explicit EngineTemporaryFolder(const QString& folder) : m_before(sqlite3_temp_directory) {
        sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(folder).constData());
    }
    ~EngineTemporaryFolder() {
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = m_before;
    }
    EngineTemporaryFolder(const EngineTemporaryFolder&) = delete;
    EngineTemporaryFolder& operator=(const EngineTemporaryFolder&) = delete;

private:
    char* m_before;
};
