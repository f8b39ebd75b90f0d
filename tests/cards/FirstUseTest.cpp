// The chip cards' first use on a fresh install: a club that turned the chip option on in its
// settings file starts the program on an empty folder, types its first member and writes her card
// on the desk reader (simulated) from "Scrittura", the card's own entry.
#include "FreshInstall.h"
#include "SimulatedDevices.h"
#include "members/FrmSchedeUtenti.h"

namespace {

class ChipFirstUse : public FreshInstall {
protected:
    ChipReader reader{kPort, 0};
};

} // namespace

TEST_F(ChipFirstUse, TheFirstMembersCardIsWritten) {
    ChipCard blank;
    blank.memory[0x03A] = 0x11;
    blank.memory[0x0AD] = 0x33;
    reader.insert(blank);
    start(QByteArray("[Impostazioni]\nChip=Si\nCodiceChip=2143\nSeriale=") + QByteArray::number(kPort) +
          "\n");
    newMember();
    dialogs.expectMessage(QStringLiteral("Aggiornamento effettuato."));
    menu("chipscrittura");
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(card->isEnabled());
    // The card carries the site and the member's badge 0001.
    EXPECT_EQ(reader.byte(0x060), 0x00);
    EXPECT_EQ(reader.byte(0x05D), 0x21);
    EXPECT_EQ(reader.byte(0x05E), 0x43);
    EXPECT_EQ(reader.byte(0x063), 0x01);
}
