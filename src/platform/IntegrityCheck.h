#pragma once
// The engine's full check of a database file (every page read), run on a thread of its own so that a
// large file does not hold up the start. The register is never checked in place: it is copied a few
// pages at a time, each step of the copy a short read of its own, into the engine's private temporary
// database (a file in the system's temporary folder that no other process can reach and that no end
// of the program leaves behind), and the copy is checked, so that the other desks are never kept from
// the register for longer than one step. Another desk's write makes the engine begin the copy again;
// the check then waits for the register to stay unchanged about as long as a whole copy takes before
// it copies again, so that a day of many writes does not have it write the register into the
// temporary folder over and over. The register is opened read-only and never changed.
// Destroying the check interrupts it and waits for the thread, so it never outlives its owner; the
// copy goes with it.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// What the engine's quick check finds wrong with the file, in the operator's words for a message that
// goes on after a colon (the first few of the engine's findings after them), or nothing when it passes
// or when the copy cannot be made (no room, a temporary folder that cannot be written: that is logged,
// the file is not damaged). The engine's own words for what it found go to the log. Blocking: the
// thread's work, usable alone.
std::optional<QString> quickCheckProblem(const QString& databasePath);
// The engine's full check run on the file itself, which also finds an index that disagrees with its
// table (a row missing from it, one it holds twice): what a file given back its pages from elsewhere
// shows. It keeps the file from other connections' writes until it is over.
std::optional<QString> fullCheckProblem(const QString& databasePath, int busyTimeoutMs);
// The full check on a connection already open, on the very file it opened.
std::optional<QString> fullCheckProblem(const QSqlDatabase& db);

class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    // The longest the check keeps the register from the other desks at a time, whatever the load of
    // the computer and the register's size. Each step of the copy aims at a small part of it.
    static constexpr int kLongestHoldMs = 1000;

    explicit IntegrityCheck(const QString& databasePath, QObject* parent = nullptr);
    ~IntegrityCheck() override;

    void start();
    bool isRunning() const;
    // Waits for the thread (tests).
    void wait();
    // How many steps of the register's copy were taken so far, the copies begun again included (tests).
    int copySteps() const;

    // One step of the register's copy, as an observer of the check sees it (tests).
    struct CopyStep {
        qint64 heldMs = 0;  // how long the step kept the register from the other desks
        int pages = 0;      // the register's pages it put into the copy
        bool begun = false; // the step began the copy, the first time or again
    };
    // Before start() (tests): the longest the check may keep the register at a time, shorter than
    // kLongestHoldMs so that a register of a test's size is copied in many steps; and a function
    // called on the check's thread after each step of the copy.
    void setLongestHoldMs(int milliseconds);
    void setStepObserver(std::function<void(const CopyStep&)> observer);

    // What the thread and the owner share: the engine's handle while the check runs, the end asked.
    struct Shared;

signals:
    // In the thread that owns the check, once the engine has found the file damaged; `reason` as
    // quickCheckProblem gives it.
    void damaged(const QString& databasePath, const QString& reason);

private:
    QString m_path;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
};

} // namespace platform
