// The desk reader's link against a simulated reader: the opening and its speed search, the card
// query, the exchange's waits and its judgement of replies.
#include "CardsFixture.h"
#include "SimulatedDevices.h"
#include "cards/GateChip.h"
#include "cards/ProtocolloGate.h"

#include <QElapsedTimer>
#include <QTimer>
#include <optional>

using namespace cards;

namespace {

class GateTest : public CardsFixture {
protected:
    void SetUp() override {
        CardsFixture::SetUp();
        ASSERT_TRUE(reader.isValid());
    }
    int probes() const { return static_cast<int>(reader.payloads().count(QStringLiteral("Q"))); }
    ChipReader reader{kPort, 9600};
};

const QString kNonRisponde = QStringLiteral("La periferica non risponde");

} // namespace

TEST_F(GateTest, FindsTheSpeedAfterThreeProbesAndSearchesAgainAtEveryOpening) {
    ASSERT_TRUE(ApriGate(banco()));
    EXPECT_EQ(probes(), 4);
    EXPECT_EQ(reader.lineSpeed(), 9600);
    EXPECT_TRUE(lineaBanco().porta().isOpen());
    EXPECT_TRUE(log().isEmpty());

    ASSERT_TRUE(ApriGate(banco()));
    EXPECT_EQ(probes(), 8); // from 1200 again, although the line stood at the right speed
    EXPECT_EQ(reader.lineSpeed(), 9600);
}

TEST_F(GateTest, PortThatCannotOpenFailsBeforeAnyProbe) {
    platform::SerialLine::mapPort(7, QStringLiteral("/nonexistent/tty-desk"));
    common::ImpostazioniProgramma.Seriale = 7;
    platform::SerialLine same;
    same.setPort(7);
    ASSERT_FALSE(same.open());
    dialogs.expectMessage(QStringLiteral("Gate su COM 7.  Porta non funzionante.\r\r") + same.errorString());
    EXPECT_FALSE(ApriGate(banco()));
    platform::SerialLine::mapPort(7, QString());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& box = dialogs.messages()[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Gate su COM 7.  Porta non funzionante.\r\r")))
        << box.text.toStdString();
    EXPECT_GT(box.text.size(), QStringLiteral("Gate su COM 7.  Porta non funzionante.\r\r").size());
    EXPECT_EQ(box.icon, platform::Icon::Critical);
    EXPECT_EQ(box.title, QStringLiteral("Errore"));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("box:") + box.text, "close", "show card", "enable card"}));
    EXPECT_FALSE(lineaBanco().porta().isOpen());
    EXPECT_TRUE(reader.payloads().isEmpty());
}

TEST_F(GateTest, SilentReaderFailsTheSearchAtTheLastSpeed) {
    reader.setForm(ChipReader::Form::Silent);
    const QString m = QStringLiteral("Ci sono dei problemi di comunicazione con il gate");
    dialogs.expectMessage(m);
    EXPECT_FALSE(ApriGate(banco()));
    EXPECT_EQ(probes(), 5);
    EXPECT_EQ(log(), (QStringList{"close", "show card", QStringLiteral("box:") + m, "enable card"}));
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(lineaBanco().porta().isOpen());
    EXPECT_EQ(reader.lineSpeed(), 19200);
}

TEST_F(GateTest, WrongCheckByteIsNoAnswer) {
    // In the search, every speed answered wrongly is passed over.
    reader.setSpeed(0);
    reader.setForm(ChipReader::Form::BadCheckByte);
    dialogs.expectMessage(QStringLiteral("Ci sono dei problemi di comunicazione con il gate"));
    EXPECT_FALSE(ApriGate(banco()));
    EXPECT_EQ(probes(), 5);
    resetLog();

    reader.setForm(ChipReader::Form::Normal);
    ASSERT_TRUE(ApriGate(banco()));
    EXPECT_EQ(reader.lineSpeed(), 1200);
    reader.setForm(ChipReader::Form::BadCheckByte);
    dialogs.expectMessage(kNonRisponde);
    EXPECT_FALSE(VerificaPresenzaCarta(banco()));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kNonRisponde});
}

TEST_F(GateTest, ReplyWithoutCheckByteIsTakenAfterTheSilence) {
    ASSERT_TRUE(ApriGate(banco()));
    reader.setForm(ChipReader::Form::NoCheckByte);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(VerificaPresenzaCarta(banco()));
    EXPECT_GE(t.elapsed(), statoCarte().tempi.estensioneGate);
    EXPECT_EQ(statoCarte().TipoCarta, 1);
}

TEST_F(GateTest, ChunksJoinWithinTheExtensionAndAreCutAfterIt) {
    ASSERT_TRUE(ApriGate(banco()));
    reader.setChunks(3, 0); // a piece at each look of the program
    EXPECT_TRUE(VerificaPresenzaCarta(banco()));
    // Each piece once the program has waited its whole extension after the one before.
    reader.setChunks(3, statoCarte().tempi.estensioneGate);
    dialogs.expectMessage(kNonRisponde);
    EXPECT_FALSE(VerificaPresenzaCarta(banco()));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kNonRisponde});
    EXPECT_EQ(statoCarte().TipoCarta, 0);
}

TEST_F(GateTest, LateBytesAreDroppedBeforeTheNextCommand) {
    ASSERT_TRUE(ApriGate(banco()));
    // A reply that came after its exchange was over is waiting on the line now.
    reader.inject(ChipReader::frame("RC2", ChipReader::Form::Normal));
    EXPECT_TRUE(VerificaPresenzaCarta(banco()));
    EXPECT_EQ(statoCarte().TipoCarta, 1);
}

TEST_F(GateTest, WaitsAreDurationsAcrossMidnight) {
    fixedClock->set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 950)));
    ASSERT_TRUE(ApriGate(banco()));
    // The reply comes once the program has waited a while, well within its wait.
    statoCarte().tempi.primaRispostaBreve = 60000;
    reader.setDelay(150);
    EXPECT_TRUE(VerificaPresenzaCarta(banco()));
    EXPECT_EQ(fixedClock->now(), QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 950)));
}

TEST_F(GateTest, PasswordCommandsWaitTheLongTime) {
    ChipCard card;
    card.type = 2;
    card.password = QStringLiteral("5A9C47");
    reader.insert(card);
    ASSERT_TRUE(ApriGate(banco()));
    ASSERT_TRUE(VerificaPresenzaCarta(banco()));
    // The replies come once the program has waited the short time, within the long one (set far
    // beyond it, so that no stall of the machine ends it first).
    statoCarte().tempi.primaRispostaLunga = 60000;
    const int breve = statoCarte().tempi.primaRispostaBreve;
    reader.setPasswordDelay(breve);
    EXPECT_EQ(InviaComandoGate(banco(), QStringLiteral("H5A9C47")).mid(1, 1), QByteArray("Y"));
    reader.setDelay(breve);
    EXPECT_TRUE(InviaComandoGate(banco(), QStringLiteral("060E")).isEmpty());
}

TEST_F(GateTest, CardQueryReplies) {
    ASSERT_TRUE(ApriGate(banco()));
    const QString noCard = QStringLiteral("Non è presente la carta nel lettore");
    const QString unknown = QStringLiteral("Carta non riconosciuta o inserita in modo sbagliato");
    const struct {
        QByteArray data;
        int type;
        QString message;
    } cases[] = {{"N", 0, noCard}, {"NRC1", 0, noCard}, {"RCE", 0, unknown},      {"RCE1", 0, unknown},
                 {"RC1", 1, {}},   {"RC2", 2, {}},      {"RC3", 0, kNonRisponde}, {"Y", 0, kNonRisponde}};
    for (const auto& c : cases) {
        statoCarte().TipoCarta = 9;
        resetLog();
        reader.overrideReply("Q", c.data);
        if (c.type == 0)
            dialogs.expectMessage(c.message);
        EXPECT_EQ(VerificaPresenzaCarta(banco()), c.type != 0) << c.data.constData();
        EXPECT_EQ(statoCarte().TipoCarta, c.type) << c.data.constData();
        if (c.type == 0) {
            EXPECT_EQ(log(),
                      (QStringList{"close", "show card", QStringLiteral("box:") + c.message, "enable card"}))
                << c.data.constData();
            EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Attenzione"));
        } else {
            EXPECT_TRUE(log().isEmpty());
        }
    }
    reader.overrideReply("Q", {});
    reader.setForm(ChipReader::Form::Silent);
    resetLog();
    dialogs.expectMessage(kNonRisponde);
    EXPECT_FALSE(VerificaPresenzaCarta(banco()));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kNonRisponde});
}

TEST_F(GateTest, ByteReadWithoutAValueEndsTheOperation) {
    ASSERT_TRUE(ApriGate(banco()));
    ASSERT_TRUE(VerificaPresenzaCarta(banco()));
    reader.setByte(0x042, 0xA0);
    EXPECT_EQ(LeggiByteChip(banco(), QStringLiteral("042")), 160);
    for (const QByteArray& bad : {QByteArray("YG1"), QByteArray("Y"), QByteArray("Yf0")}) {
        resetLog();
        reader.overrideReply("042E", bad);
        dialogs.expectMessage(kNonRisponde);
        EXPECT_THROW(LeggiByteChip(banco(), QStringLiteral("042")), OperazioneInterrotta) << bad.constData();
        EXPECT_EQ(log(),
                  (QStringList{"close", "show card", QStringLiteral("box:") + kNonRisponde, "enable card"}));
    }
    // No reply at all ends it the same way.
    reader.overrideReply("042E", {});
    reader.setForm(ChipReader::Form::Silent);
    resetLog();
    dialogs.expectMessage(kNonRisponde);
    EXPECT_THROW(LeggiByteChip(banco(), QStringLiteral("042")), OperazioneInterrotta);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kNonRisponde});
}

TEST_F(GateTest, LineFailingUnderneathEndsWithTheSystemsDescription) {
    ASSERT_TRUE(ApriGate(banco()));
    lineaBanco().porta().close();
    dialogs.expectMessage(kNonRisponde + QStringLiteral("\r\rPort not open"));
    EXPECT_THROW(InviaComandoGate(banco(), QStringLiteral("Q")), OperazioneInterrotta);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith(kNonRisponde + QStringLiteral("\r\r")));
    EXPECT_GT(dialogs.messages()[0].text.size(), kNonRisponde.size() + 2);
}

TEST_F(GateTest, AReplyLongerThanAnyTheReaderGivesIsNoAnswer) {
    ASSERT_TRUE(ApriGate(banco()));
    // Framed and checked as a reply, but longer than any: no answer, whatever it says.
    reader.overrideReply("000E", "Y0F" + QByteArray(400, '7'));
    dialogs.expectMessage(kNonRisponde);
    EXPECT_THROW(LeggiByteChip(banco(), QStringLiteral("000")), OperazioneInterrotta);
    // A reader that goes on sending, piece after piece, is cut short the same way.
    reader.setChunks(40, 0);
    reader.overrideReply("Q", "RC1" + QByteArray(400, '7'));
    dialogs.expectMessage(kNonRisponde);
    EXPECT_THROW(VerificaPresenzaCarta(banco()), OperazioneInterrotta);
    EXPECT_EQ(statoCarte().TipoCarta, 0);
}

TEST_F(GateTest, ACommandWhileAnotherWaitsIsRefused) {
    ASSERT_TRUE(ApriGate(banco()));
    // The reply comes once the program has waited a while, well within its wait.
    statoCarte().tempi.primaRispostaBreve = 60000;
    reader.setDelay(100);
    std::optional<EsitoScambio> nested;
    // Another window's command, run by the first events processed during the wait.
    QTimer::singleShot(
        0, [&] { nested = lineaBanco().scambia(TramaGate(QStringLiteral("Q")), 100, 50, rispostaCompleta); });
    EXPECT_TRUE(VerificaPresenzaCarta(banco()));
    ASSERT_TRUE(nested.has_value());
    EXPECT_TRUE(nested->rifiutato);
    EXPECT_EQ(probes(), 5);
}
