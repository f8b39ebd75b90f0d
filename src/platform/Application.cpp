#include "Application.h"

#include "Boundary.h"
#include "Dialogs.h"
#include "OperatorInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QDebug>
#include <QInputEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <exception>

namespace platform {

namespace {

// The failures already reported, by step and reason, and whether a report is waiting or on the
// screen.
QSet<QString> reportedFailures;
bool reportPending = false;
LastResortWatch lastResortWatch = nullptr;

// What was being handled: the step's internal words (for the log and to tell one step from another),
// the operator's words for it, and whether it is an act of the operator's: each act is answered,
// however often the same failure follows it.
struct Handled {
    QEvent::Type type;
    const char* step;
    const char* words; // "%1": the caption of what was used, when it has one in words
    bool ofWindow;     // the window's own ("il disegno della finestra"), or done in it ("nella finestra")
    bool act;
};
constexpr Handled kHandled[] = {
    {QEvent::MouseButtonPress, "clic", "il comando%1", false, true},
    {QEvent::MouseButtonRelease, "clic", "il comando%1", false, true},
    {QEvent::MouseButtonDblClick, "clic", "il comando%1", false, true},
    {QEvent::KeyPress, "tasto", "il tasto premuto", false, true},
    {QEvent::KeyRelease, "tasto", "il tasto premuto", false, true},
    {QEvent::Shortcut, "tasto", "il comando%1", false, true},
    {QEvent::Close, "chiusura", "la chiusura", true, true},
    {QEvent::Paint, "disegno", "il disegno", true, false},
    {QEvent::Timer, "timer", "l'aggiornamento automatico", true, false},
    {QEvent::MetaCall, "aggiornamento", "l'aggiornamento", true, false},
    {QEvent::Show, "apertura", "l'apertura", true, false},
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
        return QString::fromLatin1(h->step);
    return QStringLiteral("evento %1").arg(static_cast<int>(type));
}

// The widget holding the receiver (the receiver, or the nearest widget up its parents).
const QWidget* widgetOf(const QObject* receiver) {
    const QObject* o = receiver;
    while (o && !o->isWidgetType())
        o = o->parent();
    return static_cast<const QWidget*>(o);
}

// The window holding the receiver, and the receiver's own name: the step as the log names it.
QString placeOf(const QObject* receiver) {
    QStringList names;
    if (const QWidget* w = widgetOf(receiver)) {
        if (const QString window = w->window()->objectName(); !window.isEmpty())
            names << window;
    }
    if (receiver && !receiver->objectName().isEmpty() && !names.contains(receiver->objectName()))
        names << receiver->objectName();
    return names.join(QLatin1Char('.'));
}

// A caption as the operator reads it: the mnemonic's mark gone, and only when it has words.
QString readable(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption = caption.simplified();
    for (const QChar c : caption)
        if (c.isLetter())
            return caption;
    return {};
}

// The caption of what the operator used: a button's or an entry's text, else the name it is known by
// to the operator's aids (its accessible name, its tip); empty when it has none in words.
QString captionOf(const QObject* receiver) {
    if (const auto* action = qobject_cast<const QAction*>(receiver))
        return readable(action->text());
    if (const auto* menu = qobject_cast<const QMenu*>(receiver)) {
        if (const QAction* active = menu->activeAction())
            return readable(active->text());
        return {};
    }
    if (!receiver || !receiver->isWidgetType())
        return {};
    const auto* w = static_cast<const QWidget*>(receiver);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        if (const QString text = readable(button->text()); !text.isEmpty())
            return text;
    if (const QString name = readable(w->accessibleName()); !name.isEmpty())
        return name;
    return readable(w->toolTip());
}

// What the operator reads for the step: what was being done, in words, and where ("il comando
// «Salva» nella finestra «Pagamenti»", "il disegno della finestra «Gestione Soci»"), never a window's
// or a control's internal name.
QString escapedFailureOperation(const QObject* receiver, QEvent::Type type) {
    const Handled* h = handledAs(type);
    const QWidget* w = widgetOf(receiver);
    const QString title = w ? readable(w->window()->windowTitle()) : QString();
    const QString caption = captionOf(receiver);
    QString words = h ? QString::fromLatin1(h->words) : QStringLiteral("l'operazione in corso");
    if (words.contains(QLatin1String("%1")))
        words = caption.isEmpty() ? QStringLiteral("l'operazione richiesta")
                                  : words.arg(QStringLiteral(" «%1»").arg(caption));
    if (h && h->ofWindow)
        return words + (title.isEmpty() ? QStringLiteral(" della finestra")
                                        : QStringLiteral(" della finestra «%1»").arg(title));
    return title.isEmpty() ? words : words + QStringLiteral(" nella finestra «%1»").arg(title);
}

// On the windows' thread: the boxes and the memory of what was reported live there. `step` tells
// one step from another (and goes to the log); the operator reads `operation`.
void reportEscaped(const QString& step, const QString& operation, bool act, const QString& reason) {
    const QString key = step + QLatin1Char('\n') + reason;
    if (reportPending) {
        // Never a box from inside the one being answered: the failure is reported if it comes back.
        if (!reportedFailures.contains(key))
            qWarning().noquote() << "failure not reported while another report is open:" << step << reason;
        return;
    }
    if (!act && reportedFailures.contains(key))
        return;
    qWarning().noquote() << "failure escaped its handler (" + step + "):" << reason;
    reportedFailures.insert(key);
    reportPending = true;
    // Shown once the handler has returned, so that the box never opens in the middle of a paint.
    invokeGuarded(
        qApp,
        [operation, reason] {
            struct Done {
                ~Done() { reportPending = false; }
            } done;
            showFailure(operation, reason);
        },
        Qt::QueuedConnection);
}

// A failure that escaped a handler, on any thread: `receiver` and `type` are what was being handled
// (the event being delivered, or the handler's object and QEvent::None).
void reportEscaped(const QObject* receiver, QEvent::Type type, const QString& reason) {
    const QString place = placeOf(receiver);
    const QString step =
        place.isEmpty() ? whatWasHandled(type) : place + QStringLiteral(", ") + whatWasHandled(type);
    const QString operation = escapedFailureOperation(receiver, type);
    const bool act = operatorAct(type);
    if (QThread::currentThread() == qApp->thread())
        reportEscaped(step, operation, act, reason);
    else
        invokeGuarded(
            qApp, [step, operation, act, reason] { reportEscaped(step, operation, act, reason); },
            Qt::QueuedConnection);
}

// The widget a window's top level is, for the window the window system hands an act to.
QWidget* widgetOfWindow(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// The control the window system's act goes to, as the window passes it on: the key to the keyboard's
// grabber or the window's focus, the mouse to its grabber, the open popup, or the control under it.
const QWidget* controlOfAct(const QObject* receiver, const QEvent* event) {
    QWidget* top = widgetOfWindow(static_cast<const QWindow*>(receiver));
    if (!top)
        return nullptr;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (QWidget* grabber = QWidget::keyboardGrabber())
            return grabber;
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return top->focusWidget() ? top->focusWidget() : top;
    }
    if (QWidget* grabber = QWidget::mouseGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    const auto* pointer = static_cast<const QSinglePointEvent*>(event);
    QWidget* under = top->childAt(pointer->position().toPoint());
    return under ? under : top;
}

// Whether a modal window other than the control's own, or one it opened, keeps the control's window
// from the operator now.
bool behindModal(const QWidget* control) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget* w = control->window(); w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == modal)
            return false;
    return true;
}

// Whether the control an act is made on would take it now: an enabled one (a window behind a modal
// one never gets the act: Qt turns it away itself); a shortcut's owner, enabled and not behind a modal
// window.
bool wouldTake(const QObject* receiver, const QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        if (const auto* action = qobject_cast<const QAction*>(receiver)) {
            if (!action->isEnabled())
                return false;
            for (const QObject* o : action->associatedObjects())
                if (o->isWidgetType() && !behindModal(static_cast<const QWidget*>(o)))
                    return true;
            return action->associatedObjects().isEmpty() && !QApplication::activeModalWidget();
        }
        if (const auto* shortcut = qobject_cast<const QShortcut*>(receiver))
            if (!shortcut->isEnabled())
                return false;
        const QWidget* owner = widgetOf(receiver);
        return !owner || (owner->isEnabled() && !behindModal(owner));
    }
    const QWidget* control = controlOfAct(receiver, event);
    return !control || control->isEnabled();
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setEscapedFailureReport([](const QObject* receiver, QEvent::Type type, const QString& reason) {
        reportEscaped(receiver, type, reason);
    });
    setActJudge(wouldTake);
}

Application::~Application() {
    setActJudge(nullptr);
    setEscapedFailureReport(nullptr);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // An act that comes while a wait inside a handler runs the window events is held or dropped there.
    if (const std::optional<bool> atWait = actAtWait(receiver, event))
        return *atWait;
    // What is being delivered, for the boundary of the handlers Qt calls in it to report with, and
    // how deeply the operator's acts are handled one inside another.
    const DeliveredEvent delivered(receiver, event->type());
    const HandledEvent handled(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The last resort: whatever escaped a handler without a boundary of its own.
        if (lastResortWatch)
            lastResortWatch(receiver, event->type());
        reportEscapedFailure(receiver, std::current_exception());
    }
    return false;
}

void forgetReportedFailures() {
    reportedFailures.clear();
}

void setLastResortWatch(LastResortWatch watch) {
    lastResortWatch = watch;
}

} // namespace platform
