#pragma once
// The members' card's menu bar, built from the menu table, and what its entries do (the commands
// the other windows install: common/PorteScheda.h).
#include <QString>
#include <QStringList>
#include <functional>

class QMenuBar;
class QWidget;

namespace members {

class FrmSchedeUtenti;

// Builds the card's menu bar and wires each entry to its command.
QMenuBar* creaMenuScheda(FrmSchedeUtenti& scheda);

// The installed commands (common::impostaComandoScheda) whose name is neither an entry of the
// card's menus nor one of its controls, in name order: commands nothing can ever run.
QStringList comandiSenzaVoce(const QWidget& scheda);

// What a click on the entry or button does.
void eseguiVoceScheda(FrmSchedeUtenti& scheda, const QString& voce);

// Shows the operator-password prompt modal and calls `chiuso` once it has gone.
void mostraPromptPassword(std::function<void()> chiuso);

} // namespace members
