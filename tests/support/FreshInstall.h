#pragma once
// The program as a club first starts it: an empty program folder holding only what the run command
// copies there (the templates), no settings file, the main window loaded and its splash run until
// the members' card is open. Every row a test finds afterwards was typed or chosen through the
// windows, which these helpers drive as the operator does.
#include "Fixture.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QWidget;
namespace members {
class FrmSchedeUtenti;
}

// What a start left behind, after the test's windows are gone: the end-of-program handler, the
// single-start lock, both registers and the settings.
void forgetStartedProgram();

class FreshInstall : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The first start, up to the main window on the screen with its splash held (the test moves
    // it on); `settings` is written first as the settings file when not empty (a club that turned an
    // option on before its first start), and the start's question about the missing database is
    // answered Yes.
    QWidget* startProgram(const QByteArray& settings = {});
    // The first start, the splash run until it opens the members' card.
    void start(const QByteArray& settings = {});
    // The main window's splash, held, run until it opens the members' card.
    static void runSplash(QWidget* main);

    // The operator's click: pressed and released on the window at this point of the control, so
    // it reaches whatever is on top there.
    static void clickAt(QWidget* control, QPoint at);
    // A click at the centre of a control that must be shown and enabled.
    static void click(QWidget* control);
    static QWidget* in(QWidget* window, const char* name);
    static void press(QWidget* window, const char* button) { click(in(window, button)); }
    // Typed key by key into a shown box, as its filter sees it.
    static void type(QWidget* window, const char* box, const QString& text);
    static void choose(QWidget* window, const char* combo, const QString& text);
    static void choose(QWidget* window, const char* combo, int index);
    // An entry of a window's menus (the card's when none is named), reached from the bar through
    // each menu that holds it.
    void menu(const char* name, QWidget* window = nullptr);
    // An entry of a pop-up menu on the screen.
    static void popupEntry(QWidget* popup, const char* name);
    // A window of the registry by name, or nullptr.
    static QWidget* window(const char* name);
    // True when the window has been unloaded, once the events of its closing have run.
    static bool closed(const char* name);

    // The operator's first entries. A member typed on the card: Bianchi Laura, born 12/04/1990, tax
    // code BNCLRA90D52H501Q, Via Roma 1, 00100 Roma; her key.
    qint64 newMember();
    // A subscription type with a monthly fee, made in "Abbonamenti" (opened and closed again).
    void newMonthlyType(const QString& name, const QString& monthlyFee);
    // The card's member takes the subscription type, from "Situazione Abbonamenti".
    void subscribe(const QString& type);

    static QVariant value(const QString& sql, const QVariantList& params = {});
    static QStringList column(const QString& sql);

    members::FrmSchedeUtenti* card = nullptr;
};
