#include "MemberSearch.h"

#include "BadgeCatalogue.h"
#include "MemberRecord.h"

#include <QSqlRecord>
#include <memory>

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

platform::DataControl::Predicate criterioRicerca(const RicercaSocio& ricerca) {
    // The field's position is looked up once: the search may walk the whole register.
    auto indice = std::make_shared<int>(-1);
    if (ricerca.perBadge) {
        if (ricerca.badge.isEmpty())
            return [](const QSqlRecord&) { return false; };
        return [badge = ricerca.badge, indice](const QSqlRecord& riga) {
            if (*indice < 0)
                *indice = riga.indexOf(QStringLiteral("NumeroBadge"));
            return riga.value(*indice).toString() == badge;
        };
    }
    return [prefisso = ricerca.prefisso, indice](const QSqlRecord& riga) {
        if (*indice < 0)
            *indice = riga.indexOf(QStringLiteral("Cognome"));
        return riga.value(*indice).toString().startsWith(prefisso, Qt::CaseInsensitive);
    };
}

} // namespace members
