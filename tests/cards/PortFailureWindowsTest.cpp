// The card commands on a desk port that is not there, with the real boxes: the failure's box comes in
// front of the progress window and the members' card, and "OK" gives the card back.
#include "CardsFixture.h"
#include "WindowClick.h"
#include "cards/Form22.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SerialLine.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The chip reader's box names the port and says what to do, in the operator's words (the system's own
// go to the log).
const QString kGate = QStringLiteral("Gate su COM 7.  Porta non funzionante.\r\rLa porta seriale COM 7 "
                                     "(/nonexistent/tty-desk) non si è potuta "
                                     "aprire: va controllato che ci sia su questo computer, che la "
                                     "periferica vi sia collegata e che nessun altro "
                                     "programma la stia usando; poi ripetere l'operazione.");
const QString kMagnetica = QStringLiteral("Magnetica su COM 7.  Porta non funzionante.");

class PortFailureWindowsTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::setDialogs(nullptr); // the real boxes
        platform::SerialLine::mapPort(7, QStringLiteral("/nonexistent/tty-desk"));
        auto& s = common::ImpostazioniProgramma;
        s.Foto = folder.path();
        s.Seriale = 7;
        s.Chip = true;
        s.CodiceChip = QStringLiteral("2143");
        s.MagneticaStrisciata = true;
        s.MagneticaImbocco = true;
        s.NumeroLettori = 1;
        card = schedaSuRossi(QDir(folder.path()), QStringLiteral("0042"));
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override {
        Fixture::TearDown();
        platform::SerialLine::mapPort(7, QString());
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        platform::closeDatabase(QLatin1String(common::kReportsConnection));
    }

    // The entry as the operator chooses it: a menu entry, or the card's button of that name.
    void run(const char* entry) {
        if (auto* action = card->findChild<QMenuBar*>()->findChild<QAction*>(QLatin1String(entry)))
            action->trigger();
        else if (auto* button = card->findChild<QPushButton*>(QLatin1String(entry)))
            testsupport::clickOnWindow(button);
        else
            ADD_FAILURE() << "no entry " << entry;
    }

    members::FrmSchedeUtenti* card = nullptr;
};

} // namespace

TEST_F(PortFailureWindowsTest, TheBoxComesInFrontOfTheProgressWindowAndOkGivesTheCardBack) {
    const struct {
        const char* entry;
        const QString& box;
    } commands[] = {
        {"prepagato", kGate},
        {"CmdLeggiBadgedachip", kGate},
        {"chipscrittura", kGate},
        {"chipreset", kGate},
        {"chiplettura", kGate},
        {"Letturamagnetica", kMagnetica},
        {"scritturamagnetica", kMagnetica},
        {"resetmagnetica", kMagnetica},
        {"Letturamagnetica_imbocco", kMagnetica},
        {"scritturamagnetica_imbocco", kMagnetica},
        {"espulsionemagnetica_imbocco", kMagnetica},
        {"resetmagnetica_imbocco", kMagnetica},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.entry);
        bool seen = false;
        // Acts once the box is open and the window system has activated it (after a minute it
        // looks anyway, so that a box left inactive fails the test).
        QTimer poll;
        QElapsedTimer open;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!open.isValid())
                open.start();
            if (QApplication::activeWindow() != box && open.elapsed() < 60000)
                return;
            poll.stop();
            seen = true;
            EXPECT_EQ(box->text(), command.box);
            auto* progress = platform::Forms::find<cards::Form22>(QStringLiteral("Form22"));
            EXPECT_TRUE(progress && progress->isVisible()); // still up: the box comes first
            if (progress) {
                EXPECT_EQ(progress->windowTitle(), platform::programTitle());
            }
            // In front: the active window, and in the top layer whenever a window of the program is.
            EXPECT_EQ(QApplication::activeWindow(), box);
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
                    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                        << w->objectName().toStdString();
                }
            }
            testsupport::clickOnWindow(box->button(QMessageBox::Ok));
        });
        poll.start(10);
        run(command.entry);
        poll.stop();
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form22")));
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(card->isVisible());
    }
}
