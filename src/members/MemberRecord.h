#pragma once
// The member's row (Anagrafica) as the card writes it: dates shown "dd/mm/yyyy" and stored
// "YYYY-MM-DD", the checks a card must pass before it is saved, and the writes of a new member, an
// edit and a delete, each in one transaction.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace members {

// ---- Dates ------------------------------------------------------------------------------------

// A stored date as the card shows it; a stored text that is no ISO date is shown as it stands.
QString dataPerScheda(const QVariant& valore);
// A typed day-first date as it is stored; nothing for an empty or unreadable text.
std::optional<QString> dataPerArchivio(const QString& testo);

// ---- Checks -------------------------------------------------------------------------------------

// What the card's save checks.
struct DatiDaControllare {
    QString cognome;
    QString nome;
    QString numeroBadge;
    QString dataNascita;
    QString dataInizioIscrizione;
    QString dataFineIscrizione;
    QString dataFineCertificato;
    bool certificatoPresente = false;
};
// Surname, name, badge and birth date are required (surrounding blanks do not count); the birth,
// membership start and end dates must read as dates; any other date typed must read as a date, and
// the certificate end is required when the certificate is present.
bool controllaDati(const DatiDaControllare& dati);

// True when every character is a digit from 0 to 9 (an empty text too).
bool VerificaTestoNumerico(const QString& testo);

// ---- Reads and writes ---------------------------------------------------------------------------

// The last visible number issued: the greater of the counter in numero_codice and the highest
// number on the register (0 when both are empty).
qint32 ultimoCodiceVisivo(const QSqlDatabase& db);
// The key of the first member (in key order) with this surname, name and stored birth date,
// compared without regard to case; nothing when there is none.
std::optional<qint64> cercaSocio(const QSqlDatabase& db, const QString& cognome, const QString& nome,
                                 const QVariant& dataNascita);

enum class Esito { Salvato, BadgeAssegnato };

struct NuovoSocio {
    Esito esito = Esito::Salvato;
    qint64 codice = 0;       // the new row's key
    qint32 codiceVisivo = 0; // the visible number issued
};
// Adds the member, catalogues its badge and records its visible number as the last one issued, all
// in one transaction holding the write lock. The visible number is the one in `campi` unless it is
// no longer above the last one issued (another desk saved a member meanwhile): the next one then.
// BadgeAssegnato (and nothing written) when the badge is already catalogued. Throws DatabaseError
// when the database refuses a write or stays locked; nothing is then written.
NuovoSocio salvaNuovoSocio(const QSqlDatabase& db, const QVariantMap& campi);

// Writes the member's fields and moves its badge from `badgePrecedente` to the one in the fields,
// in one transaction holding the write lock. BadgeAssegnato (and nothing written) when the new
// number is held by another.
Esito salvaModificheSocio(const QSqlDatabase& db, qint64 codice, const QVariantMap& campi,
                          int badgePrecedente);

// Deletes the member with its badge, prepaid rows, payments (annulled ones too), subscriptions and
// current and future enrolments, and recounts the shifts of both plannings, in one transaction; the
// transits stay.
void eliminaSocio(const QSqlDatabase& db, qint64 codice);

} // namespace members
