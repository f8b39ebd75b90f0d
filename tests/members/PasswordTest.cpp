// The operator password: set, changed and deleted in its window, and asked by the prompt before
// each protected report, as the operator does it.
#include "CardWindowsFixture.h"
#include "common/ProcessState.h"
#include "members/OperatorPassword.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <cctype>

using platform::Icon;

namespace {

// Drives the operator password through the card's password window and through the prompt that
// guards the report commands, then checks both the settings file on disk and the in-memory
// settings after each step. PasswordTest adds helpers to the card fixture for rereading settings
// from disk, planting a Nome line, setting abc through the window and turning the settings file
// into a folder so every write fails. Parameterised suites cover the prompt's answers for three
// ways the password can be stored, and each outcome of the window's Ok and delete buttons. Plain
// tests cover the gate on every protected command, the window's states and failed writes.
const QString kSbagliata = QStringLiteral("La password è sbagliata");
const QString kNessuna = QStringLiteral("Nessuna password inserita");
const QString kReinserita = QStringLiteral("La password reinserita non è corretta");
const QString kEliminata = QStringLiteral("La password è stata eliminata dal sistema");

// The fourteen report commands behind the password.
const char* const kProtected[] = {
    "clienti_mensile", "abbon_mensile",           "rata_mensile",     "anno_clienti",   "tipologia_anno",
    "rate_annuali",    "clienti_periodo",         "abbon_periodo",    "rata_periodo",   "periodo_pre_clienti",
    "grafico",         "periodo_pre_abbonamenti", "periodo_pre_rate", "mnuFoglioCassa",
};

class PasswordTest : public CardWindowsFixture {
protected:
    // Rereads the paths and then the settings from disk, so a test can tell what survives a
    // restart from what only lives in memory.
    void loadSettings() {
        common::LeggiPercorsiDB();
        common::CaricaImpostazioni();
    }
    // Replaces the whole settings file with one Impostazioni section holding a single
    // CRLF-terminated Nome line, so any other key is lost; the value goes in byte for byte, which
    // lets a test plant a clear password the way an older file kept it.
    void writeNome(const QByteArray& value) {
        writeFile(QString::fromLatin1(common::kSettingsFileName), "[Impostazioni]\r\nNome=" + value + "\r\n");
    }
    // A nullptr return means the window closed, which the window cases treat as a successful set.
    void setAbc() {
        openCard();
        EXPECT_EQ(form11(QStringLiteral("abc"), QStringLiteral("abc")), nullptr);
        ASSERT_TRUE(common::ImpostazioniProgramma.PasswordImpostata);
    }
    // The settings file made unwritable: a folder in its place (permissions do not stop root).
    void breakSettingsFile() {
        const QString file = common::settingsFilePath();
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
    }
    // Builds the exact error text for a failed write; what is the word the message ends with,
    // cambiata for a set or change and eliminata for a delete, and the path is shown with native
    // separators.
    QString writeFailure(const char* what) const {
        return QStringLiteral(
                   "Impossibile scrivere il file delle impostazioni %1: la password non è stata %2.")
            .arg(QDir::toNativeSeparators(path(QStringLiteral("RidevoRereruza.ini"))), QLatin1String(what));
    }
    // Looks only at the most recent dialog; the fatal assert stops back() from being reached on an
    // empty list.
    void expectLast(Icon icon, const char* title) const {
        ASSERT_FALSE(dialogs.messages().empty());
        EXPECT_EQ(dialogs.messages().back().icon, icon);
        EXPECT_EQ(dialogs.messages().back().title, QLatin1String(title));
    }
    // Whether the prompt lets a protected command through with this answer.
    bool accepted(const QString& answer) {
        countRuns("clienti_mensile");
        // passwordGiusta gives the expected verdict before the prompt runs; it can also rewrite a
        // clear stored password as a hash, so the prompt is then checked against the hashed form.
        const bool right = members::passwordGiusta(answer);
        // The error is armed before runsWith, because the prompt shows it during that call.
        if (!right)
            dialogs.expectMessage(kSbagliata);
        const bool ran = runsWith("clienti_mensile", answer);
        // The prompt must agree with passwordGiusta: the command runs exactly when the answer is
        // right.
        EXPECT_EQ(ran, right);
        return ran;
    }
};

// ---- The prompt's answers, however the password came to be

struct AnswerSetup {
    // Shown by PrintTo and used by the name generator as the instance name.
    const char* label;
    const char* legacyValue; // a clear value left by an older settings file; nullptr: set in the window
};

// Lets gtest print the label for a failing parameter instead of the struct's raw bytes.
void PrintTo(const AnswerSetup& c, std::ostream* os) {
    *os << c.label;
}

class PasswordAnswerTest : public PasswordTest, public ::testing::WithParamInterface<AnswerSetup> {};

TEST_P(PasswordAnswerTest, SameAnswersBeforeAndAfterAReload) {
    const AnswerSetup& setup = GetParam();
    // A legacy value goes straight into the file and is loaded as an older install would have it;
    // otherwise the window sets abc.
    if (setup.legacyValue) {
        writeNome(setup.legacyValue);
        loadSettings();
        openCard();
    } else {
        setAbc();
    }
    const struct {
        const char* answer;
        bool accepted;
    } answers[] = {{"abc", true}, {"  abc ", true}, {"*abc", true}, {"ABC", false}, {"", false}};
    // The five answers run twice, the second time after the file is reread, so a first right
    // answer that rewrites the stored form must not change any later verdict.
    for (int reload = 0; reload < 2; ++reload) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(a.answer) + (reload ? " after a reload" : ""));
            EXPECT_EQ(accepted(QString::fromLatin1(a.answer)), a.accepted);
        }
        loadSettings();
    }
    // The next set leaves no clear password in the file.
    EXPECT_EQ(form11(QStringLiteral("Zebra12"), QStringLiteral("abc")), nullptr);
    const QString kept = nome();
    EXPECT_TRUE(common::isPasswordHash(kept)) << kept.toStdString();
    QFile file(common::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Neither the new clear text nor either old clear form, plain or star-padded, may remain
    // anywhere in the file.
    EXPECT_FALSE(content.contains("Zebra12"));
    EXPECT_FALSE(content.contains("Nome=abc") || content.contains("*****abc"));
    // After a reread only the new password opens the gate.
    loadSettings();
    EXPECT_TRUE(accepted(QStringLiteral("Zebra12")));
    EXPECT_FALSE(accepted(QStringLiteral("abc")));
}

// The three starting points are a password set in the window, a star-padded clear value and a
// plain clear value; the lambda names each instance after its label.
INSTANTIATE_TEST_SUITE_P(, PasswordAnswerTest,
                         ::testing::Values(AnswerSetup{"window", nullptr}, AnswerSetup{"padded", "*****abc"},
                                           AnswerSetup{"plain", "abc"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A password an older settings file keeps in clear is hashed at its first right answer, through the
// settings writer: every other line of the file (8-bit text included) stays as it was.
TEST_F(PasswordTest, ClearPasswordIsHashedAtItsFirstRightAnswer) {
    // An empty DirDB in another section, a Foto path holding a non-ASCII 8-bit byte and keys on
    // both sides of Nome let the rewrite be compared byte for byte.
    const QByteArray before =
        "[Server]\r\nDirDB=\r\n[Impostazioni]\r\nFoto=C:\\Citt\xE0\r\nNome=abc\r\nOnLine=Si\r\n";
    writeFile(QString::fromLatin1(common::kSettingsFileName), before);
    loadSettings();
    const auto content = [] {
        QFile f(common::settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A wrong answer must leave the file untouched.
    EXPECT_FALSE(members::passwordGiusta(QStringLiteral("ABC")));
    EXPECT_EQ(content(), before);
    EXPECT_TRUE(members::passwordGiusta(QStringLiteral("abc")));
    const QString kept = nome();
    ASSERT_TRUE(common::isPasswordHash(kept)) << kept.toStdString();
    EXPECT_EQ(common::ImpostazioniProgramma.PasswordOperatore, kept);
    // The only change allowed is the Nome value, replaced in place by the hash.
    QByteArray expected = before;
    expected.replace("Nome=abc", "Nome=" + kept.toLatin1());
    EXPECT_EQ(content(), expected);
    loadSettings();
    EXPECT_EQ(common::ImpostazioniProgramma.Foto, QString::fromUtf8("C:\\Città"));
    EXPECT_TRUE(members::passwordGiusta(QStringLiteral("abc")));
    // The second right answer finds a hash and leaves it alone.
    EXPECT_EQ(nome(), kept); // hashed once

    // A file that cannot be written keeps the clear password, and the answer is still right.
    writeNome("abc");
    loadSettings();
    breakSettingsFile();
    // The failed rewrite does not change the verdict, and memory keeps the clear value with five
    // leading stars, the same form a padded legacy file loads as.
    EXPECT_TRUE(members::passwordGiusta(QStringLiteral("abc")));
    EXPECT_EQ(common::ImpostazioniProgramma.PasswordOperatore, QStringLiteral("*****abc"));
}

// ---- The password window

struct Form11Case {
    const char* label;
    // When true, abc is set through the window before the case runs.
    bool abcSet;
    const char* button; // Command2 "Ok" or Command3 "Elimina password"
    // Typed into Text1(0), the new-password box.
    const char* first;
    // Typed into Text1(1), which repeats the new password when none is set and takes the old one
    // when abc is set.
    const char* second;
    const QString* message; // nullptr: none
    const char* after;      // the password set afterwards; nullptr: none
};

void PrintTo(const Form11Case& c, std::ostream* os) {
    *os << c.label;
}

// With no password set, the two boxes must match exactly, and blanks or stars alone count as no
// password. With abc set, the second box must hold abc, and delete looks only at the second box.
const Form11Case kForm11Cases[] = {
    {"set", false, "Command2", "abc", "abc", nullptr, "abc"},
    {"repetition with a blank", false, "Command2", "abc", "abc ", &kReinserita, nullptr},
    {"empty", false, "Command2", "", "", &kNessuna, nullptr},
    {"blanks", false, "Command2", "   ", "   ", &kNessuna, nullptr},
    {"stars", false, "Command2", "***", "***", &kNessuna, nullptr},
    {"eight stars", false, "Command2", "********", "********", &kNessuna, nullptr},
    {"change, empty new", true, "Command2", "", "abc", &kNessuna, "abc"},
    {"change, wrong old", true, "Command2", "xyz", "abd", &kSbagliata, "abc"},
    {"change, blanks new", true, "Command2", "   ", "abc", &kNessuna, "abc"},
    {"change", true, "Command2", "xyz", "abc", nullptr, "xyz"},
    {"delete, empty old", true, "Command3", "", "", &kNessuna, "abc"},
    {"delete, wrong old", true, "Command3", "", "abd", &kSbagliata, "abc"},
    {"delete", true, "Command3", "", "abc", &kEliminata, nullptr},
};

class Form11Test : public PasswordTest, public ::testing::WithParamInterface<Form11Case> {};

TEST_P(Form11Test, Outcome) {
    const Form11Case& c = GetParam();
    if (c.abcSet)
        setAbc();
    else
        openCard();
    // The expected message is armed before the click that shows it.
    if (c.message)
        dialogs.expectMessage(*c.message);
    platform::Form* open = form11(QString::fromLatin1(c.first), QString::fromLatin1(c.second), c.button);
    // Each kind of message has its own icon and title: no password gives a warning, deletion an
    // information box and every other refusal an error.
    if (c.message == &kNessuna)
        expectLast(Icon::Exclamation, "Attenzione");
    else if (c.message == &kEliminata)
        expectLast(Icon::Information, "Messaggio");
    else if (c.message)
        expectLast(Icon::Critical, "Errore");

    // The window closes on success and on deletion; any other message leaves it open with the card
    // hidden behind it.
    const bool closes = !c.message || c.message == &kEliminata;
    EXPECT_EQ(open == nullptr, closes);
    EXPECT_EQ(card->isVisible(), closes);
    EXPECT_TRUE(card->isEnabled());
    // A refused change keeps abc, so PasswordImpostata follows whether any password remains.
    EXPECT_EQ(common::ImpostazioniProgramma.PasswordImpostata, c.after != nullptr);
    if (c.after) {
        EXPECT_TRUE(members::passwordGiusta(QString::fromLatin1(c.after)));
        EXPECT_TRUE(common::isPasswordHash(nome()));
        // The stored hash matches the password with five stars in front, the padded form a clear
        // value loads as.
        EXPECT_TRUE(common::passwordMatches(QStringLiteral("*****") + QLatin1String(c.after), nome()));
    } else {
        EXPECT_FALSE(common::isPasswordHash(common::ImpostazioniProgramma.PasswordOperatore));
        // With no password, Nome is either empty or eight stars, and nothing hashed remains.
        EXPECT_TRUE(nome() == "********" || nome().isEmpty()) << nome().toStdString();
    }
    // A window left open is cancelled with Command1.
    if (open)
        clickIn(open, "Command1");
}

INSTANTIATE_TEST_SUITE_P(, Form11Test, ::testing::ValuesIn(kForm11Cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(PasswordTest, WindowFollowsThePasswordStateAndEveryWayOutShowsTheCard) {
    openCard();
    trigger("rtnpassword");
    platform::Form* f = window("Form11");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(f->windowTitle(), "Gestione password");
    EXPECT_EQ(f->control<QGroupBox>(QStringLiteral("Frame1(0)"))->title(), "Inserire la nuova password");
    EXPECT_EQ(f->control<QGroupBox>(QStringLiteral("Frame1(1)"))->title(), "Reinserisci la password");
    // Delete stays disabled while no password exists.
    EXPECT_FALSE(f->control<QPushButton>(QStringLiteral("Command3"))->isEnabled());
    for (const char* box : {"Text1(0)", "Text1(1)"}) {
        // Both boxes cut input to eight characters, so abcdefghij keeps abcdefgh, and both stay
        // masked.
        typeIn(f, box, QStringLiteral("abcdefghij"));
        EXPECT_EQ(f->control<QLineEdit>(QLatin1String(box))->text(), "abcdefgh");
        EXPECT_EQ(f->control<QLineEdit>(QLatin1String(box))->echoMode(), QLineEdit::Password);
    }
    // Command1 cancels: the window goes, the card returns and no password is set.
    clickIn(f, "Command1");
    settle();
    EXPECT_EQ(window("Form11"), nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(common::ImpostazioniProgramma.PasswordImpostata);

    EXPECT_EQ(form11(QStringLiteral("abc"), QStringLiteral("abc")), nullptr);
    trigger("rtnpassword");
    f = window("Form11");
    ASSERT_NE(f, nullptr);
    // Once abc exists, the second frame asks for the old password and delete becomes available.
    EXPECT_EQ(f->control<QGroupBox>(QStringLiteral("Frame1(1)"))->title(), "Inserisci la vecchia password");
    EXPECT_TRUE(f->control<QPushButton>(QStringLiteral("Command3"))->isEnabled());
    // Closed by the window manager.
    f->close();
    settle();
    EXPECT_EQ(window("Form11"), nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->isEnabled());
}

// ---- The gate

TEST_F(PasswordTest, GateOnEveryProtectedCommand) {
    openCard();
    // Every protected command is registered for counting before any of them is triggered.
    for (const char* name : kProtected)
        countRuns(name);
    for (const char* name : kProtected) {
        SCOPED_TRACE(name);
        trigger(name);
        // With no password set, each command runs at once without a prompt.
        EXPECT_EQ(window("FrmPassword"), nullptr) << "no password set, no prompt";
        EXPECT_EQ(runs[name], 1);
    }

    EXPECT_EQ(form11(QStringLiteral("abc"), QStringLiteral("abc")), nullptr);
    for (const char* name : kProtected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(runsWith(name, QStringLiteral("abc")));
        // A right answer sets PasswordAccettata, yet the next trigger still prompts again.
        EXPECT_TRUE(common::PasswordAccettata);

        // Right after a right answer, a prompt closed otherwise refuses.
        trigger(name);
        platform::Form* prompt = window("FrmPassword");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->windowTitle(), "Richiesta Password");
        EXPECT_EQ(prompt->control<QGroupBox>(QStringLiteral("Frame1(0)"))->title(), "Inserire la password");
        // The box starts empty, so an earlier answer is not replayed.
        EXPECT_TRUE(prompt->control<QLineEdit>(QStringLiteral("TxtPassword(0)"))->text().isEmpty());
        prompt->close();
        settle();
        EXPECT_EQ(window("FrmPassword"), nullptr);
        // The count holds one run without a password plus the one right answer; closing the prompt
        // adds nothing.
        EXPECT_EQ(runs[name], 2);

        dialogs.expectMessage(kSbagliata);
        // A wrong answer shows the error and does not run the command, and the card is enabled
        // again afterwards.
        EXPECT_FALSE(runsWith(name, QStringLiteral("abd")));
        expectLast(Icon::Critical, "Errore");
        EXPECT_EQ(runs[name], 2);
        EXPECT_TRUE(card->isEnabled());
    }
}

TEST_F(PasswordTest, ListsStatusListAndSearchPassNoGate) {
    setAbc();
    for (const char* name :
         {"mnulibrosoci", "mnucontattisoci", "CmdStampaIscritti", "CmdRicercaParametrica"}) {
        countRuns(name);
        // Commands with a button on the card are clicked there; the others are triggered by name.
        if (auto* button = card->control<QPushButton>(QLatin1String(name)))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            trigger(name);
        EXPECT_EQ(window("FrmPassword"), nullptr) << name;
        EXPECT_EQ(runs[name], 1) << name;
    }
}

// ---- A settings file that cannot be written

TEST_F(PasswordTest, FailedSetKeepsTheWindowAndNothingChanges) {
    openCard();
    // From here every write to the settings file fails.
    breakSettingsFile();
    dialogs.expectMessage(writeFailure("cambiata"));
    platform::Form* f = form11(QStringLiteral("abc"), QStringLiteral("abc"));
    expectLast(Icon::Critical, "Errore");
    ASSERT_NE(f, nullptr);
    // A failed first set leaves no password in memory either.
    EXPECT_FALSE(common::ImpostazioniProgramma.PasswordImpostata);
    EXPECT_TRUE(common::ImpostazioniProgramma.PasswordOperatore.isEmpty());
    clickIn(f, "Command1");
    settle();
    countRuns("grafico");
    // With no password the gate lets grafico through without a prompt; the answer passed is
    // unused.
    EXPECT_TRUE(runsWith("grafico", QString()));
    EXPECT_EQ(window("FrmPassword"), nullptr);
}

TEST_F(PasswordTest, FailedChangeOrDeleteLeavesTheOldPasswordGuarding) {
    setAbc();
    breakSettingsFile();
    struct {
        const char* button;
        const char* first;
        const char* what;
    } const attempts[] = {{"Command2", "xyz", "cambiata"}, {"Command3", "", "eliminata"}};
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.button);
        dialogs.expectMessage(writeFailure(a.what));
        platform::Form* f = form11(QString::fromLatin1(a.first), QStringLiteral("abc"), a.button);
        expectLast(Icon::Critical, "Errore");
        ASSERT_NE(f, nullptr);
        clickIn(f, "Command1");
        settle();
        EXPECT_TRUE(common::ImpostazioniProgramma.PasswordImpostata);
        // Whichever button failed, abc still opens the gate and xyz does not.
        EXPECT_FALSE(accepted(QStringLiteral("xyz")));
        EXPECT_TRUE(accepted(QStringLiteral("abc")));
    }
}

} // namespace
