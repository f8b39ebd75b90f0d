/*
 * Keeps the table of badge numbers in use and converts badge text both ways: padded to four
 * characters for storage, and leading digits read back as a number. Queries compare CAST(Num_Badge
 * AS INTEGER), so the padded and unpadded forms of one number match.
 */
#include "BadgeCatalogue.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace members {

QString formattaBadge(const QString& testo) {
    // An empty text gives "0000"; a text longer than four keeps its last four characters, so
    // "12345" gives "2345".
    return (QStringLiteral("0000") + testo).right(4);
}

int valoreBadge(const QString& testo) {
    int valore = 0;
    for (const QChar c : testo.trimmed()) {
        if (!c.isDigit())
            break;
        valore = valore * 10 + c.digitValue();
        if (valore > 99999999)
            break; // far beyond any badge: no overflow on a long run of digits
    }
    return valore;
}

std::optional<int> primoBadgeLibero(const QSqlDatabase& db) {
    // The catalogue in ascending order: the first gap is the answer.
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT DISTINCT CAST(Num_Badge AS INTEGER) AS n FROM catalogo_badge "
                           "WHERE CAST(Num_Badge AS INTEGER) > 0 ORDER BY n"));
    int atteso = 1;
    while (q.next()) {
        const int n = q.value(0).toInt();
        // Rows rise one by one. With 1, 2 and 4 stored, atteso reaches 3 and stops at 4, giving 3;
        // an empty table gives 1.
        if (n > atteso)
            break;
        if (n == atteso)
            ++atteso;
    }
    // With 1 to 9999 all taken, atteso ends at 10000 or more.
    if (atteso > kUltimoNumeroBadge)
        return std::nullopt;
    return atteso;
}

bool badgeAssegnato(const QSqlDatabase& db, int numero) {
    return platform::scalar(
               db,
               QStringLiteral("SELECT 1 FROM catalogo_badge WHERE CAST(Num_Badge AS INTEGER) = ? LIMIT 1"),
               {numero})
        .isValid();
}

void liberaBadge(const QSqlDatabase& db, int numero) {
    platform::exec(db, QStringLiteral("DELETE FROM catalogo_badge WHERE CAST(Num_Badge AS INTEGER) = ?"),
                   {numero});
}

void catalogaBadge(const QSqlDatabase& db, int numero) {
    if (numero == 0)
        return;
    platform::exec(db, QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"),
                   {formattaBadge(QString::number(numero))});
}

} // namespace members
