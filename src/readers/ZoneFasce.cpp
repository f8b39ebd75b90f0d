/*
 * Reads the zone and time-band settings for a member: the readers' codes and places give the zone
 * boxes, each ticked from the member's tornello_<code> column, and the member's record gives the
 * enabled flag, the seven days and three from-to time pairs.
 */
#include "ZoneFasce.h"

#include "platform/Database.h"
#include "platform/Values.h"

#include <QSqlQuery>
#include <QTime>

namespace readers {

namespace {

// A column the record lacks reads as false rather than failing.
bool siNo(const QSqlRecord& riga, const QString& campo) {
    return riga.indexOf(campo) >= 0 && platform::truthOf(riga.value(campo));
}

// A stored time ("H:MM" or "HH:MM", seconds allowed) as the box shows it; empty when it reads as none.
QString orarioFascia(const QVariant& valore) {
    if (platform::isNullValue(valore))
        return {};
    const QString testo = valore.toString().trimmed();
    // "H:mm" is tried first, then with seconds; "8:05:30" becomes "08:05".
    for (const char* forma : {"H:mm", "H:mm:ss"}) {
        const QTime t = QTime::fromString(testo, QLatin1String(forma));
        if (t.isValid())
            return t.toString(QStringLiteral("HH:mm"));
    }
    return {};
}

} // namespace

std::vector<LettoreZona> lettoriZone(const QSqlDatabase& db) {
    QSqlQuery q = platform::execForwardOnly(
        db,
        QStringLiteral("SELECT Codice, Locazione FROM Lettori ORDER BY rowid LIMIT %1").arg(kCaselleZone));
    std::vector<LettoreZona> lettori;
    while (q.next())
        lettori.push_back({q.value(0).toInt(), q.value(1).toString()});
    return lettori;
}

std::vector<CasellaZona> caselleZone(const std::vector<LettoreZona>& lettori,
                                     const std::optional<QSqlRecord>& socio) {
    std::vector<CasellaZona> caselle;
    for (const LettoreZona& l : lettori)
        caselle.push_back(
            {l.locazione.left(12), socio && siNo(*socio, QStringLiteral("tornello_%1").arg(l.codice))});
    return caselle;
}

FasceSocio fasceSocio(const QSqlRecord& socio) {
    FasceSocio f;
    f.abilitate = siNo(socio, QStringLiteral("fasce_abilitate"));
    const char* giorni[] = {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"};
    for (std::size_t i = 0; i < f.giorni.size(); ++i)
        f.giorni[i] = siNo(socio, QLatin1String(giorni[i]));
    const char* campi[] = {"1_da", "1_a", "2_da", "2_a", "3_da", "3_a"};
    // Fields in from, to order for bands 1 to 3.
    for (std::size_t i = 0; i < f.orari.size(); ++i)
        f.orari[i] = orarioFascia(socio.value(QLatin1String(campi[i])));
    return f;
}

} // namespace readers
