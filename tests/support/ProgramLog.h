#pragma once
// What the program writes to its log while one lives (its warnings, from any thread), still passed on
// to the log as before: where the engine's own words go, never to the operator's boxes.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ProgramLog {
public:
    ProgramLog();
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    QStringList lines() const;
    // Whether a line holds every one of `parts`.
    bool holds(const QStringList& parts) const;

private:
    QtMessageHandler m_before = nullptr;
};
