#pragma once
// The members' card's rules, without a window: its screen modes and what each one shows, enables
// and captions; the values of a new card; the outcome of a save; what a member's load hands over to
// the rest of the program. The card asks, shows and applies what these return.
#include "common/MemberState.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <exception>

namespace platform {
class DataControl;
}

namespace members {

// ---- Screen modes -------------------------------------------------------------------------------

enum class ModoScheda {
    Consultazione, // a member shown, read only
    Vuota,         // an empty register: nothing to show, only a new entry
    NuovoIscritto, // a new member being typed
    Modifica,      // the member shown being edited
};

// What a mode shows and enables. CmdIscrizione is enabled in every mode.
struct AspettoModo {
    const char* nome;
    QString didascaliaIscrizione; // CmdIscrizione
    QString didascaliaModifica;   // CmdModificaDati
    bool modificaAttivo;          // CmdModificaDati
    bool salvaNuovoAttivo;        // CmdSalvaNuovo
    bool comandiSocioAttivi;      // kComandiSocio
    bool comandiGeneraliAttivi;   // kComandiGenerali
    bool navigazioneAttiva;       // the member control and its arrows
    bool menuAttivo;              // the menu bar (the settings still decide some entries)
    bool caselleBloccate;         // the member's boxes and tick boxes
    bool quoteAttive;             // FrameQuote enabled, CmdAggiornaQuote shown
    bool selezioneAttiva;         // Command10, Command11
};

const AspettoModo& aspettoModo(ModoScheda modo);
// The mode the card browses in: Vuota for an empty register.
ModoScheda modoConsultazione(int soci);

// The commands that need a member, and those that do not.
inline constexpr const char* kComandiSocio[] = {"Command3", "CmdRicercaIscritto", "CmdMostraAbbonamenti"};
inline constexpr const char* kComandiGenerali[] = {"CmdEsci", "CmdLeggiBadgedachip", "CmdStampaIscritti",
                                                   "CmdRicercaParametrica", "CmdPagamento"};

// ---- A new card ---------------------------------------------------------------------------------

// The fields of a new card in stored form: its visible number and badge, today as membership start
// and end and certificate end, entries and tolerance at 0, the badge enabled, everything else of the
// member empty (nothing of the member shown before is carried over). The defaults row (AnagDefault,
// empty when there is none) gives the birthplace, postcode and town, each followed by a blank.
QVariantMap valoriNuovaScheda(qint32 codiceVisivo, int numeroBadge, const QDate& oggi,
                              const QSqlRecord& predefiniti);

// ---- Saves --------------------------------------------------------------------------------------

enum class EsitoSalvataggio {
    Duplicato,      // a member with this surname, name and birth date exists: ask before saving
    BadgeAssegnato, // the badge is held by another member: nothing written
    Salvato,
    Fallito, // the database refused: nothing written, `errore` says why
};

struct Salvataggio {
    EsitoSalvataggio esito = EsitoSalvataggio::Fallito;
    qint64 codice = 0; // the saved row's key
    QString errore;
};

// Saves a new member from the card's fields (stored form): first whether it duplicates another
// (unless the operator accepted that), then the member, its badge and its visible number in one
// transaction, where the badge is checked.
Salvataggio salvaSchedaNuova(const QSqlDatabase& db, QVariantMap campi, bool duplicatoAccettato);
// Saves the edit of member `codice`, moving its badge from `badgePrecedente`.
Salvataggio salvaSchedaModificata(const QSqlDatabase& db, qint64 codice, QVariantMap campi,
                                  int badgePrecedente);

// ---- A member's load ----------------------------------------------------------------------------

struct SocioCaricato {
    common::SocioCorrenteRecord socio;
    qint32 abbonamentoSelezionato = -1; // the only subscription, when there is exactly one
    bool abbonamentiLetti = true;       // false: how many subscriptions the member has is not known
    QString errore; // why the subscriptions could not be read ("Errore" and the reason); empty if read
};

// The current member of `anagrafica` as the rest of the program sees it. `abbonamenti` is pointed
// at the member's subscriptions and read; when they cannot be read the member counts none, not known
// to have none, and `errore` says why (a table not there holds none). Throws DatabaseError when the
// member's own row cannot be read.
SocioCaricato caricaSocio(const platform::DataControl& anagrafica, platform::DataControl& abbonamenti);

} // namespace members
