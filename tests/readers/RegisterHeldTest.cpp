// The readers' windows while another desk's long write holds the register, in a process of its own:
// each operation that reads or writes it is told not done, once, in the operator's words, and leaves
// its window as it was, or not opened with the window it came from usable again; once the other desk
// is done the same operation works.
#include "HeldRegister.h"
#include "Rows.h"
#include "StoricoFixture.h"
#include "members/FrmSchedeUtenti.h"
#include "readers/Form3.h"
#include "readers/Form4.h"
#include "readers/Form6.h"
#include "readers/Form7.h"
#include "readers/Form8.h"
#include "readers/Form9.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

using namespace readers;

// Seeds two readers, codes 1 and 2 at luogo 1 and luogo 2, plus one member in principale(), and
// points the settings at its file, so each window below reads these rows.
class RegisterHeldTest : public StoricoFixture {
protected:
    void SetUp() override {
        StoricoFixture::SetUp();
        for (int codice : {1, 2})
            testsupport::insertRow(principale(), QStringLiteral("Lettori"),
                                   {{"Codice", codice},
                                    {"Indirizzo", codice},
                                    {"Applicazione", 7},
                                    {"Tempo_apertura", 3},
                                    {"Tipo", "Orion"},
                                    {"Locazione", QStringLiteral("luogo %1").arg(codice)}});
        testsupport::insertRow(principale(), QStringLiteral("Anagrafica"),
                               {{"CodiceVisivo", 1}, {"Cognome", "Rossi"}, {"NumeroBadge", "0012"}});
        common::ImpostazioniProgramma.PercorsoDBPrincipale = principale().databaseName();
        common::ImpostazioniProgramma.Foto = folder.path();
    }
    // Returns null while the named window is not open, which the opened checks rely on.
    static platform::Form* finestra(const char* nome) {
        return platform::Forms::find(QString::fromLatin1(nome));
    }
    // Loaded, shown and made active on each call, so the menu actions go through the console the
    // way an operator's would.
    static Form3* console() {
        auto* c = platform::Forms::load<Form3>(QLatin1String(Form3::kName));
        c->show();
        c->activate();
        return c;
    }
    static void voce(const char* nome) { console()->voce(QString::fromLatin1(nome))->trigger(); }
    static void premi(const char* f, const char* nome) {
        auto* b = finestra(f)->control<QPushButton>(QString::fromLatin1(nome));
        // A missing or disabled button fails the case by name, instead of clicking nothing.
        ASSERT_TRUE(b && b->isEnabled()) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void scrivi(const char* f, const char* nome, const QString& testo) {
        auto* box = finestra(f)->control<QLineEdit>(QString::fromLatin1(nome));
        box->clear();
        // Typed key by key after clearing, so the box receives the edit as keystrokes rather than
        // as text set directly.
        QTest::keyClicks(box, testo);
    }
    // Counts the rows now in Lettori: the delete case expects the 2 seeded minus 1.
    static int lettori() {
        return platform::scalar(principale(), QStringLiteral("SELECT count(*) FROM Lettori")).toInt();
    }
};

TEST_F(RegisterHeldTest, WhatTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheWindowAsItWas) {
    const auto scheda = [] {
        auto* s =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        s->activate();
        return s;
    };
    // One operation per case. prepare brings the window to its state before the register is held,
    // and act is tried while it is held. done repeats act after the release and checks its effect,
    // and asks expects the boxes that come up before the register is reached.
    struct Case {
        const char* name;
        const char* operation; // as the box names it
        const char* window;    // the window acted on
        const char* opener;    // the window it opens from, usable again when it does not open
        bool opened;           // open before the register is held
        std::function<void()> prepare;
        std::function<void()> act;
        std::function<void()> done;         // after the release: the act again, and what it did
        std::function<void()> asks = [] {}; // the questions the act asks before it reaches the register
    };
    const Case cases[] = {
        {"opening the registry", "l'apertura dei lettori", "Form6", "Form3", false, [] {},
         [] { voce("modifica_lettore"); },
         [] {
             voce("modifica_lettore");
             // The assert stops this done when the window did not open, before its control is
             // read.
             ASSERT_NE(finestra("Form6"), nullptr);
             EXPECT_EQ(finestra("Form6")->control<QLineEdit>(QStringLiteral("TxtLocazione"))->text(),
                       QStringLiteral("luogo 1"));
         }},
        {"saving a reader changed", "il salvataggio del lettore", "Form6", "Form3", true,
         [] {
             voce("modifica_lettore");
             premi("Form6", "CmdModifica");
             scrivi("Form6", "TxtLocazione", QStringLiteral("palestra"));
         },
         [] { premi("Form6", "CmdSalva"); },
         [] {
             premi("Form6", "CmdSalva");
             // Read straight from the database, so the change is checked as saved and not just as
             // shown.
             EXPECT_EQ(platform::scalar(principale(),
                                        QStringLiteral("SELECT Locazione FROM Lettori WHERE Codice = 1"))
                           .toString(),
                       QStringLiteral("palestra"));
         }},
        {"deleting a reader", "l'eliminazione del lettore", "Form6", "Form3", true,
         [] { voce("modifica_lettore"); }, [] { premi("Form6", "CmdElimina"); },
         [this] {
             // After the release the same two boxes come up before the delete reaches the
             // register, with the second answered Yes, and one of the two seeded readers is left.
             dialogs.expectMessage(QStringLiteral("Routine da modificare"))
                 .expectMessage(QStringLiteral("Sei sicuro di voler eliminare il record corrente ?"),
                                platform::Answer::Yes);
             premi("Form6", "CmdElimina");
             EXPECT_EQ(lettori(), 1);
         },
         [this] {
             // The same two boxes are answered while the register is held, since both come before
             // the delete reaches it.
             dialogs.expectMessage(QStringLiteral("Routine da modificare"))
                 .expectMessage(QStringLiteral("Sei sicuro di voler eliminare il record corrente ?"),
                                platform::Answer::Yes);
         }},
        {"saving a new reader", "il salvataggio del lettore", "Form4", "Form3", true,
         [] {
             voce("nuovo_lettore");
             scrivi("Form4", "TxtNumero", QStringLiteral("4"));
             scrivi("Form4", "TxtIndirizzo", QStringLiteral("4"));
             scrivi("Form4", "TxtCodice", QStringLiteral("000123"));
             scrivi("Form4", "TxtApertura", QStringLiteral("5"));
             scrivi("Form4", "TxtLocazione", QStringLiteral("vasca"));
         },
         [] { premi("Form4", "CmdSalva"); },
         [this] {
             // The save confirms with a box, so that box is expected before the click.
             dialogs.expectMessage(QStringLiteral("I dati sono stati salvati."));
             premi("Form4", "CmdSalva");
             EXPECT_EQ(platform::scalar(principale(),
                                        QStringLiteral("SELECT Locazione FROM Lettori WHERE Codice = 4"))
                           .toString(),
                       QStringLiteral("vasca"));
         }},
        {"opening the programming", "l'apertura dei lettori", "Form8", "Form3", false, [] {},
         [] { voce("prglettore"); },
         [] {
             voce("prglettore");
             EXPECT_NE(finestra("Form8"), nullptr);
         }},
        {"opening the history", "la lettura dello storico", "Form7", "Form3", false, [] {},
         [] { voce("storico"); },
         [] {
             voce("storico");
             EXPECT_NE(finestra("Form7"), nullptr);
         }},
        {"opening the member's zones", "la lettura dei lettori", "Form9", "FrmSchedeUtenti", false,
         [&] {
             // The member's views open from the card editing its member.
             scheda()->findChild<QPushButton*>(QStringLiteral("CmdModificaDati"))->click();
         },
         [&] { scheda()->findChild<QPushButton*>(QStringLiteral("Command10"))->click(); },
         [&] {
             scheda()->findChild<QPushButton*>(QStringLiteral("Command10"))->click();
             EXPECT_NE(finestra("Form9"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in every failure reported inside the loop.
        SCOPED_TRACE(c.name);
        // The console is opened first so it exists as the opener for each case.
        console();
        c.prepare();
        // prepare must leave no expected box unanswered.
        EXPECT_EQ(dialogs.pending(), 0);
        // Checks the precondition the case states: the window either open or not before the
        // register is held.
        ASSERT_EQ(finestra(c.window) != nullptr, c.opened);
        // The window left as it was, or not opened and the one it came from usable again.
        const auto left = windowLeftAsItIs(c.window, [&] { return finestra(c.opener); });
        // The reports' connection reads the register attached to it.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(dialogs, {.connections = {principale(), report()},
                                                               .operation = c.operation,
                                                               .asks = c.asks,
                                                               .act = c.act,
                                                               .left = left}));
        // Once the register is released, the same act must succeed.
        c.done();
        EXPECT_EQ(dialogs.pending(), 0);
        // All windows are unloaded and their deferred deletions delivered at once, so the next
        // case starts with no window from this one still alive.
        platform::Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
