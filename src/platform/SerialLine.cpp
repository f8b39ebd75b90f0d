/*
 * Implements the serial line over a QSerialPort that each object owns for its whole life. Port
 * numbers become device names through a process-wide map guarded by a mutex. The settings text is
 * checked by parseSettings() when it is set, and parsed again by applySettings() whenever the port
 * opens or is already open. open() picks the device, opens it read-write and applies the settings.
 * Each failure leaves its text in m_error for errorString().
 */
#include "SerialLine.h"

#include <QMutex>
#include <QSerialPort>
#include <QStringList>
#include <algorithm>
#include <map>

namespace platform {

namespace {

// One lock for the port map, which every SerialLine and the static mapPort() reach.
QMutex mapLock;
std::map<int, QString>& portMap() {
    static std::map<int, QString> map;
    return map;
}

struct ParsedSettings {
    qint32 baud = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Takes exactly four comma-separated parts, each trimmed, with the parity letter in either case.
// For example, "4800,E,7,2" gives 4800 baud, even parity, 7 data bits and two stop bits. On false,
// `out` may be partly written.
bool parseSettings(const QString& text, ParsedSettings& out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    out.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || out.baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        out.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        out.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        out.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        out.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        out.parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    // QSerialPort's DataBits values equal the bit counts 5 to 8, so the checked number converts
    // directly.
    out.dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        out.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        out.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        out.stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

} // namespace

SerialLine::SerialLine() : m_serial(std::make_unique<QSerialPort>()) {}
SerialLine::~SerialLine() = default;

QString SerialLine::deviceForPort(int port) {
    QMutexLocker lock(&mapLock);
    const auto it = portMap().find(port);
    if (it != portMap().end())
        return it->second;
    // Unmapped ports count from 1: port 1 is /dev/ttyS0 and port 3 is /dev/ttyS2. open() refuses
    // ports below 1 before asking here.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

void SerialLine::mapPort(int port, const QString& device) {
    QMutexLocker lock(&mapLock);
    if (device.isEmpty())
        portMap().erase(port);
    else
        portMap()[port] = device;
}

bool SerialLine::setPort(int port) {
    if (isOpen()) {
        m_error = QStringLiteral("Port already open");
        return false;
    }
    m_port = port;
    return true;
}

bool SerialLine::setSettings(const QString& settings) {
    ParsedSettings parsed;
    if (!parseSettings(settings, parsed)) {
        m_error = QStringLiteral("Invalid property value");
        return false;
    }
    // The text is kept before it is applied, so a setting the open device refuses still stays as
    // the stored settings.
    m_settings = settings;
    return isOpen() ? applySettings() : true;
}

bool SerialLine::applySettings() {
    ParsedSettings p;
    // m_settings only holds text that parsed (the default, or one setSettings accepted), so the
    // result goes unchecked.
    parseSettings(m_settings, p);
    // Stops at the first setter the device refuses; flow control is always turned off.
    const bool ok = m_serial->setBaudRate(p.baud) && m_serial->setParity(p.parity) &&
                    m_serial->setDataBits(p.dataBits) && m_serial->setStopBits(p.stopBits) &&
                    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        m_error = m_serial->errorString();
    return ok;
}

bool SerialLine::open() {
    if (isOpen())
        return true;
    if (m_port < 1) {
        m_error = QStringLiteral("No such port: %1").arg(m_port);
        return false;
    }
    m_serial->setPortName(deviceForPort(m_port));
    if (!m_serial->open(QIODevice::ReadWrite)) {
        m_error = m_serial->errorString();
        return false;
    }
    // A device that refuses the settings is closed again, so isOpen() stays false after a failed
    // open.
    if (!applySettings()) {
        m_serial->close();
        return false;
    }
    return true;
}

void SerialLine::close() {
    if (m_serial->isOpen())
        m_serial->close();
}

bool SerialLine::isOpen() const {
    return m_serial->isOpen();
}

bool SerialLine::write(const QByteArray& bytes) {
    if (!isOpen()) {
        m_error = QStringLiteral("Port not open");
        return false;
    }
    if (m_serial->write(bytes) != bytes.size() || !m_serial->flush()) {
        // flush() is false also when nothing was left to write; only a reported error counts.
        if (m_serial->error() != QSerialPort::NoError) {
            m_error = m_serial->errorString();
            m_serial->clearError();
            return false;
        }
    }
    return true;
}

QByteArray SerialLine::readPending(bool* failed, int waitMs) {
    if (failed)
        *failed = false;
    if (!isOpen()) {
        m_error = QStringLiteral("Port not open");
        if (failed)
            *failed = true;
        return {};
    }
    // Reads the device itself, so the bytes are there even when no event loop ran; it waits on the
    // device only while nothing is buffered.
    m_serial->waitForReadyRead(m_serial->bytesAvailable() > 0 ? 0 : std::max(0, waitMs));
    const QSerialPort::SerialPortError error = m_serial->error();
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
        m_error = m_serial->errorString();
        if (failed)
            *failed = true;
    }
    // The error, a timeout from the wait included, is cleared so the next call starts from
    // NoError.
    m_serial->clearError();
    return m_serial->readAll();
}

} // namespace platform
