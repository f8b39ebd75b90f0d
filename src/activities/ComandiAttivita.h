#pragma once
// The board's "Cambia Nome Attività", "Cancella Attività" and "Elimina Turno": they ask, call the
// rules and show the messages; what they need of the board comes through TabelloneAttività.
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace activities {

struct TabelloneAttività {
    QSqlDatabase db;
    bool futura = false;                           // the planning shown
    qint16 attivitaCorrente = 0;                   // AttivitàCorrente
    qint16 turnoCorrente = 0;                      // TurnoCorrente
    std::function<QString()> testoElenco;          // the text of CmbAttività
    std::function<void()> ricarica;                // CmbAttività emptied and CaricaDaDB
    std::function<void(qint16)> selezionaAttività; // the entry of that number chosen (its Click runs)
    std::function<bool()> selezionaPrima;          // the first entry chosen; false when there is none
    std::function<void()> chiudi;                  // the board unloaded
    std::function<void()> aggiornaDati;            // DataTurni and the enrolment controls read again
    std::function<void()> ridisegna;               // the board shown again in its view
};

void CambiaNomeAttività(const TabelloneAttività& tabellone);
void CancellaAttività(const TabelloneAttività& tabellone);
void EliminaTurno(const TabelloneAttività& tabellone);

} // namespace activities
