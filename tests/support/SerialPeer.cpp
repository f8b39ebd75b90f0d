#include "SerialPeer.h"

#include "platform/SerialLine.h"

#include <chrono>

SerialPeer::SerialPeer(int port) : m_port(port) {
    if (m_pty.isValid())
        platform::SerialLine::mapPort(port, m_pty.slavePath());
}

SerialPeer::~SerialPeer() {
    stop();
    platform::SerialLine::mapPort(m_port, QString());
}

void SerialPeer::start() {
    if (m_pty.isValid() && !m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void SerialPeer::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SerialPeer::run() {
    QByteArray pending;
    while (!m_stop) {
        const QByteArray chunk = m_pty.readMaster(10);
        if (chunk.isEmpty())
            continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_transcript.empty() && m_transcript.back().fromProgram)
                m_transcript.back().bytes += chunk;
            else
                m_transcript.push_back({true, chunk});
        }
        pending += chunk;
        handle(pending);
    }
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

void SerialPeer::inject(const QByteArray& bytes) {
    reply(bytes);
}

bool SerialPeer::atSpeed() const {
    const int wanted = m_speed;
    return wanted == 0 || m_pty.slaveSpeed() == wanted;
}

void SerialPeer::sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
