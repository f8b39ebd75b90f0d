#pragma once
// The program's application object. An exception that escapes a handler Qt calls (a click, a key, a
// paint, a timer, a queued call) stops at the handler's boundary (platform/Boundary.h: guarded(),
// connectGuarded()), which reports it through this object; one that escapes a handler without a
// boundary of its own stops here, the last resort. Either way it is reported to the operator in the
// "Errore" manner: the number and description, and what was being done, in words ("il comando
// «Salva» nella finestra «Pagamenti»": the caption of what was used and the window's title, never an
// internal name); the internal step (window, control, event) goes to the log. A failure that comes
// back without the operator doing anything (a paint, a timer, a refresh) is reported the first time
// only, and no report opens while another is on the screen.
#include <QApplication>

namespace platform {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Forgets the failures reported so far, as at the program's start.
void forgetReportedFailures();

// Told of every failure that reaches the last resort (escaped a handler without a boundary of its
// own), before it is reported: what was being delivered. The tests install one, so that a handler
// connected without the boundary fails the test it escapes in.
using LastResortWatch = void (*)(const QObject* receiver, QEvent::Type type);
void setLastResortWatch(LastResortWatch watch);

} // namespace platform
