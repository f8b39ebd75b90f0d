// The search window and the lists while another desk's long write holds the register, in a process
// of its own: each operation that reads or writes it is told not done, once, in the operator's
// words, and leaves its window as it was (or not opened, the card usable again); once the other desk
// is done the same operation works.
#include "HeldRegister.h"
#include "ListsFixture.h"
#include "WindowFace.h"
#include "members/CardMenuBar.h"
#include "queries/Form17.h"
#include "queries/FrmNonattivi.h"
#include "queries/FrmNumAbbonamenti.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

using queries::Form17;
using queries::FrmNonattivi;
using queries::FrmNumAbbonamenti;

// A fixture seeds three holders of "Sala" and their payments, and offers helpers that open the
// search window, the inactive list or the subscribers list. The single test walks a table of
// cases, one for each operation that reads or writes the register. Each case runs its preparation,
// records the acted-on window's face, then runs the act through actWhileRegisterHeld and checks
// what the act left. Afterwards, with the register released, it repeats the operation and checks
// that it works. Between cases the suspended-update flag is cleared and every form is unloaded and
// destroyed, so each case starts from a fresh card.
class RegisterHeldTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        subscriptionType(QStringLiteral("Sala"));
        for (const char* cognome : {"Verdi", "Bianchi", "Rossi"}) {
            const qint64 codice = member(QString::fromLatin1(cognome), QStringLiteral("Ada"));
            subscription(codice, QStringLiteral("Sala"), QStringLiteral("2024-01-01"),
                         QStringLiteral("2024-12-31"));
            // One paid last year only, two paid over today.
            const bool vecchio = QByteArray(cognome) == "Verdi";
            // Verdi's payment and period fall in early 2023, while Bianchi's and Rossi's cover
            // March 2024. On this seed the later cases expect exactly one inactive member and a
            // single row in the count grid.
            testsupport::insertRow(main(), QStringLiteral("Pagamenti_1"),
                                   {{"Codice", codice},
                                    {"Cognome", cognome},
                                    {"Nome", "Ada"},
                                    {"tipo_abbonamento", "Sala"},
                                    {"Data", vecchio ? "2023-01-10" : "2024-03-01"},
                                    {"inizioperiodo", vecchio ? "2023-01-10" : "2024-03-01"},
                                    {"fineperiodo", vecchio ? "2023-02-10" : "2024-03-31"},
                                    {"Importo", 50},
                                    {"Contanti", 1}});
        }
    }
    // This returns nullptr when no form of that kind is loaded, which the first case uses to check
    // that the search never opened.
    template <class T> T* window() const { return platform::Forms::find<T>(QString::fromLatin1(T::kName)); }
    static void click(platform::Form* f, const char* name) {
        auto* b = f->control<QPushButton>(QLatin1String(name));
        // A failed ASSERT in this void helper returns from the helper only. The caller goes on,
        // but the test is already marked failed.
        ASSERT_TRUE(b && !b->isHidden()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void choose(platform::Form* f, const char* list, const QString& text) {
        auto* c = f->control<QComboBox>(QLatin1String(list));
        // findText gives -1 for a text that is not in the list, and setCurrentIndex(-1) then
        // clears the selection instead of failing.
        c->setCurrentIndex(c->findText(text));
    }
    void openSearch() { members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica")); }
    FrmNonattivi* openInactive() {
        auto* f =
            qobject_cast<FrmNonattivi*>(platform::Forms::show(QString::fromLatin1(FrmNonattivi::kName)));
        // The inactive window announces a count when it lists, and its text depends on the data,
        // so any message is accepted.
        dialogs.expectAnyMessage(); // how many were found
        click(f, "CmdShowDett");
        return f;
    }
    FrmNumAbbonamenti* openSubscribers() {
        members::eseguiVoceScheda(*card, QStringLiteral("MnuNumAbbonamenti"));
        auto* f = window<FrmNumAbbonamenti>();
        // CmdShowNum builds the count list, which the sixth case later rebuilds.
        click(f, "CmdShowNum");
        return f;
    }
};

TEST_F(RegisterHeldTest, WhatTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheWindowAsItWas) {
    struct Case {
        const char* name;
        // This is the operation's name as the message box quotes it, passed to
        // actWhileRegisterHeld to check the wording.
        const char* operation; // as the box names it
        const char* window;    // the window acted on; nullptr: not opened
        std::function<void()> prepare;
        std::function<void()> act;
        std::function<void()> done; // after the release: the act again, and what it did
        // These controls are left out of the before-and-after comparison. Choosing in Combo1
        // changes Combo1 itself, so its line would always differ.
        QStringList unchanged = {}; // the controls the operator set with the act itself, left out
    };
    const Case cases[] = {
        {"opening the search", "l'apertura della ricerca dei soci", nullptr, [] {}, [&] { openSearch(); },
         [&] {
             openSearch();
             EXPECT_NE(window<Form17>(), nullptr);
         }},
        {"choosing a search by subscription",
         "la lettura dei tipi di abbonamento",
         Form17::kName,
         [&] { openSearch(); },
         [&] { choose(window<Form17>(), "Combo1", QStringLiteral("Abbonamento")); },
         [&] {
             // Another type is chosen first, so that "Abbonamento" becomes a real change of index
             // and its handler runs, even if the failed act left it current.
             choose(window<Form17>(), "Combo1", QStringLiteral("Nome e cognome"));
             choose(window<Form17>(), "Combo1", QStringLiteral("Abbonamento"));
             // One entry means the single subscription type, "Sala", seeded in SetUp.
             EXPECT_EQ(window<Form17>()->control<QComboBox>(QStringLiteral("Combo2"))->count(), 1);
         },
         {QStringLiteral("Combo1")}},
        {"searching by name", "la ricerca dei soci", Form17::kName,
         [&] {
             openSearch();
             choose(window<Form17>(), "Combo1", QStringLiteral("Nome e cognome"));
             window<Form17>()->control<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("Rossi"));
         },
         [&] { click(window<Form17>(), "CmdNomeCognome"); },
         [&] {
             click(window<Form17>(), "CmdNomeCognome");
             // A work row is shown as "surname name | subscription | group". A name search fills
             // only the name.
             EXPECT_EQ(workRows(), QStringList{QStringLiteral("Rossi Ada |  | ")});
         }},
        {"the inactive members extracted again", "la ricerca dei soci inattivi", FrmNonattivi::kName,
         [&] { openInactive(); }, [&] { click(window<FrmNonattivi>(), "CmdShowDett"); },
         [&] {
             // The count message is expected before the click that raises it.
             dialogs.expectMessage(QStringLiteral("Individuati 1 soci non attivi"));
             click(window<FrmNonattivi>(), "CmdShowDett");
         }},
        {"the inactive members ordered", "l'ordinamento dei soci inattivi", FrmNonattivi::kName,
         [&] { openInactive(); },
         [&] {
             // Emitting sectionClicked directly runs the ordering handler as a click on the fourth
             // column's header would, with no need for the header to be on screen.
             Q_EMIT window<FrmNonattivi>()
                 ->control<QTableView>(QStringLiteral("DBGrdSociInattivi"))
                 ->horizontalHeader()
                 ->sectionClicked(3);
         },
         [&] {
             Q_EMIT window<FrmNonattivi>()
                 ->control<QTableView>(QStringLiteral("DBGrdSociInattivi"))
                 ->horizontalHeader()
                 ->sectionClicked(3);
             EXPECT_EQ(window<FrmNonattivi>()
                           ->control<QTableView>(QStringLiteral("DBGrdSociInattivi"))
                           ->model()
                           ->rowCount(),
                       1);
         }},
        {"the subscribers of the day counted again", "la costruzione della lista", FrmNumAbbonamenti::kName,
         [&] { openSubscribers(); }, [&] { click(window<FrmNumAbbonamenti>(), "CmdShowNum"); },
         [&] {
             click(window<FrmNumAbbonamenti>(), "CmdShowNum");
             EXPECT_EQ(window<FrmNumAbbonamenti>()
                           ->control<QTableView>(QStringLiteral("DBGrdNumAbb"))
                           ->model()
                           ->rowCount(),
                       1);
         }},
    };
    // The face keeps each line of windowFace except those that start with "name=" for a left-out
    // control. For example, with {Combo1} any line starting "Combo1=" is dropped.
    const auto face = [](const QWidget* w, const QStringList& leftOut) {
        std::vector<std::string> seen;
        for (const std::string& line : windowFace(w))
            if (std::none_of(leftOut.begin(), leftOut.end(), [&line](const QString& name) {
                    return line.starts_with((name + u'=').toStdString());
                }))
                seen.push_back(line);
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the card, because the previous case unloaded every form.
        openCard();
        c.prepare();
        // The preparation must leave no expected dialog unanswered, otherwise the count checked
        // after the act would be off.
        EXPECT_EQ(dialogs.pending(), 0);
        const QPointer<platform::Form> w =
            c.window ? platform::Forms::find(QString::fromLatin1(c.window)) : nullptr;
        ASSERT_EQ(w.isNull(), c.window == nullptr);
        // The face is taken after the preparation and before the act, so only the act's own
        // changes can make it differ.
        const std::vector<std::string> before = w ? face(w, c.unchanged) : std::vector<std::string>();
        // What the act leaves: the window as it was, or not opened and the card usable again.
        const auto left = [&] {
            if (c.window) {
                ASSERT_FALSE(w.isNull()) << "the window closed";
                EXPECT_EQ(face(w, c.unchanged), before);
            } else {
                EXPECT_EQ(window<Form17>(), nullptr);
                EXPECT_TRUE(card->isEnabled());
            }
        };
        // The reports' connection reads the register attached to it.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(
            dialogs,
            {.connections = {main(), reports()}, .operation = c.operation, .act = c.act, .left = left}));
        // done runs only after actWhileRegisterHeld has released the register, so the same
        // operation must now succeed.
        c.done();
        // Every message that done expected must have been shown.
        EXPECT_EQ(dialogs.pending(), 0);
        // Opening the search sets this flag, and unloading forms does not necessarily clear it, so
        // it is reset for the next case's card.
        common::AggiornamentoSchedaSospeso = false;
        platform::Forms::unloadAll();
        // Forms closed by unloadAll may be removed with deferred deletes. Flushing them stops the
        // next case's find from meeting a dying form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
