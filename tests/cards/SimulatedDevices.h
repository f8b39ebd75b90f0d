#pragma once
// Simulated devices of the desk line, written from the protocol as the program's documents give it:
// the chip-card reader with a card in it, the swipe encoder and the insertion reader. Each answers
// only at its speed, on the program's looks at the line (SerialPeer), and keeps both directions for
// transcripts.
#include "SerialPeer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <map>
#include <set>

// The serial port the simulated devices answer on.
inline constexpr int kPort = 3;

// The escape that opens every encoder command.
inline const QByteArray kEsc(1, 27);

// The chip card: its memory, type, password and error counter. Writes are refused until a password
// is accepted; a refused presentation spends a try, an accepted one restores them.
struct ChipCard {
    int type = 1;
    std::array<int, 256> memory;
    QString password = QStringLiteral("FFFF");
    int counter = 0x7F;
    bool unlocked = false;
    std::set<int> refused;                       // addresses whose writes are refused
    std::set<std::pair<int, int>> refusedValues; // (address, value) writes refused
    bool refuseNewPassword = false;              // password changes ("P0000...") refused
    bool refuseFactoryReset = false;             // the type-1 reset command refused
    ChipCard() { memory.fill(0xFF); }
};

class ChipReader : public SerialPeer {
public:
    enum class Form { Normal, NoCheckByte, BadCheckByte, Silent };
    explicit ChipReader(int port, int speed = 9600);
    ~ChipReader() override;

    void insert(const ChipCard& card);
    void remove();
    void setUnrecognised(bool unrecognised); // "RCE"
    ChipCard card() const;
    int byte(int address) const;
    void setByte(int address, int value);
    void refuse(int address);
    void setForm(Form form);
    // Replies go out in `parts` pieces, one at each look of the program at the line (`gapMs` 0), or
    // each once the program has waited `gapMs` after the one before (SerialPeer::later).
    void setChunks(int parts, int gapMs);
    // Replies go out once the program has waited this long for them (SerialPeer::later): an exchange
    // that stops waiting sooner never sees them.
    void setDelay(int ms);
    // Delay for the password commands only (presentations and changes).
    void setPasswordDelay(int ms);
    // The data of the reply to this exact payload, in place of the card's (empty: back to the card).
    void overrideReply(const QByteArray& payload, const QByteArray& data);
    // The payloads answered, in order, with the reply's data after " -> ".
    QStringList exchanges() const;
    // Every payload received, answered or not.
    QStringList payloads() const;

    // A reply frame around `data`, as the reader sends it in the given form.
    static QByteArray frame(const QByteArray& data, Form form);

protected:
    void handle(QByteArray& pending) override;

private:
    QByteArray answer(const QByteArray& payload);
    bool m_present = true;
    bool m_unrecognised = false;
    ChipCard m_card;
    Form m_form = Form::Normal;
    int m_parts = 1;
    int m_gap = 0;
    int m_delay = 0;
    int m_passwordDelay = 0;
    QStringList m_exchanges;
    std::map<QByteArray, QByteArray> m_overrides;
};

// A device pulled off the line while the program talks to it: the first `answers` times the program
// sends, it answers `reply`, whatever was sent; the next time, its end of the line goes away.
class PulledDevice : public SerialPeer {
public:
    PulledDevice(int port, int answers, const QByteArray& reply);
    ~PulledDevice() override;

protected:
    void handle(QByteArray& pending) override;

private:
    int m_answers;
    QByteArray m_reply;
};

// The swipe encoder: ESC commands; a swipe in the queue answers the next read or write.
class SwipeEncoder : public SerialPeer {
public:
    explicit SwipeEncoder(int port, int speed = 4800);
    ~SwipeEncoder() override;
    // The reply to the next read or write (a card swiped).
    void swipe(const QByteArray& reply);
    void setSilentReset(bool silent);
    QList<QByteArray> received() const; // each command's bytes

protected:
    void handle(QByteArray& pending) override;

private:
    std::deque<QByteArray> m_swipes;
    bool m_silentReset = false;
    QList<QByteArray> m_received;
};

// The insertion reader: digit commands ended by CR LF.
class InsertionReader : public SerialPeer {
public:
    explicit InsertionReader(int port, int speed = 2400);
    ~InsertionReader() override;
    // A card in the slot after this many polls ("400" before); -1 never.
    void setCardAfterPolls(int polls);
    void setTrack2(const QByteArray& reply); // the reply to "152", CR LF added when not empty
    void setSilentAfterProbe(bool silent);   // answers the probe, then nothing
    void setSilentReset(bool silent);
    QStringList received() const; // each command without CR LF

protected:
    void handle(QByteArray& pending) override;

private:
    int m_cardAfter = 0;
    int m_polls = 0;
    QByteArray m_track2 = "15200025001234";
    bool m_silentAfterProbe = false;
    bool m_silentReset = false;
    QStringList m_received;
};
