/*
 * Drives the program through its windows as an operator would, on top of the base fixture. SetUp
 * copies the templates into the empty program folder and installs an end-of-program handler that
 * does nothing, so a call that would end the program leaves the test process running. A test calls
 * start, or startProgram and then runSplash, before the other helpers; card, menu's default window
 * and the member helpers all rely on the members' card being loaded. Controls are found by object
 * name, and real mouse and key events are sent through their windows so the program's own handlers
 * react. TearDown unloads windows through the base first, then clears the process-wide state a
 * start leaves behind.
 */
#include "FreshInstall.h"

#include "app/DatabaseStart.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>

void FreshInstall::SetUp() {
    Fixture::SetUp();
    app::setEndProgramHandler([](int) {});
    const QDir templates(QStringLiteral(TEMPLATES_DIR));
    // Only top-level files are copied; QFile::copy never overwrites, which does not matter here
    // because the folder starts empty.
    for (const QString& file : templates.entryList(QDir::Files))
        QFile::copy(templates.filePath(file), path(file));
}

void forgetStartedProgram() {
    app::setEndProgramHandler(nullptr);
    app::releaseSingleStart();
    // Both connections are closed by name, so the next test's start opens them again on its own
    // folder.
    platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
    common::resetImpostazioniProgramma();
}

void FreshInstall::TearDown() {
    Fixture::TearDown();
    // This runs after the base teardown, so windows that may still use the databases are unloaded
    // before their connections close.
    forgetStartedProgram();
}

QWidget* FreshInstall::startProgram(const QByteArray& settings) {
    if (!settings.isEmpty()) {
        writeFile(QString::fromLatin1(common::kSettingsFileName), settings);
        // A settings file without its database: the start asks before making one.
        dialogs.expectMessage(
            app::missingDatabaseQuestion(path(QString::fromLatin1(common::kMainDatabaseFileName))),
            platform::Answer::Yes);
    }
    auto* main = platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; start asserts on the result instead.
    EXPECT_NE(main, nullptr);
    if (!main)
        return nullptr;
    platform::Forms::show(app::FrmTrelossa::kName);
    // From here the splash moves only when runSplash calls splashTick.
    main->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return main;
}

void FreshInstall::start(const QByteArray& settings) {
    auto* main = static_cast<app::FrmTrelossa*>(startProgram(settings));
    ASSERT_NE(main, nullptr);
    runSplash(main);
    card = platform::Forms::find<members::FrmSchedeUtenti>(QStringLiteral("FrmSchedeUtenti"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
}

void FreshInstall::runSplash(QWidget* main) {
    // The last second ends from the event loop, on the test's clock at once.
    for (int i = 0; i < 200 && !platform::Forms::isLoaded(QStringLiteral("FrmSchedeUtenti")); ++i) {
        static_cast<app::FrmTrelossa*>(main)->splashTick();
        QApplication::processEvents();
    }
}

void FreshInstall::clickAt(QWidget* control, QPoint at) {
    ASSERT_NE(control, nullptr);
    QWidget* top = control->window();
    ASSERT_TRUE(top->isVisible()) << top->objectName().toStdString();
    QWindow* w = top->windowHandle();
    ASSERT_NE(w, nullptr);
    // QTest events sent to a QWindow take window coordinates, so the point is mapped to the
    // top-level widget; whatever widget lies on top there receives the press.
    const QPoint p = control->mapTo(top, at);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

void FreshInstall::click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
    ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // For an 80x24 button, rect() is (0,0)-(79,23), and center() gives (39,11).
    clickAt(control, control->rect().center());
}

QWidget* FreshInstall::in(QWidget* w, const char* name) {
    // A null window gives null and a failure naming the control; callers ASSERT on the result or
    // on its qobject_cast.
    QWidget* c = w ? w->findChild<QWidget*>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void FreshInstall::type(QWidget* w, const char* box, const QString& text) {
    auto* b = qobject_cast<QLineEdit*>(in(w, box));
    ASSERT_NE(b, nullptr) << box;
    ASSERT_TRUE(b->isVisible()) << box;
    // Deleting the selection with a real key lets the box's handlers see the old text go before
    // keyClicks types each character.
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

void FreshInstall::choose(QWidget* w, const char* combo, const QString& text) {
    auto* c = qobject_cast<QComboBox*>(in(w, combo));
    ASSERT_NE(c, nullptr) << combo;
    // findText gives -1 for an absent text, so the index overload's ASSERT_GE fails and names the
    // combo.
    choose(w, combo, c->findText(text));
}

void FreshInstall::choose(QWidget* w, const char* combo, int index) {
    auto* c = qobject_cast<QComboBox*>(in(w, combo));
    ASSERT_NE(c, nullptr) << combo;
    ASSERT_TRUE(c->isVisible()) << combo;
    ASSERT_GE(index, 0) << combo;
    c->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices; it is emitted
    // here so handlers connected to activated run.
    emit c->activated(index);
}

void FreshInstall::menu(const char* name, QWidget* window) {
    if (!window)
        window = card;
    ASSERT_NE(window, nullptr);
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* entry = window->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(entry, nullptr) << name;
    // The menus that hold the entry, from the bar's down.
    const QList<QMenu*> menus = window->findChildren<QMenu*>();
    std::vector<QMenu*> chain;
    // Walks upward: each pass finds the menu holding the current action and steps to that menu's
    // own action, until it reaches an action the bar shows. For an entry in submenu B of bar menu
    // A, the chain ends as [A, B].
    for (QAction* a = entry; !bar->actions().contains(a);) {
        const auto holder =
            std::find_if(menus.begin(), menus.end(), [a](QMenu* m) { return m->actions().contains(a); });
        ASSERT_NE(holder, menus.end()) << name << " is in no menu of the bar";
        chain.insert(chain.begin(), *holder);
        a = (*holder)->menuAction();
    }
    // An empty chain means the entry sits on the bar itself.
    QAction* step = chain.empty() ? entry : chain.front()->menuAction();
    clickAt(bar, bar->actionGeometry(step).center());
    for (size_t i = 0; i < chain.size(); ++i) {
        // In each menu, the click goes on the next menu's action, and the last menu's click goes
        // on the entry. With [A, B]: the bar on A, A on B, B on the entry.
        step = i + 1 < chain.size() ? chain[i + 1]->menuAction() : entry;
        clickAt(chain[i], chain[i]->actionGeometry(step).center());
    }
}

void FreshInstall::popupEntry(QWidget* popup, const char* name) {
    auto* m = qobject_cast<QMenu*>(popup);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isVisible());
    QAction* entry = m->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(entry, nullptr) << name;
    clickAt(m, m->actionGeometry(entry).center());
}

QWidget* FreshInstall::window(const char* name) {
    return platform::Forms::find(QString::fromUtf8(name));
}

bool FreshInstall::closed(const char* name) {
    QApplication::processEvents();
    // Deferred deletions posted while closing are sent explicitly, because processEvents alone
    // does not deliver them here; only then can the registry report the window unloaded.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !platform::Forms::isLoaded(QString::fromUtf8(name));
}

qint64 FreshInstall::newMember() {
    press(card, "CmdIscrizione");
    type(card, "TxtCognome", QStringLiteral("Bianchi"));
    type(card, "TxtNome", QStringLiteral("Laura"));
    type(card, "TxtDataNascita", QStringLiteral("12/04/1990"));
    type(card, "Text1", QStringLiteral("BNCLRA90D52H501Q"));
    type(card, "TxtIndirizzo", QStringLiteral("Via Roma 1"));
    type(card, "TxtCap", QStringLiteral("00100"));
    type(card, "TxtCitta", QStringLiteral("Roma"));
    press(card, "CmdSalvaNuovo");
    // The key is read back by the surname typed above, so the query finds this row only while no
    // other member has that surname.
    return value(QStringLiteral("SELECT Codice FROM Anagrafica WHERE Cognome = 'Bianchi'")).toLongLong();
}

void FreshInstall::newMonthlyType(const QString& name, const QString& monthlyFee) {
    menu("abbonamenti");
    QWidget* types = window("FrmAbbonamenti");
    ASSERT_NE(types, nullptr);
    press(types, "Command1"); // "Nuovo"
    type(types, "Text1", name);
    // The window opens on instalments.
    auto* instalments = qobject_cast<QCheckBox*>(in(types, "ChkPagamentoRateale"));
    ASSERT_NE(instalments, nullptr);
    // The box is unchecked by a click rather than setChecked, so its handlers run as they would
    // for the operator.
    if (instalments->isChecked())
        click(instalments);
    type(types, "TxtQuotaMensile", monthlyFee);
    press(types, "Command3"); // "Salva"
    press(types, "Command2"); // "Esci"
    ASSERT_TRUE(closed("FrmAbbonamenti"));
}

void FreshInstall::subscribe(const QString& type) {
    // From the member's data, or already on her subscriptions.
    if (in(card, "CmdMostraAbbonamenti")->isVisible())
        press(card, "CmdMostraAbbonamenti");
    if (!in(card, "FrameNuovoAbbonamento")->isVisible())
        press(card, "CmdScegliAbbonamento");
    choose(card, "CmbNomeAbbonamento", type);
    fixedClock->advance(1000); // the operator picks the type before confirming
    press(card, "CmdConfermaSceltaAbbonamento");
}

QVariant FreshInstall::value(const QString& sql, const QVariantList& params) {
    return platform::scalar(common::mainDatabase(), sql, params);
}

QStringList FreshInstall::column(const QString& sql) {
    QStringList out;
    QSqlQuery q = platform::exec(common::mainDatabase(), sql);
    // Each row's first column is returned as text, in the query's order; a query with no rows
    // gives an empty list.
    while (q.next())
        out << q.value(0).toString();
    return out;
}
