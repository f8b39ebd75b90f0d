// The chip cards' first use on a fresh install: a club that turned the chip option on in its
// settings file starts the program on an empty folder, sets its site number if the file has none,
// types its first member and writes her card on the desk reader (simulated) from "Scrittura", the
// card's own entry.
#include "FreshInstall.h"
#include "SimulatedDevices.h"
#include "app/FrmTrelossa.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

namespace {

class ChipFirstUse : public FreshInstall {
protected:
    ChipReader reader{kPort, 0};
};

} // namespace

TEST_F(ChipFirstUse, TheFirstMembersCardIsWritten) {
    const struct {
        const char* name;
        const char* codiceChip; // in the settings file; nullptr: the site number 4660 is typed at start
    } cases[] = {{"site code in the settings", "2143"}, {"site number typed in the start window", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (card) { // a fresh folder again
            TearDown();
            for (const QString& file : QDir(folder.path()).entryList(QDir::Files))
                QFile::remove(path(file));
            SetUp();
        }
        ChipCard blank;
        blank.memory[0x03A] = 0x11;
        blank.memory[0x0AD] = 0x33;
        reader.insert(blank);
        QByteArray settings = "[Impostazioni]\nChip=Si\nSeriale=" + QByteArray::number(kPort) + "\n";
        if (c.codiceChip) {
            start(settings + "CodiceChip=" + c.codiceChip + "\n");
        } else {
            auto* main = static_cast<app::FrmTrelossa*>(startProgram(settings));
            ASSERT_NE(main, nullptr);
            // "Numero ID" on the start window's bar, the number typed into the dialog, "Ok".
            press(main, "Command4");
            QWidget* dialog = window("Form18");
            ASSERT_NE(dialog, nullptr);
            click(in(dialog, "Text1"));
            for (const char key : QByteArray("4660"))
                QTest::keyClick(dialog->windowHandle(), key);
            press(dialog, "Command1");
            EXPECT_TRUE(closed("Form18"));
            EXPECT_EQ(platform::ProfileFile(common::settingsFilePath()).read("Impostazioni", "CodiceChip"),
                      "2143");
            // The splash then opens the card as it does at every start.
            runSplash(main);
            card = platform::Forms::find<members::FrmSchedeUtenti>(QStringLiteral("FrmSchedeUtenti"));
            ASSERT_NE(card, nullptr);
        }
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
}
