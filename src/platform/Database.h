#pragma once
// The database files. Each file is an SQLite database opened under a QtSql connection name.
// Opening a missing or empty file creates the schema; PRAGMA user_version numbers it and every
// later change is a migration, applied in order inside one transaction.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace platform {

struct Migration {
    int version;            // the user_version after this step, 1, 2, 3, ...
    QStringList statements; // run in order
};

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int number, const QString& description);
    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// Opens (or creates) the file under the connection name and brings its schema up to the last
// migration. Throws DatabaseError when the file cannot be opened or a migration fails (the file is
// then left at its previous version).
QSqlDatabase openDatabase(const QString& connectionName, const QString& filePath,
                          const std::vector<Migration>& migrations);
void closeDatabase(const QString& connectionName);
int schemaVersion(const QSqlDatabase& db);

// Runs one statement with bound parameters (positional "?" placeholders). Throws DatabaseError.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

// A unit of work: begun on construction, rolled back on destruction unless committed.
// Nested units on the same connection join the outer one.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit(); // throws DatabaseError when the commit fails

private:
    QSqlDatabase m_db;
    bool m_outer = false;
    bool m_done = false;
};

} // namespace platform
