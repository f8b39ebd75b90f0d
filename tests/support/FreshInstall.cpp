#include "FreshInstall.h"

#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QAction>
#include <QApplication>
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

void FreshInstall::SetUp() {
    Fixture::SetUp();
    app::setEndProgramHandler([](int) {});
    const QDir templates(QStringLiteral(TEMPLATES_DIR));
    for (const QString& file : templates.entryList(QDir::Files))
        QFile::copy(templates.filePath(file), path(file));
}

void FreshInstall::TearDown() {
    Fixture::TearDown();
    app::setEndProgramHandler(nullptr);
    app::releaseSingleStart();
    platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
    common::resetImpostazioniProgramma();
}

void FreshInstall::start(const QByteArray& settings) {
    if (!settings.isEmpty())
        writeFile(QString::fromLatin1(common::kSettingsFileName), settings);
    auto* main = platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
    ASSERT_NE(main, nullptr);
    platform::Forms::show(app::FrmTrelossa::kName);
    main->findChild<QTimer*>(QStringLiteral("Timer1"))->stop(); // the test drives the splash
    for (int i = 0; i < 200 && !platform::Forms::isLoaded(QStringLiteral("FrmSchedeUtenti")); ++i)
        main->splashTick();
    card = platform::Forms::find<members::FrmSchedeUtenti>(QStringLiteral("FrmSchedeUtenti"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
}

void FreshInstall::clickAt(QWidget* control, QPoint at) {
    ASSERT_NE(control, nullptr);
    QWidget* top = control->window();
    ASSERT_TRUE(top->isVisible()) << top->objectName().toStdString();
    QWindow* w = top->windowHandle();
    ASSERT_NE(w, nullptr);
    const QPoint p = control->mapTo(top, at);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

void FreshInstall::click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
    ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    clickAt(control, control->rect().center());
}

QWidget* FreshInstall::in(QWidget* w, const char* name) {
    QWidget* c = w ? w->findChild<QWidget*>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void FreshInstall::type(QWidget* w, const char* box, const QString& text) {
    auto* b = qobject_cast<QLineEdit*>(in(w, box));
    ASSERT_NE(b, nullptr) << box;
    ASSERT_TRUE(b->isVisible()) << box;
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

void FreshInstall::choose(QWidget* w, const char* combo, const QString& text) {
    auto* c = qobject_cast<QComboBox*>(in(w, combo));
    ASSERT_NE(c, nullptr) << combo;
    choose(w, combo, c->findText(text));
}

void FreshInstall::choose(QWidget* w, const char* combo, int index) {
    auto* c = qobject_cast<QComboBox*>(in(w, combo));
    ASSERT_NE(c, nullptr) << combo;
    ASSERT_TRUE(c->isVisible()) << combo;
    ASSERT_GE(index, 0) << combo;
    c->setCurrentIndex(index);
    emit c->activated(index);
}

void FreshInstall::menu(const char* name) {
    ASSERT_NE(card, nullptr);
    auto* bar = card->findChild<QMenuBar*>();
    QAction* entry = bar->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(entry, nullptr) << name;
    std::vector<QMenu*> chain;
    for (QObject* p = entry->parent(); qobject_cast<QMenu*>(p); p = p->parent())
        chain.insert(chain.begin(), static_cast<QMenu*>(p));
    if (chain.empty()) { // an entry of the bar itself
        clickAt(bar, bar->actionGeometry(entry).center());
        return;
    }
    clickAt(bar, bar->actionGeometry(chain.front()->menuAction()).center());
    for (size_t i = 1; i < chain.size(); ++i)
        clickAt(chain[i - 1], chain[i - 1]->actionGeometry(chain[i]->menuAction()).center());
    clickAt(chain.back(), chain.back()->actionGeometry(entry).center());
}

QWidget* FreshInstall::window(const char* name) {
    return platform::Forms::find(QString::fromUtf8(name));
}

bool FreshInstall::closed(const char* name) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !platform::Forms::isLoaded(QString::fromUtf8(name));
}

QVariant FreshInstall::value(const QString& sql, const QVariantList& params) {
    return platform::scalar(common::mainDatabase(), sql, params);
}

QStringList FreshInstall::column(const QString& sql) {
    QStringList out;
    QSqlQuery q = platform::exec(common::mainDatabase(), sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
