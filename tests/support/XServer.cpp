#include "XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>

XServer::XServer() {
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten",
                                            "tcp", "-ardelay", "200", "-arinterval", "25"});
    // The server writes its display's number once it takes clients.
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(60000))
        number += m_server.readAllStandardOutput();
    if (number.contains('\n'))
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

XServer::~XServer() {
    m_server.terminate();
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

bool XServer::operatorDoes(const QStringList& arguments) const {
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(60000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

void XServer::placeChild(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
}

ButtonReleasesSeen::ButtonReleasesSeen() {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ButtonReleasesSeen::~ButtonReleasesSeen() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ButtonReleasesSeen::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // An X event's first byte is its type, the top bit set for one another client sent: the core
    // protocol's button release, or an extension's event whose type is at byte 8, as the input
    // extension the xcb platform reads the mouse through sends its button release.
    constexpr quint8 kButtonRelease = 5;
    constexpr quint8 kExtensionEvent = 35;
    constexpr quint16 kInputButtonRelease = 5;
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* bytes = static_cast<const char*>(message);
    const quint8 type = quint8(bytes[0]) & 0x7F;
    quint16 extensionType = 0;
    std::memcpy(&extensionType, bytes + 8, sizeof extensionType); // in this program's byte order
    if (type == kButtonRelease || (type == kExtensionEvent && extensionType == kInputButtonRelease))
        ++m_count;
    return false;
}

bool ButtonReleasesSeen::await(int since, int more, const std::function<void()>& slice, int waitMs) const {
    QElapsedTimer waited;
    waited.start();
    while (m_count < since + more) {
        if (waited.elapsed() > waitMs)
            return false;
        slice();
    }
    return true;
}
