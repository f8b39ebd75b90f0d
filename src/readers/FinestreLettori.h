#pragma once
// The readers' windows in the program: the console Form3 and the banner Form5 registered, the bus
// operations' window hooks installed, and the main window's line indicator and unlock key wired.
namespace readers {

void registraFinestreLettori();

// The console's "&Visione storico": the console disabled, the wait window shown with 100 rounds of
// events, then the history Form7 loaded (its load closes the wait window) and shown; when it closes,
// by any way, the console is enabled and shown again. Without a Form7 the console is given back.
void apriStorico();

} // namespace readers
