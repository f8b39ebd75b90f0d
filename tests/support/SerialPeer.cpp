#include "SerialPeer.h"

#include "platform/SerialLine.h"

#include <QSocketNotifier>
#include <QTimer>

SerialPeer::SerialPeer(int port, Serving serving) : m_port(port), m_serving(serving) {
    if (m_pty.isValid())
        platform::SerialLine::mapPort(port, m_pty.slavePath());
}

SerialPeer::~SerialPeer() {
    stop();
    platform::SerialLine::mapPort(m_port, QString());
}

void SerialPeer::start() {
    if (!m_pty.isValid())
        return;
    if (m_serving == Serving::OwnThread) {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        return;
    }
    if (m_input)
        return;
    // The program's handling of its events looks at the master side: what the program wrote is
    // delivered there first, so the notifier sees it at the program's first look after the write.
    m_input = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Read);
    QObject::connect(m_input.get(), &QSocketNotifier::activated, m_input.get(),
                     [this] { take(m_pty.readMaster(0)); });
    // A zero timer fires once at each handling of the events: one look of the program.
    m_looks = std::make_unique<QTimer>();
    m_looks->setInterval(0);
    QObject::connect(m_looks.get(), &QTimer::timeout, m_looks.get(), [this] { look(); });
}

void SerialPeer::stop() {
    m_input.reset();
    m_looks.reset();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SerialPeer::run() {
    while (!m_stop)
        take(m_pty.readMaster(10));
}

void SerialPeer::take(QByteArray chunk) {
    if (chunk.isEmpty())
        return;
    for (QByteArray more = m_pty.readMaster(0); !more.isEmpty(); more = m_pty.readMaster(0))
        chunk += more;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_transcript.empty() && m_transcript.back().fromProgram)
            m_transcript.back().bytes += chunk;
        else
            m_transcript.push_back({true, chunk});
    }
    // The program sent again: the exchange the waiting pieces belonged to is over.
    m_later.clear();
    m_pending += chunk;
    handle(m_pending);
}

void SerialPeer::look() {
    if (m_later.empty()) {
        m_looks->stop();
        return;
    }
    if (m_open) {
        if (!m_open())
            return;
        m_open = nullptr;
    }
    Piece& next = m_later.front();
    if (next.waitMs > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!next.since) {
            next.since = now;
            return;
        }
        if (!next.due) {
            // The program has waited this long at least: it looks once more only if its wait goes on.
            next.due = now - *next.since >= std::chrono::milliseconds(next.waitMs);
            return;
        }
    }
    reply(next.bytes);
    m_later.pop_front();
    if (m_later.empty())
        m_looks->stop();
}

void SerialPeer::later(const QByteArray& bytes, int waitMs) {
    if (!m_looks) {
        reply(bytes);
        return;
    }
    m_later.push_back({bytes, waitMs, std::nullopt, false});
    if (!m_looks->isActive())
        m_looks->start();
}

void SerialPeer::noteCommand(const QByteArray& command) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_commands.push_back(command);
}

void SerialPeer::reply(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // On the line first: a test that sees the bytes in the transcript may count on them being there.
    m_pty.writeMaster(bytes);
    std::lock_guard<std::mutex> guard(m_lock);
    m_transcript.push_back({false, bytes});
}

void SerialPeer::hangUp() {
    // Disabled rather than destroyed: this may run from the notifier's own signal.
    if (m_input)
        m_input->setEnabled(false);
    if (m_looks)
        m_looks->stop();
    m_later.clear();
    m_pty.hangUp();
}

void SerialPeer::inject(const QByteArray& bytes) {
    reply(bytes);
}

bool SerialPeer::atSpeed() const {
    const int wanted = m_speed;
    return wanted == 0 || m_pty.slaveSpeed() == wanted;
}

std::vector<SerialPeer::Entry> SerialPeer::transcript() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transcript;
}

std::vector<QByteArray> SerialPeer::commands() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

void SerialPeer::clearTranscript() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_transcript.clear();
    m_commands.clear();
}
