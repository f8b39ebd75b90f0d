#pragma once
// Where Qt calls our code. Qt's widget libraries are built without exception handling: a failure
// thrown through one of their frames leaves their work half done (a paint's painter never ended, a
// view in the middle of its layout), so no exception of ours may cross Qt's code. Every function of
// ours that Qt calls (a paint, a model's or a delegate's method, an event handler or filter, a slot,
// a timer's or a queued call's functor) runs its work through guarded(); a functor or member function
// handed to Qt goes through connectGuarded(), singleShotGuarded() or invokeGuarded(). A failure that
// escapes stops there and is reported as the application object reports one: what was being handled,
// in words, from the event the application object is delivering (the innermost), or from the
// handler's object when it delivers none; once for a step that comes back by itself (a paint, a
// timer), at every act of the operator. A handler that meets a failure it expects still catches it
// itself; the boundary is for what escapes. A signal of our own classes, emitted by our own code, is
// no boundary: its handler's failure goes back to the code that emitted it, below a boundary itself.
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

// The event the application object is delivering on this thread, for the time of its delivery: the
// boundary names what was being handled from the innermost one.
class DeliveredEvent {
public:
    DeliveredEvent(const QObject* receiver, QEvent::Type type) noexcept;
    ~DeliveredEvent();
    DeliveredEvent(const DeliveredEvent&) = delete;
    DeliveredEvent& operator=(const DeliveredEvent&) = delete;

    const QObject* receiver() const { return m_receiver; }
    QEvent::Type type() const { return m_type; }

private:
    const QObject* m_receiver;
    QEvent::Type m_type;
    const DeliveredEvent* m_outer; // the delivery this one happens inside, if any
};

// How an escaped failure is reported: what was being handled (the receiver and type of the event
// being delivered, or the handler's object and QEvent::None), and the reason in words (errorText).
// The application object installs its report; without one, the failure goes to the log.
using EscapedFailureReport = void (*)(const QObject* receiver, QEvent::Type type, const QString& reason);
void setEscapedFailureReport(EscapedFailureReport report);

// Reports `failure`, escaped from a handler of `where` that Qt called.
void reportEscapedFailure(const QObject* where, std::exception_ptr failure) noexcept;

// Runs `handler` for `where` (the object whose handler Qt called); a failure that escapes it is
// reported and stops here. Returns what the handler returned, or, when it failed, a value built from
// `failed` (a default one without).
template <class Handler, class... Failed>
std::invoke_result_t<Handler&> guarded(const QObject* where, Handler&& handler, Failed&&... failed) noexcept {
    using Result = std::invoke_result_t<Handler&>;
    try {
        return std::invoke(handler);
    } catch (...) {
        reportEscapedFailure(where, std::current_exception());
    }
    if constexpr (!std::is_void_v<Result>)
        return Result(std::forward<Failed>(failed)...);
}

namespace boundary_detail {

// A functor run through guarded() with the signal's arguments it takes: Qt gives it as many of the
// signal's arguments as the functor accepts, as it does a plain functor.
template <class Handler> struct GuardedFunctor {
    const QObject* where;
    Handler handler;
    template <class... Args>
    requires std::is_invocable_v<Handler&, Args...>
    void operator()(Args&&... args) {
        guarded(where, [&] { std::invoke(handler, std::forward<Args>(args)...); });
    }
};

// A member function run through guarded() on its receiver.
template <class Receiver, class Slot> struct GuardedSlot {
    Receiver* receiver;
    Slot slot;
    template <class... Args>
    requires std::is_invocable_v<Slot, Receiver*, Args...>
    void operator()(Args&&... args) {
        guarded(receiver, [&] { std::invoke(slot, receiver, std::forward<Args>(args)...); });
    }
};

// The handler run through guarded(): a functor for `where`, or a member function of `receiver`.
template <class Context, class Handler> auto guardedHandler(Context* context, Handler&& handler) {
    if constexpr (std::is_member_function_pointer_v<std::decay_t<Handler>>)
        return GuardedSlot<Context, std::decay_t<Handler>>{context, handler};
    else
        return GuardedFunctor<std::decay_t<Handler>>{context, std::forward<Handler>(handler)};
}

} // namespace boundary_detail

// `handler` as a functor that runs it through guarded() for `where`, for Qt to call.
template <class Handler> auto guardedCall(const QObject* where, Handler&& handler) {
    return boundary_detail::GuardedFunctor<std::decay_t<Handler>>{where, std::forward<Handler>(handler)};
}

// QObject::connect(sender, signal, context, handler, type), the handler (a functor, or a member
// function of `context`) run through guarded() for `context`.
template <class Sender, class Signal, class Context, class Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Context* context,
                                       Handler&& handler, Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(sender, signal, context,
                            boundary_detail::guardedHandler(context, std::forward<Handler>(handler)), type);
}

// QTimer::singleShot(msec, context, handler), the handler run the same way.
template <class Context, class Handler>
void singleShotGuarded(int msec, Context* context, Handler&& handler) {
    QTimer::singleShot(msec, context,
                       boundary_detail::guardedHandler(context, std::forward<Handler>(handler)));
}

// QMetaObject::invokeMethod(context, handler, type), the handler run the same way.
template <class Context, class Handler>
bool invokeGuarded(Context* context, Handler&& handler, Qt::ConnectionType type = Qt::AutoConnection) {
    return QMetaObject::invokeMethod(
        context, boundary_detail::guardedHandler(context, std::forward<Handler>(handler)), type);
}

} // namespace platform
