#include "Fixture.h"
#include "ProgramLog.h"
#include "platform/Dialogs.h"
#include "platform/NumberedError.h"
#include "platform/Sound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <vector>

using platform::Answer;
using platform::Buttons;
using platform::Icon;

class ServicesTest : public Fixture {};

namespace {

// Runs `act` on the modal box as soon as it is open, and returns what `show` returned.
template <typename Show, typename Act> auto whenModalOpens(Show show, Act act) {
    QTimer::singleShot(0, [act] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        act(box);
    });
    return show();
}

QStringList captions(QMessageBox* box) {
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    out.sort();
    return out;
}

} // namespace

TEST_F(ServicesTest, TheRealMessageBoxSpeaksItalianAndReturnsThePressedButton) {
    platform::WidgetDialogs real;
    const QString programTitle = platform::programTitle();
    platform::setProgramTitle(QStringLiteral("Programma"));
    QStringList seen;
    QString title;
    const Answer pressed = whenModalOpens(
        [&] {
            return real.message({"Confermi?", Buttons::YesNoCancel, Icon::Question, 2, {}});
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seen = captions(box);
            title = box->windowTitle();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::Yes)->click();
        });
    EXPECT_EQ(pressed, Answer::Yes);
    EXPECT_EQ(seen, (QStringList{"Annulla", "No", "Sì"}));
    EXPECT_EQ(title, "Programma");
    platform::setProgramTitle(programTitle);

    // Closed without a button: the cancelling answer.
    const Answer closed = whenModalOpens(
        [&] {
            return real.message({"Salvo?", Buttons::YesNo, Icon::None, 1, "T"});
        },
        [](QWidget* w) { w->close(); });
    EXPECT_EQ(closed, Answer::No);
}

TEST_F(ServicesTest, TheRealMessageAndInputBoxesAreWideEnoughForTheirWholeTitle) {
    platform::WidgetDialogs real;
    // The width the box opens at, a message box or an input box with a short text under the title.
    const auto shownWidth = [&](bool input, const QString& text, const QString& title) {
        int width = 0;
        whenModalOpens(
            [&] {
                if (input)
                    real.input({text, title, {}});
                else
                    real.message({text, Buttons::YesNo, Icon::None, 1, title});
                return 0;
            },
            [&](QWidget* box) {
                width = box->width();
                box->close();
            });
        return width;
    };
    // The title, in the bold face title bars use, beside the title bar's minimise, maximise and
    // close buttons; the input box's title is the program's.
    QMessageBox probe;
    QFont bold = probe.font();
    bold.setBold(true);
    const int buttonWidth = probe.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &probe);
    const QString title = platform::programTitle();
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 3 * buttonWidth;
    EXPECT_GE(shownWidth(false, QStringLiteral("Stampare ricevuta ?"), title), needed);
    EXPECT_GE(shownWidth(true, QStringLiteral("Inserire numero ricevuta iniziale"), {}), needed);
    // A title longer than the screen is wide makes the box no wider than the screen.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const bool input : {false, true}) {
        SCOPED_TRACE(input ? "input box" : "message box");
        EXPECT_LE(shownWidth(input, QStringLiteral("Confermi?"), QString(400, QLatin1Char('M'))),
                  screenWidth);
    }
}

TEST_F(ServicesTest, TheRealInputBoxGivesTheTextOrNothingWhenCancelled) {
    platform::WidgetDialogs real;
    const auto typed = whenModalOpens(
        [&] {
            return real.input({"Numero:", "Titolo", "7"});
        },
        [](QWidget* w) {
            auto* box = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->textValue(), "7");
            box->setTextValue("12");
            box->accept();
        });
    EXPECT_EQ(typed, QString("12"));
    const auto cancelled = whenModalOpens(
        [&] {
            return real.input({"Numero:", {}, {}});
        },
        [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(cancelled, std::nullopt);
}

TEST_F(ServicesTest, TheShorthandsPassEverythingToTheInstalledService) {
    dialogs.expectMessage("Confermi?", Answer::Yes).expectInput("Numero:", QString("12"));
    EXPECT_EQ(platform::msgBox("Confermi?", Buttons::YesNo, Icon::Exclamation, "Attenzione", 2), Answer::Yes);
    EXPECT_EQ(platform::inputBox("Numero:", "Titolo", "5"), QString("12"));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const platform::MessageRequest& m = dialogs.messages()[0];
    EXPECT_EQ(m.buttons, Buttons::YesNo);
    EXPECT_EQ(m.icon, Icon::Exclamation);
    EXPECT_EQ(m.title, "Attenzione");
    EXPECT_EQ(m.defaultButton, 2);
    ASSERT_EQ(dialogs.inputs().size(), 1u);
    EXPECT_EQ(dialogs.inputs()[0].title, "Titolo");
    EXPECT_EQ(dialogs.inputs()[0].defaultText, "5");
}

// Every test relies on the scripted boxes failing it when a box was not announced.

// A failed operation reads as one Italian sentence whatever name its caller gives it: an operation
// with its article goes on the sentence as written (its capital lowered), a title is named as one.
TEST_F(ServicesTest, AFailedOperationReadsAsOneSentenceWhateverItsNameLooksLike) {
    const struct {
        const char* operation;
        const char* sentence;
    } cases[] = {
        {"il salvataggio del socio", "Non è stato possibile completare il salvataggio del socio."},
        {"La lettura dei lettori", "Non è stato possibile completare la lettura dei lettori."},
        {"l'eliminazione del turno", "Non è stato possibile completare l'eliminazione del turno."},
        {"Ricerca Parametrica", "Non è stato possibile completare l'operazione «Ricerca Parametrica»."},
        {"Libro Soci", "Non è stato possibile completare l'operazione «Libro Soci»."},
    };
    const platform::NumberedError reason(102, "Il database non ha eseguito la richiesta");
    for (const auto& c : cases) {
        dialogs.expectMessage(QString::fromUtf8(c.sentence) +
                              "\nErrore 102 Il database non ha eseguito la richiesta");
        platform::showFailure(QString::fromUtf8(c.operation), reason);
    }
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.messages().back().title, "Errore");
}
// A failure that is none of the program's own numbered ones (a library's exception, in English) is
// told in the operator's words with what to do; its own text goes to the log.
TEST_F(ServicesTest, AFailureWithoutANumberIsToldInItalianItsTextLogged) {
    const ProgramLog log;
    try {
        const std::vector<int> none;
        ADD_FAILURE() << none.at(3);
    } catch (const std::exception& e) {
        dialogs.expectMessage(
            "Non è stato possibile completare il salvataggio del socio.\n"
            "Errore imprevisto del programma; ripetere l'operazione e, se l'errore si ripete, "
            "chiudere il programma e avviarlo di nuovo");
        platform::showFailure(QStringLiteral("il salvataggio del socio"), e);
        EXPECT_TRUE(log.holds({QStringLiteral("failure:"), QString::fromUtf8(e.what())}))
            << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(ServicesTest, AnUnannouncedBoxFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(platform::msgBox("Cancello?", Buttons::YesNo), Answer::No),
                            "unexpected message box: \"Cancello?\"");
    dialogs.expectInput("Nome:", QString("x"));
    EXPECT_NONFATAL_FAILURE(platform::msgBox("Altro"), "(expected \"Nome:\")");
    dialogs.clear();
}

TEST_F(ServicesTest, FixedClockPausesInstantlyAndStepsByTheCalendar) {
    const auto before = platform::clock().now();
    platform::clock().pause(2000);
    EXPECT_EQ(before.msecsTo(platform::clock().now()), 2000);
    EXPECT_EQ(fixedClock->pausedMilliseconds(), 2000);

    struct Case {
        QDate from;
        int days, months, years;
        QDate to;
    } const cases[] = {
        {{2024, 3, 15}, 20, 0, 0, {2024, 4, 4}},
        {{2024, 3, 1}, -1, 0, 0, {2024, 2, 29}},
        {{2024, 1, 31}, 0, 1, 0, {2024, 2, 29}}, // end of month clamped
        {{2023, 1, 31}, 0, 1, 0, {2023, 2, 28}},
        {{2024, 3, 31}, 0, -1, 0, {2024, 2, 29}},
        {{2024, 8, 31}, 0, 13, 0, {2025, 9, 30}},
        {{2024, 2, 29}, 0, 0, 1, {2025, 2, 28}},
        {{2024, 2, 29}, 0, 0, 4, {2028, 2, 29}},
        {{2024, 12, 31}, 1, 2, 0, {2025, 3, 1}}, // days first, then months
    };
    for (const Case& c : cases) {
        fixedClock->set(QDateTime(c.from, QTime(10, 30)));
        fixedClock->advanceDays(c.days);
        fixedClock->advanceMonths(c.months);
        fixedClock->advanceYears(c.years);
        EXPECT_EQ(platform::clock().today(), c.to) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(platform::clock().now().time(), QTime(10, 30));
    }
}

TEST_F(ServicesTest, SoundIsObservableWhenSilent) {
    platform::sound::playWav(path("ringnoin.wav"));
    platform::sound::beep(2216, 200);
    platform::sound::tone(1000, 500);
    using K = platform::SoundEvent::Kind;
    const std::vector<platform::SoundEvent> expected{
        {K::Wav, path("ringnoin.wav"), 0, 0}, {K::Beep, {}, 2216, 200}, {K::Tone, {}, 1000, 500}};
    EXPECT_EQ(platform::sound::history(), expected);

    // A key left pressed all day: the record keeps the latest requests, and no more.
    for (int i = 0; i < 5000; ++i)
        platform::sound::tone(100 + i, 1);
    const std::vector<platform::SoundEvent>& kept = platform::sound::history();
    EXPECT_GE(kept.size(), platform::sound::kHistoryKept);
    EXPECT_LE(kept.size(), 2 * platform::sound::kHistoryKept);
    EXPECT_EQ(kept.back(), (platform::SoundEvent{K::Tone, {}, 5099, 1}));
    EXPECT_EQ(kept.front().frequency, 5100 - static_cast<int>(kept.size()));
}
