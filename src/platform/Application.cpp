#include "Application.h"

#include "Dialogs.h"
#include "NumberedError.h"

#include <QDebug>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <exception>

namespace platform {

namespace {

// The failures already reported, by step and reason, and whether a report is waiting or on the
// screen.
QSet<QString> reportedFailures;
bool reportPending = false;

// What was being handled, in the step's words, and whether it is an act of the operator's: each act
// is answered, however often the same failure follows it.
struct Handled {
    QEvent::Type type;
    const char* words;
    bool act;
};
constexpr Handled kHandled[] = {
    {QEvent::MouseButtonPress, "clic", true},
    {QEvent::MouseButtonRelease, "clic", true},
    {QEvent::MouseButtonDblClick, "clic", true},
    {QEvent::KeyPress, "tasto", true},
    {QEvent::KeyRelease, "tasto", true},
    {QEvent::Shortcut, "tasto", true},
    {QEvent::Close, "chiusura", true},
    {QEvent::Paint, "disegno", false},
    {QEvent::Timer, "timer", false},
    {QEvent::MetaCall, "aggiornamento", false},
    {QEvent::Show, "apertura", false},
};

const Handled* handledAs(QEvent::Type type) {
    for (const Handled& h : kHandled)
        if (h.type == type)
            return &h;
    return nullptr;
}

bool operatorAct(QEvent::Type type) {
    const Handled* h = handledAs(type);
    return h && h->act;
}

QString whatWasHandled(QEvent::Type type) {
    if (const Handled* h = handledAs(type))
        return QString::fromLatin1(h->words);
    return QStringLiteral("evento %1").arg(static_cast<int>(type));
}

// The window holding the receiver (the nearest widget up its parents), and the receiver's own name.
QString placeOf(const QObject* receiver) {
    const QObject* o = receiver;
    while (o && !o->isWidgetType())
        o = o->parent();
    QStringList names;
    if (o) {
        if (const QString window = static_cast<const QWidget*>(o)->window()->objectName(); !window.isEmpty())
            names << window;
    }
    if (receiver && !receiver->objectName().isEmpty() && !names.contains(receiver->objectName()))
        names << receiver->objectName();
    return names.join(QLatin1Char('.'));
}

// The step named in a report: "l'operazione in corso (passo: <window>.<control>, <what>)", the names
// left out when the receiver has none.
QString escapedFailureOperation(const QObject* receiver, QEvent::Type type) {
    const QString place = placeOf(receiver);
    return QStringLiteral("l'operazione in corso (passo: %1)")
        .arg(place.isEmpty() ? whatWasHandled(type) : place + QStringLiteral(", ") + whatWasHandled(type));
}

// On the windows' thread: the boxes and the memory of what was reported live there.
void reportEscaped(const QString& operation, bool act, const QString& reason) {
    const QString key = operation + QLatin1Char('\n') + reason;
    if (reportPending) {
        // Never a box from inside the one being answered: the failure is reported if it comes back.
        if (!reportedFailures.contains(key))
            qWarning().noquote() << "failure not reported while another report is open:" << operation
                                 << reason;
        return;
    }
    if (!act && reportedFailures.contains(key))
        return;
    reportedFailures.insert(key);
    reportPending = true;
    // Shown once the handler has returned, so that the box never opens in the middle of a paint.
    QMetaObject::invokeMethod(
        qApp,
        [operation, reason] {
            struct Done {
                ~Done() { reportPending = false; }
            } done;
            showFailure(operation, reason);
        },
        Qt::QueuedConnection);
}

void reportEscaped(const QObject* receiver, QEvent::Type type, const QString& reason) {
    const QString operation = escapedFailureOperation(receiver, type);
    const bool act = operatorAct(type);
    if (QThread::currentThread() == qApp->thread())
        reportEscaped(operation, act, reason);
    else
        QMetaObject::invokeMethod(
            qApp, [operation, act, reason] { reportEscaped(operation, act, reason); }, Qt::QueuedConnection);
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportEscaped(receiver, type, errorText(e));
    } catch (...) {
        reportEscaped(receiver, type, QStringLiteral("Errore imprevisto"));
    }
    return false;
}

void forgetReportedFailures() {
    reportedFailures.clear();
}

} // namespace platform
