#pragma once
// The planning engine: the week's activities, resource groups and shifts in memory, the five-minute
// grid of the day from 8.00 to 22.00, the shift board and the resource boards, and the rules that
// decide whether a shift fits (at most two shifts of an activity at once, a free block of adjacent
// resource columns in the activity's group, the group's limit of places). Plain functions on plain
// tables: the windows fill the tables, run the checks and show the messages.
//
// Every counter, number and cell is a 16-bit signed integer; arithmetic that leaves that range
// throws ErrorePianificazione (Overflow) rather than wrapping, and an index outside a table's bounds
// throws it too (IndiceFuoriIntervallo).
#include "platform/NumberedError.h"

#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace activities {

class ErrorePianificazione : public platform::NumberedError {
public:
    using NumberedError::NumberedError;
};
inline constexpr int kErroreOverflow = 6;
inline constexpr int kErroreIndice = 9;
// A row, column or list position outside its table.
[[noreturn]] inline void fuoriIntervallo() {
    throw ErrorePianificazione(kErroreIndice, QStringLiteral("Indice non compreso nell'intervallo"));
}

// A board: rows 0 to 288 (row 0 unused, rows 1 to 169 cover 8.00 to 22.00) by columns 0 to the
// highest column. A cell holds NumeroAttività × 100 + NumeroTurno of the shift on it, or 0.
class Tabellone {
public:
    static constexpr int kUltimaRiga = 288;

    Tabellone() : Tabellone(0) {}
    explicit Tabellone(int ultimaColonna);

    int ultimaColonna() const { return m_ultimaColonna; }
    qint16 cella(int riga, int colonna) const { return m_celle[indice(riga, colonna)]; }
    void imposta(int riga, int colonna, qint16 valore) { m_celle[indice(riga, colonna)] = valore; }
    void azzera();

private:
    // Inline: the checks read cells in their inner loops.
    size_t indice(int riga, int colonna) const {
        if (riga < 0 || riga > kUltimaRiga || colonna < 0 || colonna > m_ultimaColonna)
            fuoriIntervallo();
        return static_cast<size_t>(riga) * static_cast<size_t>(m_ultimaColonna + 1) +
               static_cast<size_t>(colonna);
    }
    [[noreturn]] static void fuoriIntervallo();
    int m_ultimaColonna = 0;
    std::vector<qint16> m_celle;
};

// One shift of the shift tables. It exists exactly when its name is not empty.
struct Turno {
    QString Nome;
    QString Codice;
    qint16 Giorno = 0; // 0 Monday ... 6 Sunday
    QTime Inizio;
    QTime Fine;
    qint16 Posti = 0;
    qint16 Iscritti = 0;
    qint16 NumeroRisorse = 0;
};

// What the members' card hands to the weekly board besides the values of the program context, and
// what the board hands to the shift windows: the selection of the last click or choice and the
// defaults of a new shift. InizializzaDatiAttività leaves them alone.
struct ConsegneTabellone {
    bool SoloAttivitàSocio = false;
    bool VistaRisorse = false;

    qint16 AttivitàSelezionata = 0;
    qint16 TurnoSelezionato = 0;
    qint16 GruppoSelezionato = 0;
    qint16 ColonneGruppoSelezionato = 0;
    qint16 TurnoSelezionatoRisorse = 0;
    QString TurnoSelezionatoNome;
    QString TurnoSelezionatoCodice;

    qint16 NuovoTurnoAttività = 0;
    qint16 NuovoTurnoGruppo = 0;
    qint16 NuovoTurnoGiorno = 0;
    qint16 NuovoTurnoNumero = 0;
    QTime NuovoTurnoInizio;
    QTime NuovoTurnoFine;

    // The commands behind the board's menu items, by control name (FrmAttivita.h).
    std::map<QString, std::function<void()>> comandiTabellone;
};

// The planning module's tables. Each table runs from 0 to its limit; entry 0 of a table indexed by
// number is never used.
struct Pianificazione {
    qint16 NumeroMaxTurni = 0;
    qint16 NumeroMaxAttività = 0;
    qint16 NumeroMaxGruppiRisorse = 0;

    // By activity number. NomiAttività is bounded at 20 whatever NumeroMaxAttività says.
    std::array<QString, 21> NomiAttività;
    std::vector<QString> CodiciAttività;
    std::vector<qint16> ColoriAttività; // 1 to 16, into TavolozzaColori
    std::vector<qint16> GruppiAttività;
    std::vector<QString> NomiGruppiAttività;

    // By group number.
    std::vector<QString> NomiGruppiRisorse;
    std::vector<qint16> PostiGruppiRisorse; // 0: no limit of places
    // By position in the order the groups were read.
    std::vector<qint16> NumeriGruppiRisorse;
    std::vector<qint16> ColonneGruppiRisorse; // twice the group's NumeroRisorse

    // By (activity 0..NumeroMaxAttività, shift 0..NumeroMaxTurni).
    std::vector<Turno> turni;
    Turno& turno(int attivita, int numero);
    const Turno& turno(int attivita, int numero) const;

    QTime InizioGiornata;
    QTime FineGiornata;
    std::array<QString, 7> NomiGiorni;
    std::array<qint32, 17> TavolozzaColori{};

    // Left alone by InizializzaDatiAttività.
    Tabellone TabelloneTurni{14};
    Tabellone TabelloneRisorse;
    ConsegneTabellone consegne;
};

// The program's one set of planning tables; empty (every limit 0) until InizializzaDatiAttività.
Pianificazione& pianificazione();
// Back to the program's start (the program's reset calls it).
void azzeraPianificazione();

// Limits 80 shifts, 20 activities, 10 groups; every activity, group and shift table re-created
// empty; the day, the weekday names and the palette. The boards are left as they are.
void InizializzaDatiAttività(Pianificazione& p);
void InizializzaDatiAttività();

// Row of a time of day on the five-minute grid: 1 + minutes from 8.00 / 5, a half to the even.
qint16 CalcolaRigaOrario(QTime t);
// Five-minute steps from s to e, rounded as rows are.
qint16 CalcolaPassi(QTime s, QTime e);
// First lane of weekday d on the shift board: 2 × d + 1.
qint16 CalcolaColonnaGiorno(int giorno);
// First column of weekday d on a resource board of C columns per day: d × C + 1.
qint16 CalcolaColonnaRisorse(int giorno, int colonnePerGiorno);
// NumeroAttività × 100 + NumeroTurno.
qint16 valoreCella(int attivita, int numero);

void AzzeraTabelloneTurni(Pianificazione& p);
void AzzeraTabelloneRisorse(Pianificazione& p);
// TabelloneTurni holds the shifts of activity a, placed in shift-number order.
void CaricaTabelloneTurni(Pianificazione& p, int attivita);
void PosizionaTurnoTabellone(Pianificazione& p, int attivita, int numero);

// The checks look at the rows a shift occupies, row(s) to row(e) - 1, so shifts that meet end to
// start never clash.
//
// True when shift t of activity a may run on d from s to e beside the activity's other shifts (at
// most two at once; t's own cells count as free).
bool VerificaSovrapposizioneTurno(Pianificazione& p, int attivita, int numero, int giorno, QTime s, QTime e);
// True when the n columns from the day's k-th column (k = 1 is the first) hold no other activity's
// shift from s to e.
bool VerificaColonneLibere(const Tabellone& b, int attivita, int giorno, QTime s, QTime e, int k,
                           int colonnePerGiorno, int risorse);
// True when some block of n adjacent columns of d is free for a from s to e.
bool VerificaRisorseDisponibili(const Tabellone& b, int attivita, int giorno, QTime s, QTime e, int risorse);
// The most places held at once on d between s and e: each shift counted once per row.
qint16 CalcolaPostiOccupati(const Pianificazione& p, const Tabellone& b, int giorno, QTime s, QTime e,
                            int colonnePerGiorno);
// True when `posti` more places fit under the limit of a's group (a limit of 0 takes anything).
bool VerificaPostiGruppo(const Pianificazione& p, const Tabellone& b, int attivita, int giorno, QTime s,
                         QTime e, int colonnePerGiorno, int posti);

// A stored shift row as the resource board reads it.
struct RigaTurno {
    qint16 NumeroAttività = 0;
    qint16 NumeroTurno = 0;
    qint16 NumeroRisorse = 0;
    qint16 NumeroGruppoRisorse = 0;
};

// The message shown when a resource board cannot place a stored shift.
QString messaggioRisorseSuperate();

// Fills b (re-created with 7 × C + 1 columns) with the shifts of group g among `righe`, each on the
// first block of its day that holds no other activity's shift over its time. False when a shift
// finds no block: the fill ends there, and b keeps the shifts placed before it.
bool CaricaOccupazioneTabelloneRisorse(const Pianificazione& p, Tabellone& b, int gruppo,
                                       int colonnePerGiorno, const std::vector<RigaTurno>& righe);
// The first column of the block of n columns of the shift's day that holds no other activity's
// shift over its time, or nothing when the day has no such block.
std::optional<int> colonnaLiberaRisorse(const Tabellone& b, int attività, const Turno& turno,
                                        int colonnePerGiorno, int n);

} // namespace activities
