#pragma once
// The cards' windows in the program registered, the desk the card operations are given, and
// the members' card's chip, prepaid and magnetic entries wired to their commands.
#include <functional>

class QGroupBox;
class QWidget;

namespace cards {

struct Banco;
struct SchermoCarte;

void registraFinestreCarte();

// The desk the windows give the card operations: the program's boxes, the windows' hooks and the
// program's settings.
Banco banco();
// The windows' hooks: the progress window, the members' card and the magnetic read-out, set by
// registraFinestreCarte. Tests replace them to record what the operations do.
SchermoCarte& schermoCarte();

// The small asking windows' layout: the frame above "Ok" (Command1, the default) and "Annulla"
// (Command2, which unloads the window by its name), at a fixed width.
void disponiOkAnnulla(QWidget& finestra, QGroupBox* riquadro, const char* nome, std::function<void()> ok,
                      int larghezza);

} // namespace cards
