#include "Boundary.h"

#include "NumberedError.h"

#include <QDebug>
#include <vector>

namespace platform {

namespace {

struct Delivery {
    const QObject* receiver;
    QEvent::Type type;
};

// The events being delivered on this thread, the innermost last.
thread_local std::vector<Delivery> deliveries;

EscapedFailureReport installedReport = nullptr;

} // namespace

DeliveredEvent::DeliveredEvent(const QObject* receiver, QEvent::Type type) noexcept {
    deliveries.push_back({receiver, type});
}

DeliveredEvent::~DeliveredEvent() {
    deliveries.pop_back();
}

void setEscapedFailureReport(EscapedFailureReport report) {
    installedReport = report;
}

void reportEscapedFailure(const QObject* where, std::exception_ptr failure) noexcept {
    QString reason;
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& e) {
        reason = errorText(e);
    } catch (...) {
        reason = QStringLiteral("Errore imprevisto");
    }
    const Delivery handled = deliveries.empty() ? Delivery{where, QEvent::None} : deliveries.back();
    if (installedReport)
        installedReport(handled.receiver, handled.type, reason);
    else
        qWarning().noquote() << "failure escaped its handler:" << reason;
}

} // namespace platform
