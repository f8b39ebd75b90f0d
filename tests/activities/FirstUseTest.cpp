// The planning's first use on a fresh install: from the database and folder the program makes at its
// first start, the desk creates a resource group, an activity and its first shift through the
// windows, and the weekly board shows it.
#include "FreshInstall.h"
#include "activities/FrmAddTurni.h"
#include "activities/FrmAttivita.h"
#include "members/FrmSchedeUtenti.h"

#include <QComboBox>
#include <QMenu>
#include <QScrollBar>

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

class PlanningFirstUse : public FreshInstall {};

} // namespace

TEST_F(PlanningFirstUse, AGroupAnActivityAndItsFirstShiftFromNothing) {
    start();

    menu("mnuCreaGuppoRisorse");
    QWidget* groups = window("FrmCreaGruppoRisorse");
    ASSERT_NE(groups, nullptr);
    press(groups, "CmdCreaGruppoRisorse");
    type(groups, "TxtNomeGruppoRisorse", u("Sala corsi"));
    type(groups, "TxtNumeroRisorse", u("1"));
    type(groups, "TxtNumeroPosti", u("20"));
    dialogs.expectMessage(u("Creata Nuovo Gruppo Risorse Sala corsi"));
    press(groups, "CmdOKCreaGruppoRisorse");
    groups->close(); // the window's close box
    ASSERT_TRUE(closed("FrmCreaGruppoRisorse"));
    ASSERT_TRUE(card->isEnabled());

    menu("mnuCreaAttività");
    QWidget* catalogue = window("FrmCreaAttività");
    ASSERT_NE(catalogue, nullptr);
    press(catalogue, "CmdCreaAttività");
    type(catalogue, "TxtNomeAttività", u("Yoga"));
    dialogs.expectMessage(u("Creata Nuova Attività Yoga"));
    press(catalogue, "CmdOKCreaAttività");
    catalogue->close();
    ASSERT_TRUE(closed("FrmCreaAttività"));
    EXPECT_EQ(column(u("SELECT \"NomeAttività\" || '|' || NomeGruppoRisorse FROM \"Attività\"")),
              QStringList{u("Yoga|Sala corsi")});

    // The current planning's board, then its "CreaTurno".
    menu("mnuAttvivtàAttuali");
    popupEntry(card->findChild<QMenu*>(u("mnuSottomenù")), "mnuAttivitàGenerali");
    activities::FrmAttivita* board = activities::tabellone();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->isVisible());
    menu("mnucreaturno", board);
    auto* shift =
        platform::Forms::find<activities::FrmAddTurni>(QLatin1String(activities::FrmAddTurni::kName));
    ASSERT_NE(shift, nullptr);
    choose(shift, "CmbNomeAttività", u("Yoga"));
    shift->LstOraInizio()->verticalScrollBar()->setValue(12); // 9.00
    shift->LstOraFine()->verticalScrollBar()->setValue(24);   // 10.00
    type(shift, "TxtNomeTurno", u("Mattina"));
    type(shift, "TxtPosti", u("12"));
    press(shift, "CmdCreaTurno");
    EXPECT_EQ(
        column(u("SELECT \"NumeroAttività\" || '|' || NomeTurno || '|' || InizioTurno || '|' || FineTurno "
                 "|| '|' || Posti FROM Turni")),
        QStringList{u("1|Mattina|09:00|10:00|12")});
    shift->close();
    EXPECT_TRUE(closed("FrmAddTurni"));
}
