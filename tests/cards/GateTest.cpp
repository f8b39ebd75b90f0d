// The desk reader's link against a simulated reader: the opening and its speed search, the card
// query, the exchange's waits and its judgement of replies.
#include "CardsFixture.h"
#include "ProgramLog.h"
#include "SimulatedDevices.h"
#include "cards/GateChip.h"
#include "cards/Magnetica.h"
#include "cards/ProtocolloGate.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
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

// The port named, and what to do, in the operator's words; the system's own go to the log.
TEST_F(GateTest, PortThatCannotOpenFailsBeforeAnyProbe) {
    platform::SerialLine::mapPort(7, QStringLiteral("/nonexistent/tty-desk"));
    common::ImpostazioniProgramma.Seriale = 7;
    platform::SerialLine same;
    same.setPort(7);
    ASSERT_FALSE(same.open());
    dialogs.expectMessage(QStringLiteral(
        "Gate su COM 7.  Porta non funzionante.\r\rLa porta seriale COM 7 (/nonexistent/tty-desk) "
        "non si è potuta aprire: va controllato che ci sia su questo computer, che la periferica vi "
        "sia collegata e che nessun altro programma la stia usando; poi ripetere l'operazione."));
    const ProgramLog programLog;
    EXPECT_FALSE(ApriGate(banco()));
    platform::SerialLine::mapPort(7, QString());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& box = dialogs.messages()[0];
    EXPECT_FALSE(box.text.contains(same.errorString()));
    EXPECT_TRUE(programLog.holds({"COM 7 (/nonexistent/tty-desk)", same.errorString()}))
        << programLog.lines().join('\n').toStdString();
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

// A line that fails underneath during an exchange (closed under the program, or the device pulled off
// it after the chip reader's opening, or at the swipe encoder's probe): "La periferica non risponde",
// then the port named and what to do in the operator's words; the system's own go to the log.
TEST_F(GateTest, LineFailingUnderneathNamesThePortAndWhatToDo) {
    constexpr int kPulledPort = 8;
    const struct {
        const char* name;
        int port;
        std::optional<int> pulledAfter; // the answers a device gives before it is pulled off the line
        std::function<void()> command;
    } cases[] = {
        {"closed underneath", kPort, std::nullopt,
         [this] {
             ASSERT_TRUE(ApriGate(banco()));
             lineaBanco().porta().close();
             EXPECT_THROW(InviaComandoGate(banco(), QStringLiteral("Q")), OperazioneInterrotta);
         }},
        {"the chip reader pulled off after its opening", kPulledPort, 1,
         [this] {
             ASSERT_TRUE(ApriGate(banco()));
             EXPECT_THROW(VerificaPresenzaCarta(banco()), OperazioneInterrotta);
         }},
        {"the swipe encoder pulled off at its probe", kPulledPort, 0, [this] { LetturaStrisciata(banco()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        common::ImpostazioniProgramma.Seriale = c.port;
        std::optional<PulledDevice> device;
        if (c.pulledAfter) {
            device.emplace(c.port, *c.pulledAfter, ChipReader::frame("RC1", ChipReader::Form::Normal));
            ASSERT_TRUE(device->isValid());
        }
        const QString port =
            QStringLiteral("COM %1 (%2)").arg(c.port).arg(platform::SerialLine::deviceForPort(c.port));
        dialogs.expectMessage(kNonRisponde +
                              QStringLiteral("\r\rLa porta seriale %1 ha smesso di funzionare "
                                             "durante lo scambio con la periferica: va controllato "
                                             "che la periferica sia collegata e accesa; poi "
                                             "ripetere l'operazione.")
                                  .arg(port));
        const ProgramLog programLog;
        c.command();
        EXPECT_EQ(dialogs.pending(), 0);
        // The system's words, in the log only.
        const QString system = lineaBanco().porta().errorString();
        EXPECT_FALSE(system.isEmpty());
        EXPECT_TRUE(programLog.holds({QStringLiteral("linea del banco: ") + port, system}))
            << programLog.lines().join('\n').toStdString();
        EXPECT_FALSE(dialogs.messages().back().text.contains(system));
        lineaBanco().chiudi();
    }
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
