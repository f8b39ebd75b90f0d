/*
 * Tests the shift windows, the board's command functions and the real board's menus, answering
 * their messages and prompts through the scripted dialogs. ShiftWindows uses a plain QWidget as
 * the board in a CollegamentoTabellone, together with a DataControl on Turni and a redraw callback
 * that counts its calls. Opening a window disables that board, and unloading or closing enables it
 * again. BoardCommands hands a TabelloneAttività whose callbacks log their names in fatto, so a
 * test compares which steps a command ran and in what order. BoardWiring opens FrmAttivita and
 * triggers its menu items.
 */
#include "ShiftFixture.h"
#include "activities/ComandiAttivita.h"
#include "activities/FrmAddTurni.h"
#include "activities/FrmAttivita.h"
#include "activities/FrmModTurni.h"
#include "common/Schema.h"
#include "platform/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace activities;

namespace {

class ShiftWindows : public ShiftFixture {
protected:
    void SetUp() override {
        ShiftFixture::SetUp();
        // The planning is loaded first, because the windows read their activities, groups and
        // numbers from it.
        carica();
        tabellone = std::make_unique<QWidget>();
        turni = std::make_unique<platform::DataControl>();
        turni->setConnection(QLatin1String(common::kMainConnection));
        turni->setRecordSource(QStringLiteral("Turni"));
        turni->refresh();
        collegamento.finestra = tabellone.get();
        collegamento.dataTurni = turni.get();
        // Counts redraws; the tests expect one per saved shift and none after a refusal.
        collegamento.ridisegna = [this] {
            ++ridisegni;
            return true;
        };
    }
    void TearDown() override {
        // Unloads any window a test left open, so the next test starts with none.
        platform::Forms::unloadAll();
        ShiftFixture::TearDown();
    }
    // Opened as the board's pop-ups open them: the board disabled first.
    FrmAddTurni* nuovo(qint16 attivita, qint16 gruppo = 1) {
        // Activity 0 lets the window offer every activity of the group; a real number shows only
        // that activity, locked.
        ConsegnaNuovoTurno c;
        c.attivita = attivita;
        c.gruppo = gruppo;
        // Disabled before loading, as the board's pop-ups do; on a failed apri the window is
        // unloaded, which enables the board again.
        tabellone->setEnabled(false);
        auto* f = platform::Forms::load<FrmAddTurni>(QString::fromUtf8(FrmAddTurni::kName));
        if (!f->apri(c, collegamento)) {
            platform::Forms::unload(QString::fromUtf8(FrmAddTurni::kName));
            return nullptr;
        }
        f->activate();
        return f;
    }
    FrmModTurni* modifica(const SelezioneTurno& s) {
        tabellone->setEnabled(false);
        auto* f = platform::Forms::load<FrmModTurni>(QString::fromUtf8(FrmModTurni::kName));
        // apri's result is not checked here; the change tests always hand over an existing shift.
        f->apri(s, collegamento);
        f->activate();
        return f;
    }
    static void scrivi(platform::Form* f, const char* box, const QString& testo) {
        platform::setControlText(f->control(QString::fromUtf8(box)), testo);
    }
    static QString testo(platform::Form* f, const char* box) {
        return f->control<QLineEdit>(QString::fromUtf8(box))->text();
    }
    static void premi(platform::Form* f, const char* pulsante) {
        // A real mouse click, so the button's connected handler runs the way a user's click would.
        QTest::mouseClick(f->control<QPushButton>(QString::fromUtf8(pulsante)), Qt::LeftButton);
    }

    std::unique_ptr<QWidget> tabellone;
    std::unique_ptr<platform::DataControl> turni;
    CollegamentoTabellone collegamento;
    int ridisegni = 0;
};

TEST_F(ShiftWindows, TheListsGiveTheShownLineAndTheEndFollowsTheStart) {
    FrmAddTurni* f = nuovo(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Nuovo Turno "));
    EXPECT_FALSE(tabellone->isEnabled());
    ASSERT_EQ(f->LstOraInizio()->count(), 169);
    EXPECT_EQ(f->LstGiorno()->count(), 7);

    // Position 12 is 09.00, twelve 5-minute steps after 08.00.
    f->LstOraInizio()->verticalScrollBar()->setValue(12); // 9.00
    EXPECT_EQ(f->LstOraFine()->topIndex(), 12) << "scrolling the start scrolls the end";
    f->LstOraFine()->verticalScrollBar()->setValue(24); // 10.00
    // Highlighted items away from the shown lines are not what is taken.
    f->LstOraInizio()->item(50)->setSelected(true);
    f->LstOraFine()->item(100)->setSelected(true);
    f->LstGiorno()->item(4)->setSelected(true);
    scrivi(f, "TxtNomeTurno", QStringLiteral("  Lunedì  "));
    scrivi(f, "TxtPosti", QStringLiteral("4"));
    premi(f, "CmdCreaTurno");
    EXPECT_EQ(testo(f, "TxtNomeTurno"), QString::fromUtf8("Lunedì"));
    // Fields in stored order: activity 1, number 1, the trimmed name, empty code, day 0,
    // 09:00-10:00, 4 places, 0 enrolled, 1 resource, group 1.
    EXPECT_EQ(righe(QStringLiteral("Turni")).last(), QString::fromUtf8("1|1|Lunedì||0|09:00|10:00|4|0|1|1"));
    EXPECT_EQ(ridisegni, 1);
    EXPECT_EQ(f->LstOraInizio()->currentRow(), 12);

    // A click on the start's shown item selects the end item at the same place.
    f->LstOraInizio()->verticalScrollBar()->setValue(30);
    f->LstOraFine()->verticalScrollBar()->setValue(40);
    QListWidget* inizio = f->LstOraInizio();
    // Clicking the start list's item at position 30 makes the end list's current and top item the
    // same position.
    QTest::mouseClick(inizio->viewport(), Qt::LeftButton, {},
                      inizio->visualItemRect(inizio->item(30)).center());
    EXPECT_EQ(f->LstOraFine()->currentRow(), 30);
    EXPECT_EQ(f->LstOraFine()->topIndex(), 30);

    platform::Forms::unload(QString::fromUtf8(FrmAddTurni::kName));
    EXPECT_TRUE(tabellone->isEnabled());
}

TEST_F(ShiftWindows, ChoosingAnActivityGivesItsLowestFreeNumber) {
    FrmAddTurni* f = nuovo(0);
    ASSERT_NE(f, nullptr);
    // The group's two activities, Yoga first; the state starts on Yoga with its lowest free
    // number, 1.
    auto* elenco = f->control<QComboBox>(QString::fromUtf8("CmbNomeAttività"));
    ASSERT_EQ(elenco->count(), 2);
    EXPECT_EQ(elenco->itemText(1), QStringLiteral("Zumba"));
    EXPECT_FALSE(platform::isLocked(elenco));
    EXPECT_EQ(f->stato().numero, 1);
    EXPECT_EQ(testo(f, "TxtRisorseAttività"), QStringLiteral("Sala"));
    EXPECT_EQ(testo(f, "TxtNumeroRisorseRichieste"), QStringLiteral("1"));
    // Thursday 10-11 is full of Zumba: the refusal comes in the window's box and nothing is written.
    f->LstGiorno()->verticalScrollBar()->setValue(3);
    f->LstOraInizio()->verticalScrollBar()->setValue(24);
    f->LstOraFine()->verticalScrollBar()->setValue(36);
    scrivi(f, "TxtNomeTurno", QStringLiteral("Giovedì"));
    dialogs.expectMessage(
        QString::fromUtf8("Impossibile creare il turno richiesto per indisponibilità risorse"));
    premi(f, "CmdCreaTurno");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni")).toInt(), 3);
    // Picking Zumba moves the state to Zumba and its lowest free number, 2.
    elenco->setCurrentIndex(1);
    EXPECT_EQ(f->stato().attivita, 3);
    EXPECT_EQ(f->stato().numero, 2) << "Zumba's 1 is taken";

    // Over the group's places: No keeps it out, Yes stores it.
    f->LstGiorno()->verticalScrollBar()->setValue(1);
    f->LstOraInizio()->verticalScrollBar()->setValue(12);
    f->LstOraFine()->verticalScrollBar()->setValue(24);
    scrivi(f, "TxtPosti", QStringLiteral("3"));
    const QString domanda =
        QStringLiteral("Superato numero massimo posti nel gruppo risorse. Inserire lo stesso il turno ?");
    dialogs.expectMessage(domanda, platform::Answer::No);
    premi(f, "CmdCreaTurno");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni")).toInt(), 3);
    dialogs.expectMessage(domanda, platform::Answer::Yes);
    premi(f, "CmdCreaTurno");
    EXPECT_EQ(value(QString::fromUtf8(
                        "SELECT NomeTurno FROM Turni WHERE \"NumeroAttività\" = 3 AND NumeroTurno = 2"))
                  .toString(),
              QString::fromUtf8("Giovedì"));
    EXPECT_EQ(f->stato().numero, 3);
}

TEST_F(ShiftWindows, NothingToCreateClosesTheWindow) {
    // Group 2 has no activities; carica runs again so the planning knows the new group before the
    // window asks.
    gruppo(2, QStringLiteral("Piscina"), 1, 5);
    carica();
    dialogs.expectMessage(QString::fromUtf8("Non ci sono attività definite per questa risorsa"));
    EXPECT_EQ(nuovo(0, 2), nullptr);
    EXPECT_TRUE(tabellone->isEnabled());

    // All 80 numbers of Yoga taken.
    for (int t = 1; t <= 80; ++t)
        if (pianificazione().turno(1, t).Nome.isEmpty())
            pianificazione().turno(1, t).Nome = QStringLiteral("X%1").arg(t);
    dialogs.expectMessage(QStringLiteral("Raggiunto numero massimo di turni"));
    // With all 80 Yoga numbers used the window refuses to open and returns nullptr.
    EXPECT_EQ(nuovo(1), nullptr);

    // The activity handed over is the list's only entry, locked.
    FrmAddTurni* f = nuovo(3);
    ASSERT_NE(f, nullptr);
    auto* elenco = f->control<QComboBox>(QString::fromUtf8("CmbNomeAttività"));
    EXPECT_EQ(elenco->count(), 1);
    EXPECT_TRUE(platform::isLocked(elenco));
}

// Places come from the stored row (10); the code shown is the selection's "M1", because the
// fixture stored none. The lists open on Tuesday, 09.00 and 10.00.
TEST_F(ShiftWindows, ChangeWindowShowsTheShiftAndSavesIt) {
    SelezioneTurno s;
    s.attivita = 1;
    s.turno = 3;
    s.nome = QStringLiteral("Mattino");
    s.codice = QStringLiteral("M1");
    s.risorse = 1;
    s.gruppo = 1;
    s.colonneGruppo = 4;
    FrmModTurni* f = modifica(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Modifica Turno "));
    EXPECT_FALSE(tabellone->isEnabled());
    EXPECT_EQ(testo(f, "TxtNomeTurno"), QStringLiteral("Mattino"));
    EXPECT_EQ(testo(f, "TxtCodiceTurno"), QStringLiteral("M1"));
    EXPECT_EQ(testo(f, "TxtPosti"), QStringLiteral("10"));
    EXPECT_EQ(testo(f, "TxtNumeroRisorse"), QStringLiteral("1"));
    EXPECT_EQ(f->LstGiorno()->topIndex(), 1);
    EXPECT_EQ(f->LstOraInizio()->topIndex(), 12);
    EXPECT_EQ(f->LstOraFine()->topIndex(), 24);

    // Raised alone past nobody: no question. Resources typed 1.5 are checked and stored as 2.
    scrivi(f, "TxtPosti", QStringLiteral("12"));
    scrivi(f, "TxtNumeroRisorse", QStringLiteral("1.5"));
    f->LstOraFine()->verticalScrollBar()->setValue(30);
    premi(f, "CmdModificaTurno");
    EXPECT_EQ(testo(f, "TxtNumeroRisorse"), QStringLiteral("1.5"));
    // The row now holds the code "M1", the new end, 12 places, the 2 enrolled and 2 resources,
    // while the box keeps the typed "1.5".
    EXPECT_EQ(righe(QStringLiteral("Turni")).first(),
              QStringLiteral("1|3|Mattino|M1|1|09:00|10:30|12|2|2|1"));
    EXPECT_EQ(ridisegni, 1);
    EXPECT_EQ(f->selezione().fine, QTime(10, 30));

    dialogs.expectMessage(
        QStringLiteral("Impossibile nodifica. Numero iscritti attuale maggiore del nuovo numero di posti"));
    // One place against 2 enrolled is refused, so the redraw count stays at 1.
    scrivi(f, "TxtPosti", QStringLiteral("1"));
    premi(f, "CmdModificaTurno");
    EXPECT_EQ(ridisegni, 1);

    f->close();
    EXPECT_TRUE(tabellone->isEnabled());
}

// ---- The board's commands, on a stand-in board that records what it was asked.

class BoardCommands : public ShiftWindows {
protected:
    TabelloneAttività comandi(const QString& elenco) {
        TabelloneAttività t;
        t.db = db();
        t.attivitaCorrente = 1;
        t.turnoCorrente = 7;
        t.testoElenco = [elenco] { return elenco; };
        t.ricarica = [this] {
            fatto << QStringLiteral("ricarica");
            carica();
        };
        t.selezionaAttività = [this](qint16 n) { fatto << QStringLiteral("seleziona %1").arg(n); };
        t.selezionaPrima = [this] {
            fatto << QStringLiteral("prima");
            return value(QString::fromUtf8("SELECT COUNT(*) FROM \"Attività\"")).toInt() > 0;
        };
        t.chiudi = [this] { fatto << QStringLiteral("chiudi"); };
        t.aggiornaDati = [this] { fatto << QStringLiteral("aggiorna"); };
        t.ridisegna = [this] { fatto << QStringLiteral("ridisegna"); };
        return t;
    }
    QStringList fatto;
};

TEST_F(BoardCommands, DeleteActivityAsksAndClosesTheBoardAfterTheLast) {
    const QString domanda =
        QString::fromUtf8(" L' attività \"Zumba\"  ha 1 turni e 1 iscritti.\r\n Confermi cancellazione ?");
    // Answering No shows the cancellation notice and calls none of the board's callbacks.
    dialogs.expectMessage(domanda, platform::Answer::No)
        .expectMessage(QString::fromUtf8("Cancellazione attività annullata"));
    CancellaAttività(comandi(QStringLiteral("Zumba")));
    EXPECT_TRUE(fatto.isEmpty());
    EXPECT_EQ(value(QString::fromUtf8("SELECT COUNT(*) FROM \"Attività\"")).toInt(), 2);

    // After Zumba is deleted the board reloads and selects its first entry; no close, since Yoga
    // remains.
    dialogs.expectMessage(domanda, platform::Answer::Yes);
    CancellaAttività(comandi(QStringLiteral("Zumba")));
    EXPECT_EQ(fatto, (QStringList{QStringLiteral("ricarica"), QStringLiteral("prima")}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni WHERE \"NumeroAttività\" = 3")).toInt(), 0);

    fatto.clear();
    // Deleting Yoga, the last activity, makes selezionaPrima return false, so the board is told
    // there is nothing to show and then closes.
    dialogs
        .expectMessage(
            QString::fromUtf8(" L' attività \"Yoga\"  ha 2 turni e 5 iscritti.\r\n Confermi cancellazione ?"),
            platform::Answer::Yes)
        .expectMessage(QString::fromUtf8("Non ci sono attività da mostrare"));
    CancellaAttività(comandi(QStringLiteral("Yoga")));
    EXPECT_EQ(fatto,
              (QStringList{QStringLiteral("ricarica"), QStringLiteral("prima"), QStringLiteral("chiudi")}));
}

TEST_F(BoardCommands, RenameReselectsAndShiftDeletionRedraws) {
    // A cancelled prompt gives the refusal message and touches no callback.
    dialogs.expectInput(QString::fromUtf8("Nuovo nome attività Corrente"), std::nullopt)
        .expectMessage(QString::fromUtf8("Nome nuova attività non specificato. Nessuna modifica"));
    CambiaNomeAttività(comandi(QStringLiteral("Yoga")));
    EXPECT_TRUE(fatto.isEmpty());
    // The answer is trimmed before storing; the board reloads, then reselects activity 1.
    dialogs.expectInput(QString::fromUtf8("Nuovo nome attività Corrente"),
                        QStringLiteral(" Pilates dell'Ovest "));
    CambiaNomeAttività(comandi(QStringLiteral("Yoga")));
    EXPECT_EQ(fatto, (QStringList{QStringLiteral("ricarica"), QStringLiteral("seleziona 1")}));
    EXPECT_EQ(pianificazione().NomiAttività[1], QStringLiteral("Pilates dell'Ovest"));

    fatto.clear();
    // Shift 7 of activity 1, whose question now uses the new name.
    const QString domanda = QString::fromUtf8("Eliminare Turno Sera dell' attività Pilates dell'Ovest");
    dialogs.expectMessage(domanda, platform::Answer::No);
    EliminaTurno(comandi(QString()));
    EXPECT_TRUE(fatto.isEmpty());
    dialogs.expectMessage(domanda, platform::Answer::Yes);
    EliminaTurno(comandi(QString()));
    // A confirmed deletion refreshes the data and redraws the board, and the planning's entry for
    // the shift is cleared.
    EXPECT_EQ(fatto, (QStringList{QStringLiteral("aggiorna"), QStringLiteral("ridisegna")}));
    EXPECT_TRUE(pianificazione().turno(1, 7).Nome.isEmpty());
}

// ---- Through the board's menus

class BoardWiring : public ShiftFixture {
protected:
    void TearDown() override {
        platform::Forms::unloadAll();
        ShiftFixture::TearDown();
    }
    FrmAttivita* apriTabellone() {
        auto* t = qobject_cast<FrmAttivita*>(platform::Forms::show(QString::fromUtf8(FrmAttivita::kName)));
        if (t)
            t->activate();
        return t;
    }
    static void voce(FrmAttivita* t, const char* nome) { t->voceMenu(QString::fromUtf8(nome))->trigger(); }
};

TEST_F(BoardWiring, TheBoardsMenusOpenTheShiftWindowsAndRunTheCommands) {
    // Opened through Forms::show; a null result means the board did not load as FrmAttivita.
    FrmAttivita* t = apriTabellone();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->CmbAttività()->currentText(), QStringLiteral("Yoga"));

    // "CreaTurno" leaves the board enabled; the window offers the group's activities.
    voce(t, "mnucreaturno");
    auto* nuovo = platform::Forms::find<FrmAddTurni>(QString::fromUtf8(FrmAddTurni::kName));
    ASSERT_NE(nuovo, nullptr);
    EXPECT_TRUE(t->isEnabled());
    EXPECT_EQ(nuovo->control<QComboBox>(QString::fromUtf8("CmbNomeAttività"))->count(), 2);
    nuovo->LstOraInizio()->verticalScrollBar()->setValue(12);
    nuovo->LstOraFine()->verticalScrollBar()->setValue(24);
    platform::setControlText(nuovo->control(QStringLiteral("TxtNomeTurno")), QStringLiteral("Lunedì"));
    QTest::mouseClick(nuovo->control<QPushButton>(QStringLiteral("CmdCreaTurno")), Qt::LeftButton);
    EXPECT_EQ(pianificazione().TabelloneTurni.cella(13, 1), 101) << "the board drew the new shift";
    platform::Forms::unload(QString::fromUtf8(FrmAddTurni::kName));

    // "Cambia Nome Attività": the list shows the new name.
    dialogs.expectInput(QString::fromUtf8("Nuovo nome attività Corrente"), QStringLiteral("Acqua gym"));
    voce(t, "mnuCambiaNomeAttività");
    EXPECT_EQ(t->CmbAttività()->currentText(), QStringLiteral("Acqua gym"));

    // "Elimina Turno" on the shift clicked.
    t->premiCella(13, 3, Qt::LeftButton, QPoint());
    ASSERT_EQ(t->TurnoCorrente(), 3);
    dialogs.expectMessage(QString::fromUtf8("Eliminare Turno Mattino dell' attività Acqua gym"),
                          platform::Answer::Yes);
    voce(t, "mnuEliminaTurno");
    EXPECT_EQ(pianificazione().TabelloneTurni.cella(13, 3), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni WHERE NumeroTurno = 3")).toInt(), 0);

    // "Cancella Attività" on Zumba, then the board shows the first entry.
    t->CmbAttività()->setCurrentIndex(t->CmbAttività()->findText(QStringLiteral("Zumba")));
    dialogs.expectMessage(
        QString::fromUtf8(" L' attività \"Zumba\"  ha 1 turni e 1 iscritti.\r\n Confermi cancellazione ?"),
        platform::Answer::Yes);
    voce(t, "mnuCancellaAttività");
    EXPECT_EQ(t->CmbAttività()->count(), 1);
    EXPECT_EQ(t->CmbAttività()->currentText(), QStringLiteral("Acqua gym"));
}

} // namespace
