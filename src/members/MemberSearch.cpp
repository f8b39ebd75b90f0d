#include "MemberSearch.h"

#include "BadgeCatalogue.h"
#include "MemberRecord.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace members {

std::optional<RicercaSocio> interpretaRicerca(const QString& risposta) {
    if (risposta.isEmpty())
        return std::nullopt;
    RicercaSocio r;
    if (VerificaTestoNumerico(risposta)) {
        r.perBadge = true;
        r.messaggioNessuno = QStringLiteral("Numero carta inesistente.");
        // Leading zeros aside, more than four digits is no card number, and 0000 means no card.
        QString cifre = risposta;
        while (!cifre.isEmpty() && cifre.front() == QLatin1Char('0'))
            cifre.remove(0, 1);
        if (!cifre.isEmpty() && cifre.size() <= 4)
            r.badge = formattaBadge(cifre);
    } else {
        r.prefisso = risposta;
        r.messaggioNessuno = QStringLiteral("Cognome inesistente.");
    }
    return r;
}

std::optional<qint64> cercaPrimoSocio(const QSqlDatabase& db, const RicercaSocio& ricerca) {
    if (ricerca.perBadge) {
        if (ricerca.badge.isEmpty())
            return std::nullopt;
        const QVariant codice = platform::scalar(
            db, QStringLiteral("SELECT Codice FROM Anagrafica WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1"),
            {ricerca.badge});
        return codice.isValid() ? std::optional<qint64>(codice.toLongLong()) : std::nullopt;
    }
    if (ricerca.prefisso.isEmpty())
        return std::nullopt;
    // The surname index compares without regard to the case of ASCII letters only: each spelling of
    // the prefix's other letters in either case is one range of the index, and the key wanted is the
    // lowest among them.
    QStringList spellings{QString()};
    for (const QChar c : ricerca.prefisso) {
        const QString lower = QString(c).toLower();
        const QString upper = QString(c).toUpper();
        QStringList next;
        for (const QString& s : spellings) {
            next << s + c;
            if (c.unicode() >= 128 && lower != upper)
                next << s + (QString(c) == lower ? upper : lower);
        }
        spellings = next;
    }
    std::optional<qint64> best;
    for (const QString& from : spellings) {
        // Past every surname that begins with the prefix: its last character, one higher. The
        // unary plus keeps the engine on the surname index rather than walking the keys in order.
        QString to = from;
        to[to.size() - 1] = QChar(static_cast<char16_t>(to.back().unicode() + 1));
        const QVariant codice = platform::scalar(
            db,
            QStringLiteral("SELECT min(+Codice) FROM Anagrafica WHERE Cognome >= ? COLLATE NOCASE "
                           "AND Cognome < ? COLLATE NOCASE"),
            {from, to});
        if (!codice.isNull() && codice.isValid() && (!best || codice.toLongLong() < *best))
            best = codice.toLongLong();
    }
    return best;
}

} // namespace members
