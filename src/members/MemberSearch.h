#pragma once
// The quick member search of the card: a text of digits is a card number, any other text the
// beginning of a surname, compared without regard to case (accented letters included).
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace members {

struct RicercaSocio {
    bool perBadge = false;
    QString badge;            // four digits; empty when the digits make no card number (above 9999)
    QString prefisso;         // the beginning of the surname as typed
    QString messaggioNessuno; // shown when nobody matches
};

// What the answer asks for; nothing for an empty answer.
std::optional<RicercaSocio> interpretaRicerca(const QString& risposta);

// Whether the surname begins with the text, each character compared without regard to case by its
// Unicode case fold (È and è, Ж and ж alike).
bool iniziaCome(QStringView cognome, QStringView prefisso);

// The key of the first member, in key order (the order of the card's member control), that passes
// the test; nothing when none does. Reads the register directly, so a search of a large register
// does not walk every row of the control. One statement, whatever the text.
std::optional<qint64> cercaPrimoSocio(const QSqlDatabase& db, const RicercaSocio& ricerca);

} // namespace members
