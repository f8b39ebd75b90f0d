#pragma once
// An X server of the test's own (Xvfb) on a free display, for a child run on the xcb platform: the
// operator's keyboard and mouse on it through the server's XTEST extension (xdotool), a held key
// repeating as a real keyboard's does, after 200 ms every 25 ms. The server ends with the object.
#include <QProcess>
#include <QString>
#include <QStringList>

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
