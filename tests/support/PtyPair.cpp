/*
 * Opens a pseudo-terminal pair: the master from posix_openpt, granted and unlocked, then the slave
 * opened by its name, with both sides raw. A failed step leaves its descriptor at -1, and isValid
 * reports that. readMaster waits with poll and then reads once. writeMaster loops until every byte
 * is written or a write fails.
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    // The master side has a line discipline of its own: raw too, or it would echo and edit the bytes.
    termios m{};
    tcgetattr(m_master, &m);
    cfmakeraw(&m);
    tcsetattr(m_master, TCSANOW, &m);
    // ptsname returns a shared buffer, so its value is copied at once.
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    // If the slave fails to open, the master stays open; isValid then reports false, and the
    // destructor closes the master.
    if (m_slave < 0)
        return;
    // Raw both ways, as a serial cable carries bytes: no echo, no line editing, no CR/LF changes.
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
}

PtyPair::~PtyPair() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

int PtyPair::slaveSpeed() const {
    termios t{};
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0)
        return 0;
    // A speed outside this list, such as B57600, reads as 0.
    switch (cfgetospeed(&t)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    default:
        return 0;
    }
}

QByteArray PtyPair::readMaster(int ms) const {
    pollfd p{m_master, POLLIN, 0};
    // A timeout, an error, or events without POLLIN (a hang-up alone) all give empty bytes.
    if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN))
        return {};
    char buffer[512];
    // A single read of at most 512 bytes: a longer reply, or one that arrives in pieces, needs
    // further calls.
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, static_cast<int>(n)) : QByteArray();
}

void PtyPair::writeMaster(const QByteArray& bytes) const {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // An interrupted write is retried. Any other failure, or a zero return, ends silently with
        // the rest unsent.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void PtyPair::hangUp() {
    if (m_master >= 0)
        ::close(m_master);
    // Set to -1 so the destructor does not close the master again and isValid turns false.
    m_master = -1;
}
