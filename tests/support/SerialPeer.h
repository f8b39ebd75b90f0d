#pragma once
// A simulated serial device behind a pseudo-terminal pair mapped to a port number of the program. A
// concrete device parses what the program sent (handle) and answers: at once (reply), or at a later
// look of the program at the line (later). Every byte both ways is kept in order, for transcripts. A
// device with a speed set answers only while the program's side of the line is at that speed.
//
// The device answers on the program's own steps, never on a thread racing the program's waits:
// whenever the program in this process handles its events (as the desk line does between its reads
// while it waits for an answer) the device takes what the program sent and answers it. Looking at
// either side of a pseudo-terminal first delivers what was written on the other, so the command is
// there for the device, and the answer for the program's next read, however busy the machine is.
// A device for a program in another process answers on a thread of its own, as the bytes come.
#include "PtyPair.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QSocketNotifier;
class QTimer;

class SerialPeer {
public:
    struct Entry {
        bool fromProgram; // false: sent by the device
        QByteArray bytes;
    };
    enum class Serving {
        ProgramsLooks, // the program in this process, at each handling of its events
        OwnThread,     // a program in another process (or one that never handles events)
    };

    // Maps `port` to the pair's slave side for the program's serial lines.
    explicit SerialPeer(int port, Serving serving = Serving::ProgramsLooks);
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
    // Bytes pushed to the program outside any exchange (late or stray bytes): on the line when this
    // returns, for the program's next read.
    void inject(const QByteArray& bytes);
    // The pieces left for a later look (later()) go out only once `open` says so, at the program's
    // looks: the device answers when the test has done what it does meanwhile, however long that takes.
    void holdLaterUntil(std::function<bool()> open) { m_open = std::move(open); }

protected:
    // Starts serving; the concrete device calls it at the end of its constructor and stop() first
    // thing in its destructor.
    void start();
    void stop();
    // Called with everything received and not yet consumed; removes from `pending` what it took as
    // whole commands.
    virtual void handle(QByteArray& pending) = 0;
    // Notes one command as parsed (for commands()).
    void noteCommand(const QByteArray& command);
    // Sends bytes to the program now, recorded.
    void reply(const QByteArray& bytes);
    // Bytes for a later look of the program at the line, after those already waiting, one piece a
    // look: at the next look (`waitMs` 0), or once the program has waited `waitMs` since its first
    // look with this piece next, at the look after that one, so that an exchange that stopped
    // waiting sooner never sees it. What still waits is dropped when the program sends again. On a
    // thread of its own the device sends it at once.
    void later(const QByteArray& bytes, int waitMs);
    bool atSpeed() const;
    // The device's end of the line goes away (PtyPair::hangUp): nothing more is read or sent.
    void hangUp();
    mutable std::mutex m_lock; // guards the concrete device's model as well

private:
    struct Piece {
        QByteArray bytes;
        int waitMs = 0;
        std::optional<std::chrono::steady_clock::time_point> since; // its first look as the next
        bool due = false;                                           // waited: out at the next look
    };
    void run();
    // Takes what the program sent (the first chunk already read) and hands it to the device.
    void take(QByteArray chunk);
    // One look of the program at the line: the next waiting piece, when its time has come.
    void look();
    PtyPair m_pty;
    int m_port;
    Serving m_serving;
    std::atomic<int> m_speed{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::unique_ptr<QSocketNotifier> m_input;
    std::unique_ptr<QTimer> m_looks;
    QByteArray m_pending;
    std::deque<Piece> m_later;
    std::function<bool()> m_open;
    std::vector<Entry> m_transcript;
    std::vector<QByteArray> m_commands;
};
