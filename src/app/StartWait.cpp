#include "StartWait.h"

#include "members/Form24.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Forms.h"
#include "platform/NumberedError.h"
#include "platform/OperatorInput.h"
#include "platform/WaitCursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <exception>
#include <thread>

namespace app {

namespace {

const QString kWaitWindow = QStringLiteral("Form24");

std::function<void(SettleStep)>& settleObserver() {
    static std::function<void(SettleStep)> observer;
    return observer;
}

QString databaseNoun(DatabaseRole role) {
    return role == DatabaseRole::Main ? QStringLiteral("database") : QStringLiteral("database dei report");
}

// Shows the wait window with `text`, and lets it be painted before the work begins: a window manager
// maps it a moment after it is shown. The operator's input waits.
QPointer<members::Form24> showWaitWindow(const QString& text) {
    QPointer<members::Form24> window = platform::Forms::load<members::Form24>(kWaitWindow);
    if (!window)
        return window;
    window->impostaTesto(text);
    platform::Forms::show(kWaitWindow);
    QElapsedTimer mapped;
    mapped.start();
    while (window && !(window->windowHandle() && window->windowHandle()->isExposed()) &&
           mapped.elapsed() < 1000) {
        platform::processEventsHoldingInput();
        QThread::msleep(10);
    }
    if (window)
        window->repaint();
    platform::processEventsHoldingInput();
    return window;
}

} // namespace

QString lookingWaitText(DatabaseRole role) {
    // A journal beside the file is as often a running desk's write as one cut short: nothing more is
    // said until the look has told which.
    return QStringLiteral("Attendere prego\ncontrollo del %1").arg(databaseNoun(role));
}

QString settlingWaitText(DatabaseRole role) {
    return QStringLiteral("Attendere prego\nil %1 viene riportato com'era\nprima di una scrittura interrotta")
        .arg(databaseNoun(role));
}

QString waitingForDeskWaitText(DatabaseRole role) {
    return QStringLiteral("Attendere prego\nun'altra postazione sta riportando il %1\ncom'era prima di una "
                          "scrittura interrotta:\nquesta postazione attende che abbia finito")
        .arg(databaseNoun(role));
}

JournalOutcome settleInView(const QString& databasePath, DatabaseRole role,
                            const std::function<void(const JournalOutcome&)>& then) {
    if (!journalBeside(databasePath)) {
        JournalOutcome outcome = settleLeftJournal(databasePath, role);
        if (then)
            then(outcome);
        return outcome;
    }
    platform::WaitCursor busy;
    const QPointer<members::Form24> window = showWaitWindow(lookingWaitText(role));
    JournalOutcome outcome;
    QEventLoop loop;
    const auto tell = [&](SettleStep step) {
        if (const auto& observe = settleObserver())
            observe(step);
        QString text;
        if (step == SettleStep::Waiting)
            text = waitingForDeskWaitText(role);
        else if (step == SettleStep::Locked)
            text = settlingWaitText(role);
        if (!text.isEmpty())
            platform::invokeGuarded(
                &loop,
                [window, text] {
                    if (window)
                        window->impostaTesto(text);
                },
                Qt::QueuedConnection);
    };
    // The settling opens its own connections, on its own thread, and removes them there.
    std::thread settling([&] {
        try {
            outcome = settleLeftJournal(databasePath, role, startBusyTimeoutMs(), kSettleWaitMs, tell);
        } catch (const std::exception& e) {
            outcome = {};
            outcome.refusal = platform::errorText(e);
        }
        if (then) {
            try {
                then(outcome);
            } catch (const std::exception&) {
                // a look that throws adds nothing: the settling's outcome stands
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        const platform::HoldingInput holding;
        loop.exec();
    }
    settling.join();
    members::chiudiAttesa();
    return outcome;
}

void setSettleObserver(std::function<void(SettleStep)> observer) {
    settleObserver() = std::move(observer);
}

} // namespace app
