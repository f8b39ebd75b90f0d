/*
 * Keeps, per thread, a chain of the events being delivered, each DeliveredEvent linking to the one
 * it happens inside, and turns an escaped exception into a report naming the innermost delivery,
 * or the handler's object with QEvent::None when nothing is being delivered.
 */
#include "Boundary.h"

#include "NumberedError.h"

#include <QDebug>

namespace platform {

namespace {

// The innermost event being delivered on this thread.
thread_local const DeliveredEvent* innermost = nullptr;

EscapedFailureReport installedReport = nullptr;

} // namespace

DeliveredEvent::DeliveredEvent(const QObject* receiver, QEvent::Type type) noexcept
    : m_receiver(receiver), m_type(type), m_outer(innermost) {
    innermost = this;
}

DeliveredEvent::~DeliveredEvent() {
    innermost = m_outer;
}

void setEscapedFailureReport(EscapedFailureReport report) {
    installedReport = report;
}

void reportEscapedFailure(const QObject* where, std::exception_ptr failure) noexcept {
    QString reason;
    try {
        // Rethrowing is how the exception_ptr is read: a std::exception gives its text through
        // errorText, anything else a fixed phrase.
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& e) {
        reason = errorText(e);
    } catch (...) {
        reason = QStringLiteral("Errore imprevisto");
    }
    const QObject* receiver = innermost ? innermost->receiver() : where;
    const QEvent::Type type = innermost ? innermost->type() : QEvent::None;
    if (installedReport)
        installedReport(receiver, type, reason);
    else
        qWarning().noquote() << "failure escaped its handler:" << reason;
}

} // namespace platform
