// The reader registry's first use on a fresh install: from the database and folder the program makes
// at its first start, the console is reached from the main window's "Passaggi" by the keyboard and
// the club's first reader is stored through "Lettori" > "Nuovo".
#include "FreshInstall.h"
#include "common/Settings.h"
#include "readers/Form3.h"
#include "readers/Form4.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

class ReadersFirstUse : public FreshInstall {};

} // namespace

TEST_F(ReadersFirstUse, TheFirstReaderIsStoredFromTheConsole) {
    QWidget* main = startProgram();
    ASSERT_NE(main, nullptr);
    // The bar's keyboard path: Tab to "Passaggi", then the space bar.
    auto* passages = main->findChild<QPushButton*>(QStringLiteral("Command3"));
    ASSERT_NE(passages, nullptr);
    main->activateWindow();
    for (int i = 0; i < 8 && QApplication::focusWidget() != passages; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), passages);
    QTest::keyClick(passages, Qt::Key_Space);
    QWidget* console = window(readers::Form3::kName);
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->isVisible());

    menu("nuovo_lettore", console);
    QWidget* reader = window(readers::Form4::kName);
    ASSERT_NE(reader, nullptr);
    type(reader, "TxtNumero", QStringLiteral("1"));
    type(reader, "TxtIndirizzo", QStringLiteral("1"));
    type(reader, "TxtCodice", QStringLiteral("000123"));
    type(reader, "TxtApertura", QStringLiteral("3"));
    type(reader, "TxtLocazione", QStringLiteral("Ingresso"));
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati."));
    press(reader, "CmdSalva");
    EXPECT_EQ(column(QStringLiteral("SELECT Codice || '|' || Indirizzo || '|' || Locazione FROM Lettori")),
              QStringList{QStringLiteral("1|1|ingresso")});
    EXPECT_EQ(common::ImpostazioniProgramma.NumeroLettori, 1);
}
