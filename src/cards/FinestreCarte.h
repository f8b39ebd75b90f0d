#pragma once
// The cards' windows in the program registered, the card operations' window hooks installed, and
// the members' card's chip, prepaid and magnetic entries wired to their commands.
#include <functional>

class QGroupBox;
class QWidget;

namespace cards {

void registraFinestreCarte();

// The small asking windows' layout: the frame above "Ok" (Command1, the default) and "Annulla"
// (Command2, which unloads the window by its name), at a fixed width.
void disponiOkAnnulla(QWidget& finestra, QGroupBox* riquadro, const char* nome, std::function<void()> ok,
                      int larghezza);

} // namespace cards
