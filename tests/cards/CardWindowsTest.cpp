// The magnetic commands as the operator meets them: run from the members' card's entries, with the
// progress window (and its "Annulla" during a swipe wait) and the read-out window.
#include "CardsFixture.h"
#include "SimulatedDevices.h"
#include "cards/Form22.h"
#include "cards/Form25.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const char* const kEntries[] = {
    "Letturamagnetica",         "scritturamagnetica",         "resetmagnetica",
    "Letturamagnetica_imbocco", "scritturamagnetica_imbocco", "espulsionemagnetica_imbocco",
    "resetmagnetica_imbocco"};

class CardWindowsTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        auto& s = common::ImpostazioniProgramma;
        s.Foto = folder.path();
        s.Seriale = kPort;
        s.MagneticaStrisciata = true;
        s.MagneticaImbocco = true;
        s.NumeroLettori = 1;
        s.ElencoLettori[1].Applicazione = QStringLiteral("001234");
        cards::TempiLinea& t = cards::statoCarte().tempi;
        t.primaRispostaBreve = 150;
        t.estensioneMagnetica = 80;
        t.rispostaMagnetica = 150;
        t.rispostaLentaImbocco = 150;
        t.attesaCartaImbocco = 900;
        t.limiteStrisciata = 3000;
        card = schedaSuRossi(QDir(folder.path()), QStringLiteral("0025"));
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override {
        Fixture::TearDown();
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        platform::closeDatabase(QLatin1String(common::kReportsConnection));
    }

    void trigger(const char* name) {
        auto* a = card->findChild<QMenuBar*>()->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    static cards::Form22* progress() {
        return platform::Forms::find<cards::Form22>(QStringLiteral("Form22"));
    }
    // Saved when SCREENSHOT_DIR is set (a run under Xvfb), to look at the windows as drawn.
    static void screenshot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }

    members::FrmSchedeUtenti* card = nullptr;
};

} // namespace

TEST_F(CardWindowsTest, EveryMagneticEntryRunsItsCommand) {
    for (const char* e : kEntries)
        EXPECT_EQ(common::programma().comandiScheda.count(QLatin1String(e)), 1u) << e;
    auto* menu = card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("Cartamagnetica"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());

    InsertionReader reader(kPort);
    dialogs.expectMessage(QStringLiteral("Reset del dispositivo effettuato."));
    trigger("resetmagnetica_imbocco");
    EXPECT_EQ(reader.received().last(), QStringLiteral("01"));
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_TRUE(card->isVisible());
}

TEST_F(CardWindowsTest, SwipeWaitOffersAnnulla) {
    SwipeEncoder encoder(kPort);
    // No card is swiped, and the wait's limit lies past the minute the test gives the window.
    cards::statoCarte().tempi.limiteStrisciata = 120000;
    bool seen = false;
    // Acts once the wait for the swipe is on screen (a loaded machine may take its time to get
    // there); after a minute it looks anyway, so that a wait that never comes fails the test.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        cards::Form22* f = progress();
        if ((f == nullptr || f->testo() != QStringLiteral("Passare la carta")) && waited.elapsed() < 60000)
            return;
        poll.stop();
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->testo(), QStringLiteral("Passare la carta"));
        auto* annulla = f->control<QPushButton>(QStringLiteral("CmdAnnulla"));
        EXPECT_TRUE(annulla->isVisible());
        EXPECT_FALSE(card->isEnabled());
        screenshot(f, "Form22-annulla");
        QTest::mouseClick(annulla, Qt::LeftButton);
    });
    poll.start(20);
    trigger("Letturamagnetica");
    EXPECT_TRUE(seen);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form25")), nullptr);
}

TEST_F(CardWindowsTest, InsertionWaitHasNoAnnulla) {
    InsertionReader reader(kPort);
    reader.setCardAfterPolls(-1);
    // No card comes: the wait goes on until the test has looked at the window during the polls,
    // then ends at the next poll (after a minute the test looks anyway, so that a window that never
    // comes fails).
    cards::statoCarte().tempi.attesaCartaImbocco = 120000;
    bool seen = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        cards::Form22* f = progress();
        const bool polling = reader.received().contains(QStringLiteral("02"));
        if ((f == nullptr || !polling) && waited.elapsed() < 60000)
            return;
        poll.stop();
        cards::statoCarte().tempi.attesaCartaImbocco = 0;
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_EQ(f->testo(), QStringLiteral("Inserire la carta"));
        EXPECT_FALSE(f->control<QPushButton>(QStringLiteral("CmdAnnulla"))->isVisible());
        screenshot(f, "Form22");
    });
    poll.start(20);
    trigger("Letturamagnetica_imbocco");
    EXPECT_TRUE(seen);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(card->isEnabled());
}

TEST_F(CardWindowsTest, ReadOutHoldsTheCardUntilOk) {
    SwipeEncoder encoder(kPort);
    encoder.swipe(kEsc + "s;2?0025001234?0");
    trigger("Letturamagnetica");
    auto* f = platform::Forms::find<cards::Form25>(QStringLiteral("Form25"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Lettura carta magnetica"));
    EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text1"))->text(),
              QString::fromLatin1(kEsc + "s;2?0025001234?0"));
    EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text4"))->text(), QStringLiteral("0025"));
    EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text5"))->text(), QStringLiteral("001234"));
    EXPECT_TRUE(f->control<QLineEdit>(QStringLiteral("Text4"))->isReadOnly());
    EXPECT_EQ(progress(), nullptr);
    EXPECT_FALSE(card->isEnabled());
    screenshot(f, "Form25");

    QTest::mouseClick(f->control<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form25")), nullptr);
    EXPECT_TRUE(card->isEnabled());
}

TEST_F(CardWindowsTest, SwipeWriteTakesTheBadgeBox) {
    SwipeEncoder encoder(kPort);
    encoder.swipe(kEsc + "0");
    dialogs.expectMessage(QStringLiteral("Scrittura OK"));
    trigger("scritturamagnetica");
    EXPECT_EQ(encoder.received().last(), kEsc + "w" + kEsc + "s" + kEsc + "\x02" + "0025001234?\x1c");
    EXPECT_TRUE(card->isEnabled());
}
