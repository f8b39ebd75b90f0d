#pragma once
// The start's rules for the database files: whether a missing file is made or asked about, whether
// a file found is fit to open, and what the operator is told. No window here.
#include <QString>
#include <optional>

namespace app {

// How long the start waits for another program that holds a database file.
inline constexpr int kStartBusyTimeoutMs = 3000;

enum class MissingDatabase {
    None,        // the file is there (or its place is unusable): open it, or report why not
    CreateQuiet, // the very first start in the folder: the databases are made without a word
    Ask,         // the file has gone missing since: ask before making an empty one
};

// What to do about the main database before opening it. A first start is one without a settings
// file; a database missing from an existing folder after that is asked about.
MissingDatabase missingMainDatabase(const QString& databasePath, bool settingsFileExists);

// The question asked then; "No" ends the program.
QString missingDatabaseQuestion(const QString& databasePath);

// Why the file cannot be used, in the engine's words, or nothing when it opens and its schema and
// the first page of each table read (the full check of every page runs in the background after
// the start: platform::IntegrityCheck). The file is opened read-only and never changed; another program
// holding it is waited for up to busyTimeoutMs. An empty file counts as truncated.
std::optional<QString> databaseProblem(const QString& databasePath, int busyTimeoutMs = kStartBusyTimeoutMs);

// The message of the background check that found the open database damaged.
QString damagedDatabaseMessage(const QString& databasePath, const QString& reason);

// The message naming the file and the reason.
QString unusableDatabaseMessage(const QString& databasePath, const QString& reason);

// The message for a program folder where the single-start lock cannot be written.
QString unwritableFolderMessage(const QString& folder);

} // namespace app
