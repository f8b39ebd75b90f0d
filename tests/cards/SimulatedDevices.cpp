/*
 * Simulates three desk-line devices and a device that drops off the line, each by overriding
 * SerialPeer::handle, which is passed the bytes still pending. Most handlers cut complete commands
 * off the front of that buffer, leave an unfinished tail for the next call, note each command, and
 * answer only while atSpeed() holds. The chip reader checks SOH…ENQ frames by their check byte,
 * works out the reply data from its card in answer(), and sends it whole, split or delayed through
 * later(). Test setters and handlers share each device's state under m_lock, and answer() expects
 * that lock to be held already.
 */
#include "SimulatedDevices.h"

#include <QStringList>

namespace {

constexpr char kSoh = 0x01;
constexpr char kEnq = 0x05;
constexpr char kEscByte = 27;
constexpr char kFs = 28;

// XOR of every byte, 0 for an empty array. Used both to build reply check bytes and to verify
// request check bytes.
char xorOf(const QByteArray& b) {
    char x = 0;
    for (const char c : b)
        x = static_cast<char>(x ^ c);
    return x;
}
// Moves 1 and 5, the SOH and ENQ values, up to 2 and 6, so a check byte made here never equals
// either; every other value passes unchanged.
char raised(char x) {
    return (x == 1 || x == 5) ? static_cast<char>(x + 1) : x;
}
// The low byte as two uppercase hex digits: 10 gives "0A", 255 gives "FF".
QByteArray hex2(int v) {
    return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper();
}

} // namespace

// ---- chip reader

ChipReader::ChipReader(int port, int speed) : SerialPeer(port) {
    setSpeed(speed);
    start();
}

ChipReader::~ChipReader() {
    stop();
}

QByteArray ChipReader::frame(const QByteArray& data, Form form) {
    QByteArray f;
    if (form == Form::NoCheckByte) {
        // The start byte is picked so that the XOR through ENQ is 0, the case the reader ends at ENQ.
        f += static_cast<char>(xorOf(data) ^ kEnq);
        f += data;
        f += kEnq;
        return f;
    }
    // Normal frame: 0x02, data, ENQ, then raised() of the XOR of all of them. For data "Y": 0x02 ^
    // 0x59 ^ 0x05 = 0x5E, which raised() leaves alone. BadCheckByte then flips bit 0x20, so the
    // check can never match.
    f += char(0x02);
    f += data;
    f += kEnq;
    char check = raised(xorOf(f));
    if (form == Form::BadCheckByte)
        check = static_cast<char>(check ^ 0x20);
    f += check;
    return f;
}

// Replaces the whole card, its unlocked flag and counter included, and marks it present.
void ChipReader::insert(const ChipCard& card) {
    std::lock_guard<std::mutex> g(m_lock);
    m_card = card;
    m_present = true;
}
// Only the presence flag drops; the card's state stays until the next insert().
void ChipReader::remove() {
    std::lock_guard<std::mutex> g(m_lock);
    m_present = false;
}
void ChipReader::setUnrecognised(bool u) {
    std::lock_guard<std::mutex> g(m_lock);
    m_unrecognised = u;
}
ChipCard ChipReader::card() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_card;
}
int ChipReader::byte(int address) const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_card.memory[static_cast<std::size_t>(address)];
}
void ChipReader::setByte(int address, int value) {
    std::lock_guard<std::mutex> g(m_lock);
    m_card.memory[static_cast<std::size_t>(address)] = value;
}
void ChipReader::refuse(int address) {
    std::lock_guard<std::mutex> g(m_lock);
    m_card.refused.insert(address);
}
void ChipReader::setForm(Form form) {
    std::lock_guard<std::mutex> g(m_lock);
    m_form = form;
}
void ChipReader::setChunks(int parts, int gapMs) {
    std::lock_guard<std::mutex> g(m_lock);
    m_parts = parts;
    m_gap = gapMs;
}
void ChipReader::setDelay(int ms) {
    std::lock_guard<std::mutex> g(m_lock);
    m_delay = ms;
}
void ChipReader::setPasswordDelay(int ms) {
    std::lock_guard<std::mutex> g(m_lock);
    m_passwordDelay = ms;
}
// An override is consulted before any card logic, so it answers even with no card present; empty
// data removes it.
void ChipReader::overrideReply(const QByteArray& payload, const QByteArray& data) {
    std::lock_guard<std::mutex> g(m_lock);
    if (data.isEmpty())
        m_overrides.erase(payload);
    else
        m_overrides[payload] = data;
}
QStringList ChipReader::exchanges() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_exchanges;
}
QStringList ChipReader::payloads() const {
    QStringList r;
    for (const QByteArray& c : commands())
        r << QString::fromLatin1(c);
    return r;
}

// Called only from handle() with m_lock held; it changes the card in place through c.
QByteArray ChipReader::answer(const QByteArray& p) {
    if (const auto o = m_overrides.find(p); o != m_overrides.end())
        return o->second;
    ChipCard& c = m_card;
    // "Q" is answered before the presence test of the other commands: "N" if absent, "RCE" if
    // unrecognised, "RC1" for type 1 and "RC2" for any other type.
    if (p == "Q") {
        if (!m_present)
            return "N";
        if (m_unrecognised)
            return "RCE";
        return c.type == 1 ? "RC1" : "RC2";
    }
    if (!m_present)
        return "N";
    // Read: "0A3E" takes address 0x0A3, that is 163, and answers "Y" plus hex2 of that memory
    // byte.
    if (p.size() == 4 && p.endsWith('E')) {
        const int addr = p.left(3).toInt(nullptr, 16);
        return "Y" + hex2(c.memory[static_cast<std::size_t>(addr)]);
    }
    // Write: "01A3CF" gives address 0x01A (26) and value 0x3C (60). "N" unless the card is
    // unlocked and neither the address nor the pair is refused.
    if (p.size() == 6 && p.endsWith('F')) {
        const int addr = p.left(3).toInt(nullptr, 16);
        const int value = p.mid(3, 2).toInt(nullptr, 16);
        if (!c.unlocked || c.refused.count(addr) || c.refusedValues.count({addr, value}))
            return "N";
        c.memory[static_cast<std::size_t>(addr)] = value;
        return "Y";
    }
    // A counter of 0 refuses even the right password. A right one unlocks and restores 0x7F; a
    // wrong one locks and halves it: 0x7F, 0x3F, … so the seventh wrong try already answers "N00".
    if (p.startsWith('H')) {
        if (c.counter == 0)
            return "N00";
        if (QString::fromLatin1(p.mid(1)) == c.password) {
            c.unlocked = true;
            c.counter = 0x7F;
            return "Y";
        }
        c.unlocked = false;
        c.counter >>= 1;
        return "N" + hex2(c.counter);
    }
    // The text after the first 'N' at index 5 or later becomes the password: "P0000ABCDN1234" sets
    // "1234". Refused unless unlocked.
    if (p.startsWith("P0000")) {
        const qsizetype n = p.indexOf('N', 5);
        if (!c.unlocked || n < 0 || c.refuseNewPassword)
            return "N";
        c.password = QString::fromLatin1(p.mid(n + 1));
        return "Y";
    }
    if (p == "Y3177YTMTM") { // the type-1 reset to the factory password
        if (!c.unlocked || c.refuseFactoryReset)
            return "N";
        c.password = QStringLiteral("FFFF");
        return "Y";
    }
    return "N";
}

// Requests are SOH, payload, ENQ, check byte. For "\x01Q\x05c": start 0, enq 2, whole is 4 bytes,
// payload "Q". Bytes before an SOH are dropped; an unfinished frame is kept from its SOH for the
// next call.
void ChipReader::handle(QByteArray& pending) {
    for (;;) {
        const qsizetype start = pending.indexOf(kSoh);
        if (start < 0) {
            pending.clear();
            return;
        }
        const qsizetype enq = pending.indexOf(kEnq, start);
        // An ENQ at the last byte means the check byte has not arrived yet.
        if (enq < 0 || enq + 1 >= pending.size()) {
            pending.remove(0, start);
            return;
        }
        const QByteArray whole = pending.mid(start, enq - start + 2);
        pending.remove(0, enq + 2);
        const QByteArray payload = whole.mid(1, whole.size() - 3);
        // Noted before the speed and check-byte test, so frames dropped there are still recorded.
        noteCommand(payload);
        if (!atSpeed() || raised(xorOf(whole.left(whole.size() - 1))) != whole.back())
            continue; // at another speed the reader hears only noise
        QByteArray reply;
        Form form;
        int parts, gap, delay;
        {
            std::lock_guard<std::mutex> g(m_lock);
            const QByteArray data = answer(payload);
            m_exchanges << QString::fromLatin1(payload) + QStringLiteral(" -> ") + QString::fromLatin1(data);
            form = m_form;
            reply = frame(data, form);
            parts = m_parts;
            gap = m_gap;
            // Password commands, the payloads starting with H, P or Y3, wait m_passwordDelay
            // instead of m_delay.
            delay = (payload.startsWith('H') || payload.startsWith('P') || payload.startsWith("Y3"))
                        ? m_passwordDelay
                        : m_delay;
        }
        if (form == Form::Silent)
            continue;
        // A reply goes out at once only with one part and no delay; anything else goes through
        // later().
        if (parts == 1 && delay == 0) {
            SerialPeer::reply(reply);
            continue;
        }
        // Piece size is rounded up: a 7-byte reply in 3 parts gives pieces of 3, 3 and 1 bytes.
        // The first waits the delay, each later one the gap.
        const qsizetype piece = (reply.size() + parts - 1) / parts;
        for (qsizetype i = 0; i < reply.size(); i += piece)
            later(reply.mid(i, piece), i == 0 ? delay : gap);
    }
}

// ---- swipe encoder

PulledDevice::PulledDevice(int port, int answers, const QByteArray& reply)
    : SerialPeer(port), m_answers(answers), m_reply(reply) {
    start();
}
PulledDevice::~PulledDevice() {
    stop();
}
// Whatever arrived is discarded. With m_answers 2, the first two calls reply and the third and
// every later one hang up.
void PulledDevice::handle(QByteArray& pending) {
    pending.clear();
    if (m_answers-- > 0)
        reply(m_reply);
    else
        hangUp();
}

SwipeEncoder::SwipeEncoder(int port, int speed) : SerialPeer(port) {
    setSpeed(speed);
    start();
}
SwipeEncoder::~SwipeEncoder() {
    stop();
}
void SwipeEncoder::swipe(const QByteArray& reply) {
    std::lock_guard<std::mutex> g(m_lock);
    m_swipes.push_back(reply);
}
void SwipeEncoder::setSilentReset(bool silent) {
    std::lock_guard<std::mutex> g(m_lock);
    m_silentReset = silent;
}
QList<QByteArray> SwipeEncoder::received() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

void SwipeEncoder::handle(QByteArray& pending) {
    for (;;) {
        // Bytes before an ESC are dropped; an ESC at the very end is kept until its command byte
        // arrives.
        const qsizetype esc = pending.indexOf(kEscByte);
        if (esc < 0 || esc + 1 >= pending.size()) {
            if (esc < 0)
                pending.clear();
            return;
        }
        pending.remove(0, esc);
        QByteArray command;
        // A 'w' command runs up to and including FS, and waits if none has come yet; every other
        // command is ESC plus one byte.
        if (pending[1] == 'w') {
            const qsizetype fs = pending.indexOf(kFs);
            if (fs < 0)
                return;
            command = pending.left(fs + 1);
        } else {
            command = pending.left(2);
        }
        pending.remove(0, command.size());
        noteCommand(command);
        QByteArray reply;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_received << command;
            // Recorded even off speed; continue leaves the block, releasing the lock.
            if (!atSpeed())
                continue;
            // 'e' gets ESC "0"; 'r' and 'w' take the oldest queued swipe; 'a' and byte 133 get ESC
            // "0" unless setSilentReset is on. Any other case, 'r' or 'w' with no swipe queued
            // included, passes an empty reply.
            const char c = command[1];
            if (c == 'e')
                reply = QByteArray(1, kEscByte) + "0";
            else if ((c == 'r' || c == 'w') && !m_swipes.empty()) {
                reply = m_swipes.front();
                m_swipes.pop_front();
            } else if ((c == 'a' || c == char(133)) && !m_silentReset)
                reply = QByteArray(1, kEscByte) + "0";
        }
        SerialPeer::reply(reply);
    }
}

// ---- insertion reader

InsertionReader::InsertionReader(int port, int speed) : SerialPeer(port) {
    setSpeed(speed);
    start();
}
InsertionReader::~InsertionReader() {
    stop();
}
void InsertionReader::setCardAfterPolls(int polls) {
    std::lock_guard<std::mutex> g(m_lock);
    m_cardAfter = polls;
    m_polls = 0;
}
void InsertionReader::setTrack2(const QByteArray& reply) {
    std::lock_guard<std::mutex> g(m_lock);
    m_track2 = reply;
}
void InsertionReader::setSilentAfterProbe(bool silent) {
    std::lock_guard<std::mutex> g(m_lock);
    m_silentAfterProbe = silent;
}
void InsertionReader::setSilentReset(bool silent) {
    std::lock_guard<std::mutex> g(m_lock);
    m_silentReset = silent;
}
QStringList InsertionReader::received() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

void InsertionReader::handle(QByteArray& pending) {
    for (;;) {
        // Commands end in CR LF; a partial line stays in pending.
        const qsizetype end = pending.indexOf("\r\n");
        if (end < 0)
            return;
        const QByteArray command = pending.left(end);
        pending.remove(0, end + 2);
        noteCommand(command);
        QByteArray reply;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_received << QString::fromLatin1(command);
            if (!atSpeed())
                continue;
            // The probe "00" is answered even with setSilentAfterProbe on; that test comes next,
            // so after it every other command is left unanswered.
            if (command == "00")
                reply = "00\r\n";
            else if (m_silentAfterProbe)
                reply.clear();
            else if (command == "01")
                reply = m_silentReset ? QByteArray() : QByteArray("01\r\n");
            else if (command == "02") {
                // With setCardAfterPolls(2), polls 0 and 1 answer "400" and the third "410". The
                // default 0 shows a card at the first poll; -1 never does.
                const bool card = m_cardAfter >= 0 && m_polls >= m_cardAfter;
                ++m_polls;
                reply = card ? "410\r\n" : "400\r\n";
            } else if (command == "152")
                reply = m_track2.isEmpty() ? QByteArray() : m_track2 + "\r\n";
            else
                reply = command.left(2) + "0\r\n";
        }
        SerialPeer::reply(reply);
    }
}
