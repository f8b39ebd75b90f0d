// A failure that escapes an event handler: reported in the "Errore" manner with its step, once when
// it comes back by itself, and the program goes on.
#include "Fixture.h"
#include "WindowClick.h"
#include "platform/Database.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

const platform::DatabaseError kMalformed(platform::dberr::StatementFailed,
                                         "Il database non ha eseguito la richiesta: database disk image is "
                                         "malformed",
                                         "database disk image is malformed");

QString failureText(const char* step) {
    return "Non è stato possibile completare l'operazione in corso (passo: " + QString::fromUtf8(step) +
           ").\nErrore 102 Il database non ha eseguito la richiesta: database disk image is malformed";
}

// A control whose painting fails every time, as one reading a damaged register would.
class FailingChart : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        throw kMalformed;
    }
};

// A window with the handlers that run again by themselves: its chart's paint (asked for by an
// animation), a polling timer and a refresh queued at every tick of the animation; and a button.
// Each fails at every run once it is started.
struct Desk {
    Desk() {
        window.setObjectName("Finestra");
        window.resize(300, 200);
        chart = new FailingChart(&window);
        chart->setObjectName("Grafico");
        chart->setGeometry(10, 10, 100, 100);
        chart->setVisible(false);
        save = new QPushButton("Salva", &window);
        save->setObjectName("CmdSalva");
        save->setGeometry(150, 10, 100, 30);
        QObject::connect(save, &QPushButton::clicked, [this] {
            ++saves;
            throw kMalformed;
        });
        polling = new QTimer(&window);
        polling->setObjectName("Timer2");
        polling->setInterval(5);
        QObject::connect(polling, &QTimer::timeout, [this] {
            ++polls;
            throw kMalformed;
        });
        auto* animation = new QTimer(&window);
        animation->setInterval(5);
        QObject::connect(animation, &QTimer::timeout, [this] {
            chart->update();
            if (refreshFails)
                QMetaObject::invokeMethod(
                    &window,
                    [this] {
                        ++refreshes;
                        throw kMalformed;
                    },
                    Qt::QueuedConnection);
        });
        animation->start();
        window.show();
    }

    QWidget window;
    FailingChart* chart = nullptr;
    QPushButton* save = nullptr;
    QTimer* polling = nullptr;
    bool refreshFails = false;
    int saves = 0;
    int polls = 0;
    int refreshes = 0;
};

class ApplicationTest : public Fixture {};

} // namespace

TEST_F(ApplicationTest, AFailureThatComesBackByItselfIsReportedOnceAndTheProgramGoesOn) {
    const struct {
        const char* name;
        const char* step;
        std::function<void(Desk&)> begin;
        std::function<int(const Desk&)> runs;
    } cases[] = {
        {"paint", "Finestra.Grafico, disegno", [](Desk& d) { d.chart->show(); },
         [](const Desk& d) { return d.chart->paints; }},
        {"timer", "Finestra.Timer2, timer", [](Desk& d) { d.polling->start(); },
         [](const Desk& d) { return d.polls; }},
        {"refresh", "Finestra, aggiornamento", [](Desk& d) { d.refreshFails = true; },
         [](const Desk& d) { return d.refreshes; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Desk desk;
        dialogs.expectMessage(failureText(c.step));
        c.begin(desk);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.runs(desk) >= 10; }, 60000));
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].title, "Errore");
        EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Critical);
    }
}

TEST_F(ApplicationTest, EachClickOfTheOperatorIsAnswered) {
    Desk desk;
    dialogs.expectMessage(failureText("Finestra.CmdSalva, clic"));
    dialogs.expectMessage(failureText("Finestra.CmdSalva, clic"));
    for (int i = 0; i < 2; ++i) {
        testsupport::clickOnWindow(desk.save);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(desk.saves, 2);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(ApplicationTest, NoReportOpensWhileAnotherIsOnTheScreen) {
    // The chart starts failing while the timer's report is being answered: its own report waits until
    // that box is closed and the paint fails again.
    Desk desk;
    dialogs.expectMessage(failureText("Finestra.Timer2, timer")).whileOpen([&] {
        desk.chart->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return desk.chart->paints >= 3; }, 60000));
        EXPECT_EQ(dialogs.messages().size(), 1u);
    });
    dialogs.expectMessage(failureText("Finestra.Grafico, disegno"));
    desk.polling->start();
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialogs.pending() == 0; }, 60000));
    const int paints = desk.chart->paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.chart->paints >= paints + 5 && desk.polls >= 10; }, 60000));
    EXPECT_EQ(dialogs.messages().size(), 2u);
}
