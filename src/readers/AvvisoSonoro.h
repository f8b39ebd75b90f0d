#pragma once
// The entry alert at the desk: the outcome's sound file when the sound is on, and for outcome 0 a
// short beep pattern when the beep is on. Its only caller is the card's invisible test button.
#include <QtGlobal>

namespace readers {

// Starts "ringnoin.wav" (outcome 0) or "ringwarning<outcome>.wav" from the program's folder without
// waiting when SuonoAttivo is set; then, for outcome 0 with BeepAttivo set, beeps 2216 Hz 200 ms,
// silence 200 ms, 2216 Hz 200 ms on the NT family, else a 1000 Hz tone of 500 ms. Returns when the
// beep is over; the file plays on.
void EmettiAvvisoSonoro(qint16 esito);

// The card's Command12: the alert of outcome 0, then the seconds it took in a message box.
void provaAvvisoSonoro();

} // namespace readers
