#pragma once
// A serial port as the program's devices use it: a port number, a settings text such as
// "4800,n,8,1", open and close, raw bytes out, and whatever has arrived read back, waiting a little
// for it when asked.
// Port n is the device mapped to it (mapPort), by default the n-th serial device of the system.
// Settings apply whether the port is open or closed. Failures keep the system's description.
#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

namespace platform {

class SerialLine {
public:
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The port number; refused (false) while the port is open.
    bool setPort(int port);
    int port() const { return m_port; }
    // "speed,parity,data bits,stop bits", parity n/e/o/m/s. False for a text that is not such a
    // setting or one the open device refuses.
    bool setSettings(const QString& settings);
    QString settings() const { return m_settings; }
    bool open();
    void close(); // closing a closed port is no failure
    bool isOpen() const;
    // Writes every byte as it stands; false when the port is closed or the write fails.
    bool write(const QByteArray& bytes);
    // Everything received and not yet read, removed from the port (empty when nothing). When
    // nothing is there, waits up to `waitMs` for the first bytes, returning as soon as they come.
    // *failed tells a device that failed (closed underneath, gone) from one that sent nothing.
    QByteArray readPending(bool* failed = nullptr, int waitMs = 0);
    // The system's description of the last failure.
    QString errorString() const { return m_error; }

    // The device behind port n: the mapped one, else the n-th serial device (/dev/ttyS<n-1>).
    static QString deviceForPort(int port);
    // Maps port n to a device (an empty device removes the mapping).
    static void mapPort(int port, const QString& device);

private:
    bool applySettings();
    std::unique_ptr<QSerialPort> m_serial;
    int m_port = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    QString m_error;
};

} // namespace platform
