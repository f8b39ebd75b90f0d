#pragma once
// An X server of the test's own (Xvfb) on a free display, for a child run on the xcb platform: the
// operator's keyboard and mouse on it through the server's XTEST extension (xdotool), a held key
// repeating as a real keyboard's does, after 200 ms every 25 ms. The server ends with the object.
#include <QAbstractNativeEventFilter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server could not start (Xvfb missing).
    QString display() const { return m_display; }
    // What the operator does, as xdotool's arguments ("keydown a", "mousemove X Y click 1"); true
    // once done.
    bool operatorDoes(const QStringList& arguments) const;
    // The environment of a child on this server: the xcb platform and the display.
    void placeChild(QProcessEnvironment& env) const;

private:
    QProcess m_server;
    QString m_display;
};

// The child's side: how many times the X server let a mouse button go over this program's windows, as
// the program's event loop has read it from the server, whatever a wait then does with it. A child
// waits on it for the test's clicks to have reached it rather than for a while.
class ButtonReleasesSeen : public QAbstractNativeEventFilter {
public:
    ButtonReleasesSeen();
    ~ButtonReleasesSeen() override;
    ButtonReleasesSeen(const ButtonReleasesSeen&) = delete;
    ButtonReleasesSeen& operator=(const ButtonReleasesSeen&) = delete;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    int count() const { return m_count; }
    // Runs the window events with `slice` until `more` releases have come since `since` (a count), or
    // `waitMs` have gone by: whether they came.
    bool await(int since, int more, const std::function<void()>& slice, int waitMs = 30000) const;

private:
    int m_count = 0;
};
