// Keys held down or typed fast into the card's "Numero Badge" as a real X server gives them: the
// program in a process of its own on the xcb platform, under an X server of the test's own (Xvfb),
// the keys pressed through the server's XTEST extension (xdotool) with the server's auto-repeat on.
#include "ChildDesk.h"
#include "FreshInstall.h"
#include "XServer.h"
#include "app/Startup.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Clock.h"
#include "platform/OperatorInput.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace {

const char* const kCardChild = "RIDEVO_TASTI_SCHEDA";

// Milliseconds on the machine's monotonic clock, the same in the test and in its child.
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A key press as it reached the box: when (the monotonic clock), its stamp from the X server, whether
// it set a beep off, and what it typed.
struct KeyReached {
    qint64 at = 0;
    qint64 stamp = 0;
    bool beeped = false;
    QString text;
};

// The child's side: every key press that reaches the box, with the beeps heard so far, and what the box
// held when the first click came.
class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(QLineEdit* box) : m_box(box) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && textAtClick.isNull())
            textAtClick = m_box->text();
        if (e->type() != QEvent::KeyPress || watched != m_box)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        keys.push_back({monotonicMs(), static_cast<qint64>(key->timestamp()), false, key->text()});
        beepsBefore.push_back(platform::sound::history().size());
        std::printf("tasto %d\n", int(keys.size()));
        std::fflush(stdout);
        return false;
    }
    // One line: each key as at:stamp:beeped:text.
    QString line() {
        beepsBefore.push_back(platform::sound::history().size());
        QStringList out;
        for (std::size_t i = 0; i < keys.size(); ++i)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(keys[i].at)
                       .arg(keys[i].stamp)
                       .arg(int(beepsBefore[i + 1] > beepsBefore[i]))
                       .arg(keys[i].text);
        return out.join(QLatin1Char(' '));
    }

    std::vector<KeyReached> keys;
    std::vector<std::size_t> beepsBefore;
    QString textAtClick;

private:
    QLineEdit* m_box;
};

std::vector<KeyReached> keysOf(const QString& line) {
    std::vector<KeyReached> keys;
    for (const QString& record :
         line.section(QLatin1Char(' '), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = record.split(QLatin1Char(':'));
        if (f.size() == 4)
            keys.push_back({f[0].toLongLong(), f[1].toLongLong(), f[2] == QLatin1String("1"), f[3]});
    }
    return keys;
}

template <class What> long count(const std::vector<KeyReached>& keys, What what) {
    return static_cast<long>(std::count_if(keys.begin(), keys.end(), what));
}

class HeldKeyTest : public FreshInstall {
protected:
    // The child: the card of a first start, a new member's card with the focus in "Numero Badge", its
    // own clock from here on; "pronto" gives where "Annulla Iscrizione" and "Esci" are on the screen.
    // What reached the box is written once "Esci" has ended the program.
    void runCard() {
        start();
        press(card, "CmdIscrizione");
        auto* badge = card->findChild<QLineEdit*>(QStringLiteral("TxtNumeroBadge"));
        ASSERT_NE(badge, nullptr);
        badge->clear();
        card->activateWindow();
        badge->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isActiveWindow() && badge->hasFocus(); }, 60000));
        KeyRecorder recorder(badge);
        qApp->installEventFilter(&recorder);
        platform::setClock(nullptr);
        platform::forgetDeepestActNesting();
        const auto at = [this](const char* button) {
            const auto* b = card->findChild<QPushButton*>(QLatin1String(button));
            const QPoint centre = b->mapToGlobal(b->rect().center());
            return QStringLiteral("%1 %2").arg(centre.x()).arg(centre.y());
        };
        std::printf("pronto %s %s\n", qPrintable(at("CmdIscrizione")), qPrintable(at("CmdEsci")));
        std::fflush(stdout);
        // The program's own event loop until "Esci" has ended it.
        EXPECT_TRUE(QTest::qWaitFor([] { return app::programEnded(); }, 120000));
        std::printf("chiavi %s\nannidamento %d\ntesto %s\n", qPrintable(recorder.line()),
                    platform::deepestActNesting(), qPrintable(recorder.textAtClick));
        std::fflush(stdout);
        qApp->removeEventFilter(&recorder);
    }
};

} // namespace

// A letter held down in "Numero Badge" (a key left pressed, something resting on the keyboard) for
// over a second of the server's auto-repeat: every key arrives and is refused; the first refused
// beeps, and one that waited while a beep sounded is refused without a beep of its own, so two beeps
// are never set off by keys typed less than a beep apart. No key is handled inside another's beep,
// and once the key is released the program owes no backlog of beeps. Then a badge reader typing
// letters and digits at once: the digits, which waited while the first letter beeped, all land in
// their order, the letters after it refused silently. "Annulla Iscrizione" and "Esci" then end the
// program.
TEST_F(HeldKeyTest, AKeyHeldDownNeverNestsTheCardsHandlersNorLeavesThemBehind) {
    if (qEnvironmentVariableIsSet(kCardChild)) {
        runCard();
        return;
    }
    const XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "no X server: Xvfb is installed by scripts/deps.sh";
    ChildDesk program(kCardChild, QStringLiteral("1"), QStringLiteral("HeldKeyTest.*"),
                      [&x](QProcessEnvironment& env) { x.placeChild(env); });
    const QStringList ready = program.line("pronto ", 120000).split(QLatin1Char(' '));
    ASSERT_EQ(ready.size(), 5) << "the card did not come up on the X server";
    ASSERT_TRUE(x.operatorDoes({"mousemove", ready[3], ready[4]}))
        << "xdotool is installed by scripts/deps.sh";

    ASSERT_TRUE(x.operatorDoes({"keydown", "a"}));
    const bool repeated = program.wrote("tasto 60", 120000);
    ASSERT_TRUE(x.operatorDoes({"keyup", "a"}));
    const qint64 released = monotonicMs();
    ASSERT_TRUE(repeated) << "the held key's repeats did not reach the box";
    ASSERT_TRUE(x.operatorDoes({"type", "--delay", "0", "q1w2e3r4"}));
    ASSERT_TRUE(x.operatorDoes({"mousemove", ready[1], ready[2], "click", "1"})); // "Annulla Iscrizione"
    ASSERT_TRUE(x.operatorDoes({"mousemove", ready[3], ready[4], "click", "1"})); // "Esci"

    const std::vector<KeyReached> keys = keysOf(program.line("chiavi ", 180000));
    const QString nesting = program.line("annidamento ", 1000);
    const QString text = program.line("testo ", 1000);
    EXPECT_FALSE(program.endedBySignal());
    EXPECT_EQ(nesting.toStdString(), "annidamento 1");
    // Every digit landed, in order; no letter did (the box as "Annulla Iscrizione" found it).
    EXPECT_EQ(text.toStdString(), "testo 1234");

    std::vector<KeyReached> held, burst;
    for (const KeyReached& k : keys)
        (k.text == QLatin1String("a") ? held : burst).push_back(k);
    // One key pressed: the server's auto-repeat gave the rest.
    ASSERT_GE(held.size(), 60u);
    EXPECT_GE(count(held, [](const KeyReached& k) { return k.beeped; }), 2);
    EXPECT_GE(count(held, [](const KeyReached& k) { return !k.beeped; }), 10);
    // After the release, a key typed just before it may still be on its way: its beep is the last.
    EXPECT_LE(count(held, [released](const KeyReached& k) { return k.beeped && k.at >= released; }), 1)
        << "beeps owed after the key was released";
    // Two beeps never come from keys the server stamped less than a beep (100 ms) apart.
    const KeyReached* lastBeep = nullptr;
    std::pair<qint64, qint64> closest{0, std::numeric_limits<qint64>::max()};
    for (const KeyReached& k : keys) {
        if (!k.beeped)
            continue;
        if (lastBeep && k.stamp - lastBeep->stamp < closest.second - closest.first)
            closest = {lastBeep->stamp, k.stamp};
        lastBeep = &k;
    }
    EXPECT_GE(closest.second - closest.first, 90)
        << "beeps for keys typed at " << closest.first << " and " << closest.second;

    QString typed;
    for (const KeyReached& k : burst)
        typed += k.text;
    EXPECT_EQ(typed.toStdString(), "q1w2e3r4");
    EXPECT_LE(count(burst, [](const KeyReached& k) { return k.beeped; }), 1);
}
