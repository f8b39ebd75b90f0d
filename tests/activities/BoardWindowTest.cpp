// The weekly board as the desk uses it: opened from the members' card's "Attività" pop-up in either
// planning, its views and menus, the clicks on the grid, the details box and the lists of enrolled
// members, the create-shift defaults and the size, on two groups, six activities and three members.
#include "ActivitiesFixture.h"
#include "EnrolmentFixture.h"
#include "HeldRegister.h"
#include "Rows.h"
#include "activities/FrmAttivita.h"
#include "common/MemberState.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"
#include "platform/NumberedError.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>

using namespace activities;

namespace {

// Both plannings get Yoga's shift 1 on Monday and shift 2 on Tuesday, 9-10, 12 seats, 2 resources;
// Rossi may use 3 and 7, Bianchi has two subscriptions and Verdi none; Rossi is enrolled on Yoga
// shift 1 in both plannings, unconfirmed in the future one.
class BoardWindow : public ActivitiesFixture {
protected:
    void SetUp() override {
        ActivitiesFixture::SetUp();
        cataloghiTabellone();
        for (const char* t : {"Turni", "TurniNew"}) {
            turno(t, 1, 1, 0, "09:00", "10:00", 12, 2, 1);
            turno(t, 1, 2, 1, "09:00", "10:00", 12, 2, 1);
        }
        rossi = socio("Rossi", "Mario");
        bianchi = socio("Bianchi", "Anna");
        verdi = socio("Verdi", "Luca");
        abbonamento(rossi, "Corsi", "3-7------");
        abbonamento(bianchi, "Corsi", "1-");
        abbonamento(bianchi, "Nuoto", "2-");
        testsupport::insertRow(db(), QString::fromUtf8("IscrizioniAttività"),
                               {{QString::fromUtf8("IdUtente"), rossi},
                                {QString::fromUtf8("NumeroAttività"), 1},
                                {QStringLiteral("Turni"), QStringLiteral("-01-")}});
        testsupport::insertRow(db(), QString::fromUtf8("IscrizioniAttivitàNew"),
                               {{QString::fromUtf8("IdUtente"), rossi},
                                {QString::fromUtf8("NumeroAttività"), 1},
                                {QStringLiteral("Turni"), QStringLiteral("-01-")},
                                {QStringLiteral("Conferma"), 0}});
    }
    qint64 socio(const char* cognome, const char* nome) {
        // The counter is static, so visible codes and badges keep rising across every test in the
        // process; badge 3 is written "0003".
        static int numero = 0;
        return testsupport::insertRow(
            db(), QStringLiteral("Anagrafica"),
            {{QStringLiteral("CodiceVisivo"), ++numero},
             {QStringLiteral("Cognome"), QString::fromLatin1(cognome)},
             {QStringLiteral("Nome"), QString::fromLatin1(nome)},
             {QStringLiteral("NumeroBadge"), QStringLiteral("%1").arg(numero, 4, 10, QLatin1Char('0'))}});
    }
    void abbonamento(qint64 chi, const char* nome, const char* attivitaConsentite) {
        // Subscription code and dates are the same for every row; only the holder, the name and
        // the allowed list vary.
        testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"),
                               {{QStringLiteral("CodiceCliente"), chi},
                                {QStringLiteral("codiceabbonamento"), 1},
                                {QStringLiteral("NomeAbbonamento"), QString::fromLatin1(nome)},
                                {QString::fromUtf8("attività"), QString::fromLatin1(attivitaConsentite)},
                                {QStringLiteral("DataInizioAbbonamento"), QStringLiteral("2024-01-01")},
                                {QStringLiteral("DataFineAbbonamento"), QStringLiteral("2024-12-31")}});
    }
    // Shows the card on the member and chooses "Attuali" or "Future", then the pop-up's item.
    FrmAttivita* apri(qint64 chi, const char* pianificazione, const char* voce) {
        // The helper leaves scheda pointing at the card it showed, which later checks use.
        return apriTabelloneDaScheda(scheda, chi, pianificazione, voce);
    }
    static bool visibile(FrmAttivita* t, const char* voce) {
        return t->voceMenu(QString::fromUtf8(voce))->isVisible();
    }
    // The menu bar's entries shown, in the table's order.
    static QStringList vociVisibili(FrmAttivita* t) {
        // Collects from every menu bar the form holds, one bar after another, so the order is bar
        // by bar and then action by action.
        QStringList v;
        for (QMenuBar* riga : t->findChildren<QMenuBar*>())
            for (QAction* a : riga->actions())
                if (a->isVisible())
                    v << a->objectName();
        return v;
    }
    static void clicca(FrmAttivita* t, int riga, int colonna, Qt::MouseButton tasto) {
        // Clicks the centre of the cell's visual rectangle, so the grid's own mouse handling runs,
        // not a direct call.
        QTableWidget* g = t->FlGrTabellone();
        const QRect r = g->visualRect(g->model()->index(riga, colonna));
        QTest::mouseClick(g->viewport(), tasto, {}, r.center());
    }
    static void scegli(QComboBox* elenco, const QString& voce) {
        // findText returns -1 for an unknown entry, and that clears the selection rather than
        // failing.
        elenco->setCurrentIndex(elenco->findText(voce));
    }

    members::FrmSchedeUtenti* scheda = nullptr;
    qint64 rossi = 0, bianchi = 0, verdi = 0;
};

// The six entries the activity view shows in both plannings; each test adds what its planning
// shows on top.
const QStringList kVistaAttivita{
    QStringLiteral("mnuiscrizioniturni"),     QStringLiteral("mnudeliscrcurruser"),
    QString::fromUtf8("mnuCancellaAttività"), QString::fromUtf8("mnuCambiaNomeAttività"),
    QStringLiteral("mnucreaturno"),           QStringLiteral("mnuStatoRisorse")};

TEST_F(BoardWindow, AllActivitiesOfTheCurrentPlanningAndTheSwitchOfViews) {
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(common::PianificazioneFutura, 0);
    EXPECT_EQ(common::SocioAttività, rossi);
    EXPECT_EQ(common::AbbonamentoAttività,
              scheda->control<QComboBox>(QStringLiteral("CmbNomeAbbonamento"))->currentText());
    EXPECT_FALSE(pianificazione().consegne.SoloAttivitàSocio);
    EXPECT_FALSE(pianificazione().consegne.VistaRisorse);
    EXPECT_FALSE(scheda->isEnabled());
    // A tolerance of 15 twips is one pixel at 96 dpi, since 1440 twips make an inch.
    EXPECT_NEAR(t->leftTwips(), scheda->leftTwips(), 15);
    EXPECT_NEAR(t->topTwips(), scheda->topTwips(), 15);

    EXPECT_EQ(t->windowTitle(),
              QStringLiteral("PIANIFICAZIONE ATTUALE STATO ATTIVITA'  -   SOCIO CORRENTE Rossi  Mario"));
    // Acqua comes first by name and is activity 2; the resource box shows "Sala" because attivita
    // always stores that group name.
    EXPECT_EQ(t->CmbAttività()->count(), 6);
    EXPECT_EQ(t->CmbAttività()->currentText(), QStringLiteral("Acqua"));
    EXPECT_EQ(t->AttivitàCorrente(), 2);
    EXPECT_EQ(t->control<QLineEdit>(QStringLiteral("TxtRisorsa"))->text(), QStringLiteral("Sala"));
    const QStringList attese =
        kVistaAttivita + QStringList{QStringLiteral("mnucopy2Pianificazionefutura"),
                                     QStringLiteral("mnuCopyFromPianificazioneFutura")};
    EXPECT_EQ(vociVisibili(t), attese);
    EXPECT_NE(t->coloreCelleFisse(), kRosso);
    // The cell colour is packed red | green << 8 | blue << 16 so it can be compared with the
    // integer form of coloreCelleFisse.
    const QColor fisse = t->FlGrTabellone()->item(0, 1)->background().color();
    EXPECT_EQ(fisse.red() | fisse.green() << 8 | fisse.blue() << 16, t->coloreCelleFisse());
    // The captions as stored.
    EXPECT_EQ(t->voceMenu(QStringLiteral("mnuIscrivicancella"))->text(),
              QStringLiteral("Iscrivi\\Cancella "));
    EXPECT_EQ(t->voceMenu(QStringLiteral("mnuCopyFromPianificazioneFutura"))->text(),
              QStringLiteral("Attiva  Pianificazione Futura"));
    EXPECT_EQ(t->voceMenu(QStringLiteral("mnuEliminanonconfermate"))->text(),
              QStringLiteral("Elimina Iscrizionii Non Confermate"));

    // The resource view opens on Piscina, first in stored order; its 2 resources give 4 columns a
    // day, so 1 + 7 × 4 = 29.
    t->voceMenu(QStringLiteral("mnuStatoRisorse"))->trigger();
    EXPECT_TRUE(t->ModoRisorse());
    EXPECT_TRUE(pianificazione().consegne.VistaRisorse);
    EXPECT_EQ(t->windowTitle(),
              QStringLiteral("PIANIFICAZIONE ATTUALE STATO RISORSE  -  SOCIO CORRENTE Rossi  Mario"));
    EXPECT_EQ(vociVisibili(t),
              (QStringList{QStringLiteral("mnucreaturno"), QString::fromUtf8("mnuStatoAttività"),
                           QStringLiteral("mnucopy2Pianificazionefutura"),
                           QStringLiteral("mnuCopyFromPianificazioneFutura")}));
    EXPECT_TRUE(t->control(QStringLiteral("FrameCmbRisorse"))->isVisible());
    EXPECT_FALSE(t->control(QString::fromUtf8("FrameCmbAttività"))->isVisible());
    EXPECT_EQ(t->CmbGruppoRisorse()->currentText(), QStringLiteral("Piscina"));
    EXPECT_EQ(t->ColonneGiorno(), 4);
    EXPECT_EQ(t->FlGrTabellone()->columnCount(), 29);
    // Sala: 6 columns a day; Yoga's two shifts take two columns each.
    scegli(t->CmbGruppoRisorse(), QStringLiteral("Sala"));
    // Sala's 3 resources give 6 columns a day, so 1 + 7 × 6 = 43; Tuesday's shift starts at column
    // 7, which makes 102 visible at column 8.
    EXPECT_EQ(t->FlGrTabellone()->columnCount(), 43);
    EXPECT_EQ(pianificazione().TabelloneRisorse.cella(13, 2), 101);
    EXPECT_EQ(pianificazione().TabelloneRisorse.cella(13, 8), 102);
    EXPECT_EQ(pianificazione().consegne.ColonneGruppoSelezionato, 6);
    // Choosing the group shown again redraws it.
    QCoreApplication::processEvents();
    pianificazione().TabelloneRisorse.imposta(13, 2, 0);
    emit t->CmbGruppoRisorse()->activated(1);
    EXPECT_EQ(pianificazione().TabelloneRisorse.cella(13, 2), 101);

    t->voceMenu(QString::fromUtf8("mnuStatoAttività"))->trigger();
    EXPECT_FALSE(t->ModoRisorse());
    EXPECT_EQ(t->AttivitàCorrente(), 2) << "the activity comes from the list again";
    // The activity grid returns to 15 columns, and the current activity is read from the list,
    // which still shows Acqua.
    EXPECT_EQ(t->FlGrTabellone()->columnCount(), 15);

    // Unloading the board re-enables the card, which stayed disabled all the time the board was
    // open.
    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)));
    EXPECT_TRUE(scheda->isEnabled());
}

// Pilates and Tennis are the names for 3 and 7 in Rossi's "3-7------"; the fixed cells turn red in
// the future planning.
TEST_F(BoardWindow, TheMembersActivitiesInTheFuturePlanningAndTheMarksOfUnconfirmedEnrolments) {
    FrmAttivita* t = apri(rossi, "mnuAttivitàFuture", "mnuAttivitàsingolo");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(common::PianificazioneFutura, 1);
    EXPECT_TRUE(pianificazione().consegne.SoloAttivitàSocio);
    EXPECT_EQ(common::AbbonamentoAttività, QStringLiteral("Corsi"));
    EXPECT_EQ(t->windowTitle(),
              QStringLiteral("PIANIFICAZIONE FUTURA SOLO ATTIVITA' DISPONIBILI PER SOCIO Rossi  Mario"));
    EXPECT_FALSE(visibile(t, "mnuCambiaNomeAttività"));
    EXPECT_TRUE(visibile(t, "mnuConfermaIscrizioni"));
    EXPECT_TRUE(visibile(t, "mnuEliminanonconfermate"));
    EXPECT_FALSE(visibile(t, "mnucopy2Pianificazionefutura"));
    EXPECT_EQ(t->coloreCelleFisse(), kRosso);
    QStringList elenco;
    for (int i = 0; i < t->CmbAttività()->count(); ++i)
        elenco << t->CmbAttività()->itemText(i);
    EXPECT_EQ(elenco, (QStringList{QStringLiteral("Pilates"), QStringLiteral("Tennis")}));
    EXPECT_EQ(t->NumeriAttivitàElenco()[0], 3);
    EXPECT_EQ(t->DataIscrizioniAttività().fieldNames().join(QLatin1Char(',')).toLower(),
              QString::fromUtf8("numeroattività,turni,conferma,idutente,cognome,nome,datanascita"));
    // The planning headings keep their load-time visibility through the views.
    t->voceMenu(QStringLiteral("mnuStatoRisorse"))->trigger();
    EXPECT_TRUE(visibile(t, "mnuConfermaIscrizioni"));
    EXPECT_FALSE(visibile(t, "mnuCopyFromPianificazioneFutura"));
    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)));

    t = apri(rossi, "mnuAttivitàFuture", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(pianificazione().consegne.SoloAttivitàSocio);
    EXPECT_TRUE(visibile(t, "mnuCambiaNomeAttività"));
    scegli(t->CmbAttività(), QStringLiteral("Yoga"));
    QTableWidget* g = t->FlGrTabellone();
    // Row 14 is the second row of Monday's 9-10 shift, across both lanes: yellow while the future
    // enrolment is unconfirmed. Column 3 is Tuesday's first lane.
    EXPECT_EQ(g->item(14, 1)->background().color().rgb(), QColor(Qt::yellow).rgb()) << "not confirmed";
    EXPECT_EQ(g->item(14, 2)->background().color().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_EQ(g->item(14, 3)->background().color().rgb(), QColor(Qt::blue).rgb())
        << "not enrolled on Tuesday";
    platform::exec(db(), QString::fromUtf8("UPDATE \"IscrizioniAttivitàNew\" SET Conferma = 1"));
    // The button redraws from the database, so the confirmation made by the UPDATE shows as white.
    t->control<QPushButton>(QStringLiteral("CmdPresentaTurni"))->click();
    EXPECT_EQ(g->item(14, 1)->background().color().rgb(), QColor(Qt::white).rgb());
}

TEST_F(BoardWindow, OnlyTheMembersActivitiesNeedsASubscriptionChosen) {
    // Verdi has no subscription at all; Bianchi has two, and only the member's activities needs
    // one chosen; in both cases no board opens and the card is usable again.
    for (const auto& [chi, messaggio] : {std::pair{verdi, "Il socio non ha nessun abbonamento."},
                                         std::pair{bianchi, "Selezionare Abbonamento"}}) {
        dialogs.expectMessage(QString::fromUtf8(messaggio));
        EXPECT_EQ(apri(chi, "mnuAttvivtàAttuali", "mnuAttivitàsingolo"), nullptr);
        EXPECT_TRUE(scheda->isEnabled());
    }
}

TEST_F(BoardWindow, NothingToShowClosesTheBoardAtItsFirstActivation) {
    // With no groups the resource view has nothing, and the board closes before it is ever shown.
    platform::exec(db(), QStringLiteral("DELETE FROM GruppiRisorse"));
    dialogs.expectMessage(QStringLiteral("Non ci sono risorse da  mostrare"));
    apri(rossi, "mnuAttvivtàAttuali", "mnuStatoRisorse");
    EXPECT_TRUE(pianificazione().consegne.VistaRisorse);
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromUtf8(FrmAttivita::kName)));
    EXPECT_TRUE(scheda->isEnabled());

    // Groups but no activity: the resource view opens, the activity view says there is nothing.
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"Attività\""));
    gruppo(1, QStringLiteral("Sala"), 3, 30);
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuStatoRisorse");
    ASSERT_NE(t, nullptr);
    dialogs.expectMessage(QString::fromUtf8("Non si sono attività da mostrare"));
    // Switching to an empty activity view while the board is open leaves it loaded.
    t->voceMenu(QString::fromUtf8("mnuStatoAttività"))->trigger();
    EXPECT_TRUE(platform::Forms::isLoaded(QString::fromUtf8(FrmAttivita::kName)));
    ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)));

    dialogs.expectMessage(QString::fromUtf8("Non ci sono attività da  mostrare"));
    // Opening straight into the activity view with no activities closes it.
    apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromUtf8(FrmAttivita::kName)));
    EXPECT_TRUE(scheda->isEnabled());
}

TEST_F(BoardWindow, ClicksShowDetailsOrOpenThePopUpsAndHandTheSelectionOver) {
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    scegli(t->CmbAttività(), QStringLiteral("Yoga"));
    const ConsegneTabellone& c = pianificazione().consegne;

    // Row 16, column 1 lies inside Monday's shift 1 (rows 13-24), so its details box appears; the
    // 8 CRLFs are its eight lines.
    clicca(t, 16, 1, Qt::LeftButton);
    EXPECT_TRUE(t->RTBDati()->isVisible());
    EXPECT_TRUE(t->testoRTBDati().contains(QStringLiteral("Posti \t12\r\n")));
    EXPECT_TRUE(t->testoRTBDati().contains(QStringLiteral("Risorse \t2/6\r\n")));
    EXPECT_EQ(t->testoRTBDati().count(QStringLiteral("\r\n")), 8);
    EXPECT_EQ(c.TurnoSelezionato, 1);
    EXPECT_EQ(c.TurnoSelezionatoNome, QStringLiteral("Turno 1"));
    EXPECT_EQ(c.GruppoSelezionato, 1);

    // The shift's pop-up; its commands act on the shift under the mouse, and on its list of members.
    clicca(t, 20, 4, Qt::RightButton);
    // Column 4 is Tuesday's second lane, so shift 2 is taken; nobody is enrolled in it, and yet
    // the list box still opens, empty.
    EXPECT_FALSE(t->RTBDati()->isVisible());
    EXPECT_TRUE(t->mnuPopUPmenu1()->isVisible());
    t->mnuPopUPmenu1()->hide();
    EXPECT_EQ(c.TurnoSelezionato, 2);
    t->voceMenu(QStringLiteral("mnuIscrittiTurno"))->trigger();
    EXPECT_TRUE(t->RTBDati()->isVisible()) << "shown also when nobody is enrolled";
    EXPECT_EQ(t->testoRTBDati(), QString());
    t->voceMenu(QString::fromUtf8("mnuIscrittiAttività"))->trigger();
    EXPECT_EQ(t->testoRTBDati(), QStringLiteral("Rossi\tMario\r\n"));
    // A right press on shift 1 switches the selection, and its list then holds Rossi.
    t->premiCella(13, 1, Qt::RightButton, {});
    t->mnuPopUPmenu1()->hide();
    t->voceMenu(QStringLiteral("mnuIscrittiTurno"))->trigger();
    EXPECT_EQ(t->testoRTBDati(), QStringLiteral("Rossi\tMario\r\n"));

    // Empty cells, the header row and the time column: nothing on the left button, the one-item
    // pop-up on another.
    for (const auto& [r, col] : {std::pair{100, 5}, std::pair{0, 3}, std::pair{13, 0}}) {
        // Row 100 of column 5 is an empty Wednesday cell; row 0 and column 0 are the header and
        // the time labels.
        t->premiCella(r, col, Qt::LeftButton, {});
        EXPECT_FALSE(t->RTBDati()->isVisible());
        EXPECT_FALSE(t->mnupopupmenù2()->isVisible());
        EXPECT_EQ(t->TurnoCorrente(), 0);
        t->premiCella(r, col, Qt::RightButton, {});
        EXPECT_TRUE(t->mnupopupmenù2()->isVisible()) << r << "," << col;
        EXPECT_EQ(t->mnupopupmenù2()->actions().size(), 1);
        t->mnupopupmenù2()->hide();
        EXPECT_EQ(c.AttivitàSelezionata, 1);
    }
    clicca(t, 100, 6, Qt::RightButton);
    EXPECT_TRUE(t->mnupopupmenù2()->isVisible());
    t->mnupopupmenù2()->hide();

    // "Crea Turno" opens the shift window with the cell's defaults and the board disabled until it closes.
    platform::Forms::registerForm(QStringLiteral("FrmAddTurni"),
                                  [] { return new platform::Form(QStringLiteral("FrmAddTurni")); });
    // Row 25 is 10.00 and column 14 is Sunday's second lane, so the new shift gets day 6 and the
    // current activity 1.
    t->premiCella(25, 14, Qt::RightButton, {});
    t->mnupopupmenù2()->hide();
    t->voceMenu(QStringLiteral("mnucreaturnopopup2"))->trigger();
    EXPECT_EQ(c.NuovoTurnoInizio, QTime(10, 0));
    EXPECT_EQ(c.NuovoTurnoGiorno, 6);
    EXPECT_EQ(c.NuovoTurnoAttività, 1);
    EXPECT_FALSE(t->isEnabled());
    ASSERT_TRUE(platform::Forms::unload(QStringLiteral("FrmAddTurni")));
    EXPECT_TRUE(t->isEnabled());
    // The menu bar's entry takes the 08.00 defaults, with no activity.
    t->voceMenu(QStringLiteral("mnucreaturno"))->trigger();
    EXPECT_EQ(c.NuovoTurnoInizio, QTime(8, 0));
    EXPECT_EQ(c.NuovoTurnoAttività, 0);
    EXPECT_TRUE(t->isEnabled()) << "the menu bar's CreaTurno leaves the board enabled";
    ASSERT_TRUE(platform::Forms::unload(QStringLiteral("FrmAddTurni")));

    // In the resource view an empty cell selects no activity.
    t->voceMenu(QStringLiteral("mnuStatoRisorse"))->trigger();
    scegli(t->CmbGruppoRisorse(), QStringLiteral("Sala"));
    // Cell (13, 2) of Sala lies in Yoga's shift 1, so activity and shift are both set; the empty
    // cell (100, 2) clears both.
    t->premiCella(13, 2, Qt::LeftButton, {});
    EXPECT_EQ(t->AttivitàCorrente(), 1);
    EXPECT_EQ(t->TurnoCorrente(), 1);
    t->premiCella(100, 2, Qt::LeftButton, {});
    EXPECT_EQ(t->AttivitàCorrente(), 0);
    EXPECT_EQ(t->TurnoCorrente(), 0);
}

TEST_F(BoardWindow, OtherCommandsHangOnTheMenusAndTheGridFollowsTheWindowsSize) {
    int chiamate = 0;
    // Installs a handler by entry name; it counts only when the board exists while the handler
    // runs.
    impostaComandoTabellone(QStringLiteral("mnuEliminaTurno"), [&chiamate] {
        if (tabellone())
            ++chiamate;
    });
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    t->voceMenu(QStringLiteral("mnuEliminaTurno"))->trigger();
    // Removing the handler leaves the entry in place but without effect, so the count stays at 1.
    pianificazione().consegne.comandiTabellone.erase(QStringLiteral("mnuIscrivi"));
    t->voceMenu(QStringLiteral("mnuIscrivi"))->trigger(); // nothing installed: nothing happens
    EXPECT_EQ(chiamate, 1);

    // The same figures as the drawing rules: frame 11800 by 8000 and grid 11600, the 14 day
    // columns sharing what column 0 leaves, with 15 twips of pixel rounding allowed.
    t->resizeTwips(12000, 9000);
    auto* cornice = t->control<QFrame>(QStringLiteral("FrameTabellone"));
    EXPECT_NEAR(platform::pixelsToTwips(cornice->width()), 11800, 15);
    EXPECT_NEAR(platform::pixelsToTwips(cornice->height()), 8000, 15);
    QTableWidget* g = t->FlGrTabellone();
    EXPECT_NEAR(platform::pixelsToTwips(g->width()), 11600, 15);
    const int attesa =
        (platform::pixelsToTwips(g->width()) - platform::pixelsToTwips(g->columnWidth(0))) / 14;
    EXPECT_NEAR(platform::pixelsToTwips(g->columnWidth(14)), attesa, 15);
    EXPECT_EQ(g->columnWidth(1), g->columnWidth(14));
    EXPECT_EQ(g->rowHeight(1), g->rowHeight(168));
}

TEST_F(BoardWindow, EveryMenuHeadingOfEitherViewFitsTheBoardAtItsOpeningSize) {
    // A heading the bar has no room for goes behind its "»" button, out of the operator's sight.
    const auto headingsOutOfSight = [](FrmAttivita* t) {
        // A heading is out of sight when its bar is hidden, when its geometry is empty or outside
        // the bar, or when its right edge reaches the window's width.
        QStringList fuori;
        for (QMenuBar* riga : t->findChildren<QMenuBar*>())
            for (QAction* a : riga->actions()) {
                const QRect r = riga->actionGeometry(a);
                if (a->isVisible() && (!riga->isVisibleTo(t) || r.isEmpty() || !riga->rect().contains(r) ||
                                       riga->mapTo(t, r.topRight()).x() >= t->width()))
                    fuori << a->text();
            }
        return fuori.join(QStringLiteral(", ")).toStdString();
    };
    for (const char* pianificazione : {"mnuAttvivtàAttuali", "mnuAttivitàFuture"}) {
        SCOPED_TRACE(pianificazione);
        FrmAttivita* t = apri(rossi, pianificazione, "mnuAttivitàGenerali");
        ASSERT_NE(t, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(headingsOutOfSight(t), "") << "activities, " << t->width() << " px";
        t->voceMenu(QStringLiteral("mnuStatoRisorse"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(headingsOutOfSight(t), "") << "resources, " << t->width() << " px";
        ASSERT_TRUE(platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)));
    }
}

TEST_F(BoardWindow, AFailureIsReportedAndTheBoardStaysOpen) {
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    // Without the enrolment table, drawing the shifts fails.
    platform::exec(db(), QString::fromUtf8("DROP TABLE \"IscrizioniAttività\""));
    QString atteso;
    // The expected text is built by running the same call and formatting its error with the same
    // operation name, so the board's message must match it exactly.
    try {
        iscrizioniSocio(db(), false, static_cast<qint32>(rossi));
    } catch (const std::exception& e) {
        atteso = platform::failureMessage(QStringLiteral("il disegno dei turni"), e);
    }
    ASSERT_FALSE(atteso.isEmpty());
    dialogs.expectMessage(atteso);
    // The redraw fails, the error is shown with the title "Errore", and the board and its grid
    // stay up.
    t->control<QPushButton>(QStringLiteral("CmdPresentaTurni"))->click();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    EXPECT_TRUE(platform::Forms::isLoaded(QString::fromUtf8(FrmAttivita::kName)));
    EXPECT_TRUE(t->FlGrTabellone()->isVisible());
}

// A view chosen from the board's menu draws its list's first entry, from the list's own signal. The
// register not answering that drawing is told once, from the board's operation, and the board closes.
TEST_F(BoardWindow, AViewWhoseListTheRegisterDoesNotAnswerIsToldOnceAndClosesTheBoard) {
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuAttivitàGenerali");
    ASSERT_NE(t, nullptr);
    // More than one combo box must exist, because the resource view draws from its own group
    // list's signal.
    ASSERT_GT(t->findChildren<QComboBox*>().size(), 1);
    ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(
        dialogs,
        {.connections = {db()},
         .operation = "la presentazione dello stato delle risorse",
         .act = [&] { t->voceMenu(QStringLiteral("mnuStatoRisorse"))->trigger(); },
         .left = [] { EXPECT_FALSE(platform::Forms::isLoaded(QString::fromUtf8(FrmAttivita::kName))); }}));
}

// Another desk's long write holds the register, in a process of its own, before a window of the
// planning opens or while it is open. Each operation that reads or writes it is told not done, once,
// in the operator's words; the window is left as it was, or, when it could not open, is not there
// and the card is usable again. Once the other desk is done the same operation works.
TEST_F(BoardWindow, WhatTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheWindowAsItWas) {
    // finestra returns nullptr for a form that is not loaded, which is what the checks on opened
    // and FrmAddTurni rely on.
    const auto finestra = [](const char* nome) { return platform::Forms::find(QString::fromUtf8(nome)); };
    const auto voceScheda = [this](const char* voce) {
        scheda->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8(voce))->trigger();
    };
    const auto casella = [&](const char* f, const char* nome) {
        return finestra(f)->control<QLineEdit>(QString::fromUtf8(nome));
    };
    const auto premi = [&](const char* f, const char* nome) {
        auto* b = finestra(f)->control<QPushButton>(QString::fromUtf8(nome));
        ASSERT_TRUE(b && b->isVisible()) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // The board of the current planning on Rossi, as the card's pop-up opens it.
    const auto tabelloneDaScheda = [this] {
        // The first trigger shows the card's sub-menu; it is hidden so the entry can be triggered
        // directly, without a menu left open.
        scheda->findChild<QMenuBar*>()
            ->findChild<QAction*>(QString::fromUtf8("mnuAttvivtàAttuali"))
            ->trigger();
        auto* sotto = scheda->findChild<QMenu*>(QString::fromUtf8("mnuSottomenù"));
        sotto->hide();
        sotto->findChild<QAction*>(QString::fromUtf8("mnuAttivitàGenerali"))->trigger();
    };
    const auto attivita = [] {
        return value(QString::fromUtf8("SELECT count(*) FROM \"Attività\"")).toInt();
    };
    const auto gruppi = [] { return value(QStringLiteral("SELECT count(*) FROM GruppiRisorse")).toInt(); };

    struct Case {
        const char* name;
        const char* operation; // as the box names it
        const char* window;    // the window acted on
        bool opened;           // open before the register is held
        std::function<void()> prepare;
        std::function<void()> act;
        std::function<void()> done; // after the release: the act again, and what it did
    };
    // Each case's done runs the act again once the register is free: 7 activities is the 6 in the
    // catalogue plus Karate, and 3 groups is 2 plus Campo.
    const Case cases[] = {
        {"opening the activities", "l'apertura delle attività", "FrmCreaAttività", false, [] {},
         [&] { voceScheda("mnuCreaAttività"); },
         [&] {
             voceScheda("mnuCreaAttività");
             ASSERT_NE(finestra("FrmCreaAttività"), nullptr);
             EXPECT_EQ(casella("FrmCreaAttività", "TxtNomeAttività")->text(), QStringLiteral("Acqua"));
         }},
        {"saving a new activity", "il salvataggio dell'attività", "FrmCreaAttività", true,
         [&] {
             voceScheda("mnuCreaAttività");
             premi("FrmCreaAttività", "CmdCreaAttività");
             casella("FrmCreaAttività", "TxtNomeAttività")->setText(QStringLiteral("Karate"));
         },
         [&] { premi("FrmCreaAttività", "CmdOKCreaAttività"); },
         [&] {
             // A save that works tells of its creation, so that box is expected before the button
             // is pressed again.
             dialogs.expectAnyMessage(); // its creation told
             premi("FrmCreaAttività", "CmdOKCreaAttività");
             EXPECT_EQ(attivita(), 7);
         }},
        {"opening the resource groups", "l'apertura dei gruppi risorse", "FrmCreaGruppoRisorse", false, [] {},
         [&] { voceScheda("mnuCreaGuppoRisorse"); },
         [&] {
             voceScheda("mnuCreaGuppoRisorse");
             ASSERT_NE(finestra("FrmCreaGruppoRisorse"), nullptr);
             EXPECT_EQ(casella("FrmCreaGruppoRisorse", "TxtNomeGruppoRisorse")->text(),
                       QStringLiteral("Piscina"));
         }},
        {"saving a new resource group", "il salvataggio del gruppo risorse", "FrmCreaGruppoRisorse", true,
         [&] {
             voceScheda("mnuCreaGuppoRisorse");
             premi("FrmCreaGruppoRisorse", "CmdCreaGruppoRisorse");
             casella("FrmCreaGruppoRisorse", "TxtNomeGruppoRisorse")->setText(QStringLiteral("Campo"));
             casella("FrmCreaGruppoRisorse", "TxtNumeroRisorse")->setText(QStringLiteral("2"));
             casella("FrmCreaGruppoRisorse", "TxtNumeroPosti")->setText(QStringLiteral("12"));
         },
         [&] { premi("FrmCreaGruppoRisorse", "CmdOKCreaGruppoRisorse"); },
         [&] {
             dialogs.expectMessage(QStringLiteral("Creata Nuovo Gruppo Risorse Campo"));
             premi("FrmCreaGruppoRisorse", "CmdOKCreaGruppoRisorse");
             EXPECT_EQ(gruppi(), 3);
         }},
        {"opening the board", "il caricamento della pianificazione", "FrmAttività", false, [] {},
         [&] { tabelloneDaScheda(); },
         [&] {
             tabelloneDaScheda();
             ASSERT_NE(tabellone(), nullptr);
             EXPECT_EQ(tabellone()->CmbAttività()->currentText(), QStringLiteral("Acqua"));
         }},
        {"choosing another activity on the board", "la presentazione dei turni dell'attività", "FrmAttività",
         true, [&] { tabelloneDaScheda(); },
         [&] {
             // As the operator's choice: the entry changed, then chosen.
             QComboBox* elenco = tabellone()->CmbAttività();
             scegli(elenco, QStringLiteral("Yoga"));
             Q_EMIT elenco->activated(elenco->findText(QStringLiteral("Yoga")));
         },
         [&] {
             scegli(tabellone()->CmbAttività(), QStringLiteral("Yoga"));
             EXPECT_EQ(tabellone()->AttivitàCorrente(), 1);
         }},
        {"opening a new shift from the board", "la lettura dei turni", "FrmAttività", true,
         [&] { tabelloneDaScheda(); },
         [&] {
             tabellone()->voceMenu(QStringLiteral("mnucreaturno"))->trigger();
             EXPECT_EQ(finestra("FrmAddTurni"), nullptr);
         },
         [&] {
             tabellone()->voceMenu(QStringLiteral("mnucreaturno"))->trigger();
             EXPECT_NE(finestra("FrmAddTurni"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case shows a fresh card, positioned on Rossi, so no case depends on the windows an
        // earlier one left.
        scheda =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(scheda, nullptr);
        scheda->activate();
        ASSERT_TRUE(scheda->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), rossi));
        c.prepare();
        // prepare must have left the window loaded exactly when the case says it is open before
        // the register is held.
        ASSERT_EQ(finestra(c.window) != nullptr, c.opened);
        // The window left as it was, or not opened and the card usable again.
        ASSERT_NO_FATAL_FAILURE(
            actWhileRegisterHeld(dialogs, {.connections = {db()},
                                           .operation = c.operation,
                                           .act = c.act,
                                           .left = windowLeftAsItIs(c.window, [&] { return scheda; })}));
        c.done();
        // No expected box may remain unanswered after a case.
        EXPECT_EQ(dialogs.pending(), 0);
        // Every form is unloaded and the deferred deletes are flushed, so the next case finds no
        // window from this one.
        platform::Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
