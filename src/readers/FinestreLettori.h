#pragma once
// The readers' windows in the program: the console Form3, its child windows and the banner Form5
// registered, the installation the bus operations are given, the main window's line indicator and
// unlock key wired, and the card's hidden Command10, Command11 and Command12 given their commands.
namespace readers {

struct Impianto;
struct SchermoLettori;

void registraFinestreLettori();

// The installation the windows give the bus operations: the program's boxes, the windows' hooks,
// the program's settings and the main database.
Impianto impianto();
// The windows' hooks: the console, the wait window and the banner, set by registraFinestreLettori.
// Tests replace them to record what the operations do.
SchermoLettori& schermoLettori();

// The console's "&Visione storico": the console disabled, the wait window shown with 100 rounds of
// events, then the history Form7 loaded (its load closes the wait window) and shown; when it closes,
// by any way, the console is enabled and shown again. Without a Form7 the console is given back.
void apriStorico();

// The console's "&Scarico storico": refused while the readers are on line; otherwise the console
// disabled and the download window Form27 shown; when it closes the console is enabled and shown.
void apriScarico();

// The console's "Solo Foto": the photo window shown and the console hidden.
void soloFoto();

} // namespace readers
