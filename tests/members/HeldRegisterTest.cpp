// The members' card while another process holds the register, as another desk's long write holds
// it: each operation the operator starts is told not done, once, in words, and leaves the card as it
// was (member, boxes, buttons, panel); once the other process lets go, the same operation works.
#include "HeldRegister.h"
#include "MembersFixture.h"
#include "Rows.h"
#include "members/FrmSchedeUtenti.h"
#include "members/SchedaSoci.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>

using members::FrmSchedeUtenti;
using platform::Answer;

namespace {

// The rows of the table below act through the fixture, hence its public members.
class HeldRegisterTest : public MembersFixture {
public:
    using Fixture::dialogs;
    using Fixture::fixedClock;
    using MembersFixture::count;
    using MembersFixture::value;

    // Fixes the clock at 9:05 on 15 March 2024, inside the 2024 dates every seeded row carries.
    // The types are made before the members because the subscriptions need the key of "Palestra".
    // Alfa gets two subscriptions of that one type, named "Palestra" and "Sala pesi", which is why
    // her panel shows two tabs with "Sala pesi" second. Beta gets none.
    void SetUp() override {
        MembersFixture::SetUp();
        fixedClock->set(QDateTime(QDate(2024, 3, 15), QTime(9, 5)));
        palestra = tipo("Palestra");
        tipo("Nuoto");
        // A member with two subscriptions, and one with none.
        alfa = socio("Alfa");
        abbonamento(alfa, palestra, "Palestra");
        abbonamento(alfa, palestra, "Sala pesi");
        beta = socio("Beta");
    }
    // Adds a subscription type with only its name and returns what insertRow gives, which the
    // subscriptions below use as the type's code.
    qint64 tipo(const char* nome) const {
        return testsupport::insertRow(db(), QStringLiteral("Abbonamenti"),
                                      {{"NomeAbbonamento", QString::fromUtf8(nome)}});
    }
    // CodiceVisivo is one more than the rows already in Anagrafica when the member is added, so on
    // an empty table Alfa gets 1 and Beta 2. Every member shares the badge "0001" and an enrolment
    // ending on 31 December 2024.
    qint64 socio(const char* cognome) const {
        return testsupport::insertRow(
            db(), QStringLiteral("Anagrafica"),
            {{"CodiceVisivo", count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")) + 1},
             {"Cognome", QString::fromUtf8(cognome)},
             {"Nome", "X"},
             {"NumeroBadge", "0001"},
             {"DataFineIscrizione", "2024-12-31"}});
    }
    // Links member chi to type codiceTipo under the name nome, running the whole of 2024, so the
    // fixed clock falls inside it.
    qint64 abbonamento(qint64 chi, qint64 codiceTipo, const char* nome) const {
        return testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"),
                                      {{"CodiceCliente", chi},
                                       {"codiceabbonamento", codiceTipo},
                                       {"NomeAbbonamento", QString::fromUtf8(nome)},
                                       {"DataInizioAbbonamento", "2024-01-01"},
                                       {"DataFineAbbonamento", "2024-12-31"}});
    }

    // The card of the previous row is unloaded and its deferred deletion forced, so that window is
    // gone before a new card is shown. Each row then starts from a freshly shown card moved to
    // member codice, and a failed move stops the row.
    void open(qint64 codice) {
        platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        card->activate();
        ASSERT_TRUE(card->dati().vaiAlSocio(codice));
    }
    // These lookups return null when the name is missing. Only click asserts before use.
    QPushButton* button(const char* n) const { return card->findChild<QPushButton*>(QLatin1String(n)); }
    QLineEdit* box(const char* n) const { return card->findChild<QLineEdit*>(QLatin1String(n)); }
    QCheckBox* tick(const char* n) const { return card->findChild<QCheckBox*>(QLatin1String(n)); }
    QTabBar* tabs() const { return card->findChild<QTabBar*>(QStringLiteral("TabAbbonamenti")); }
    // A hidden or disabled button fails the row, so no row can pass by clicking something the
    // operator could not reach.
    void click(const char* n) {
        QPushButton* b = button(n);
        ASSERT_TRUE(b->isVisibleTo(card) && b->isEnabled()) << n << " cannot be clicked";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The box is cleared first, so it holds only what is typed key by key.
    void type(const char* n, const QString& text) {
        box(n)->clear();
        QTest::keyClicks(box(n), text);
    }
    // The colour of a Semaforo. It is compared with its value before the act, or with grey when
    // the row says the lights are unknown.
    QColor light(const char* n) const {
        return card->findChild<members::Semaforo*>(QLatin1String(n))->colore();
    }

    // What the operator sees of the card: every box's text, every tick, every button there and
    // enabled or not, the frames shown and the panel's tabs.
    QString face() const {
        // Each line is one control's name and state, and the lines are joined by newlines. Two
        // faces of the same card list controls in the same findChildren order, so a mismatch shows
        // line by line.
        QStringList f;
        for (const QLineEdit* b : card->findChildren<QLineEdit*>())
            f << b->objectName() + u'=' + b->text();
        for (const QCheckBox* t : card->findChildren<QCheckBox*>())
            f << t->objectName() + (t->isChecked() ? u'+' : u'-');
        for (const QPushButton* b : card->findChildren<QPushButton*>())
            f << b->objectName() + u' ' + b->text() +
                     (b->isVisibleTo(card) ? QStringLiteral(" shown") : QString()) +
                     (b->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        for (const QGroupBox* g : card->findChildren<QGroupBox*>())
            f << g->objectName() +
                     (g->isVisibleTo(card) ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        // The tab count and visibility come before the tab texts, so a lost or extra tab shows
        // even when the names match.
        f << QStringLiteral("tabs %1 shown %2").arg(tabs()->count()).arg(tabs()->isVisibleTo(card));
        for (int i = 0; i < tabs()->count(); ++i)
            f << tabs()->tabText(i);
        return f.join(u'\n');
    }

    // Set by open for every row. The three keys are set in SetUp.
    FrmSchedeUtenti* card = nullptr;
    qint64 palestra = 0;
    qint64 alfa = 0;
    qint64 beta = 0;
};

} // namespace

// Each row opens the card as the operator does, lets another process take the register, performs the
// operation and checks what is told, once, and that the card is as it was; once the other process
// lets go, the operation is done again and works.
TEST_F(HeldRegisterTest, EveryOperationOfTheCardIsToldNotDoneAndLeavesTheCardAsItWas) {
    // What a refused act leaves on the card, checked by left.
    enum Leaves {
        AsItWas,
        PanelGone,     // the panel that showed subscriptions not read again goes; the card stays
        LightsUnknown, // as it was, but the subscriptions' light says they are not known
    };
    // member is a pointer to member because the keys exist only after SetUp. It is read per row in
    // the loop. A null before skips preparation. operation must be the words the failure box uses.
    const struct {
        const char* name;
        qint64 HeldRegisterTest::*member;
        std::function<void(HeldRegisterTest&)> before; // on the card, before the register is taken
        const char* operation;                         // as the failure box names it
        std::function<void(HeldRegisterTest&)> act;    // the operator's act
        std::function<void(HeldRegisterTest&)> works;  // the same act once the register is free
        bool asks = false;                             // the act asks first, answered Yes
        Leaves leaves = AsItWas;
    } rows[] = {
        {"Situazione Abbonamenti", &HeldRegisterTest::alfa, nullptr, "la lettura degli abbonamenti del socio",
         [](HeldRegisterTest& t) { t.click("CmdMostraAbbonamenti"); },
         [](HeldRegisterTest& t) {
             // Alfa's panel shows her two subscriptions. The frame for a new one stays hidden.
             t.click("CmdMostraAbbonamenti");
             EXPECT_EQ(t.tabs()->count(), 2);
             EXPECT_EQ(t.tabs()->tabText(1), "Sala pesi");
             EXPECT_FALSE(t.card->findChild<QGroupBox*>("FrameNuovoAbbonamento")->isVisibleTo(t.card));
         }},
        {"Situazione Abbonamenti, no subscription", &HeldRegisterTest::beta, nullptr,
         "la lettura degli abbonamenti del socio",
         [](HeldRegisterTest& t) { t.click("CmdMostraAbbonamenti"); },
         [](HeldRegisterTest& t) {
             // With no subscription, Beta's panel opens on the frame for adding one.
             t.click("CmdMostraAbbonamenti");
             EXPECT_TRUE(t.card->findChild<QGroupBox*>("FrameNuovoAbbonamento")->isVisibleTo(t.card));
         }},
        {"next member", &HeldRegisterTest::alfa, nullptr, "lo spostamento tra i soci",
         [](HeldRegisterTest& t) { t.click("DataAnagraficaSuccessivo"); },
         [](HeldRegisterTest& t) {
             // The member after Alfa is Beta, the one inserted after her.
             t.click("DataAnagraficaSuccessivo");
             EXPECT_EQ(t.box("TxtCognome")->text(), "Beta");
         }},
        {"Modifica", &HeldRegisterTest::alfa, nullptr, "la lettura degli abbonamenti del socio",
         [](HeldRegisterTest& t) { t.click("CmdModificaDati"); },
         [](HeldRegisterTest& t) {
             // Modifica also reads the subscriptions, so its failure names that reading and leaves
             // the light grey instead of unchanged.
             t.click("CmdModificaDati");
             EXPECT_EQ(t.card->modo(), members::ModoScheda::Modifica);
             EXPECT_EQ(t.box("TxtCognome")->text(), "Alfa");
         },
         false, LightsUnknown},
        {"Iscrizione", &HeldRegisterTest::alfa, nullptr, "la preparazione della scheda del nuovo socio",
         [](HeldRegisterTest& t) { t.click("CmdIscrizione"); },
         [](HeldRegisterTest& t) {
             t.click("CmdIscrizione");
             EXPECT_EQ(t.card->modo(), members::ModoScheda::NuovoIscritto);
         }},
        {"Annulla a new card", &HeldRegisterTest::alfa,
         [](HeldRegisterTest& t) {
             // A second click on CmdIscrizione on an unsaved new card goes back to Consultazione
             // on Alfa. Its failure names the reading of the members' archive.
             t.click("CmdIscrizione");
             t.type("TxtCognome", "Gamma");
         },
         "la lettura dell'archivio dei soci", [](HeldRegisterTest& t) { t.click("CmdIscrizione"); },
         [](HeldRegisterTest& t) {
             t.click("CmdIscrizione");
             EXPECT_EQ(t.card->modo(), members::ModoScheda::Consultazione);
             EXPECT_EQ(t.box("TxtCognome")->text(), "Alfa");
         }},
        {"Salva a new card", &HeldRegisterTest::alfa,
         [](HeldRegisterTest& t) {
             // Surname, name and birth date are typed before saving. works checks that exactly one
             // Gamma row exists.
             t.click("CmdIscrizione");
             t.type("TxtCognome", "Gamma");
             t.type("TxtNome", "Anna");
             t.type("TxtDataNascita", "1/2/1985");
         },
         "il salvataggio del nuovo socio", [](HeldRegisterTest& t) { t.click("CmdSalvaNuovo"); },
         [](HeldRegisterTest& t) {
             t.click("CmdSalvaNuovo");
             EXPECT_EQ(t.card->modo(), members::ModoScheda::Consultazione);
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM Anagrafica WHERE Cognome = 'Gamma'"), 1);
         }},
        {"the panel read again", &HeldRegisterTest::alfa,
         [](HeldRegisterTest& t) { t.click("CmdMostraAbbonamenti"); },
         "la lettura degli abbonamenti del socio",
         [](HeldRegisterTest& t) { t.card->dati().notificaAbbonamenti(); },
         [](HeldRegisterTest& t) {
             // Here the act calls notificaAbbonamenti directly, not through a click. Once the
             // register is free, the panel is opened again by the button and shows both tabs.
             t.click("CmdMostraAbbonamenti");
             EXPECT_EQ(t.tabs()->count(), 2);
         },
         false, PanelGone},
        {"Salva dati abbonamento", &HeldRegisterTest::alfa,
         [](HeldRegisterTest& t) {
             t.click("CmdMostraAbbonamenti");
             t.click("CmdModificaDatiAbbonamento");
             // The date is typed day first. works expects it stored as 2024-06-30 on the
             // "Palestra" row, and the button's text back to its editing label.
             t.type("TxtDataFineAbb", "30/06/2024");
         },
         "il salvataggio dell'abbonamento",
         [](HeldRegisterTest& t) { t.click("CmdModificaDatiAbbonamento"); },
         [](HeldRegisterTest& t) {
             t.click("CmdModificaDatiAbbonamento");
             EXPECT_EQ(t.value("SELECT DataFineAbbonamento FROM AbbonamentiClienti WHERE CodiceCliente = ? "
                               "AND NomeAbbonamento = 'Palestra'",
                               {t.alfa})
                           .toString(),
                       "2024-06-30");
             EXPECT_EQ(t.button("CmdModificaDatiAbbonamento")->text(), "Modifica dati abbonamento");
         }},
        {"Sospeso", &HeldRegisterTest::alfa, [](HeldRegisterTest& t) { t.click("CmdMostraAbbonamenti"); },
         "la sospensione dell'abbonamento",
         [](HeldRegisterTest& t) { t.tick("ChkAbbonaMentoSospeso")->click(); },
         [](HeldRegisterTest& t) {
             // The checkbox is clicked through QCheckBox::click rather than QTest. Success is one
             // subscription row with InizioSospensione set.
             t.tick("ChkAbbonaMentoSospeso")->click();
             EXPECT_TRUE(t.tick("ChkAbbonaMentoSospeso")->isChecked());
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM AbbonamentiClienti WHERE InizioSospensione IS NOT NULL"),
                       1);
         }},
        {"Cancella iscrizione abbonamento", &HeldRegisterTest::alfa,
         [](HeldRegisterTest& t) { t.click("CmdMostraAbbonamenti"); }, "la cancellazione dell'abbonamento",
         [](HeldRegisterTest& t) { t.click("CmdCancellaIscrizioneAbbonamento"); },
         [](HeldRegisterTest& t) {
             // This act asks before deleting, and asks answers Yes. Of Alfa's two subscriptions,
             // one tab remains.
             t.click("CmdCancellaIscrizioneAbbonamento");
             EXPECT_EQ(t.tabs()->count(), 1);
         },
         true},
        {"Conferma a new subscription", &HeldRegisterTest::beta,
         [](HeldRegisterTest& t) {
             t.click("CmdMostraAbbonamenti");
             t.fixedClock->advance(1000); // the operator reads the choice before confirming
         },
         "l'aggiunta del nuovo abbonamento",
         [](HeldRegisterTest& t) { t.click("CmdConfermaSceltaAbbonamento"); },
         [](HeldRegisterTest& t) {
             // Beta had none, so one confirmed choice leaves one tab.
             t.click("CmdConfermaSceltaAbbonamento");
             EXPECT_EQ(t.tabs()->count(), 1);
         }},
        {"Elimina", &HeldRegisterTest::beta, nullptr, "l'eliminazione del socio",
         [](HeldRegisterTest& t) { t.click("Command3"); },
         [](HeldRegisterTest& t) {
             // Command3 deletes the member after a question answered Yes. Success is no Anagrafica
             // row left with Beta's code.
             t.click("Command3");
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM Anagrafica WHERE Codice = ?", {t.beta}), 0);
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Messages from the previous row are dropped before the card is opened.
        dialogs.clear();
        open(this->*row.member);
        if (row.before)
            row.before(*this);
        // Preparation must leave no message pending. The second clear ensures only the act's
        // messages are counted.
        ASSERT_EQ(dialogs.pending(), 0);
        dialogs.clear();
        // Face and light are taken after preparation, so the comparison covers only the act.
        const QString before = face();
        const QColor stato = light("ShapeStatoAbbonamenti");
        // What the act leaves: the card as it was, or as the row says.
        const auto left = [&] {
            // The panel frames and the tabs are hidden while the member's command frame stays,
            // still on Alfa, since only Alfa's row uses PanelGone.
            if (row.leaves == PanelGone) {
                EXPECT_TRUE(card->findChild<QGroupBox*>("FrameComandiAnagrafica")->isVisibleTo(card));
                for (const char* frame :
                     {"FrameAbbonamenti", "FrameNuovoAbbonamento", "FrameComandiAbbonamenti3"})
                    EXPECT_FALSE(card->findChild<QGroupBox*>(frame)->isVisibleTo(card)) << frame;
                EXPECT_FALSE(tabs()->isVisibleTo(card));
                EXPECT_EQ(box("TxtCognome")->text(), "Alfa");
            } else {
                EXPECT_EQ(face().toStdString(), before.toStdString());
            }
            // Grey (192, 192, 192) marks unknown subscriptions. Every other row expects the colour
            // seen before the act.
            EXPECT_EQ(light("ShapeStatoAbbonamenti"),
                      row.leaves == LightsUnknown ? QColor(192, 192, 192) : stato);
        };
        // Once the register is free: the card still on its member (read from the register), and the act
        // works.
        const auto again = [&] {
            // The member in hand must still be the row's member before the act is repeated.
            EXPECT_EQ(card->dati().socioInMano(), this->*row.member);
            row.works(*this);
        };
        const auto asks = [&] {
            // Rows that do not ask register no answer, so an unexpected message is left to the
            // dialogs' own checks.
            if (row.asks)
                dialogs.expectAnyMessage(Answer::Yes);
        };
        // The pieces go to actWhileRegisterHeld through designated initializers.
        // ASSERT_NO_FATAL_FAILURE ends the test at the first row that fails fatally, and
        // SCOPED_TRACE names that row.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(dialogs, {.connections = {db()},
                                                               .operation = row.operation,
                                                               .asks = asks,
                                                               .act = [&] { row.act(*this); },
                                                               .left = left,
                                                               .again = again}));
    }
}
