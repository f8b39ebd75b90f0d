// A failure that escapes an event handler: reported in the "Errore" manner with what was being done in
// words, once when it comes back by itself, and the program goes on; stopped at the boundary of the
// handler Qt called, it is reported the same way and Qt's own work goes on.
#include "platform/Application.h"
#include "EngineWords.h"
#include "Fixture.h"
#include "LastResort.h"
#include "WindowClick.h"
#include "platform/Boundary.h"
#include "platform/Database.h"

#include <QAbstractTableModel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

const platform::DatabaseError kMalformed(platform::dberr::StatementFailed,
                                         "Il database non ha eseguito la richiesta: " + words::kDamaged,
                                         "database disk image is malformed");

QString failureText(const char* operation) {
    return "Non è stato possibile completare " + QString::fromUtf8(operation) +
           ".\nErrore 102 Il database non ha eseguito la richiesta: " + words::kDamaged;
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
// Each fails at every run once it is started, with no boundary of its own: the application object's
// last resort reports it.
struct Desk {
    testsupport::ExpectLastResort lastResort;

    Desk() {
        window.setObjectName("Finestra");
        window.setWindowTitle("Registrazione versamento");
        window.resize(300, 200);
        chart = new FailingChart(&window);
        chart->setObjectName("Grafico");
        chart->setGeometry(10, 10, 100, 100);
        chart->setVisible(false);
        save = new QPushButton("&Salva", &window);
        save->setObjectName("CmdSalva");
        save->setGeometry(150, 10, 100, 30);
        QObject::connect(save, &QPushButton::clicked, [this] {
            ++saves;
            throw kMalformed;
        });
        // An arrow without words: the operator knows it by its accessible name.
        next = new QPushButton(">", &window);
        next->setObjectName("DataAnagraficaSuccessivo");
        next->setAccessibleName("Successivo");
        next->setGeometry(150, 50, 40, 30);
        QObject::connect(next, &QPushButton::clicked, [] { throw kMalformed; });
        // Neither words nor a name.
        bare = new QPushButton("...", &window);
        bare->setObjectName("Command7");
        bare->setGeometry(200, 50, 40, 30);
        QObject::connect(bare, &QPushButton::clicked, [] { throw kMalformed; });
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
    QPushButton* next = nullptr;
    QPushButton* bare = nullptr;
    QTimer* polling = nullptr;
    bool refreshFails = false;
    int saves = 0;
    int polls = 0;
    int refreshes = 0;
};

// Handlers Qt calls that fail every time, each through its boundary: a model's values, a paint with its
// painter open, a command's click.
class FailingRows : public QAbstractTableModel {
public:
    mutable int asked = 0;
    int rowCount(const QModelIndex& = {}) const override { return 4; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex&, int role) const override {
        return platform::guarded(this, [&]() -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            ++asked;
            throw kMalformed;
        });
    }
};

class FailingDrawing : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        platform::guarded(this, [this] {
            ++paints;
            QPainter painter(this);
            painter.drawLine(0, 0, width(), height());
            throw kMalformed;
        });
    }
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
        {"paint", "il disegno della finestra «Registrazione versamento»", [](Desk& d) { d.chart->show(); },
         [](const Desk& d) { return d.chart->paints; }},
        {"timer", "l'aggiornamento automatico della finestra «Registrazione versamento»",
         [](Desk& d) { d.polling->start(); }, [](const Desk& d) { return d.polls; }},
        {"refresh", "l'aggiornamento della finestra «Registrazione versamento»",
         [](Desk& d) { d.refreshFails = true; }, [](const Desk& d) { return d.refreshes; }},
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

// Each click is answered, in the operator's words: the command's caption (or the name an arrow is known
// by) and the window's title, never the internal names of either.
TEST_F(ApplicationTest, EachClickOfTheOperatorIsAnsweredInWords) {
    Desk desk;
    const char* const salva = "il comando «Salva» nella finestra «Registrazione versamento»";
    dialogs.expectMessage(failureText(salva));
    dialogs.expectMessage(failureText(salva));
    dialogs.expectMessage(failureText("il comando «Successivo» nella finestra «Registrazione versamento»"));
    dialogs.expectMessage(failureText("l'operazione richiesta nella finestra «Registrazione versamento»"));
    for (QPushButton* b : {desk.save, desk.save, desk.next, desk.bare}) {
        testsupport::clickOnWindow(b);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(desk.saves, 2);
    EXPECT_EQ(dialogs.pending(), 0);
    for (const QString& text : dialogs.messageTexts())
        for (const char* name : {"Finestra", "CmdSalva", "DataAnagrafica", "Command7", "passo"})
            EXPECT_FALSE(text.contains(QLatin1String(name))) << text.toStdString();
}

TEST_F(ApplicationTest, NoReportOpensWhileAnotherIsOnTheScreen) {
    // The chart starts failing while the timer's report is being answered: its own report waits until
    // that box is closed and the paint fails again.
    Desk desk;
    dialogs.expectMessage(failureText("l'aggiornamento automatico della finestra «Registrazione versamento»"))
        .whileOpen([&] {
            desk.chart->show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return desk.chart->paints >= 3; }, 60000));
            EXPECT_EQ(dialogs.messages().size(), 1u);
        });
    dialogs.expectMessage(failureText("il disegno della finestra «Registrazione versamento»"));
    desk.polling->start();
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialogs.pending() == 0; }, 60000));
    const int paints = desk.chart->paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.chart->paints >= paints + 5 && desk.polls >= 10; }, 60000));
    EXPECT_EQ(dialogs.messages().size(), 2u);
}

// A failure stopped at the boundary of the handler Qt called is reported as the application object
// reports one that reaches it, in the same words and as often, and Qt's own work goes on after it: the
// paint ends (no painter left open), the view asks for every cell, the click's other handlers run.
TEST_F(ApplicationTest, AFailureStopsAtTheBoundaryOfTheHandlerQtCalled) {
    platform::forgetReportedFailures();
    QWidget window;
    window.setObjectName("Versamento");
    window.setWindowTitle("Registrazione versamento");
    window.resize(400, 300);
    FailingRows rows;
    auto* view = new QTableView(&window);
    view->setGeometry(0, 0, 250, 200);
    view->setModel(&rows);
    view->hide();
    auto* drawing = new FailingDrawing(&window);
    drawing->setGeometry(260, 100, 100, 100);
    drawing->hide();
    auto* save = new QPushButton("&Salva", &window);
    save->setObjectName("CmdSalva");
    save->setGeometry(260, 10, 100, 30);
    int saves = 0;
    int afterSave = 0;
    platform::connectGuarded(save, &QPushButton::clicked, &window, [&saves] {
        ++saves;
        throw kMalformed;
    });
    QObject::connect(save, &QPushButton::clicked, [&afterSave] { ++afterSave; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto repainted = [](QWidget* w) {
        for (int i = 0; i < 3; ++i) {
            w->repaint();
            QCoreApplication::processEvents();
        }
    };
    const struct {
        const char* name;
        const char* step;
        std::function<void()> act;
        std::function<void()> wentOn;
    } cases[] = {
        {"a model's values", "il disegno della finestra «Registrazione versamento»",
         [&] {
             view->show();
             repainted(view->viewport());
         },
         [&] {
             const int before = rows.asked;
             view->viewport()->repaint();
             EXPECT_GE(rows.asked - before, rows.rowCount() * rows.columnCount());
         }},
        {"a paint", "il disegno della finestra «Registrazione versamento»",
         [&] {
             drawing->show();
             repainted(drawing);
         },
         [&] {
             const int before = drawing->paints;
             drawing->repaint();
             EXPECT_EQ(drawing->paints, before + 1);
         }},
        {"a click", "il comando «Salva» nella finestra «Registrazione versamento»",
         [&] {
             testsupport::clickOnWindow(save);
             QCoreApplication::processEvents();
         },
         [&] {
             EXPECT_EQ(saves, 1);
             EXPECT_EQ(afterSave, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dialogs.expectMessage(failureText(c.step));
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].title, "Errore");
        c.wentOn();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages().size(), 1u) << "told again";
    }
}
