/*
 * Collects Qt messages while a ProgramLog lives. The constructor installs keep as the handler.
 * keep appends each message to the file-scope list under a mutex, then calls the handler that was
 * installed before. The destructor puts that handler back and frees the list.
 */
#include "ProgramLog.h"

#include <mutex>

namespace {

std::mutex logged;
QStringList* kept = nullptr;
QtMessageHandler passedOn = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        const std::lock_guard lock(logged);
        if (kept)
            kept->append(message);
    }
    // The previous handler is called after the lock is released, so it runs without holding
    // logged.
    if (passedOn)
        passedOn(type, context, message);
}

} // namespace

ProgramLog::ProgramLog() {
    const std::lock_guard lock(logged);
    kept = new QStringList;
    passedOn = qInstallMessageHandler(keep);
    m_before = passedOn;
}

ProgramLog::~ProgramLog() {
    // keep tests kept under the lock, so a message that arrives during teardown is either stored
    // or dropped once kept is null.
    qInstallMessageHandler(m_before);
    const std::lock_guard lock(logged);
    delete kept;
    kept = nullptr;
}

QStringList ProgramLog::lines() const {
    const std::lock_guard lock(logged);
    // A copy is returned, so callers walk it without holding the lock.
    return kept ? *kept : QStringList();
}

bool ProgramLog::holds(const QStringList& parts) const {
    // With parts {"disk", "full"}, the line "disk is full" matches. Empty parts match any line,
    // and an empty log gives false.
    for (const QString& line : lines()) {
        bool all = true;
        for (const QString& part : parts)
            all = all && line.contains(part);
        if (all)
            return true;
    }
    return false;
}
