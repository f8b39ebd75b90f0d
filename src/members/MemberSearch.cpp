#include "MemberSearch.h"

#include "BadgeCatalogue.h"
#include "MemberRecord.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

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
    // LIKE ignores case for ASCII letters only: an ASCII prefix narrows the rows through the index,
    // and every candidate is still compared here, where accented letters fold too.
    const bool ascii = std::all_of(ricerca.prefisso.cbegin(), ricerca.prefisso.cend(),
                                   [](QChar c) { return c.unicode() < 128; });
    QString prefisso = ricerca.prefisso;
    prefisso.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    QSqlQuery q =
        ascii ? platform::exec(db,
                               QStringLiteral("SELECT Codice, Cognome FROM Anagrafica "
                                              "WHERE Cognome LIKE ? ESCAPE '\\' ORDER BY Codice"),
                               {prefisso + u'%'})
              : platform::exec(db, QStringLiteral("SELECT Codice, Cognome FROM Anagrafica ORDER BY Codice"));
    while (q.next())
        if (q.value(1).toString().startsWith(ricerca.prefisso, Qt::CaseInsensitive))
            return q.value(0).toLongLong();
    return std::nullopt;
}

} // namespace members
