// The chip-card commands of the members' card against the simulated reader and card: the write of
// a blank card and the rewrite, a refusal at every step of both, the reset, the reading view, "Leggi
// carta", the prepaid PIN and recharge, the history and the site-identifier dialog.
#include "ChildDesk.h"
#include "EngineWords.h"
#include "Fixture.h"
#include "HeldRegister.h"
#include "Rows.h"
#include "SimulatedDevices.h"
#include "WindowClick.h"
#include "WindowFace.h"
#include "XServer.h"
#include "cards/CodiciCarta.h"
#include "cards/Form18.h"
#include "cards/Form19.h"
#include "cards/Prepagato.h"
#include "cards/StatoCarte.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace cards;

namespace {

// The box every write or rewrite ends with when it succeeds; on success the tests pass it to
// write() as the only expected box. The expected texts are compared with what the program shows,
// so each one has to match the program's wording character for character.
const QString kFatto = QStringLiteral("Aggiornamento effettuato.");
// The first box of a refused byte write. The table of refusals below always follows it with the
// box of the step that was refused.
const QString kFallita = QStringLiteral("Scrittura fallita");
// The box that follows kFallita when the badge digits erased, the prepaid block or the initialised
// mark of a blank card is refused.
const QString kPredisporre = QStringLiteral("Errore nel predisposrre la carta la carta !!!");
// The box that follows kFallita when a data byte is refused, for example the site code, the date
// of writing or the passages.
const QString kDati = QStringLiteral("Dati non aggiornati.");
const QString kPassword = QStringLiteral("Aggiornamento della password sbagliato.");
// The question asked when the card carries another site's code. The test of another site's card
// checks both answers: No leaves the memory as it was, and Yes clears the credit but keeps the PIN
// bytes.
const QString kAltroSito =
    QStringLiteral("L'identificativo della carta e quello del programma sono diversi. "
                   "Premendo SI tutti i dati del prepagato eventualmente presenti sulla "
                   "carta verranno cancellati. Continuare ?");

// Each test gets fresh registers in the fixture's folder, the members' card shown and active on
// member 7, and a blank card in the simulated reader on the port the settings name.
class ChipCommandsTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // With the clock fixed, the date bytes 05 03 24 written on the card and the dates shown in
        // the forms and stored in the rows can be expected exactly.
        fixedClock->set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        auto& s = common::ImpostazioniProgramma;
        s.Foto = folder.path();
        s.Seriale = kPort;
        // With Chip false, the site-identifier dialog refuses to open, as the last part of the
        // site-number test shows.
        s.Chip = true;
        // The site code whose bytes 0x21 0x43 expectValidCard looks for at 0x05D..0x05E.
        s.CodiceChip = QStringLiteral("2143");
        TempiLinea& t = statoCarte().tempi;
        // The simulated reader always answers: generous times cost nothing.
        t.primaRispostaBreve = 3000;
        t.primaRispostaLunga = 3000;
        t.estensioneGate = 1000;
        // Both registers are opened before the card form is shown. TearDown closes them after
        // Fixture::TearDown.
        platform::openDatabase(QLatin1String(common::kMainConnection),
                               path(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
        platform::openDatabase(QLatin1String(common::kReportsConnection),
                               path(QStringLiteral("ReportsRidevoRereruza.mdb")),
                               common::reportsMigrations());
        // EmptyRegisterTest overrides withMember() to show the card on an empty register. The
        // badge "0042" is what the written card number bytes 00 00 42 carry.
        if (withMember())
            addMember(7, QStringLiteral("Rossi"), QStringLiteral("Anna"), QStringLiteral("0042"));
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        // An ASSERT here returns only from SetUp. The test body still runs, so a null card fails
        // there at its first use.
        ASSERT_NE(card, nullptr);
        card->activate();
        // The card goes in last, so every test starts from a blank card with no session open.
        reader.insert(blank());
    }
    void TearDown() override {
        Fixture::TearDown();
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        platform::closeDatabase(QLatin1String(common::kReportsConnection));
    }
    // Hook for derived fixtures: whether SetUp adds member 7 before the card form opens.
    virtual bool withMember() const { return true; }

    static QSqlDatabase db() { return QSqlDatabase::database(QLatin1String(common::kMainConnection)); }
    static void addMember(int codice, const QString& cognome, const QString& nome, const QString& badge) {
        testsupport::insertRow(
            db(), QStringLiteral("Anagrafica"),
            {{"CodiceVisivo", codice}, {"Cognome", cognome}, {"Nome", nome}, {"NumeroBadge", badge}});
    }
    // Every other byte keeps ChipCard's default. The two bytes set here, 0x03A and 0x0AD, are
    // among the inputs that expectValidCard feeds to the password derivation.
    static ChipCard blank() {
        ChipCard c;
        c.memory[0x03A] = 0x11;
        c.memory[0x0AD] = 0x33;
        return c;
    }

    // Looks the command up by the QAction's object name in the card's menu bar. An ASSERT in this
    // void helper returns only from the helper, so the calling test goes on.
    void trigger(const char* name) {
        auto* a = card->findChild<QMenuBar*>()->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // The "Leggi carta" button, found by its object name.
    void leggiCarta() { card->findChild<QPushButton*>(QStringLiteral("CmdLeggiBadgedachip"))->click(); }
    // The card taken out and put back: refusals dropped, its session closed.
    void reinsert() {
        // The card is changed on a copy and only takes effect when insert() puts it back. Memory
        // and password are kept, so the card stays as the last command left it.
        ChipCard c = reader.card();
        c.refused.clear();
        c.refusedValues.clear();
        c.refuseNewPassword = false;
        c.refuseFactoryReset = false;
        // The next command has to present the password again, as it would on a card just put in.
        c.unlocked = false;
        reader.insert(c);
    }
    // Adds to the refusals the card already has. Only this value is refused at the address; other
    // values written there are still taken.
    void refuseValue(int address, int value) {
        ChipCard c = reader.card();
        c.refusedValues.insert({address, value});
        reader.insert(c);
    }
    // Both ends are included: bytes(0x061, 0x063) returns three values.
    std::vector<int> bytes(int from, int to) const {
        std::vector<int> r;
        for (int a = from; a <= to; ++a)
            r.push_back(reader.byte(a));
        return r;
    }
    // Writes straight into the simulated memory, without the program, so a test can set up a
    // credit or a PIN mask before a command runs.
    void setBytes(int from, const std::vector<int>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            reader.setByte(from + static_cast<int>(i), values[i]);
    }
    // Queues each box in order and then runs the write. A box the program never shows stays
    // pending, which the refusal table checks with dialogs.pending().
    void write(const QStringList& boxes) {
        for (const QString& b : boxes)
            dialogs.expectMessage(b);
        trigger("chipscrittura");
    }

    // A written card: the mark, the site, the check value over its bytes and the derived password.
    void expectValidCard() {
        const ChipCard c = reader.card();
        const auto m = [&c](int a) { return c.memory[static_cast<std::size_t>(a)]; };
        // 0x00 at 0x060 is the initialised mark. A reset puts 0xFF back there, as the reset test
        // shows.
        EXPECT_EQ(m(0x060), 0x00);
        EXPECT_EQ(bytes(0x05D, 0x05E), (std::vector<int>{0x21, 0x43}));
        // The card number bytes carry the badge's digits as hex digits: badge "0042" gives 00 00
        // 42, and the reading test's 01 23 reads as badge 123.
        EXPECT_EQ(bytes(0x061, 0x063), (std::vector<int>{0x00, 0x00, 0x42}));
        // Built as the program builds its own codes. The derived password and check value match
        // only while test and program use the same key.
        const CodiciCarta codici;
        // The password is derived from seven card bytes: the card number's two lower bytes, the
        // first date byte, and 0x03A, 0x03B, 0x0AD and 0x0AE. The card expects the first two
        // result bytes as four upper-case hex digits; for example 0x12 and 0xAB give "12AB".
        const auto pw = derivaPasswordCarta(
            {m(0x062), m(0x063), m(0x064), m(0x03A), m(0x03B), m(0x0AD), m(0x0AE)}, codici.chiave);
        EXPECT_EQ(c.password, QStringLiteral("%1%2")
                                  .arg(pw[0], 2, 16, QLatin1Char('0'))
                                  .arg(pw[1], 2, 16, QLatin1Char('0'))
                                  .toUpper());
        // The check value covers the site code, the card number, the date and 0x040..0x042. Its
        // seven bytes are stored at 0x050..0x056, which is the "check value" step that the refusal
        // table refuses.
        const auto cc = derivaCodiceControllo(
            {m(0x05D), m(0x05E), m(0x062), m(0x063), m(0x064), m(0x065), m(0x040), m(0x041), m(0x042)},
            codici.chiave);
        EXPECT_EQ(bytes(0x050, 0x056), std::vector<int>(cc.begin(), cc.end()));
    }
    // After any command, whether it succeeded or failed, the card form has to be back: no Form22
    // left, and the card visible and enabled.
    void expectCardGivenBack() {
        EXPECT_EQ(platform::Forms::find(QStringLiteral("Form22")), nullptr);
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(card->isVisible());
    }
    // Returns null when the form is not shown. Callers dereference the result straight away, so
    // they use it only on forms they know are open.
    QLineEdit* box(const char* form, const char* name) {
        auto* f = platform::Forms::find(QLatin1String(form));
        return f ? f->control<QLineEdit>(QLatin1String(name)) : nullptr;
    }
    void click(const char* form, const char* name) {
        auto* f = platform::Forms::find(QLatin1String(form));
        ASSERT_NE(f, nullptr) << form;
        f->control<QPushButton>(QLatin1String(name))->click();
    }
    // Saves name.png only when SCREENSHOT_DIR is set. Otherwise it does nothing, so it never
    // affects the test's result.
    static void screenshot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }

    // The simulated reader listens on the port set in SetUp, so the program's line reaches it.
    ChipReader reader{kPort, 0};
    members::FrmSchedeUtenti* card = nullptr;
};

} // namespace

// A blank card written whole, with every block checked, then rewritten on the same site with a
// credit and PIN bytes already on it.
TEST_F(ChipCommandsTest, BlankCardWrittenWholeThenRewrittenKeepingCreditAndPin) {
    write({kFatto});
    expectCardGivenBack();
    EXPECT_EQ(reader.byte(0x060), 0x00);
    // The card number 00 00 42 comes from badge "0042", and 05 03 24 is the fixed clock's date.
    EXPECT_EQ(bytes(0x061, 0x066), (std::vector<int>{0x00, 0x00, 0x42, 0x05, 0x03, 0x24}));
    // The byte the refusal table's "date of writing" step writes.
    EXPECT_EQ(reader.byte(0x0A9), 0x20);
    // The values of the table's "passages" and "weekdays" steps.
    EXPECT_EQ(bytes(0x040, 0x042), (std::vector<int>{0x00, 0x01, 0x7F}));
    EXPECT_EQ(bytes(0x044, 0x04F), std::vector<int>(12, 0xFF));
    // A blank card's first write leaves no credit.
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0, 0, 0}));
    // 0x05F and 0x0AA..0x0AB are the PIN bytes the rewrite keeps. 0xFF at 0x0AB is the full try
    // mask that the PIN test counts down.
    EXPECT_EQ(reader.byte(0x05F), 0xFF);
    EXPECT_EQ(bytes(0x0AA, 0x0AB), (std::vector<int>{0xFF, 0xFF}));
    EXPECT_EQ(bytes(0x0B8, 0x0BD), (std::vector<int>{0, 0, 4, 6, 6, 0}));
    EXPECT_EQ(bytes(0x0C3, 0x0C5), (std::vector<int>{0x00, 0x12, 0x34}));
    expectValidCard();

    // Same site: no question, credit and PIN bytes kept.
    setBytes(0x0C6, {0x00, 0x03, 0xE8});
    // Made as if the member had set a PIN, so the rewrite has PIN bytes to keep.
    setBytes(0x05F, {0x12});
    setBytes(0x0AA, {0x34, 0x3F});
    // A new session, as every command needs after the previous one closed.
    reinsert();
    // On the same site only kFatto is expected. An unexpected kAltroSito would fail the test.
    write({kFatto});
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x03, 0xE8}));
    EXPECT_EQ(bytes(0x0AA, 0x0AB), (std::vector<int>{0x34, 0x3F}));
    EXPECT_EQ(reader.byte(0x05F), 0x12);
    expectValidCard();
}

// The first write runs under site "1111", so the card carries another site's code once the setting
// goes back to "2143".
TEST_F(ChipCommandsTest, CardOfAnotherSiteAskedAboutBeforeItsCreditIsCleared) {
    common::ImpostazioniProgramma.CodiceChip = QStringLiteral("1111");
    write({kFatto});
    setBytes(0x0C6, {0x00, 0x03, 0xE8});
    setBytes(0x05F, {0x12});
    setBytes(0x0AA, {0x34, 0x3F});
    common::ImpostazioniProgramma.CodiceChip = QStringLiteral("2143");

    reinsert();
    const ChipCard before = reader.card();
    // No: nothing at all is written, so the whole memory equals the snapshot.
    dialogs.expectMessage(kAltroSito, platform::Answer::No);
    trigger("chipscrittura");
    EXPECT_EQ(reader.card().memory, before.memory);
    // The question's default button is checked to be the second one.
    EXPECT_EQ(dialogs.messages().back().defaultButton, 2);
    expectCardGivenBack();

    reinsert();
    // The question is queued before write() adds kFatto, because the boxes are expected in the
    // order they are shown.
    dialogs.expectMessage(kAltroSito, platform::Answer::Yes);
    write({kFatto});
    // Yes clears the credit only: the PIN bytes stay, and the card is rewritten valid for this
    // site.
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(reader.byte(0x05F), 0x12);
    EXPECT_EQ(bytes(0x0AA, 0x0AB), (std::vector<int>{0x34, 0x3F}));
    expectValidCard();
}

// A write refused at each step, on a blank card and on one already written. Each case checks the
// boxes shown and that the next clean write makes the card valid again.
TEST_F(ChipCommandsTest, EveryStepRefusedLeavesACardTheNextWriteMakesValid) {
    struct Caso {
        const char* step;
        // Cases with written true first write the card whole and put it back, so the refused step
        // is one of the rewrite's.
        bool written; // the rewrite list rather than the blank one
        int address;  // its first byte refused (value -1: any value)
        int value;
        int change; // 1: the new password refused, 2: the factory reset refused
        QStringList boxes;
    };
    const Caso casi[] = {
        {"badge digits erased", false, 0x0B4, 0xFF, 0, {kFallita, kPredisporre}},
        {"prepaid block", false, 0x0AB, 0xFF, 0, {kFallita, kPredisporre}},
        {"credit cleared", false, 0x0C6, 0x00, 0, {kFallita, kDati}},
        {"site code", false, 0x05D, 0x21, 0, {kFallita, kDati}},
        {"date of writing", false, 0x0A9, 0x20, 0, {kFallita, kDati}},
        {"certificate", false, 0x033, 0xFF, 0, {kFallita, kDati}},
        {"reserved", false, 0x034, 0xFF, 0, {kFallita, kDati}},
        {"passages", false, 0x040, 0x00, 0, {kFallita, kDati}},
        {"card number", false, 0x061, 0x00, 0, {kFallita, kDati}},
        {"weekdays", false, 0x042, 0x7F, 0, {kFallita, kDati}},
        {"badge digits", false, 0x0B4, 0x00, 0, {kFallita, kDati}},
        {"check value", false, 0x050, -1, 0, {kFallita, kPassword}},
        {"password", false, 0, 0, 1, {kPassword}},
        {"initialised mark", false, 0x060, 0x00, 0, {kFallita, kPredisporre}},
        {"blank mark", true, 0x060, 0xFF, 0, {kFallita, kPassword}},
        {"factory password", true, 0, 0, 2, {kPassword}},
        {"site code", true, 0x05D, 0x21, 0, {kFallita, kDati}},
        {"date of writing", true, 0x0A9, 0x20, 0, {kFallita, kDati}},
        {"certificate", true, 0x033, 0xFF, 0, {kFallita, kDati}},
        {"reserved", true, 0x034, 0xFF, 0, {kFallita, kDati}},
        {"passages", true, 0x040, 0x00, 0, {kFallita, kDati}},
        {"card number", true, 0x061, 0x00, 0, {kFallita, kDati}},
        {"weekdays", true, 0x042, 0x7F, 0, {kFallita, kDati}},
        {"badge digits", true, 0x0B4, 0x00, 0, {kFallita, kDati}},
        {"check value", true, 0x050, -1, 0, {kFallita, kPassword}},
        {"password", true, 0, 0, 1, {kPassword}},
        {"initialised mark", true, 0x060, 0x00, 0, {kFallita, kDati}},
    };
    // Each case starts from a fresh blank card, so no refusal or partial write carries over from
    // the case before.
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.step) + (c.written ? " (rewrite)" : " (blank)"));
        reader.insert(blank());
        if (c.written) {
            write({kFatto});
            reinsert();
        }
        // A password change (1 or 2) takes the place of a byte refusal. A negative value refuses
        // the address whatever is written to it; otherwise only that value is refused.
        ChipCard card = reader.card();
        if (c.change == 1)
            card.refuseNewPassword = true;
        else if (c.change == 2)
            card.refuseFactoryReset = true;
        else if (c.value < 0)
            card.refused.insert(c.address);
        else
            card.refusedValues.insert({c.address, c.value});
        reader.insert(card);
        write(c.boxes);
        expectCardGivenBack();
        // Every expected box was shown and none is left over.
        EXPECT_EQ(dialogs.pending(), 0);

        // Putting the card back drops the refusals. The clean write has to start from whatever the
        // failed one left, and expectValidCard checks the result.
        reinsert();
        write({kFatto});
        expectValidCard();
        // Clears the record of boxes, so the next case is judged on its own boxes.
        dialogs.clear();
    }
}

// A reset takes a written card back to blank but keeps its credit. The next write asks whether to
// keep that credit, and both answers are checked.
TEST_F(ChipCommandsTest, ResetTakesTheCardBackToBlankAndAWriteAsksAboutItsCredit) {
    // Resetting a card that is already blank only says so.
    dialogs.expectMessage(QStringLiteral("La carta è vergine !!!"));
    trigger("chipreset");
    expectCardGivenBack();

    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "cleared");
        reader.insert(blank());
        write({kFatto});
        // 0x0009C4 is 2500 cents, which the write's question later shows as 25,00 euro.
        setBytes(0x0C6, {0x00, 0x09, 0xC4});
        reinsert();
        dialogs.expectMessage(QStringLiteral("Reset effettuato !!!"));
        trigger("chipreset");
        // After a reset the mark is 0xFF, the password is the factory "FFFF", the card number
        // bytes are FF and the credit bytes are untouched.
        EXPECT_EQ(reader.byte(0x060), 0xFF);
        EXPECT_EQ(reader.card().password, QStringLiteral("FFFF"));
        EXPECT_EQ(bytes(0x061, 0x063), (std::vector<int>{0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x09, 0xC4}));

        reinsert();
        // Leggi carta on a reset card says it is blank and shows no prepaid frame.
        dialogs.expectMessage(QStringLiteral("Carta vergine !!!"));
        leggiCarta();
        EXPECT_FALSE(card->findChild<QGroupBox*>(QStringLiteral("FramePrepagato"))->isVisible());

        reinsert();
        dialogs.expectMessage(
            QStringLiteral("La carta contiene un credito prepagato di 25,00 euro. Mantenerlo sulla carta ?"),
            keep ? platform::Answer::Yes : platform::Answer::No);
        write({kFatto});
        // Yes keeps the three credit bytes; No writes them as zero.
        EXPECT_EQ(bytes(0x0C6, 0x0C8),
                  keep ? (std::vector<int>{0x00, 0x09, 0xC4}) : (std::vector<int>{0, 0, 0}));
        expectValidCard();
    }
}

// The reading view filled from the card, closed once with Ok and once by closing the window; the
// session ends both ways.
TEST_F(ChipCommandsTest, ReadingViewShowsTheCardUntilOkOrClose) {
    write({kFatto});
    // 0x0004D2 is 1234 cents, which the view shows as "12,34" in Text11.
    setBytes(0x0C6, {0x00, 0x04, 0xD2});
    for (const bool byOk : {true, false}) {
        SCOPED_TRACE(byOk ? "Ok" : "closed");
        reinsert();
        bool seen = false;
        // trigger() returns only after the view is gone, so the checks run from this timer while
        // the view is up.
        QTimer poll; // the view comes up once the card is read, however long that takes
        poll.setInterval(20);
        // The timer does nothing until Form19 is visible, then stops itself, so the checks and the
        // close run once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* f = platform::Forms::find<Form19>(QStringLiteral("Form19"));
            if (!f || !f->isVisible())
                return;
            poll.stop();
            seen = true;
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Lettura carta chip"));
            // Text1 shows the card number bytes 00 00 42 as six digits, and Text3 shows the bytes
            // 00 01 at 0x040..0x041.
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("000042"));
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text2"))->text(), QStringLiteral("05/03/2024"));
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text10"))->text(), QStringLiteral("Not present"));
            EXPECT_FALSE(f->control<QLineEdit>(QStringLiteral("Text10"))->isEnabled());
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text3"))->text(), QStringLiteral("0001"));
            EXPECT_TRUE(f->control<QCheckBox>(QStringLiteral("Check7"))->isChecked());
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text4"))->text(), QStringLiteral("##:##"));
            EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("Text11"))->text(), QStringLiteral("12,34"));
            // The card stays disabled as long as the view is up.
            EXPECT_FALSE(card->isEnabled());
            screenshot(f, "Form19");
            if (byOk)
                f->control<QPushButton>(QStringLiteral("Command1"))->click();
            else
                f->close();
        });
        poll.start();
        trigger("chiplettura");
        EXPECT_TRUE(seen);
        // Whichever way the view closed, it is unloaded, the card session is closed and the card
        // is usable again.
        EXPECT_EQ(platform::Forms::find(QStringLiteral("Form19")), nullptr);
        EXPECT_FALSE(statoCarte().SessioneCarta);
        expectCardGivenBack();
    }
}

// Leggi carta finds the member by the card number: first an unassigned number, then the same
// number once a member with that badge exists.
TEST_F(ChipCommandsTest, LeggiCartaFindsTheMemberByTheCardNumber) {
    write({kFatto});
    // Card number bytes 01 23 read as badge 123. The credit 0x0001F4 is 500 cents, which the frame
    // shows as "05,00".
    setBytes(0x062, {0x01, 0x23});
    setBytes(0x0C6, {0x00, 0x01, 0xF4});
    reinsert();
    // Clears the transcript so that payloads() holds only what this read sends.
    reader.clearTranscript();
    dialogs.expectMessage(QStringLiteral("Badge 123 Non assegnato"));
    leggiCarta();
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::None);
    // No member is found, so the card stays on the member it showed before.
    EXPECT_EQ(card->testoNumeroBadge(), QStringLiteral("0042"));
    EXPECT_FALSE(card->findChild<QGroupBox*>(QStringLiteral("FramePrepagato"))->isVisible());
    expectCardGivenBack();
    for (const QString& p : reader.payloads()) // a read never presents a password nor writes
        EXPECT_TRUE(p == QStringLiteral("Q") || p.endsWith(QLatin1Char('E'))) << p.toStdString();

    // Badge "0123" matches the card's 123. Refreshing the data is what lets the card form see the
    // new row.
    addMember(8, QStringLiteral("Bianchi"), QStringLiteral("Luca"), QStringLiteral("0123"));
    card->dati().DataAnagrafica().refresh();
    leggiCarta();
    EXPECT_EQ(card->testoNumeroBadge(), QStringLiteral("0123"));
    // Once a member is found, the prepaid frame is shown with the card's credit.
    EXPECT_TRUE(card->findChild<QGroupBox*>(QStringLiteral("FramePrepagato"))->isVisible());
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("LblValorePrepagato"))->text(),
              QStringLiteral("05,00"));
    expectCardGivenBack();
}

namespace {

// The variable that marks the child process. With it set, this test runs the card side; without
// it, the test drives the X server and starts the child.
const char* const kCardChild = "RIDEVO_CLIC_SCHEDA_SPENTA";

} // namespace

// On a real X server (an Xvfb of the test's own, the card in a child on the xcb platform, the clicks
// through XTEST): "Leggi carta" clicked once, then twice more on the greyed card while the command
// waits for the reader, which answers once the test has clicked, reads the card once. The clicks made
// while the card could not take them are dropped, not run once the card is enabled again, nor when the
// operator goes on with the mouse.
TEST_F(ChipCommandsTest, OnARealXServerClicksOnTheGreyedCardDuringACommandRunNothing) {
    if (qEnvironmentVariableIsSet(kCardChild)) {
        // A written card, so that Leggi carta has member 7's badge to find.
        write({kFatto});
        reinsert();
        // The reader's first answer waits for the test's two clicks on the greyed card to come from
        // the server, the command waiting for it as long as that takes (a wait that leaves them
        // unread, as one excluding the operator's input does, has the reader answer after a while
        // all the same).
        TempiLinea& t = statoCarte().tempi;
        // Long first-answer times keep the command waiting for as long as the held reader takes.
        t.primaRispostaBreve = 120000;
        t.primaRispostaLunga = 120000;
        reader.setDelay(1);
        // Shared pointers, so the hold's predicate owns what it reads for as long as the reader
        // keeps it.
        const auto releases = std::make_shared<ButtonReleasesSeen>();
        const auto clicked = std::make_shared<bool>(false);
        // Counts every progress window shown, that is every command started, including any that a
        // dropped click would start.
        int commands = 0;
        SchermoCarte& screen = schermoCarte();
        // The fixture's hook is kept and called first, so the events are still recorded.
        const auto shown = screen.mostraAvanzamento;
        screen.mostraAvanzamento = [&](const QString& text) {
            shown(text);
            // The parent waits for "comando 1" before its two clicks on the greyed card.
            childSays(QStringLiteral("comando %1").arg(++commands));
            if (commands == 1)
                reader.holdLaterUntil([releases, clicked, since = releases->count(),
                                       told = QElapsedTimer()]() mutable {
                    if (!*clicked && !told.isValid() && childToldToGoOn())
                        told.start();
                    *clicked = *clicked ||
                               (told.isValid() && (releases->count() >= since + 2 || told.elapsed() > 10000));
                    return *clicked;
                });
        };
        // The button's global centre is right only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
        auto* read = card->findChild<QPushButton*>(QStringLiteral("CmdLeggiBadgedachip"));
        const QPoint centre = read->mapToGlobal(read->rect().center());
        // The parent splits this line on spaces and expects exactly three parts.
        childSays(QStringLiteral("pronto %1 %2").arg(centre.x()).arg(centre.y()));
        // The card given back: the operator moves the mouse on, and whatever the clicks made meanwhile
        // would start has had a second to start.
        const auto givenBack = [&] {
            QElapsedTimer idle;
            idle.start();
            return QTest::qWaitFor(
                [&] {
                    if (!*clicked || !card->isEnabled())
                        idle.restart();
                    return idle.elapsed() > 1000;
                },
                240000);
        };
        ASSERT_TRUE(givenBack());
        childSays(QStringLiteral("restituita"));
        // Waits while the parent moves the mouse and says to go on, then waits for a second quiet
        // second.
        ASSERT_TRUE(QTest::qWaitFor(childToldToGoOn, 120000));
        ASSERT_TRUE(givenBack());
        // The parent expects "comandi 1": the two greyed clicks started nothing.
        childSays(QStringLiteral("comandi %1").arg(commands));
        EXPECT_EQ(card->testoNumeroBadge(), QStringLiteral("0042"));
        // The child's run of the test ends here; the rest is the parent's.
        return;
    }
    const XServer x;
    // An empty display name means no X server came up.
    ASSERT_FALSE(x.display().isEmpty()) << "no X server: Xvfb is installed by scripts/deps.sh";
    // Runs only this test in the child, with the marker set to "1" and the environment pointed at
    // this X server.
    ChildDesk desk(kCardChild, QStringLiteral("1"), QStringLiteral("ChipCommandsTest.OnARealXServer*"),
                   [&x](QProcessEnvironment& env) { x.placeChild(env); });
    const QStringList at = desk.line("pronto ", 120000).split(QLatin1Char(' '));
    ASSERT_EQ(at.size(), 3) << "the card did not come up on the X server";
    // xdotool's arguments: move to the button's centre and click button 1.
    const QStringList click{"mousemove", at[1], at[2], "click", "1"};
    ASSERT_TRUE(x.operatorDoes(click)) << "xdotool is installed by scripts/deps.sh";
    // The clicks that follow have to land while the first command holds the card greyed.
    ASSERT_TRUE(desk.wrote("comando 1", 120000));
    ASSERT_TRUE(x.operatorDoes(click));
    ASSERT_TRUE(x.operatorDoes(click));
    // Starts the child's count of releases and its ten-second bound.
    desk.goOn();
    ASSERT_TRUE(desk.wrote("restituita", 240000));
    // Moves the mouse 60 pixels down, as an operator going on would, so that any delayed click has
    // its chance to run.
    ASSERT_TRUE(x.operatorDoes({"mousemove_relative", "--", "0", "60"}));
    desk.goOn();
    EXPECT_EQ(desk.line("comandi ", 120000).toStdString(), "comandi 1");
    EXPECT_FALSE(desk.endedBySignal());
}

namespace {

// A card written for the member, ready for the prepaid commands.
class PrepaidTest : public ChipCommandsTest {
protected:
    // The card is written for member 7 and put back. Clearing the dialogs drops kFatto, so each
    // test counts only its own boxes.
    void SetUp() override {
        ChipCommandsTest::SetUp();
        write({kFatto});
        reinsert();
        dialogs.clear();
    }
    // "Carica prepagato" up to the PIN window; a card without a PIN shows the notice first.
    void openPin(bool firstUse) {
        // A card without a PIN first shows the notice; openPin(false) is for a card that already
        // has one.
        if (firstUse)
            dialogs.expectMessage(
                QStringLiteral("La carta non contiene alcun dato riguardante il prepagato.\r"
                               "     Ora il programma chiederà di inserire la password.   \r"
                               "                Attenzione a non dimenticarla !!!         "));
        trigger("prepagato");
        ASSERT_NE(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    }
    void typePin(const QString& pin) {
        // The PIN is set as text and Ok is pressed, with no keystrokes.
        box("Form21", "MaskEdBox1")->setText(pin);
        click("Form21", "Command1");
    }
    // The PIN set to 42 and the recharge form open.
    void openRecharge(bool firstUse = true) {
        openPin(firstUse);
        typePin(QStringLiteral("42"));
        ASSERT_NE(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    }
    // keyClicks goes through the box's input mask. The test relies on this when "1000,05" comes
    // out as "1.000,05".
    void typeAmount(const QString& keys) {
        QLineEdit* b = box("Form20", "MaskEdBox1");
        b->clear();
        QTest::keyClicks(b, keys);
    }
    int rows() { return count(QStringLiteral("prepagato")); }
    // The recharges begun on a card and not settled.
    int records() { return count(QStringLiteral("ricariche_sospese")); }
    // The table name is joined into the query; it is only called with fixed names.
    static int count(const QString& table) {
        QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.next();
        return q.value(0).toInt();
    }
    // The operator's keys into a box of a shown window, and the press of one of its buttons.
    void typeInto(const char* form, const char* name, const QString& keys) {
        QLineEdit* b = box(form, name);
        ASSERT_NE(b, nullptr) << name;
        b->clear();
        testsupport::clickOnWindow(b);
        for (const QChar c : keys)
            QTest::keyClick(b->window()->windowHandle(), c.toLatin1());
    }
    void press(const char* form, const char* name) {
        auto* f = platform::Forms::find(QLatin1String(form));
        ASSERT_NE(f, nullptr) << form;
        testsupport::clickOnWindow(f->control<QPushButton>(QLatin1String(name)));
    }
};

} // namespace

TEST_F(PrepaidTest, PinIsFiveDigitsAndWrongOnesUseUpTheMask) {
    openPin(true);
    // Above 65535, empty or not a number: each one gets the format box and the PIN window stays
    // open.
    for (const char* bad : {"65536", "", "a"}) {
        dialogs.expectMessage(QStringLiteral("Il formato della password non è corretto !"));
        typePin(QLatin1String(bad));
    }
    EXPECT_EQ(box("Form21", "MaskEdBox1")->echoMode(), QLineEdit::Password);
    screenshot(platform::Forms::find(QStringLiteral("Form21")), "Form21");
    // The first right PIN opens the recharge form. Command2 cancels it without writing.
    typePin(QStringLiteral("42"));
    dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
    click("Form20", "Command2");
    expectCardGivenBack();

    // Leading zeros are ignored: "00042" and "000042" are taken as the PIN 42.
    for (const char* same : {"00042", "000042"}) {
        reinsert();
        openPin(false);
        typePin(QLatin1String(same));
        ASSERT_NE(platform::Forms::find(QStringLiteral("Form20")), nullptr) << same;
        dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
        click("Form20", "Command2");
    }

    reinsert();
    openPin(false);
    const char* const texts[] = {"Sono rimasti 7 tentativi.",    "Sono rimasti 6 tentativi.",
                                 "Sono rimasti 5 tentativi.",    "Sono rimasti 4 tentativi.",
                                 "Sono rimasti 3 tentativi.",    "Sono rimasti 2 tentativi.",
                                 "E' rimasto un solo tentativo."};
    // Each wrong PIN clears one more bit of the try mask at 0x0AB, from 0xFF through 0x7F down to
    // 0x01. The eighth one makes it 0x00 and closes the PIN window.
    const int masks[] = {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    for (int i = 0; i < 7; ++i) {
        dialogs.expectMessage(QStringLiteral("Password sbagliata !!!\r") + QString::fromUtf8(texts[i]));
        typePin(QStringLiteral("65535"));
        EXPECT_EQ(reader.byte(0x0AB), masks[i]);
        // After a wrong PIN the box is empty again and the card stays disabled.
        EXPECT_EQ(box("Form21", "MaskEdBox1")->text(), QString());
        EXPECT_FALSE(card->isEnabled());
    }
    dialogs.expectMessage(QStringLiteral("Password sbagliata !!!\rNon ha più nessun tentativo !\r"
                                         "Per usare il prepagato devi resettare la carta."));
    typePin(QStringLiteral("65535"));
    EXPECT_EQ(reader.byte(0x0AB), 0x00);
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    expectCardGivenBack();

    reinsert();
    // With the mask at zero the card is refused for the prepaid before the PIN is asked.
    dialogs.expectMessage(QStringLiteral("Carta inutilizzabile per il prepagato !!!"));
    trigger("prepagato");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    expectCardGivenBack();
}

TEST_F(PrepaidTest, RightPinRestoresTheMaskAndAnotherMembersCardIsRefusedFirst) {
    openRecharge();
    dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
    click("Form20", "Command2");
    reinsert();
    // A mask with three tries used. The right PIN writes the full 0xFF back.
    reader.setByte(0x0AB, 0x1F);
    openPin(false);
    typePin(QStringLiteral("42"));
    EXPECT_EQ(reader.byte(0x0AB), 0xFF);
    dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
    click("Form20", "Command2");

    reinsert();
    // A different card number byte makes the card another member's; it is refused before the PIN
    // window opens.
    reader.setByte(0x063, 0x99);
    dialogs.expectMessage(QStringLiteral("La carta appartiene ad un altro cliente."));
    trigger("prepagato");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    expectCardGivenBack();
}

// The recharge adds the amount to the card's credit in cents and stores the row with the member's
// data. The later parts check amount formats, the upper limit and bad input.
TEST_F(PrepaidTest, RechargeAddsToTheCardsCreditAndRecordsTheRow) {
    setBytes(0x0C6, {0x00, 0x03, 0xE8});
    openRecharge();
    EXPECT_EQ(box("Form20", "Text1")->text(), QStringLiteral("Anna"));
    EXPECT_EQ(box("Form20", "Text4")->text(), QStringLiteral("0042"));
    EXPECT_EQ(box("Form20", "Text5")->text(), QStringLiteral("05/03/2024"));
    // 0x0003E8 is 1000 cents, shown as "10,00".
    EXPECT_EQ(box("Form20", "Text6")->text(), QStringLiteral("10,00"));
    EXPECT_FALSE(card->isEnabled());
    typeAmount(QStringLiteral("150"));
    screenshot(platform::Forms::find(QStringLiteral("Form20")), "Form20");
    dialogs.expectMessage(QStringLiteral("Importo registrato."));
    click("Form20", "Command1");
    // 1000 + 15000 = 16000 cents, which is 0x003E80.
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x3E, 0x80}));
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    expectCardGivenBack();
    expectValidCard();
    QSqlQuery q = platform::exec(
        db(),
        QStringLiteral("SELECT NumeroCarta, Data, Importo, Nome, Cognome, CodiceVisivo FROM prepagato"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("0042"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(platform::Money::fromDatabase(q.value(2)), platform::Money::fromUnits(150));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Anna"));
    EXPECT_EQ(q.value(5).toInt(), 7);
    // A recharge that completes leaves no pending record behind.
    EXPECT_EQ(records(), 0);

    // Grouped thousands and decimals are amounts; a sum above the limit writes nothing.
    reinsert();
    openRecharge(false);
    typeAmount(QStringLiteral("1000,05"));
    EXPECT_EQ(box("Form20", "MaskEdBox1")->text(), QStringLiteral("1.000,05"));
    dialogs.expectMessage(QStringLiteral("Importo registrato."));
    click("Form20", "Command1");
    // 16000 + 100005 = 116005 cents, which is 0x01C525.
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x01, 0xC5, 0x25})); // 1.160,05
    EXPECT_EQ(rows(), 2);

    reinsert();
    // A credit close enough to the limit that ten more is refused.
    setBytes(0x0C6, {0x98, 0x94, 0x18}); // 99.990,00
    openRecharge(false);
    typeAmount(QStringLiteral("10"));
    dialogs.expectMessage(QStringLiteral("Superata la soglia massima di denaro !!!"));
    click("Form20", "Command1");
    // Refused over the limit: the form stays open and usable, the card stays disabled, and neither
    // the card nor the table changes.
    ASSERT_NE(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    EXPECT_TRUE(platform::Forms::find(QStringLiteral("Form20"))->isEnabled());
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x98, 0x94, 0x18}));
    EXPECT_EQ(rows(), 2);
    // An empty amount and a badly grouped one are both invalid, and the form stays open.
    for (const char* bad : {"", "1.00,0"}) {
        box("Form20", "MaskEdBox1")->setText(QLatin1String(bad));
        dialogs.expectMessage(QStringLiteral("Importo non valido !!!"));
        click("Form20", "Command1");
    }
    typeAmount(QStringLiteral("1"));
    // The date box can be edited; an impossible date is refused before anything is written.
    box("Form20", "Text5")->setText(QStringLiteral("31/02/2024"));
    dialogs.expectMessage(QStringLiteral("Data non valida !!!"));
    click("Form20", "Command1");
    dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
    click("Form20", "Command2");
    expectCardGivenBack();
}

TEST_F(PrepaidTest, FailedRechargeLeavesNoRowAndTheFormerCredit) {
    setBytes(0x0C6, {0x00, 0x03, 0xE8});
    // A swapped card is refused before anything is written.
    openRecharge();
    typeAmount(QStringLiteral("150"));
    // A card swapped after the form opened is caught at Ok: the form stays, nothing is written and
    // no row is added. The byte is then put back for the next part.
    reader.setByte(0x063, 0x99);
    dialogs.expectMessage(QStringLiteral("La carta appartiene ad un altro cliente."));
    click("Form20", "Command1");
    ASSERT_NE(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x03, 0xE8}));
    EXPECT_EQ(rows(), 0);
    reader.setByte(0x063, 0x42);

    // The card refuses the credit's second byte.
    refuseValue(0x0C7, 0x3E);
    dialogs.expectMessage(kFallita);
    dialogs.expectMessage(QStringLiteral("Errore di scrittura sulla carta chip !!!"));
    click("Form20", "Command1");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    expectCardGivenBack();
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x03, 0xE8}));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(records(), 0);

    // The commit fails: a deferred reference that cannot hold.
    platform::exec(db(), QStringLiteral("PRAGMA foreign_keys = ON"));
    platform::exec(db(), QStringLiteral("CREATE TABLE padre (Id INTEGER PRIMARY KEY)"));
    platform::exec(db(), QStringLiteral("CREATE TABLE figlio (IdPadre INTEGER REFERENCES padre (Id) "
                                        "DEFERRABLE INITIALLY DEFERRED)"));
    platform::exec(db(), QStringLiteral("CREATE TRIGGER rifiuto AFTER INSERT ON prepagato "
                                        "BEGIN INSERT INTO figlio VALUES (1); END"));
    reinsert();
    openRecharge(false);
    typeAmount(QStringLiteral("150"));
    dialogs.expectMessage(QStringLiteral("Errore di scrittura sulla carta chip !!!\r\r"
                                         "Impossibile salvare le modifiche: ") +
                          words::kRefusedData);
    click("Form20", "Command1");
    expectCardGivenBack();
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x03, 0xE8}));
    EXPECT_EQ(rows(), 0);
    // Also checked: the card still shows the former credit and no row was kept.
    EXPECT_EQ(records(), 0); // the former credit read back
    platform::exec(db(), QStringLiteral("DROP TRIGGER rifiuto"));

    // The recharge cannot be recorded before the card is written: the card is left alone.
    platform::exec(db(), QStringLiteral("CREATE TRIGGER rifiuto BEFORE INSERT ON ricariche_sospese "
                                        "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    reinsert();
    openRecharge(false);
    typeAmount(QStringLiteral("150"));
    const ChipCard before = reader.card();
    dialogs.expectMessage(QStringLiteral("Importo non registrato: la carta non è stata modificata.\r\r"
                                         "Il database ha rifiutato i dati: ") +
                          words::kRefusedData);
    click("Form20", "Command1");
    expectCardGivenBack();
    EXPECT_EQ(reader.card().memory, before.memory);
    EXPECT_EQ(rows(), 0);
    platform::exec(db(), QStringLiteral("DROP TRIGGER rifiuto"));

    // The credit and its row stand; the password rewrite that follows fails and is told after.
    reinsert();
    openRecharge(false);
    typeAmount(QStringLiteral("150"));
    // The new password is refused for this command only. The credit and its row stand, and the
    // second box comes after "Importo registrato.".
    ChipCard c = reader.card();
    c.refuseNewPassword = true;
    reader.insert(c);
    dialogs.expectMessage(QStringLiteral("Importo registrato."));
    dialogs.expectMessage(QStringLiteral("Aggiornamento della password sbagliato"));
    click("Form20", "Command1");
    expectCardGivenBack();
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x00, 0x3E, 0x80}));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(records(), 0);
}

// A credit write the card stops after its first byte, with the card refusing the former byte back:
// the card is left with a credit that is neither, and the next "Carica prepagato" says so.
TEST_F(PrepaidTest, CreditLeftHalfWrittenIsToldAtTheNextCharge) {
    setBytes(0x0C6, {0x00, 0x03, 0xE8}); // 10,00
    openRecharge();
    typeInto("Form20", "MaskEdBox1", QStringLiteral("700")); // 710,00: 01 15 58
    // Refusing 0x15 at 0x0C7 stops the write after 0x0C6 took 0x01. Refusing 0x00 at 0x0C6 then
    // blocks putting the former byte back. The card is left with 01 03 E8, which is 66536 cents,
    // or 665,36 euro.
    refuseValue(0x0C7, 0x15);
    refuseValue(0x0C6, 0x00);
    dialogs.expectMessage(kFallita);
    dialogs.expectMessage(QStringLiteral("Errore di scrittura sulla carta chip !!!\r"
                                         "La carta riporta un credito di 665,36 euro.\r"
                                         "La ricarica sarà controllata al prossimo \"Carica prepagato\" "
                                         "di questa carta."));
    press("Form20", "Command1");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form20")), nullptr);
    expectCardGivenBack();
    EXPECT_EQ(bytes(0x0C6, 0x0C8), (std::vector<int>{0x01, 0x03, 0xE8}));
    EXPECT_EQ(rows(), 0);
    // The pending record stays, so the next charge can check it.
    EXPECT_EQ(records(), 1);

    reinsert();
    const ChipCard before = reader.card();
    // The card's 665,36 matches neither the former 10,00 nor the expected 710,00. Nothing is
    // written, no row is added, and the record is dropped.
    dialogs.expectMessage(QStringLiteral(
        "La ricarica di 700,00 euro del 05/03/2024 era rimasta in sospeso: la carta riporta un "
        "credito diverso sia da quello precedente sia da quello atteso.\r"
        "Credito sulla carta: 665,36 euro\rCredito precedente: 10,00 euro\r"
        "Credito atteso: 710,00 euro\r"
        "La ricarica non è stata registrata e la carta non è stata modificata."));
    trigger("prepagato");
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);
    EXPECT_EQ(reader.card().memory, before.memory);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(records(), 0);
    // The command goes on: the PIN is asked, and the next charge asks nothing more.
    ASSERT_NE(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    // Command2 closes the PIN window without going on.
    click("Form21", "Command2");
    reinsert();
    openPin(false);
    EXPECT_EQ(dialogs.pending(), 0);
}

// A program ended between the record and the row (the record made by hand here) leaves the card
// with the new credit, the former one, or, stopped inside the write, another: the card's next
// "Carica prepagato" settles the record by the credit it reads, and goes on to the PIN.
TEST_F(PrepaidTest, RechargeLeftBySuddenEndIsSettledByTheCardsCredit) {
    // Opened and cancelled once so the card has a PIN before the records are made.
    openRecharge();
    dialogs.expectMessage(QStringLiteral("Importo non aggiornato."));
    click("Form20", "Command2");
    const QString start =
        QStringLiteral("La ricarica di 150,00 euro del 01/03/2024 era rimasta in sospeso: ");
    // Each case sets the credit the card shows, whether the record becomes a row, and the box's
    // icon and text.
    const struct {
        const char* name;
        std::vector<int> credit;
        bool added;
        platform::Icon icon;
        QString message;
    } cases[] = {
        {"new credit",
         {0x00, 0x3E, 0x80},
         true,
         platform::Icon::Information,
         start + QStringLiteral("la carta riporta il credito atteso di 160,00 euro.\r"
                                "La ricarica è stata registrata.")},
        {"former credit",
         {0x00, 0x03, 0xE8},
         false,
         platform::Icon::Information,
         start + QStringLiteral("la carta riporta ancora il credito precedente di 10,00 euro.\r"
                                "La ricarica non è stata registrata.")},
        {"stopped inside the write",
         {0x00, 0x3E, 0xE8},
         false,
         platform::Icon::Critical,
         start + QStringLiteral("la carta riporta un credito diverso sia da quello precedente sia da quello "
                                "atteso.\rCredito sulla carta: 161,04 euro\rCredito precedente: 10,00 euro\r"
                                "Credito atteso: 160,00 euro\r"
                                "La ricarica non è stata registrata e la carta non è stata modificata.")},
    };
    // The record holds the former credit bytes 00 03 E8 (10,00), the new credit 160 and the amount
    // 150.
    const auto record = [](const char* card, qint64 member) {
        testsupport::insertRow(db(), QStringLiteral("ricariche_sospese"),
                               {{"ByteC6", 0x00},
                                {"ByteC7", 0x03},
                                {"ByteC8", 0xE8},
                                {"CreditoNuovo", 160},
                                {"NumeroCarta", QLatin1String(card)},
                                {"Data", QStringLiteral("2024-03-01")},
                                {"Importo", 150},
                                {"Nome", QStringLiteral("Anna")},
                                {"Cognome", QStringLiteral("Rossi")},
                                {"CodiceVisivo", member}});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with only its own two records.
        platform::exec(db(), QStringLiteral("DELETE FROM ricariche_sospese"));
        record("42", 7); // the badge as a number: the card's owner check compares numbers
        // Another card's record, which settling this card has to leave alone.
        record("0099", 9);
        // New credit 0x003E80 is 16000 cents (160,00). Former 0x0003E8 is 1000 (10,00). 0x003EE8
        // is 16104 (161,04), which matches neither.
        setBytes(0x0C6, c.credit);
        reinsert();
        const ChipCard before = reader.card();
        dialogs.expectMessage(c.message);
        trigger("prepagato");
        EXPECT_EQ(dialogs.messages().back().icon, c.icon);
        // Whichever way the record is settled, the card itself is never written.
        EXPECT_EQ(reader.card().memory, before.memory);
        EXPECT_EQ(rows(), c.added ? 1 : 0);
        if (c.added) {
            QSqlQuery q = platform::exec(
                db(), QStringLiteral(
                          "SELECT NumeroCarta, Data, Importo, Nome, Cognome, CodiceVisivo FROM prepagato"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("42"));
            EXPECT_EQ(q.value(1).toString(), QStringLiteral("2024-03-01"));
            EXPECT_EQ(platform::Money::fromDatabase(q.value(2)), platform::Money::fromUnits(150));
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("Anna"));
            EXPECT_EQ(q.value(4).toString(), QStringLiteral("Rossi"));
            EXPECT_EQ(q.value(5).toInt(), 7);
        }
        // Only the other card's record is left.
        QSqlQuery left = platform::exec(db(), QStringLiteral("SELECT NumeroCarta FROM ricariche_sospese"));
        ASSERT_TRUE(left.next());
        EXPECT_EQ(left.value(0).toString(), QStringLiteral("0099"));
        EXPECT_FALSE(left.next());
        // The command goes on to the PIN window with the card still disabled, and Command2 closes
        // it.
        ASSERT_NE(platform::Forms::find(QStringLiteral("Form21")), nullptr);
        EXPECT_FALSE(card->isEnabled());
        click("Form21", "Command2");
        // The row is removed so the next case counts from zero.
        platform::exec(db(), QStringLiteral("DELETE FROM prepagato"));
    }

    // A row that cannot be added leaves the record for the next charge, and the command ends.
    platform::exec(db(), QStringLiteral("CREATE TRIGGER rifiuto BEFORE INSERT ON prepagato "
                                        "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    // The badge written with leading zeros, which still matches the card's number.
    record("0042", 7);
    setBytes(0x0C6, {0x00, 0x3E, 0x80});
    reinsert();
    dialogs.expectMessage(QStringLiteral("Impossibile controllare la ricarica rimasta in sospeso.\r\r"
                                         "Il database ha rifiutato i dati: ") +
                          words::kRefusedData);
    trigger("prepagato");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form21")), nullptr);
    expectCardGivenBack();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(records(), 2); // with the other card's
}

TEST_F(PrepaidTest, HistoryListsTheMembersRechargesAndDeletesThem) {
    // With no rows in the history, the command says so and opens no window.
    dialogs.expectMessage(QStringLiteral("L'archivio del prepagato è vuoto."));
    trigger("visioneprepagato");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form23")), nullptr);

    // Every row is on badge "0042" at the fixed date; only the member code and the name differ.
    const auto ricarica = [](qint64 codice, const char* nome, int euro) {
        registraRicarica(db(), {QLatin1String(nome), QStringLiteral("Rossi"), codice, QStringLiteral("0042"),
                                QDate(2024, 3, 5), platform::Money::fromUnits(euro)});
    };
    // Member 8's recharge on the same badge is not member 7's: the label says there are none and
    // deleting is disabled.
    ricarica(8, "Luca", 20);
    trigger("visioneprepagato");
    auto* f = platform::Forms::find(QStringLiteral("Form23"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->control<QLabel>(QStringLiteral("Label6"))->text(),
              QStringLiteral("Nessuna operazione di ricarica effettuata."));
    EXPECT_FALSE(f->control<QPushButton>(QStringLiteral("Command2"))->isEnabled());
    EXPECT_FALSE(card->isEnabled());
    click("Form23", "Command1");
    expectCardGivenBack();

    ricarica(7, "Anna", 150);
    ricarica(7, "Annamaria", 1000); // the name corrected since: still the member's
    trigger("visioneprepagato");
    f = platform::Forms::find(QStringLiteral("Form23"));
    ASSERT_NE(f, nullptr);
    auto* list = f->control<QListWidget>(QStringLiteral("List1"));
    ASSERT_EQ(list->count(), 2);
    // The amount is right-aligned, so 150,00 has one leading space more than 1000,00.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("   05/03/2024   |   150,00 euro"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("   05/03/2024   |  1000,00 euro"));
    EXPECT_EQ(f->control<QLabel>(QStringLiteral("Label6"))->text(),
              QStringLiteral("Numero di operazioni di ricarica effettuate: 2"));
    screenshot(f, "Form23");
    // The question names the member as the register has them, not as the rows do.
    const QString question = QStringLiteral("Attraverso questa operazione è possibile cancellare\r"
                                            "dall'intero storico dei pagamenti relativi alle operazioni\r"
                                            "del prepagato tutti i dati associati al cliente:\r"
                                            "Anna Rossi.\r"
                                            "Sei sicuro di voler continuare ?");
    // No keeps all three rows and the window.
    dialogs.expectMessage(question, platform::Answer::No);
    click("Form23", "Command2");
    ASSERT_NE(platform::Forms::find(QStringLiteral("Form23")), nullptr);
    EXPECT_EQ(rows(), 3);
    // Yes deletes member 7's two rows and leaves member 8's.
    dialogs.expectMessage(question, platform::Answer::Yes);
    dialogs.expectMessage(QStringLiteral("Operazione completata !!!"));
    click("Form23", "Command2");
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form23")), nullptr);
    expectCardGivenBack();
    EXPECT_EQ(rows(), 1);
}

// Another desk's long write holds the register, in a process of its own, while the card is open.
// Each chip-card command that reads or writes it is told not done, once, in the operator's words, and
// leaves its window as it was, or not opened with the card usable again; once the other desk is done
// the same command works.
TEST_F(PrepaidTest, WhatTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheWindowAsItWas) {
    // One recharge, so the history has something to open and to delete.
    registraRicarica(db(), {QStringLiteral("Anna"), QStringLiteral("Rossi"), 7, QStringLiteral("0042"),
                            QDate(2024, 3, 5), platform::Money::fromUnits(150)});
    const QString question = QStringLiteral("Attraverso questa operazione è possibile cancellare\r"
                                            "dall'intero storico dei pagamenti relativi alle operazioni\r"
                                            "del prepagato tutti i dati associati al cliente:\r"
                                            "Anna Rossi.\r"
                                            "Sei sicuro di voler continuare ?");
    // The history window if it is shown, null otherwise.
    const auto form = [] { return platform::Forms::find(QStringLiteral("Form23")); };
    struct Case {
        const char* name;
        const char* operation; // as the box names it
        bool opened;           // the history open before the register is held
        std::function<void()> act;
        std::function<void()> done;         // after the release: the act again, and what it did
        // Boxes answered before the act reaches the register, such as the delete question.
        std::function<void()> asks = [] {}; // the questions the act asks before it reaches the register
    };
    const Case cases[] = {
        {"a card read", "la ricerca del socio della carta", false,
         [this] {
             reinsert();
             leggiCarta();
         },
         [this] {
             reinsert();
             leggiCarta();
             EXPECT_EQ(card->testoNumeroBadge(), QStringLiteral("0042"));
         }},
        {"the prepaid history opened", "la lettura dello storico del prepagato", false,
         [this] { trigger("visioneprepagato"); },
         [&] {
             trigger("visioneprepagato");
             EXPECT_NE(form(), nullptr);
         }},
        {"the prepaid history deleted", "la cancellazione dello storico del prepagato", true,
         [this] { click("Form23", "Command2"); },
         [&] {
             dialogs.expectMessage(question, platform::Answer::Yes)
                 .expectMessage(QStringLiteral("Operazione completata !!!"));
             click("Form23", "Command2");
             EXPECT_EQ(form(), nullptr);
             EXPECT_EQ(platform::scalar(db(), QStringLiteral("SELECT count(*) FROM prepagato")).toInt(), 0);
         },
         [&] { dialogs.expectMessage(question, platform::Answer::Yes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delete case needs the history open before the register is held.
        if (c.opened)
            trigger("visioneprepagato");
        ASSERT_EQ(form() != nullptr, c.opened);
        // A QPointer, so a window that gets deleted is seen as null instead of as a dangling
        // pointer.
        const QPointer<QWidget> window = c.opened ? form() : static_cast<QWidget*>(card);
        // A snapshot of the window, which has to equal the window after the failed act.
        const std::vector<std::string> before = windowFace(window);
        // What the act leaves: the window as it was, or not opened and the card given back.
        const auto left = [&] {
            ASSERT_FALSE(window.isNull()) << "the window closed";
            EXPECT_EQ(windowFace(window), before);
            if (!c.opened) {
                EXPECT_EQ(form(), nullptr);
                expectCardGivenBack();
            }
        };
        // Runs the act with the register held, the asks queued first. left is then checked on what
        // the act left behind.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(
            dialogs,
            {.connections = {db()}, .operation = c.operation, .asks = c.asks, .act = c.act, .left = left}));
        // With the register free again, the same act succeeds.
        c.done();
        EXPECT_EQ(dialogs.pending(), 0);
        // Unloads the history and runs the pending deletions, so the next case starts with form()
        // null.
        if (form())
            platform::Forms::unload(QStringLiteral("Form23"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {
class EmptyRegisterTest : public ChipCommandsTest {
protected:
    // No member: SetUp shows the card on an empty register, with a blank card still in the reader.
    bool withMember() const override { return false; }
};
} // namespace

// Each command stops at its empty-register box before sending anything to the reader, and leaves
// the card enabled.
TEST_F(EmptyRegisterTest, CommandsNeedingAMemberSayTheRegisterIsEmpty) {
    dialogs.expectMessage(QStringLiteral("L'archivio è vuoto"));
    trigger("chipscrittura");
    dialogs.expectMessage(QStringLiteral("L'archivio anagrafico è vuoto."));
    trigger("prepagato");
    dialogs.expectMessage(QStringLiteral("L'archivio anagrafico è vuoto."));
    trigger("visioneprepagato");
    EXPECT_TRUE(reader.payloads().isEmpty());
    EXPECT_TRUE(card->isEnabled());
}

TEST_F(ChipCommandsTest, SiteNumberIsCheckedAndWrittenBeforeItIsTaken) {
    struct Caso {
        const char* typed;
        const char* message;
    };
    // The refused entries: six digits, a negative number, an inner space, a value above 65535,
    // only spaces, and nothing typed.
    const Caso refused[] = {{"000042", "Numero ID non corretto."}, {"-1", "Numero ID non corretto."},
                            {"12 3", "Numero ID non corretto."},   {"65536", "Numero ID fuori range."},
                            {"   ", "Numero ID non inserito."},    {"", "Numero ID non inserito."}};
    ApriNumeroID();
    auto* f = platform::Forms::find(QStringLiteral("Form18"));
    ASSERT_NE(f, nullptr);
    screenshot(f, "Form18");
    for (const Caso& c : refused) {
        box("Form18", "Text1")->setText(QLatin1String(c.typed));
        dialogs.expectMessage(QLatin1String(c.message));
        click("Form18", "Command1");
        ASSERT_NE(platform::Forms::find(QStringLiteral("Form18")), nullptr) << c.typed;
        // A refused entry stays in the box as it was typed.
        EXPECT_EQ(box("Form18", "Text1")->text(), QLatin1String(c.typed));
    }
    // The fifth box (only spaces, "non inserito") is informative; the first ("non corretto") is
    // critical.
    EXPECT_EQ(dialogs.messages()[4].icon, platform::Icon::Information);
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Critical);

    // A settings file that cannot be written: said, nothing taken, the dialog still open.
    ASSERT_TRUE(QDir().mkpath(common::settingsFilePath()));
    box("Form18", "Text1")->setText(QStringLiteral(" 4660 "));
    dialogs.expectMessage(QStringLiteral("Impossibile salvare il Numero ID nel file delle impostazioni.\r\r"
                                         "Impossibile leggere il file delle impostazioni ") +
                          common::settingsFilePath() + QLatin1Char('.'));
    click("Form18", "Command1");
    ASSERT_NE(platform::Forms::find(QStringLiteral("Form18")), nullptr);
    EXPECT_EQ(statoCarte().NumeroID, 0);
    EXPECT_EQ(common::ImpostazioniProgramma.CodiceChip, QStringLiteral("2143"));
    ASSERT_TRUE(QDir().rmdir(common::settingsFilePath()));
    // With a settings file that can be written in place, the accepted numbers can be saved.
    writeFile(QStringLiteral("RidevoRereruza.ini"), "[Impostazioni]\r\nChip=Si\r\n");

    // The number is trimmed and its code is its four hex digits with each byte's two digits
    // swapped: 4660 is 0x1234, giving "2143", and 42 is 0x002A, giving "00A2".
    for (const auto& [typed, code, number] :
         {std::tuple{" 4660 ", "2143", 4660}, std::tuple{"00042", "00A2", 42},
          std::tuple{"65535", "FFFF", 65535}}) {
        ApriNumeroID();
        box("Form18", "Text1")->setText(QLatin1String(typed));
        click("Form18", "Command1");
        // An accepted number closes the dialog.
        ASSERT_EQ(platform::Forms::find(QStringLiteral("Form18")), nullptr) << typed;
        EXPECT_EQ(statoCarte().NumeroID, number);
        EXPECT_EQ(common::ImpostazioniProgramma.CodiceChip, QLatin1String(code));
    }

    // With chip operation off, only the notice is shown and the dialog does not open.
    common::ImpostazioniProgramma.Chip = false;
    dialogs.expectMessage(QStringLiteral("Il funzionamento con carta chip non è attivo."));
    ApriNumeroID();
    EXPECT_EQ(platform::Forms::find(QStringLiteral("Form18")), nullptr);
}

// A damaged card-code section stops every card command with its reason before anything is sent:
// the factory codes in place of the site's would have the card refuse its password and count a try.
TEST_F(ChipCommandsTest, DamagedCodesStopEveryCommandBeforeTheCardIsTouched) {
    write({kFatto});
    reinsert();
    const ChipCard before = reader.card();
    // The section header has no closing bracket, so the card codes cannot be read.
    writeFile(QStringLiteral("RidevoRereruza.ini"), "[CodiciCarta\r\nChiave=chiave-del-sito\r\n");
    const QString message =
        QStringLiteral(
            "Nel file delle impostazioni %1 la riga \"[CodiciCarta\" non è un'intestazione di sezione "
            "valida: i codici della carta non sono disponibili. Correggere il file prima di usare la "
            "carta.")
            .arg(QDir::toNativeSeparators(common::settingsFilePath()));
    // Clears the transcript so that payloads() shows any command that reaches the card.
    reader.clearTranscript();
    // The four menu commands plus the "Leggi carta" button, which is the only one clicked rather
    // than triggered.
    for (const char* command : {"chipscrittura", "chipreset", "chiplettura", "prepagato", "Leggi carta"}) {
        SCOPED_TRACE(command);
        dialogs.expectMessage(message);
        if (QByteArray(command) == "Leggi carta")
            leggiCarta();
        else
            trigger(command);
        // Nothing is sent to the reader before the stop.
        EXPECT_TRUE(reader.payloads().isEmpty());
        expectCardGivenBack();
    }
    // The card's memory and password are untouched after all five commands.
    EXPECT_EQ(reader.card().memory, before.memory);
    EXPECT_EQ(reader.card().password, before.password);
}
