/*
 * Drives the group and activity creation windows through their widgets, opened from the members'
 * card menu as a user would open them. apriDallaScheda shows the card, triggers a menu action
 * found by object name and looks the window up by name. A null result means the window did not
 * stay open. Each expected message is registered on dialogs before the click that raises it.
 * Results are then checked in the window's boxes and in the database through value(). While a
 * window is open the card is disabled, and unloading the window enables the card again. After an
 * unload, posted deferred deletes are flushed before the same window is opened again.
 */
#include "ActivitiesFixture.h"
#include "activities/Cataloghi.h"
#include "activities/FrmCreaAttivita.h"
#include "activities/FrmCreaGruppoRisorse.h"
#include "activities/ModAttivita.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace activities;

namespace {

class CatalogueWindows : public ActivitiesFixture {
protected:
    // Opens the window from the members' card, as its menu entry does.
    platform::Form* apriDallaScheda(const char* voce, const char* finestra) {
        scheda =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        if (!scheda)
            return nullptr;
        scheda->activate();
        QAction* a = scheda->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8(voce));
        if (!a)
            return nullptr;
        a->trigger();
        return platform::Forms::find(QString::fromUtf8(finestra));
    }
    static QLineEdit* box(platform::Form* f, const char* nome) {
        return f->control<QLineEdit>(QString::fromUtf8(nome));
    }
    // ASSERT inside a void helper ends only this helper, not the calling test. Even so, a missing
    // or hidden button is reported as a failure instead of the click being silently skipped.
    static void click(platform::Form* f, const char* nome) {
        auto* b = f->control<QPushButton>(QString::fromUtf8(nome));
        ASSERT_NE(b, nullptr) << nome;
        ASSERT_TRUE(b->isVisible()) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static bool visibile(platform::Form* f, const char* nome) {
        return f->control(QString::fromUtf8(nome))->isVisible();
    }
    // The texts are joined with '|', so three empty boxes give "||".
    static QString testi(platform::Form* f, std::initializer_list<const char*> nomi) {
        QStringList t;
        for (const char* n : nomi)
            t << box(f, n)->text();
        return t.join(QLatin1Char('|'));
    }
    static const char* kGruppi;
    static const char* kAttivita;
    members::FrmSchedeUtenti* scheda = nullptr;
};
const char* CatalogueWindows::kGruppi = "FrmCreaGruppoRisorse";
const char* CatalogueWindows::kAttivita = "FrmCreaAttività";

// The shared suffix of every group-creation failure message.
const QString kNoGruppo = QStringLiteral(". Nessun nuovo gruppo risorse creato");

TEST_F(CatalogueWindows, GroupWindowBrowsesByNameCreatesAndGivesTheCardBack) {
    gruppo(2, QStringLiteral("Sala"), 3, 30);
    gruppo(1, QStringLiteral("Piscina"), 4, 40);
    // The browse starts at Piscina, not at the first-seeded Sala.
    platform::Form* f = apriDallaScheda("mnuCreaGuppoRisorse", kGruppi);
    ASSERT_NE(f, nullptr);
    // The card stays disabled while the group window is open.
    EXPECT_FALSE(scheda->isEnabled());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Crea Gruppo Risorse"));
    EXPECT_EQ(testi(f, {"TxtNomeGruppoRisorse", "TxtNumeroRisorse", "TxtNumeroPosti"}),
              QStringLiteral("Piscina|4|40"));
    EXPECT_TRUE(box(f, "TxtNomeGruppoRisorse")->isReadOnly());
    EXPECT_FALSE(visibile(f, "CmdOKCreaGruppoRisorse"));
    click(f, "DataGruppiRisorseSuccessivo");
    EXPECT_EQ(box(f, "TxtNomeGruppoRisorse")->text(), QStringLiteral("Sala"));

    // Create mode clears the three boxes, makes them editable and hides the create button.
    click(f, "CmdCreaGruppoRisorse");
    EXPECT_EQ(testi(f, {"TxtNomeGruppoRisorse", "TxtNumeroRisorse", "TxtNumeroPosti"}), QStringLiteral("||"));
    EXPECT_FALSE(box(f, "TxtNumeroRisorse")->isReadOnly());
    EXPECT_FALSE(visibile(f, "CmdCreaGruppoRisorse"));
    // The number boxes take digits only.
    box(f, "TxtNumeroRisorse")->setFocus();
    // The 'x' is dropped by the box, leaving "20".
    QTest::keyClicks(box(f, "TxtNumeroRisorse"), QStringLiteral("2x0"));
    EXPECT_EQ(box(f, "TxtNumeroRisorse")->text(), QStringLiteral("20"));
    // The browse still works and writes over what was typed.
    click(f, "DataGruppiRisorsePrimo");
    EXPECT_EQ(testi(f, {"TxtNomeGruppoRisorse", "TxtNumeroRisorse", "TxtNumeroPosti"}),
              QStringLiteral("Piscina|4|40"));

    click(f, "CmdNoCreaGruppoRisorse");
    click(f, "CmdCreaGruppoRisorse");
    box(f, "TxtNomeGruppoRisorse")->setText(QStringLiteral("Campo"));
    box(f, "TxtNumeroRisorse")->setText(QStringLiteral("2"));
    box(f, "TxtNumeroPosti")->setText(QStringLiteral("32768"));
    // Registered before the click, because the OK button raises the message synchronously.
    dialogs.expectMessage(QString::fromUtf8("Il numero posti non può essere maggiore di 32767") + kNoGruppo);
    click(f, "CmdOKCreaGruppoRisorse");
    EXPECT_EQ(dialogs.messages().back().title, QString()) << "no title of its own";
    EXPECT_TRUE(visibile(f, "CmdCreaGruppoRisorse")) << "back to browse mode";
    // A rejected save returns to browse mode at the record that was shown.
    EXPECT_EQ(box(f, "TxtNomeGruppoRisorse")->text(), QStringLiteral("Piscina"));

    click(f, "CmdCreaGruppoRisorse");
    box(f, "TxtNomeGruppoRisorse")->setText(QStringLiteral(" Campo "));
    box(f, "TxtNumeroRisorse")->setText(QStringLiteral("2"));
    box(f, "TxtNumeroPosti")->setText(QStringLiteral("12"));
    dialogs.expectMessage(QStringLiteral("Creata Nuovo Gruppo Risorse Campo"));
    click(f, "CmdOKCreaGruppoRisorse");
    // Campo gets 3, the lowest free number after 1 and 2. The stored name is trimmed, so the
    // exact-match query finds it.
    EXPECT_EQ(
        value(QStringLiteral("SELECT NumeroGruppo FROM GruppiRisorse WHERE NomeGruppo = 'Campo'")).toInt(),
        3);
    EXPECT_EQ(box(f, "TxtNomeGruppoRisorse")->text(), QStringLiteral("Piscina"))
        << "the browse stays where it was";
    // Campo sorts before Piscina, so the refreshed browse, ordered by name, starts with it.
    click(f, "DataGruppiRisorsePrimo");
    EXPECT_EQ(box(f, "TxtNomeGruppoRisorse")->text(), QStringLiteral("Campo"));

    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(kGruppi)));
    EXPECT_TRUE(scheda->isEnabled());
}

TEST_F(CatalogueWindows, TheTenthGroupClosesTheCatalogue) {
    for (int n = 1; n <= 9; ++n)
        gruppo(n, QStringLiteral("Gruppo %1").arg(n));
    platform::Form* f = apriDallaScheda("mnuCreaGuppoRisorse", kGruppi);
    ASSERT_NE(f, nullptr);
    click(f, "CmdCreaGruppoRisorse");
    box(f, "TxtNomeGruppoRisorse")->setText(QStringLiteral("Ultimo"));
    box(f, "TxtNumeroRisorse")->setText(QStringLiteral("1"));
    box(f, "TxtNumeroPosti")->setText(QStringLiteral("5"));
    // Creating the tenth group brings its confirmation and then kMaxGruppi.
    dialogs.expectMessage(QStringLiteral("Creata Nuovo Gruppo Risorse Ultimo")).expectMessage(kMaxGruppi);
    click(f, "CmdOKCreaGruppoRisorse");
    EXPECT_TRUE(platform::Forms::isLoaded(QString::fromUtf8(kGruppi))) << "stays open for browsing";
    click(f, "CmdCreaGruppoRisorse");
    box(f, "TxtNomeGruppoRisorse")->setText(QStringLiteral("Undicesimo"));
    // With ten groups, another attempt only raises kMaxGruppi, and nothing is saved.
    dialogs.expectMessage(kMaxGruppi);
    click(f, "CmdOKCreaGruppoRisorse");
    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(kGruppi)));
    // Deleted windows are destroyed now, before the same window is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With ten groups the window closes at once and the card is usable again.
    dialogs.expectMessage(kMaxGruppiApertura);
    // With ten groups the window shows kMaxGruppiApertura and closes at once, so the lookup finds
    // nothing.
    EXPECT_EQ(apriDallaScheda("mnuCreaGuppoRisorse", kGruppi), nullptr);
    EXPECT_TRUE(scheda->isEnabled());
    // Undicesimo was never saved.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GruppiRisorse")).toInt(), 10);
}

TEST_F(CatalogueWindows, ActivityWindowWithoutGroupsSaysSoAndCloses) {
    // With no groups at all, the activity window refuses to open.
    dialogs.expectMessage(kNessunGruppo);
    EXPECT_EQ(apriDallaScheda("mnuCreaAttività", kAttivita), nullptr);
    EXPECT_TRUE(scheda->isEnabled());

    // With twenty activities as well, both messages come, in that order.
    for (int n = 1; n <= 20; ++n)
        attivita(n, QStringLiteral("A%1").arg(n));
    // Both refusal messages come, groups first and then the activity limit, and the window still
    // does not open.
    dialogs.expectMessage(kNessunGruppo).expectMessage(kMaxAttivitàApertura);
    EXPECT_EQ(apriDallaScheda("mnuCreaAttività", kAttivita), nullptr);
}

TEST_F(CatalogueWindows, ActivityTakesTheColourAtTheTopOfTheListAndTheChosenGroup) {
    gruppo(4, QStringLiteral("Sala"));
    gruppo(2, QStringLiteral("Piscina"));
    attivita(1, QStringLiteral("Yoga"), 4, 3);
    auto* f = qobject_cast<FrmCreaAttivita*>(apriDallaScheda("mnuCreaAttività", kAttivita));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(scheda->isEnabled());
    // Yoga's group 4 is shown by name, Sala.
    EXPECT_EQ(testi(f, {"TxtNomeAttività", "TxtCodiceAttività", "TxtGruppoRisorse"}),
              QStringLiteral("Yoga|CYo|Sala"));
    EXPECT_EQ(f->control(QStringLiteral("PictColore"))->property("colore").toInt(), 3);
    EXPECT_FALSE(visibile(f, "LstColore"));
    // Typed in browse mode, stored nowhere.
    box(f, "TxtNomeAttività")->setText(QStringLiteral("Scritto"));

    click(f, "CmdCreaAttività");
    EXPECT_TRUE(visibile(f, "LstColore"));
    EXPECT_TRUE(visibile(f, "CmbGruppoRisorse"));
    EXPECT_FALSE(visibile(f, "TxtGruppoRisorse"));
    auto* colori = f->control<QListWidget>(QStringLiteral("LstColore"));
    // Scrolling the colour list to position 6 puts colour 7 at the top, and the top colour is the
    // one chosen.
    colori->verticalScrollBar()->setValue(6);
    EXPECT_EQ(f->coloreScelto(), 7);
    auto* campione = f->control(QStringLiteral("PictColore"));
    EXPECT_EQ(campione->property("colore").toInt(), 7);
    // The sample widget paints its window colour from the chosen colour index.
    EXPECT_EQ(campione->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x06));
    // The combo lists groups by name, Piscina then Sala, so index 1 selects Sala, and its number 4
    // is stored.
    f->control<QComboBox>(QStringLiteral("CmbGruppoRisorse"))->setCurrentIndex(1); // Sala, by name
    box(f, "TxtNomeAttività")->setText(QStringLiteral("Acquagym"));
    dialogs.expectMessage(QString::fromUtf8("Creata Nuova Attività Acquagym"));
    click(f, "CmdOKCreaAttività");
    // Acquagym gets 2, the lowest free activity number.
    EXPECT_EQ(value(QString::fromUtf8(
                        "SELECT \"NumeroAttività\" || '|' || Colore || '|' || GruppoRisorse || '|' || "
                        "NomeGruppoRisorse FROM \"Attività\" WHERE \"NomeAttività\" = 'Acquagym'"))
                  .toString(),
              QStringLiteral("2|7|4|Sala"));
    // "Scritto", typed in browse mode, created no row.
    EXPECT_EQ(value(QString::fromUtf8("SELECT COUNT(*) FROM \"Attività\"")).toInt(), 2);
    EXPECT_FALSE(visibile(f, "LstColore")) << "back to browse mode";
    EXPECT_EQ(box(f, "TxtNomeAttività")->text(), QStringLiteral("Yoga"));

    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(kAttivita)));
    EXPECT_TRUE(scheda->isEnabled());
}

TEST_F(CatalogueWindows, TheTwentiethActivityLeavesTheWindowForBrowsingOnly) {
    gruppo(1, QStringLiteral("Sala"));
    for (int n = 1; n <= 19; ++n)
        attivita(n, QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0')));
    platform::Form* f = apriDallaScheda("mnuCreaAttività", kAttivita);
    ASSERT_NE(f, nullptr);
    click(f, "CmdCreaAttività");
    box(f, "TxtNomeAttività")->setText(QStringLiteral("Ultima"));
    dialogs.expectMessage(QString::fromUtf8("Creata Nuova Attività Ultima")).expectMessage(kMaxAttività);
    click(f, "CmdOKCreaAttività");
    // After the twentieth activity, all three creation buttons are hidden, but the window stays
    // loaded for browsing.
    for (const char* b : {"CmdCreaAttività", "CmdNoCreaAttività", "CmdOKCreaAttività"})
        EXPECT_FALSE(visibile(f, b)) << b;
    EXPECT_TRUE(platform::Forms::isLoaded(QString::fromUtf8(kAttivita)));
    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(kAttivita)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opened again with twenty: browse only, after the message.
    dialogs.expectMessage(kMaxAttivitàApertura);
    // With twenty activities the window still opens after kMaxAttivitàApertura, unlike the group
    // window at its limit.
    f = apriDallaScheda("mnuCreaAttività", kAttivita);
    ASSERT_NE(f, nullptr);
    for (const char* b : {"CmdCreaAttività", "CmdNoCreaAttività", "CmdOKCreaAttività"})
        EXPECT_FALSE(visibile(f, b)) << b;
    // The last record by name is Ultima.
    click(f, "DataAttivitàUltimo");
    EXPECT_EQ(box(f, "TxtNomeAttività")->text(), QStringLiteral("Ultima"));
}

} // namespace
