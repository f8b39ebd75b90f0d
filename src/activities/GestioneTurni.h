#pragma once
// The rules of the two shift windows: the time items of their lists, the checks of a new or changed
// shift in their fixed order with their messages, and the write of the shift's row through the
// board's shift control. The windows read their boxes into a TurnoScritto, call the rule, ask the
// question an outcome carries and show its message.
#include "ModAttivita.h"
#include "platform/DataControl.h"

#include <QString>
#include <QStringList>
#include <QTime>

namespace activities {

// ---- The lists

// The items of both time lists: "08.00", "08.05", ... "22.00" (169).
QStringList vociOrari();
// An item read back as a time of day, the same on every system; an invalid time for anything else.
QTime oraDaVoce(const QString& voce);
// The item position of a time: minutes from 8.00 / 5, kept within the list.
int posizioneOra(QTime ora);
// At least 20 minutes: the end's position more than 3 items below the start's.
bool OKDurata(int posizioneInizio, int posizioneFine);

// ---- What the board hands over

// To the new-shift window: the activity (0: the operator chooses among the group's), the group
// whose activities are offered, and the proposed weekday and times.
struct ConsegnaNuovoTurno {
    qint16 attivita = 0;
    qint16 gruppo = 0;
    qint16 giorno = 0;
    QTime inizio{8, 0};
    QTime fine{8, 0};
};

// To the change window: the shift last clicked, its group and the group's columns per day. After a
// change it holds the new values.
struct SelezioneTurno {
    qint16 attivita = 0;
    qint16 turno = 0;
    QString nome;
    QString codice;
    qint16 risorse = 0;
    qint16 gruppo = 0;
    qint16 colonneGruppo = 0;
    qint16 giorno = 0;
    QTime inizio;
    QTime fine;
    qint16 posti = 0;
};

// ---- The boxes and the outcome

// What the shift boxes hold when the button is pressed (positions are the lists' shown lines).
struct TurnoScritto {
    QString nome;
    QString codice;
    int giorno = 0;
    int posizioneInizio = 0;
    int posizioneFine = 0;
    QString posti;
    QString risorse;
};

struct EsitoTurno {
    enum class Tipo { Rifiutato, Domanda, Salvato };
    Tipo tipo = Tipo::Rifiutato;
    QString messaggio;            // the refusal, or the question to ask
    QString nome;                 // the trimmed name, written back into its box
    QString risorse;              // when not empty, the text the resources box takes
    bool limiteRaggiunto = false; // creation: no number is left for a further shift
    // Saved, but the shifts stored were not read again (the register did not answer): why, in the
    // "Errore" manner. The window's resource board misses the shift just saved, so no further shift
    // can be checked against it.
    QString riletturaFallita;
};

inline const QString kMaxTurni = QStringLiteral("Raggiunto numero massimo di turni");
inline const QString kNessunaAttivitàGruppo =
    QString::fromUtf8("Non ci sono attività definite per questa risorsa");

// ---- Creation

// The new-shift window's state for the activity chosen.
struct StatoNuovoTurno {
    qint16 attivita = 0;
    qint16 gruppo = 0;  // NuovoTurnoGruppo, written with the row
    qint16 colonne = 0; // ColonneGruppo
    qint16 numero = 0;  // NuovoTurnoNumero; 0 when every number is taken
    bool futura = false;
    Tabellone occupazione; // OccupazioneRisorse
};

// Columns per day of group g: ColonneGruppiRisorse at the first position holding g; 0 when none.
qint16 numerorisorsegruppo(const Pianificazione& p, int gruppo);
// The lowest number of activity a whose shift has no name; 0 when all are taken.
qint16 NumeroNuovoTurno(const Pianificazione& p, int attivita);
// The activities the list offers, in number order, as (number, columns of its group).
struct VoceAttività {
    qint16 numero;
    qint16 colonne;
};
std::vector<VoceAttività> attivitàOfferte(const Pianificazione& p, const ConsegnaNuovoTurno& consegna);

// Runs the checks in order; on success adds the row through `turni` (one transaction), then fills
// the shift tables and moves to the next free number. A Domanda outcome is asked and, on Yes, the
// rule runs again with postiConfermati.
EsitoTurno creaTurno(Pianificazione& p, StatoNuovoTurno& stato, platform::DataControl& turni,
                     const TurnoScritto& scritto, bool postiConfermati = false);

// ---- Change

struct StatoModificaTurno {
    SelezioneTurno selezione;
    bool futura = false;
    Tabellone occupazione;
};

EsitoTurno modificaTurno(Pianificazione& p, StatoModificaTurno& stato, platform::DataControl& turni,
                         const TurnoScritto& scritto, bool postiConfermati = false);

} // namespace activities
