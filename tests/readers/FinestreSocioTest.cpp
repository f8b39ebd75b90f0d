// The member's turnstile and time-band views behind the card's hidden buttons, the entry alert of
// its third hidden button, and the console's photo window.
#include "Fixture.h"
#include "Rows.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/CardMenuBar.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "readers/AvvisoSonoro.h"
#include "readers/Form3.h"
#include "readers/Form9.h"
#include "readers/FrmFoto.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

using platform::SoundEvent;

namespace {

// Fixture for the member card's reader and time-band windows, the entry alert and the console's
// photo window, each test working on its own main and reports databases opened in the fixture's
// folder.
class FinestreSocioTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The main connection is kept in db so the helpers below can insert rows and the tests can
        // read back what the windows stored.
        db = platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                    path(QString::fromLatin1(common::kMainDatabaseFileName)),
                                    common::mainMigrations());
        // The reports connection is opened with its own migrations even though no test here reads
        // it through a handle.
        platform::openDatabase(QString::fromLatin1(common::kReportsConnection),
                               path(QStringLiteral("ReportsRidevoRereruza.mdb")),
                               common::reportsMigrations());
        // Photos are looked up in the fixture's own folder, so the photo window never reaches a
        // real picture folder.
        common::ImpostazioniProgramma.Foto = folder.path();
    }
    void TearDown() override {
        Fixture::TearDown();
        // The fixture's handle is dropped before the connection is closed, so no copy of it is
        // still alive when the connection is removed.
        db = QSqlDatabase();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
    }
    // Stores a reader whose address equals its code, with the given place as the location the
    // turnstile view labels its box with.
    void lettoreZona(int codice, const QString& luogo) {
        testsupport::insertRow(db, QStringLiteral("Lettori"),
                               {{"Codice", codice}, {"Indirizzo", codice}, {"Locazione", luogo}});
    }
    // Stores one member with badge 0001 and visible code 12; any key in campi overrides these
    // defaults, and the map of extra fields decides which turnstiles and bands the member has.
    void socio(const QVariantMap& campi) {
        QVariantMap c{{"CodiceVisivo", 12}, {"Cognome", "Rossi"}, {"Nome", "Anna"}, {"NumeroBadge", "0001"}};
        c.insert(campi);
        testsupport::insertRow(db, QStringLiteral("Anagrafica"), c);
    }
    // Opens the card and activates it, so it loads the current member before a test presses its
    // buttons.
    members::FrmSchedeUtenti* scheda() {
        auto* s =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        s->activate();
        return s;
    }
    static void premi(members::FrmSchedeUtenti* s, const char* pulsante) {
        auto* b = s->findChild<QPushButton*>(QLatin1String(pulsante));
        // A disabled button stops the test here, naming the button, instead of clicking silently.
        ASSERT_TRUE(b->isEnabled()) << pulsante;
        b->click();
    }
    // The hidden "Seleziona" and "Fasce " are enabled while the card edits its member.
    static void apriVista(members::FrmSchedeUtenti* s, const char* pulsante) {
        premi(s, "CmdModificaDati");
        premi(s, pulsante);
    }
    // Returns null when the named window is not loaded, which the tests check with ASSERT_TRUE
    // before using it.
    template <class T> static T* aperta(const char* nome) {
        return platform::Forms::find<T>(QLatin1String(nome));
    }

    QSqlDatabase db;
};

// Three readers with codes 1, 2 and 5, and a member allowed on 1 and 5 but not on 2.
TEST_F(FinestreSocioTest, AllowedReadersOfTheMember) {
    lettoreZona(1, QStringLiteral("ingresso"));
    lettoreZona(2, QStringLiteral("palestra grande"));
    lettoreZona(5, QStringLiteral("piscina"));
    socio({{"Tornello_1", 1}, {"Tornello_2", 0}, {"Tornello_5", 1}});
    members::FrmSchedeUtenti* s = scheda();
    // Command10 is the turnstile view, reached only while the card is in edit mode.
    apriVista(s, "Command10");
    auto* f = aperta<readers::Form9>(readers::Form9::kName);
    ASSERT_TRUE(f);
    // While the view is open the card is disabled and the global flag keeps the card from
    // refreshing.
    EXPECT_FALSE(s->isEnabled());
    EXPECT_TRUE(common::AggiornamentoSchedaSospeso);
    // Labels keep the first 12 characters of the location: "palestra grande" shows as "palestra
    // gra".
    const QStringList etichette{"ingresso", "palestra gra", "piscina"};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(f->casella(i)->isVisibleTo(f), i < 3) << i;
        EXPECT_EQ(f->etichetta(i)->text(), i < 3 ? etichette[i] : QString()) << i;
    }
    // Boxes follow the readers' order, not their codes: box 2 stands for reader 5, whose
    // Tornello_5 is 1, so it is ticked.
    EXPECT_TRUE(f->casella(0)->isChecked());
    EXPECT_FALSE(f->casella(1)->isChecked());
    EXPECT_TRUE(f->casella(2)->isChecked());
    // Three boxes in the first column, and the narrow window.
    EXPECT_EQ(f->casella(2)->x(), f->casella(0)->x());
    // The third box sits below the second in the same column, so the readers are laid out down the
    // first column.
    EXPECT_GT(f->casella(2)->y(), f->casella(1)->y());
    EXPECT_EQ(f->width(), platform::twipsToPixels(2842));
    EXPECT_EQ(f->control(QStringLiteral("Command1"))->width(), platform::twipsToPixels(2520));

    // A click says the routine is disabled and stores nothing; the load's ticks said nothing.
    dialogs.expectMessage(QStringLiteral("routine disabilitata"));
    f->casella(1)->click();
    // The member's Tornello_2 stays 0 after the click, so the box's change reaches no table.
    EXPECT_EQ(platform::scalar(db, QStringLiteral("SELECT Tornello_2 FROM Anagrafica")).toInt(), 0);
    dialogs.expectMessage(QStringLiteral("routine disabilitata"));
    // Closing the view raises the same message once more before the window unloads.
    f->control<QPushButton>(QStringLiteral("Command1"))->click();
    // Unloading the view must undo both effects of opening it: the card is enabled again and the
    // refresh flag cleared.
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form9::kName)));
    EXPECT_TRUE(s->isEnabled());
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
}

TEST_F(FinestreSocioTest, NoReaderNoBoxAndNoMemberNoWindow) {
    // Without a current member the buttons' commands open nothing.
    members::FrmSchedeUtenti* s = scheda();
    // The card's commands are run directly because with no member the buttons that would reach
    // them are not usable.
    members::eseguiVoceScheda(*s, QStringLiteral("Command10"));
    members::eseguiVoceScheda(*s, QStringLiteral("Command11"));
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form9::kName)));
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form10::kName)));
    EXPECT_TRUE(s->isEnabled());

    // A member with none of the Tornello fields set, and no reader stored at all.
    socio({});
    // The card is unloaded and opened again so it loads the member just stored.
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    s = scheda();
    apriVista(s, "Command10");
    auto* f = aperta<readers::Form9>(readers::Form9::kName);
    ASSERT_TRUE(f);
    // With no reader in the table every one of the 32 boxes stays hidden, whatever the member
    // holds.
    for (int i = 0; i < 32; ++i)
        EXPECT_FALSE(f->casella(i)->isVisibleTo(f)) << i;
}

TEST_F(FinestreSocioTest, TimeBandsOfTheMember) {
    // Bands are enabled on Monday, Wednesday and Sunday, with bands 1 and 3 set and band 2 left
    // empty.
    socio({{"fasce_abilitate", 1},
           {"lunedi", 1},
           {"mercoledi", 1},
           {"domenica", 1},
           {"1_da", "08:00"},
           {"1_a", "9:30"},
           {"3_da", "18:00"},
           {"3_a", "21:15"}});
    members::FrmSchedeUtenti* s = scheda();
    apriVista(s, "Command11");
    auto* f = aperta<readers::Form10>(readers::Form10::kName);
    ASSERT_TRUE(f);
    EXPECT_FALSE(s->isEnabled());
    EXPECT_TRUE(f->abilita()->isChecked());
    // Days run Monday to Sunday: index 0 Monday, 2 Wednesday and 6 Sunday are the ones ticked.
    const bool giorni[] = {true, false, true, false, false, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f->giorno(i)->isChecked(), giorni[i]) << i;
    // Six fields, start and end of bands 1 to 3; "9:30" is shown as "09:30", with two-digit hours.
    const QStringList orari{"08:00", "09:30", "", "", "18:00", "21:15"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f->orario(i), orari[i]) << i;

    // What the operator changes is not stored; "Esci" gives the card back.
    f->giorno(1)->click();
    // Here the message comes from "Esci" rather than from the day's click.
    dialogs.expectMessage(QStringLiteral("Routine disabilitata"));
    f->control<QPushButton>(QStringLiteral("Command1"))->click();
    // Tuesday, ticked in the window, stays 0 in the table.
    EXPECT_EQ(platform::scalar(db, QStringLiteral("SELECT martedi FROM Anagrafica")).toInt(), 0);
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form10::kName)));
    EXPECT_TRUE(s->isEnabled());
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
}

// The entry alert tried over outcome, sound and beep switches and platform id, then from the
// card's hidden button.
TEST_F(FinestreSocioTest, EntryAlert) {
    const auto wav = [this](const char* nome) {
        return SoundEvent{SoundEvent::Kind::Wav, path(QLatin1String(nome)), 0, 0};
    };
    // Each expected event keeps the kind, file, and the two numbers the sound layer records,
    // compared field by field with its history.
    const SoundEvent nt1{SoundEvent::Kind::Beep, {}, 2216, 200};
    const SoundEvent silenzio{SoundEvent::Kind::Beep, {}, 0, 200};
    const SoundEvent tono{SoundEvent::Kind::Tone, {}, 1000, 500};
    // Each case gives the outcome, the sound and beep switches, the platform id and the exact
    // events the alert must emit.
    const struct {
        qint16 esito;
        bool suono, beep;
        int piattaforma;
        std::vector<SoundEvent> attesi;
    } casi[] = {
        {5, true, true, 2, {wav("ringwarning5.wav")}},
        {-1, true, false, 2, {wav("ringwarning-1.wav")}},
        {0, false, true, 2, {nt1, silenzio, nt1}},
        {0, false, true, 1, {tono}},
        {0, true, true, 2, {wav("ringnoin.wav"), nt1, silenzio, nt1}},
        {0, false, false, 2, {}},
        {3, false, true, 2, {}},
    };
    // The history is cleared before each case so only that case's events are compared.
    for (const auto& c : casi) {
        common::SuonoAttivo = c.suono;
        common::BeepAttivo = c.beep;
        // Only platform ids 1 and 2 are tried: with outcome 0 and beeps on, id 2 gives two beeps
        // around a silent one and id 1 a single tone.
        common::VersioneSistema.platformId = c.piattaforma;
        platform::sound::clearHistory();
        // Outcome 0 with sound and beep both on plays its file and then the beeps, while outcome 3
        // with beep alone emits nothing.
        readers::EmettiAvvisoSonoro(c.esito);
        EXPECT_EQ(platform::sound::history(), c.attesi)
            << c.esito << " " << c.suono << c.beep << c.piattaforma;
    }

    // The card's invisible Command12: outcome 0, then the seconds it took.
    common::SuonoAttivo = false;
    common::BeepAttivo = true;
    common::VersioneSistema.platformId = 2;
    // The card's hidden button needs a current member to run the alert.
    socio({});
    members::FrmSchedeUtenti* s = scheda();
    // The message shows the outcome and then the elapsed seconds with a comma as decimal
    // separator.
    dialogs.expectMessage(QStringLiteral("0,6"));
    premi(s, "Command12");
    // Three events match the outcome-0 case with beeps only on platform id 2.
    EXPECT_EQ(platform::sound::history().size(), 3U);
}

// The photo window opened from the console's menu, its image sizing and the two ways it closes.
TEST_F(FinestreSocioTest, PhotoWindow) {
    auto* console = platform::Forms::load<readers::Form3>(QLatin1String(readers::Form3::kName));
    console->show();
    console->activate();
    // Opening the photos hides the console, and the photo window stays above other windows.
    console->voce(QStringLiteral("mnuSolofoto"))->trigger();
    auto* foto = aperta<readers::FrmFoto>(readers::FrmFoto::kName);
    ASSERT_TRUE(foto);
    EXPECT_FALSE(console->isVisible());
    EXPECT_TRUE(foto->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(foto->windowTitle(), QStringLiteral("OSTRELAN - FOTO PASSAGGI"));

    // No picture: the image takes the window's size, and nothing divides by zero.
    foto->resize(300, 400);
    // With no picture the image fills the window exactly, 300 by 400.
    EXPECT_EQ(foto->immagine()->geometry(), QRect(0, 0, 300, 400));

    // A picture 2 wide by 3 high: at any width the image keeps its proportions.
    QPixmap ritratto(200, 300);
    ritratto.fill(Qt::gray);
    foto->impostaFoto(ritratto);
    // A 200 by 300 picture in a 300-wide window: height 300 × 300 / 200 = 450, so the width rules
    // and the height may overflow the window.
    EXPECT_EQ(foto->immagine()->size(), QSize(300, 450));
    foto->resize(500, 400);
    // At width 500 the height becomes 500 × 3 / 2 = 750, again taller than the 400-pixel window.
    EXPECT_EQ(foto->immagine()->size(), QSize(500, 750));

    // Closing it gives the console back.
    foto->close();
    // Closing the photo window unloads it and shows the console again.
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::FrmFoto::kName)));
    EXPECT_TRUE(console->isVisible());

    // The console's activation closes it too.
    console->voce(QStringLiteral("mnuSolofoto"))->trigger();
    ASSERT_TRUE(platform::Forms::isLoaded(QLatin1String(readers::FrmFoto::kName)));
    // Activating the console while the photos are open unloads the photo window.
    console->activate();
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::FrmFoto::kName)));
}

} // namespace
