#pragma once
// The engine's full check of a database file (every page read), run on a thread of its own so that a
// large file does not hold up the start. The file is opened read-only and never changed. Destroying
// the check interrupts the engine and waits for the thread, so it never outlives its owner.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <memory>
#include <optional>

namespace platform {

// What the engine's quick check finds wrong with the file (at most three findings), or nothing when
// it passes. Blocking: the thread's work, usable alone.
std::optional<QString> quickCheckProblem(const QString& databasePath, int busyTimeoutMs);
// The same with the engine's full check, which also finds an index that disagrees with its table
// (a row missing from it, one it holds twice): what a file given back its pages from elsewhere shows.
std::optional<QString> fullCheckProblem(const QString& databasePath, int busyTimeoutMs);
// The full check on a connection already open, on the very file it opened.
std::optional<QString> fullCheckProblem(const QSqlDatabase& db);

class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    IntegrityCheck(const QString& databasePath, int busyTimeoutMs, QObject* parent = nullptr);
    ~IntegrityCheck() override;

    void start();
    bool isRunning() const;
    // Waits for the thread (tests).
    void wait();

    // What the thread and the owner share: the engine's handle while the check runs.
    struct Shared;

signals:
    // In the thread that owns the check, once the engine has found the file damaged.
    void damaged(const QString& databasePath, const QString& reason);

private:
    QString m_path;
    int m_busyTimeoutMs;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
};

} // namespace platform
