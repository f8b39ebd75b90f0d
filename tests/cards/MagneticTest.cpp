// The magnetic encoders' commands against simulated devices: what each sends, how it ends, and what
// it shows, in order with the progress window and the members' card.
#include "CardsFixture.h"
#include "SimulatedDevices.h"
#include "cards/Magnetica.h"

using namespace cards;

namespace {

// Fixture with one reader whose application is "001234", the tail that the simulated swipe replies
// and the written tracks carry after the four-digit card number.
class MagneticTest : public CardsFixture {
protected:
    void SetUp() override {
        CardsFixture::SetUp();
        common::ImpostazioniProgramma.NumeroLettori = 1;
        common::ImpostazioniProgramma.ElencoLettori[1].Applicazione = QStringLiteral("001234");
    }
    // Gives the last n log entries, so a check can ignore the opening steps that differ between
    // commands.
    static QStringList ending(const QStringList& log, int n) { return log.mid(log.size() - n); }
    // A card with badge "25". With the first field false instead, the write stops at "L'archivio è
    // vuoto.", as WritePreconditions shows.
    const SchedaMagnetica socio{true, QStringLiteral("25")};
};

// The last four log entries of an operation that ends with no result and no box: the text, the
// window closed, the card enabled again and shown.
const QStringList kFineOperazione{"text:Fine operazione", "close", "enable card", "show card"};

} // namespace

TEST_F(MagneticTest, SwipeReadRepeatsUntilACardAndShowsIt) {
    SwipeEncoder encoder(kPort);
    // The card is swiped after the first read went unanswered: when the wait looks for "Annulla"
    // before its second read. The wait's limit is far, so that only the swipe ends it.
    statoCarte().tempi.limiteStrisciata = 600000;
    int looks = 0;
    // Called at each turn of the wait. Returning false never cancels, so here the only thing that
    // ends the wait is the swipe made on the second look.
    schermoCarte().annullato = [&] {
        if (++looks == 2)
            encoder.swipe(kEsc + "s;2?0025001234?0");
        return false;
    };
    LetturaStrisciata(banco());
    // The readout holds the raw reply, then the card number and application taken from it: "0025"
    // and "001234" out of "0025001234".
    EXPECT_EQ(log(), (QStringList{"progress:Attendere prego", "disable card", "text:Passare la carta",
                                  "close", "show card",
                                  "readout:" + QString::fromLatin1(kEsc) + "s;2?0025001234?0|0025|001234"}));
    // At least two read commands, because the first read got no reply and the wait sent another.
    EXPECT_GE(encoder.received().count(kEsc + "r"), 2);

    // The encoder answered at this speed, so the command stayed at 4800.
    EXPECT_EQ(encoder.lineSpeed(), 4800);
}

TEST_F(MagneticTest, SwipeReadWithABadStatus) {
    SwipeEncoder encoder(kPort);
    // Ends in status 1 where the good swipe above ends in 0, so it is a read error and not a
    // readout.
    encoder.swipe(kEsc + "s;2?0025001234?1");
    dialogs.expectMessage(QStringLiteral("Errore di lettura carta"));
    LetturaStrisciata(banco());
    EXPECT_EQ(ending(log(), 4),
              (QStringList{"close", "show card", "box:Errore di lettura carta", "enable card"}));
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Attenzione"));
}

TEST_F(MagneticTest, AReplyLongerThanAWholeTrackIsNoAnswer) {
    // Well formed but longer than any track: read as no answer, not shown.
    const QStringList fine{"close", "show card", "box:La periferica non risponde", "enable card"};
    {
        SwipeEncoder encoder(kPort);
        // 200 digits of track data, more than any track holds.
        encoder.swipe(kEsc + "s;2?" + QByteArray(200, '1') + "?0");
        dialogs.expectMessage(QStringLiteral("La periferica non risponde"));
        LetturaStrisciata(banco());
        EXPECT_EQ(ending(log(), 4), fine);
    }
    // The braces end the encoder before the insertion reader takes the same kPort.
    resetLog();
    InsertionReader reader(kPort);
    // Insertion replies start with "1520" before the track; letturaDaImbocco drops those four
    // characters.
    reader.setTrack2("1520" + QByteArray(200, '1'));
    dialogs.expectMessage(QStringLiteral("La periferica non risponde"));
    LetturaImbocco(banco());
    EXPECT_EQ(ending(log(), 4), fine);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
}

TEST_F(MagneticTest, SwipeWaitEndsAtAnnullaOrAtTheLimit) {
    SwipeEncoder encoder(kPort);
    int asked = 0;
    // Answers "Annulla" from the third look onward, so the read ends with kFineOperazione and no
    // box.
    schermoCarte().annullato = [&] { return ++asked > 2; };
    LetturaStrisciata(banco());
    EXPECT_EQ(ending(log(), 4), kFineOperazione);
    // The only pause taken is the one at the end of the operation.
    EXPECT_EQ(fixedClock->pausedMilliseconds(), statoCarte().tempi.pausaFineOperazione);

    resetLog();
    // With no cancel hook and no swipe, the write waits to its limit and ends the same way, with
    // no box.
    schermoCarte().annullato = nullptr;
    ScritturaStrisciata(banco(), socio);
    EXPECT_EQ(ending(log(), 4), kFineOperazione);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(MagneticTest, SwipeWriteSendsTrackTwoAndTellsTheStatus) {
    SwipeEncoder encoder(kPort);
    const struct {
        QByteArray status;
        const char* message;
        platform::Icon icon;
    } cases[] = {{kEsc + "0", "Scrittura OK", platform::Icon::Information},
                 {kEsc + "1", "Errore di scrittura", platform::Icon::Exclamation}};
    // Each status gets its own message and icon: "0" gives Information, "1" gives Exclamation.
    for (const auto& c : cases) {
        resetLog();
        encoder.swipe(c.status);
        dialogs.expectMessage(QLatin1String(c.message));
        ScritturaStrisciata(banco(), socio);
        EXPECT_EQ(ending(log(), 4),
                  (QStringList{"close", "enable card", "show card", QStringLiteral("box:") + c.message}));
        EXPECT_EQ(dialogs.messages()[0].icon, c.icon);
    }
    // Track 2 for badge "25" and application "001234" is "0025001234", wrapped in the write
    // command from comandoScritturaStrisciata.
    EXPECT_EQ(encoder.received().last(), kEsc + "w" + kEsc + "s" + kEsc + "\x02" + "0025001234?\x1c");
}

TEST_F(MagneticTest, WritePreconditions) {
    SwipeEncoder encoder(kPort);
    dialogs.expectMessage(QStringLiteral("L'archivio è vuoto."));
    // Stops before any window or command: only a box is logged.
    ScritturaStrisciata(banco(), SchedaMagnetica{false, QStringLiteral("25")});
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Messaggio"));
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Information);

    // With no readers the insertion write stops at its own box, again sending nothing.
    common::ImpostazioniProgramma.NumeroLettori = 0;
    dialogs.expectMessage(QStringLiteral("Non ci sono lettori"));
    ScritturaImbocco(banco(), socio);
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("Messaggio"));
    EXPECT_EQ(dialogs.messages()[1].icon, platform::Icon::Exclamation);
    EXPECT_EQ(log(), (QStringList{"box:L'archivio è vuoto.", "box:Non ci sono lettori"}));
    // Neither check reached the device.
    EXPECT_TRUE(encoder.received().isEmpty());
}

TEST_F(MagneticTest, ResetsReportDoneEvenWhenTheDeviceIsSilent) {
    {
        SwipeEncoder encoder(kPort);
        // The encoder gives no answer to the reset, yet the command still reports success.
        encoder.setSilentReset(true);
        dialogs.expectMessage(QStringLiteral("Reset del dispositivo effettuato."));
        ResetStrisciata(banco());
        const auto sent = encoder.received();
        ASSERT_GE(sent.size(), 2);
        // The last two commands of the reset sequence, checked even though no reply came.
        EXPECT_EQ(sent.mid(sent.size() - 2), (QList<QByteArray>{QByteArray("\x1b\x85"), kEsc + "a"}));
        // The message comes while the progress window is still up.
        EXPECT_EQ(ending(log(), 4), (QStringList{"box:Reset del dispositivo effettuato.", "close",
                                                 "enable card", "show card"}));
    }
    resetLog();
    InsertionReader reader(kPort);
    reader.setSilentReset(true);
    dialogs.expectMessage(QStringLiteral("Reset del dispositivo effettuato."));
    ResetImbocco(banco());
    // "01" is the last command the insertion reader receives during the reset.
    EXPECT_EQ(reader.received().last(), QStringLiteral("01"));
    // The progress window goes before the message, and the common end closes it if still open.
    EXPECT_EQ(ending(log(), 5), (QStringList{"close", "box:Reset del dispositivo effettuato.", "close",
                                             "enable card", "show card"}));
}

TEST_F(MagneticTest, InsertionReadPollsReadsAndEjects) {
    InsertionReader reader(kPort);
    // Two polls go unanswered, so the card is found at the third.
    reader.setCardAfterPolls(2);
    // The card comes at the third poll; the wait's limit is far, so that only the card ends it.
    statoCarte().tempi.attesaCartaImbocco = 600000;
    LetturaImbocco(banco());
    EXPECT_EQ(reader.received(),
              (QStringList{"00", "00", "02", "02", "02", "10", "151", "152", "153", "14"}));
    EXPECT_EQ(log(), (QStringList{"progress:Inserire la carta", "disable card",
                                  "text:Lettura della carta in corso", "text:Espulsione della carta", "close",
                                  "show card", "readout:15200025001234|0025|001234"}));
}

TEST_F(MagneticTest, InsertionReadEndings) {
    InsertionReader reader(kPort);
    // No card within the wait: "Fine operazione" and no box.
    reader.setCardAfterPolls(-1);
    LetturaImbocco(banco());
    EXPECT_EQ(ending(log(), 4), kFineOperazione);
    EXPECT_TRUE(reader.received().contains(QStringLiteral("02")));
    EXPECT_FALSE(reader.received().contains(QStringLiteral("10")));

    // A reader gone silent after the opening ends the same way.
    resetLog();
    // The reader answers the opening and then nothing, so the wait runs out as with no card.
    reader.setSilentAfterProbe(true);
    LetturaImbocco(banco());
    EXPECT_EQ(ending(log(), 4), kFineOperazione);

    // An empty track is a failed read.
    resetLog();
    reader.setSilentAfterProbe(false);
    // The card comes at once but with an empty track, so the reader ejects it and the read fails
    // without a readout.
    reader.setCardAfterPolls(0);
    reader.setTrack2({});
    dialogs.expectMessage(QStringLiteral("Errore di lettura carta"));
    LetturaImbocco(banco());
    EXPECT_EQ(ending(log(), 5), (QStringList{"text:Espulsione della carta", "close", "show card",
                                             "box:Errore di lettura carta", "enable card"}));
    EXPECT_FALSE(log().join(QLatin1Char(' ')).contains(QStringLiteral("readout")));
}

TEST_F(MagneticTest, InsertionWriteIsSilentAndEject) {
    InsertionReader reader(kPort);
    ScritturaImbocco(banco(), socio);
    const QStringList sent = reader.received();
    // Both write commands carry the same ten-digit track, "0025001234", after their own prefix.
    EXPECT_EQ(sent.mid(sent.size() - 5), (QStringList{"02", "2120025001234", "2130025001234", "166", "14"}));
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(ending(log(), 5),
              (QStringList{"text:Scrittura della carta in corso", "text:Espulsione della carta", "close",
                           "enable card", "show card"}));
    // The pauses add up: one after the eject and one at the end of the operation.
    EXPECT_EQ(fixedClock->pausedMilliseconds(),
              statoCarte().tempi.pausaFineOperazione + statoCarte().tempi.pausaEspulsione);

    // Clears the transcript so that the next check sees only what the eject sends.
    reader.clearTranscript();
    EspulsioneImbocco(banco());
    EXPECT_EQ(reader.received().last(), QStringLiteral("14"));
}

TEST_F(MagneticTest, OpeningFailures) {
    // Port 7 is mapped to a path that does not exist, so opening fails with the "Porta non
    // funzionante" box.
    platform::SerialLine::mapPort(7, QStringLiteral("/nonexistent/tty-desk"));
    common::ImpostazioniProgramma.Seriale = 7;
    const QString porta = QStringLiteral("Magnetica su COM 7.  Porta non funzionante.");
    // A read stops at once; a write goes on to its common end.
    dialogs.expectMessage(porta);
    LetturaImbocco(banco());
    // The box comes while the progress window is still open; the card is shown and then enabled.
    EXPECT_EQ(log(), (QStringList{"progress:Inserire la carta", "disable card", "box:" + porta, "close",
                                  "show card", "enable card"}));
    // A port that will not open is reported with the "Errore" title, not "Attenzione".
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Errore"));
    resetLog();
    dialogs.expectMessage(porta);
    ScritturaImbocco(banco(), socio);
    // The write ends with the same close, enable and show as a write that reached the device.
    EXPECT_EQ(ending(log(), 3), (QStringList{"close", "enable card", "show card"}));
    // Removes the mapping so that port 7 does not stay broken for later tests.
    platform::SerialLine::mapPort(7, QString());

    common::ImpostazioniProgramma.Seriale = kPort;
    SwipeEncoder encoder(kPort, 38400); // at none of the speeds tried
    resetLog();
    const QString problemi = QStringLiteral("Ci sono dei problemi di comunicazione.");
    dialogs.expectMessage(problemi);
    LetturaStrisciata(banco());
    // Five "e" commands go out at the speeds tried and none is answered, which leads to the
    // communication-problem box.
    EXPECT_EQ(encoder.received().count(kEsc + "e"), 5);
    // The port is left at 19200, the last speed tried.
    EXPECT_EQ(encoder.lineSpeed(), 19200);
    EXPECT_EQ(ending(log(), 4), (QStringList{"close", "show card", "box:" + problemi, "enable card"}));
}
