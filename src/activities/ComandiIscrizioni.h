#pragma once
// The board's commands of the enrolments, the future planning and the enrolment reports: "Iscrivi",
// "Cancella", "Cancella Iscrizioni Utente Corrente", the four under "Iscrizioni Turni" and the eight
// under the four planning headings. They ask, call the rules (Iscrizioni, CopiePianificazione), show
// the messages and redraw the board; a failure is shown in the "Errore" manner and the board stays.

namespace activities {

class FrmAttivita;

// Hangs the commands on the board's menu items (impostaComandoTabellone).
void registraComandiIscrizioni();

} // namespace activities
