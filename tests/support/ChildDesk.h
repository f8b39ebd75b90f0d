#pragma once
// A desk's start in a process of its own, for the tests of what desks sharing one folder do at once:
// this test executable run again, one test alone, with an environment variable naming the case. The
// child writes a line for each step it is past, and may wait at a step for a line on its input.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

class ChildDesk {
public:
    // Runs the test `test` ("Suite.Name") with `variable` set to `value`, its environment as `prepare`
    // leaves it (a shim preloaded, say).
    ChildDesk(const char* variable, const QString& value, const QString& test,
              const std::function<void(QProcessEnvironment&)>& prepare = {});
    ~ChildDesk();
    ChildDesk(const ChildDesk&) = delete;
    ChildDesk& operator=(const ChildDesk&) = delete;

    // Whether the desk wrote a whole line beginning with `start`, waiting for it up to `waitMs`.
    bool wrote(const QByteArray& start, int waitMs = 60000);
    // The first whole line beginning with `start`, without its end; a null string when none came in
    // time.
    QString line(const QByteArray& start, int waitMs = 60000);
    // The line the desk waits for at its step.
    void goOn();
    void kill();
    // Waits for the desk's end: whether a signal ended it (a kill), rather than its own exit.
    bool endedBySignal();

private:
    qsizetype lineAt(const QByteArray& start) const;

    QProcess m_process;
    QByteArray m_output;
};

// The child's side: a whole line for the test to read (ChildDesk::wrote, ChildDesk::line), out at once.
void childSays(const QString& line);
// The child's side: whether the test wrote a line on its input (ChildDesk::goOn), taken when it did;
// never waits.
bool childToldToGoOn();
