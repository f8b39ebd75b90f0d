#pragma once
// A simulated serial device on its own thread, behind a pseudo-terminal pair mapped to a port
// number of the program. A concrete device parses what the program sent (handle) and answers with
// reply(); every byte both ways is kept in order, for transcripts. A device with a speed set answers
// only while the program's side of the line is at that speed.
#include "PtyPair.h"

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class SerialPeer {
public:
    struct Entry {
        bool fromProgram; // false: sent by the device
        QByteArray bytes;
    };

    // Maps `port` to the pair's slave side for the program's serial lines.
    explicit SerialPeer(int port);
    virtual ~SerialPeer();
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    bool isValid() const { return m_pty.isValid(); }
    int port() const { return m_port; }
    // 0: answers at any speed.
    void setSpeed(int baud) { m_speed = baud; }
    // The speed of the program's side now.
    int lineSpeed() const { return m_pty.slaveSpeed(); }
    std::vector<Entry> transcript() const;
    // Every command the program sent, as the device parsed them.
    std::vector<QByteArray> commands() const;
    void clearTranscript();
    // Bytes pushed to the program outside any exchange (late or stray bytes).
    void inject(const QByteArray& bytes);

protected:
    // Starts the device's thread; the concrete device calls it at the end of its constructor and
    // stop() first thing in its destructor.
    void start();
    void stop();
    // Called on the device's thread with everything received and not yet consumed; removes from
    // `pending` what it took as whole commands.
    virtual void handle(QByteArray& pending) = 0;
    // Notes one command as parsed (for commands()).
    void noteCommand(const QByteArray& command);
    // Sends bytes to the program, recorded.
    void reply(const QByteArray& bytes);
    bool atSpeed() const;
    static void sleepMs(int ms);
    mutable std::mutex m_lock; // guards the concrete device's model as well

private:
    void run();
    PtyPair m_pty;
    int m_port;
    std::atomic<int> m_speed{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<Entry> m_transcript;
    std::vector<QByteArray> m_commands;
};
