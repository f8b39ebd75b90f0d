// The serial line stand-in on a pseudo-terminal pair: settings open or closed, raw bytes both ways,
// failures with the system's description.
#include "platform/SerialLine.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

namespace {

class SerialLineTest : public ::testing::Test {
protected:
    // Port 5 is mapped to the pseudo-terminal's slave side so setPort(kPort) opens it; TearDown
    // undoes the mapping with an empty path.
    void SetUp() override {
        ASSERT_TRUE(pty.isValid());
        platform::SerialLine::mapPort(kPort, pty.slavePath());
    }
    void TearDown() override { platform::SerialLine::mapPort(kPort, QString()); }
    static constexpr int kPort = 5;
    PtyPair pty;
};

} // namespace

TEST_F(SerialLineTest, SettingsApplyClosedAndOpen) {
    platform::SerialLine line;
    // Each malformed text is refused before any port is chosen and leaves a description: no
    // numbers, an unknown parity letter, 9 data bits, speed 0, no stop bits.
    for (const char* bad : {"abc", "9600,x,8,1", "9600,n,9,1", "0,n,8,1", "9600,n,8"}) {
        EXPECT_FALSE(line.setSettings(QLatin1String(bad))) << bad;
        EXPECT_FALSE(line.errorString().isEmpty());
    }
    ASSERT_TRUE(line.setPort(kPort));
    ASSERT_TRUE(line.setSettings(QStringLiteral("4800,n,8,1")));
    ASSERT_TRUE(line.open());
    // Read back from the terminal itself, so this shows the settings were applied at open.
    EXPECT_EQ(pty.slaveSpeed(), 4800);
    EXPECT_FALSE(line.setPort(kPort + 1)); // only while closed
    // Settings changed while open take effect at once, and the parity letter is accepted in upper
    // case too.
    ASSERT_TRUE(line.setSettings(QStringLiteral("19200,N,8,1")));
    EXPECT_EQ(pty.slaveSpeed(), 19200);
    line.close();
    line.close(); // closing a closed line is no failure
    EXPECT_FALSE(line.isOpen());
}

TEST_F(SerialLineTest, RawBytesBothWays) {
    platform::SerialLine line;
    line.setPort(kPort);
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(line.readPending().isEmpty());
    const QByteArray out("\x1b\x85\x00\xff\r\n", 6);
    ASSERT_TRUE(line.write(out));
    // Each read waits for the bytes and ends as they come.
    QByteArray got;
    // Each read returns what has arrived, so the six bytes may come in pieces; the loop gathers
    // them and stops on an empty read.
    for (QByteArray c = pty.readMaster(60000); !c.isEmpty(); c = pty.readMaster(60000)) {
        got += c;
        if (got.size() >= out.size())
            break;
    }
    EXPECT_EQ(got, out);

    pty.writeMaster(QByteArray("\x05\x00\x85", 3));
    QByteArray in;
    for (QByteArray c = line.readPending(nullptr, 60000); !c.isEmpty();
         c = line.readPending(nullptr, 60000)) {
        in += c;
        if (in.size() >= 3)
            break;
    }
    EXPECT_EQ(in, QByteArray("\x05\x00\x85", 3));
    EXPECT_TRUE(line.readPending().isEmpty()); // read once, gone
}

TEST_F(SerialLineTest, FailuresCarryTheSystemsDescription) {
    // A path that does not exist makes open() fail with the system's text.
    platform::SerialLine::mapPort(kPort + 1, QStringLiteral("/nonexistent/tty"));
    platform::SerialLine line;
    line.setPort(kPort + 1);
    EXPECT_FALSE(line.open());
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.errorString().isEmpty());
    platform::SerialLine::mapPort(kPort + 1, QString());
    // With the mapping cleared, port 6 falls back to "/dev/ttyS5", one below the port number.
    EXPECT_EQ(platform::SerialLine::deviceForPort(kPort + 1), QStringLiteral("/dev/ttyS5"));

    // On a line that never opened, write() fails and readPending() sets the flag.
    bool failed = false;
    EXPECT_FALSE(line.write("x"));
    line.readPending(&failed);
    EXPECT_TRUE(failed);
}
