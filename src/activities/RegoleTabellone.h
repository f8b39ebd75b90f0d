#pragma once
// The weekly board's rules without a window: its load (the planning tables, the two lists, the data
// controls pointed at the planning shown), the member's activity filter, what a click on a cell
// selects and hands to the shift windows, the details box and the lists of enrolled members, the
// defaults of a new shift, the captions, and the sizes and places of the grid and its details box.
#include "DisegnoTabellone.h"
#include "ModAttivita.h"
#include "platform/DataControl.h"

#include <QSqlDatabase>
#include <QStringList>
#include <optional>
#include <vector>

namespace activities {

// The activity list of a subscription ("3-7------") allows activity n when it begins with n and a
// dash or holds a dash, n and a dash. "0" (free activity) allows none here.
bool attivitàConsentita(const QString& lista, int numero);

// What the load hands to the window.
struct CaricamentoTabellone {
    QStringList gruppi;   // CmbGruppoRisorse, in stored order
    QStringList attività; // CmbAttività, by name
    // The activity number of each entry of CmbAttività, by list position; 0 beyond the list.
    std::vector<qint16> NumeriAttivitàElenco;
    QString scartate; // the one message about rows left out, empty when none
};

// The member's filter as the card hands it over: with soloSocio a blank subscription name lists no
// activity, and so does a subscription whose activity list could not be read (listaAbbonamento empty).
struct FiltroSocio {
    bool soloSocio = false;
    QString abbonamento;
    std::optional<QString> listaAbbonamento;
};

// Empties the planning tables and fills them from the planning shown (TurniNew when futura); every
// activity is stored, the filter decides only which are listed.
CaricamentoTabellone CaricaDaDB(Pianificazione& p, const QSqlDatabase& db, bool futura,
                                const FiltroSocio& filtro);

// The board's data controls.
struct DatiTabellone {
    platform::DataControl* DataRisorse = nullptr;
    platform::DataControl* DataTurni = nullptr;
    platform::DataControl* DataIscrizioniAttività = nullptr;
    platform::DataControl* DataAggiornaIscrizioniAttività = nullptr;
    platform::DataControl* DataAttività = nullptr;
    platform::DataControl* DataIscrizioniTurni = nullptr;
};
// The enrolments of the planning shown joined with the register, by surname and name (the future
// ones with their confirmation).
QString queryIscrizioni(bool futura);
// Points the controls at the planning shown and reads them. The report table's control is pointed
// only: the reports read it when they have filled it.
void puntaDatiTabellone(const DatiTabellone& dati, const QString& principale, const QString& report,
                        bool futura);

// The member's enrolment row in each activity of the planning shown (the first, as a search would).
IscrizioniSocio iscrizioniSocio(const QSqlDatabase& db, bool futura, qint32 socio);

// The columns per day of group g: its entry in ColonneGruppiRisorse, 0 when the group is not listed.
qint16 NumeroRisorseGruppoAttività(const Pianificazione& p, int gruppo);

// A click on cell (r, c): the shift there, read from the board of the view. In the activity view the
// activity stays the one shown; an empty cell, the header row and the time column give shift 0.
struct CellaScelta {
    qint16 attività = 0;
    qint16 turno = 0;
};
CellaScelta leggiCella(const Pianificazione& p, bool modoRisorse, int riga, int colonna,
                       qint16 attivitàCorrente);
// Hands the clicked shift to the shift windows (AttivitàSelezionata, TurnoSelezionato, ...).
void consegnaSelezione(Pianificazione& p, CellaScelta cella);

// The details box: eight lines "label<TAB>value<CR><LF>".
QString testoDettagli(const Pianificazione& p, int attivita, int turno, int colonneGruppo);
// The enrolled members of activity a (of shift t too, when given) among the rows of the enrolment
// control, "surname<TAB>name<CR><LF>" each, in the control's order.
QString testoIscritti(platform::DataControl& iscrizioni, int attivita, std::optional<int> turno);

// The defaults of a new shift.
void nuovoTurnoDaMenu(Pianificazione& p, qint16 gruppoCorrente);
void nuovoTurnoDaCella(Pianificazione& p, bool modoRisorse, bool dalTurno, int riga, int colonna,
                       qint16 attivitàCorrente, qint16 gruppoCorrente, qint16 colonneGiorno);

// Captions.
QString titoloPianificazione(bool futura);
QString didascaliaAttività(bool futura, bool soloSocio, const QString& cognome, const QString& nome);
QString didascaliaRisorse(bool futura, const QString& cognome, const QString& nome);
// "Non ci sono attività da  mostrare" / "Non ci sono risorse da  mostrare".
QString messaggioNienteDaMostrare(bool risorse);
QString messaggioNessunaAttività();

// ResizeTabellone in twips. A step whose size would come out negative is skipped (nullopt) and the
// control keeps its size; the later steps use what it has.
struct MisureTabellone {
    std::optional<int> larghezzaCornice, altezzaCornice;
    std::optional<int> topGriglia, larghezzaGriglia, altezzaGriglia;
    std::optional<int> larghezzaColonna, altezzaRiga; // of columns and rows 1 to the last
};
struct DatiMisure {
    int larghezzaFinestra, altezzaFinestra;
    int larghezzaCornice, altezzaCornice; // as they stand
    int larghezzaGriglia, altezzaGriglia;
    int altezzaElenco; // CmbAttività
    int larghezzaColonna0, altezzaRiga0;
    int colonne, righe;
    int fattoreRighe = 1, fattoreColonne = 1;
};
MisureTabellone ResizeTabellone(const DatiMisure& d);

// PosizionaRTBDAti: the details box's top-left beside cell (R, X), from the cell's place and size.
struct PostoCella {
    int topGriglia, leftGriglia;
    int topRiga, altezzaRiga;
    int leftColonna, larghezzaColonna;
};
// (left, top)
std::pair<int, int> PosizionaRTBDAti(const PostoCella& cella, int riga, int colonna, bool modoRisorse,
                                     int colonneGiorno);

} // namespace activities
