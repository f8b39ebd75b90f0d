/*
 * Drives the reader console window (Form3) against simulated readers, checking what each menu item
 * and F1 send to them and which messages they raise. The fixture's peer records every payload sent
 * and can answer from a script, while dialogs must be told each message it will see before the
 * step that raises it, optionally running a check while that message is open. Each test sets the
 * program's settings (on line, port working, reader count, beep and sound flags) before loading
 * the console through console(), then triggers one item and compares the transcript, the settings
 * and the line colour. The tests cover unlocking a reader, the beep and sound switches, switching
 * between on line and stand-alone, the console's hidden start, and the windows that disable it
 * until they close.
 */
#include "ReadersFixture.h"
#include "common/ProcessState.h"
#include "common/ProgramContext.h"
#include "readers/Form3.h"
#include "readers/OperazioniLettori.h"
#include "readers/ProtocolloLettori.h"

#include <QAction>
#include <QTest>
#include <optional>

using readers::Form3;
using Payloads = std::vector<QByteArray>;

namespace {

// The question F1 asks only when more than one reader is registered.
const QString kPrompt = QStringLiteral("Inserire il numero del lettore da sbloccare");
// Raised by any reader command while the reader port is marked as not working.
const QString kPorta = QStringLiteral("Impossibile comunicare con i lettori. Porta seriale non funzionante.");

class ConsoleTest : public ReadersFixture {
protected:
    // Loads the console (or finds it if already loaded) and activates it, so key clicks and items
    // reach it.
    Form3* console() {
        auto* c = platform::Forms::load<Form3>(QLatin1String(Form3::kName));
        c->activate();
        return c;
    }
    void trigger(Form3* c, const char* voce) { c->voce(QString::fromLatin1(voce))->trigger(); }
    // Pure green and pure red, the two colours the line indicator is compared against.
    const QColor verde{0x00FF00};
    const QColor rosso{0xFF0000};
};

TEST_F(ConsoleTest, F1ChoosesTheReader) {
    const struct {
        int lettori;
        std::optional<QString> risposta; // asked only with more than one reader
        int sbloccato;                   // 0: nothing sent
    } casi[] = {
        {0, {}, 0},    {1, {}, 1},    {3, "0", 0}, {3, "4", 0}, {3, "abc", 0},
        {3, "0.6", 0}, {3, "3.4", 0}, {3, {}, 0},  {3, "2", 2}, {3, "2.5", 2},
    };
    Form3* c = console();
    for (const auto& caso : casi) {
        // The reader count is reset before each case, then the case's readers are registered as
        // "0n" with serial "00000n".
        common::ImpostazioniProgramma.NumeroLettori = 0;
        for (int n = 1; n <= caso.lettori; ++n)
            lettore(n, QStringLiteral("0%1").arg(n), QStringLiteral("00000%1").arg(n));
        peer->clearTranscript();
        if (caso.lettori > 1)
            dialogs.expectInput(kPrompt, caso.risposta);
        // F1 works whatever control has the focus.
        QTest::keyClick(c->control(QStringLiteral("Command1")), Qt::Key_F1);
        Payloads attesi;
        // For reader 2 the payload is "02000002K110000000"; a case that expects nothing expects an
        // empty transcript.
        if (caso.sbloccato)
            attesi.push_back(QByteArray("0") + QByteArray::number(caso.sbloccato) + "00000" +
                             QByteArray::number(caso.sbloccato) + "K110000000");
        EXPECT_EQ(peer->payloads(), attesi)
            << caso.lettori << " " << caso.risposta.value_or("cancel").toStdString();
    }
    // No case raises a message: refused answers and cancels are silent.
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(ConsoleTest, UnlockWithThePortClosedIsRefused) {
    common::ImpostazioniProgramma.PortaLettoriFunzionante = false;
    lettore(1, "01", "000001");
    Form3* c = console();
    dialogs.expectMessage(kPorta);
    // The key goes to the form itself this time; with the port not working nothing reaches the
    // readers.
    QTest::keyClick(c, Qt::Key_F1);
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_TRUE(peer->transcript().empty());
}

TEST_F(ConsoleTest, BeepAndSoundSwitches) {
    common::BeepAttivo = false;
    common::SuonoAttivo = true;
    Form3* c = console();
    // On loading, the marks follow the flags: beep off marks "Off", sound on marks "mnuSuonoOn".
    EXPECT_TRUE(c->voce("Off")->isChecked());
    EXPECT_FALSE(c->voce("On")->isChecked());
    EXPECT_TRUE(c->voce("mnuSuonoOn")->isChecked());
    EXPECT_FALSE(c->voce("mnuSuonoOff")->isChecked());

    const struct {
        const char* voce;
        const char* coppia;
        bool* flag;
        bool prima;
        const char* messaggio;
        bool avviso;
    } casi[] = {
        {"On", "Off", &common::BeepAttivo, true, "Beep già attivo.", true},
        {"On", "Off", &common::BeepAttivo, false, "Beep attivo.", false},
        {"Off", "On", &common::BeepAttivo, false, "Beep già non attivo.", true},
        {"Off", "On", &common::BeepAttivo, true, "Beep non attivo.", false},
        {"mnuSuonoOn", "mnuSuonoOff", &common::SuonoAttivo, true, "Suono già attivo.", true},
        {"mnuSuonoOn", "mnuSuonoOff", &common::SuonoAttivo, false, "Suono attivo.", false},
        {"mnuSuonoOff", "mnuSuonoOn", &common::SuonoAttivo, false, "Suono già non attivo.", true},
        {"mnuSuonoOff", "mnuSuonoOn", &common::SuonoAttivo, true, "Suono non attivo.", false},
    };
    for (const auto& caso : casi) {
        *caso.flag = caso.prima;
        // The marks stand on the other item, so each case shows the mark moving.
        c->voce(caso.voce)->setChecked(false);
        c->voce(caso.coppia)->setChecked(true);
        // Choosing the state that is already set warns with "già" (Exclamation, "Attenzione");
        // otherwise it informs (Information, "Messaggio"). Either way the flag ends up matching
        // the item.
        dialogs.expectMessage(QString::fromUtf8(caso.messaggio));
        trigger(c, caso.voce);
        const auto& m = dialogs.messages().back();
        EXPECT_EQ(m.icon, caso.avviso ? platform::Icon::Exclamation : platform::Icon::Information)
            << caso.messaggio;
        EXPECT_EQ(m.title, caso.avviso ? QStringLiteral("Attenzione") : QStringLiteral("Messaggio"));
        // Items whose names end in "On" turn their flag on, the others turn it off.
        const bool voluto = QByteArray(caso.voce).endsWith("On");
        EXPECT_EQ(*caso.flag, voluto) << caso.messaggio;
        EXPECT_TRUE(c->voce(caso.voce)->isChecked()) << caso.messaggio;
        EXPECT_FALSE(c->voce(caso.coppia)->isChecked()) << caso.messaggio;
    }
}

TEST_F(ConsoleTest, SwitchOnLineReportsTheSilentReaderAndWaitsForReader1) {
    common::ImpostazioniProgramma.OnLine = false;
    treLettori();
    using R = LettoriSimulati;
    // Reader 1 answers its first status request, is then silent twice and answers on the third
    // retry. This is why the transcript ends with three more "01000001D".
    peer->copione("01000001D", {R::stato('S'), R::silenzio(), R::silenzio(), R::stato('S')});
    peer->sempre("02000002D", R::silenzio());
    Form3* c = console();
    bool disabilitata = false;
    // The console must be disabled while the failure message for the silent reader is open.
    dialogs
        .expectMessage(QStringLiteral(
            "La periferica situata presso palestra non risponde.Impossibile commutarne lo stato"))
        .whileOpen([&] { disabilitata = !c->isEnabled(); });
    dialogs.expectMessage(QStringLiteral("Programmazione effettuata."));
    trigger(c, "online");
    EXPECT_TRUE(disabilitata);
    EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::Critical);
    EXPECT_EQ(dialogs.messages().front().title, QStringLiteral("Errore"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    // Each reader gets a status request and then E10, even the silent one. After that only reader
    // 1 is polled until it answers.
    EXPECT_EQ(peer->payloads(), (Payloads{"01000001D", "01000001E10", "02000002D", "02000002E10", "03000003D",
                                          "03000003E10", "01000001D", "01000001D", "01000001D"}));
    EXPECT_TRUE(common::ImpostazioniProgramma.OnLine);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(c->coloreLinea(), verde);
    // The wait window Form24 must not still be loaded once the switch is done.
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
}

TEST_F(ConsoleTest, SwitchOnLineFailsAfterElevenSilences) {
    common::ImpostazioniProgramma.OnLine = false;
    // The spaces around the location are trimmed in the message: "presso ingresso non risponde".
    lettore(1, "01", "000001", " ingresso ");
    peer->sempre("01000001D", LettoriSimulati::silenzio());
    Form3* c = console();
    dialogs.expectMessage(
        QStringLiteral("La periferica situata presso ingresso non risponde.Impossibile commutarne lo stato"));
    dialogs.expectMessage(QStringLiteral("Errore di comunicazione."));
    trigger(c, "online");
    Payloads attesi{"01000001D", "01000001E10"};
    // After the first status request and E10, eleven more requests go unanswered before "Errore di
    // comunicazione." and the switch is abandoned.
    attesi.insert(attesi.end(), 11, "01000001D");
    EXPECT_EQ(peer->payloads(), attesi);
    EXPECT_FALSE(common::ImpostazioniProgramma.OnLine);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(c->coloreLinea(), rosso);
}

TEST_F(ConsoleTest, ModeCommandsRefuse) {
    const struct {
        const char* voce;
        bool onLine;
        bool porta;
        const char* messaggio;
    } casi[] = {
        {"online", true, true, "On line già attivo."},
        {"online", false, false, "Impossibile comunicare con i lettori. Porta seriale non funzionante."},
        {"offline", false, true, "Stand Alone già attivo."},
        {"offline", true, false, "Impossibile comunicare con i lettori. Porta seriale non funzionante."},
        {"prgdatabase", true, true, "Impossibile scaricare il database con l'On Line attivo."},
        {"prgdatabase", false, false, "Impossibile comunicare con i lettori. Porta seriale non funzionante."},
        {"prgdatabase", false, true, "Non ci sono lettori."},
        {"online", false, true, "Non ci sono lettori."},
    };
    Form3* c = console();
    // Each refusal is an Exclamation titled "Attenzione" and leaves OnLine as it was.
    for (const auto& caso : casi) {
        common::ImpostazioniProgramma.OnLine = caso.onLine;
        common::ImpostazioniProgramma.PortaLettoriFunzionante = caso.porta;
        dialogs.expectMessage(QString::fromUtf8(caso.messaggio));
        trigger(c, caso.voce);
        EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Exclamation) << caso.messaggio;
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
        EXPECT_EQ(common::ImpostazioniProgramma.OnLine, caso.onLine) << caso.messaggio;
    }
    // The switch to on line with no reader colours the indicator green, then follows OnLine.
    EXPECT_EQ(c->coloreLinea(), rosso);
    // No refused command sends anything to the readers.
    EXPECT_TRUE(peer->transcript().empty());
}

TEST_F(ConsoleTest, StandAloneWithNoReaderIsSetBeforeTheMessage) {
    common::ImpostazioniProgramma.OnLine = true;
    Form3* c = console();
    EXPECT_EQ(c->coloreLinea(), verde);
    // The check runs while the message is open: OnLine is already false and the indicator already
    // red.
    dialogs.expectMessage(QStringLiteral("Non ci sono lettori.")).whileOpen([&] {
        EXPECT_FALSE(common::ImpostazioniProgramma.OnLine);
        EXPECT_EQ(c->coloreLinea(), rosso);
    });
    trigger(c, "offline");
    EXPECT_FALSE(common::ImpostazioniProgramma.OnLine);
}

TEST_F(ConsoleTest, StartLoadsTheConsoleHiddenWithTheLineState) {
    common::ImpostazioniProgramma.OnLine = true;
    // Asking for the line state loads the console without showing it, opens the reader bus and
    // colours the indicator from OnLine.
    common::programma().statoLinea();
    auto* c = platform::Forms::find<Form3>(QLatin1String(Form3::kName));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->coloreLinea(), verde);
    EXPECT_TRUE(readers::busAperto());
    // The hidden entries stay hidden.
    for (const char* voce : {"modalita", "scarico", "prgdatabase"})
        EXPECT_FALSE(c->voce(QString::fromLatin1(voce))->isVisible()) << voce;
    EXPECT_TRUE(c->voce("storico")->isVisible());
}

TEST_F(ConsoleTest, CloseBoxHidesTheConsoleAndKeepsItLoaded) {
    Form3* c = console();
    // The close box only hides the console: it stays loaded and the reader bus stays open.
    c->close();
    EXPECT_TRUE(platform::Forms::isLoaded(QLatin1String(Form3::kName)));
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(readers::busAperto());
}

TEST_F(ConsoleTest, HistoryOpensTheRegisteredWindow) {
    Form3* c = console();
    // A stand-in for the history, which leaves the wait window to the opener.
    platform::Forms::registerForm(QStringLiteral("Form7"),
                                  [] { return new platform::Form(QStringLiteral("Form7")); });
    trigger(c, "storico");
    // The console stays disabled while Form7 is loaded and comes back when Form7 is unloaded.
    EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(platform::Forms::isLoaded(QStringLiteral("Form24")));
    ASSERT_TRUE(platform::Forms::find(QStringLiteral("Form7")));
    platform::Forms::unload(QStringLiteral("Form7"));
    EXPECT_TRUE(c->isEnabled());
}

} // namespace

namespace {

// Form4 disables the console, and its CmdEsci both unloads it and re-enables the console.
TEST_F(ConsoleTest, RegistryWindowsDisableTheConsoleUntilTheyClose) {
    Form3* c = console();
    trigger(c, "nuovo_lettore");
    auto* f4 = platform::Forms::find(QStringLiteral("Form4"));
    ASSERT_TRUE(f4);
    EXPECT_FALSE(c->isEnabled());
    QTest::mouseClick(f4->control(QStringLiteral("CmdEsci")), Qt::LeftButton);
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form4")));
    EXPECT_TRUE(c->isEnabled());
}

} // namespace
