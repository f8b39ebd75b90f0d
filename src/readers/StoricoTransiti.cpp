/*
 * Builds the history listings and staff presence times on the reports database. presentaStoria
 * assembles a WHERE clause from the badge, the period and the note condition chosen by
 * selezioneStoria, then copies the matching Transiti rows from the attached main database into
 * temp. cancellaStoria deletes a period from Transiti and empties temp in the same transaction.
 * ricalcolaPresenze reads temp back, pairs each badge-day's stamps with calcolaPresenze and
 * rewrites presenze. Each of these writes runs inside one platform::Transaction, committed only
 * after its last statement.
 */
#include "StoricoTransiti.h"

#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/report/ReportFormula.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

namespace readers {

namespace {

// Name under which the main database is attached to the reports connection, used to qualify
// Transiti in the copy.
const QString kAlias = QStringLiteral("principale");

// The stored days of a period, as the passages keep them (ISO text).
void condizionePeriodo(const Periodo& periodo, QStringList& condizioni, QVariantList& parametri) {
    // The whole history adds no condition and no parameter.
    if (periodo.completo)
        return;
    condizioni << QStringLiteral("Data >= ? AND Data <= ?");
    // Dates are stored as ISO text, so the string comparisons order as the days do and include
    // both ends.
    parametri << periodo.primo.toString(Qt::ISODate) << periodo.ultimo.toString(Qt::ISODate);
}

// Each condition is wrapped in its own parentheses because a note condition may hold OR: 1010's
// criterion would otherwise bind looser than the badge and period tests. No condition gives an
// empty clause.
QString dove(const QStringList& condizioni) {
    if (condizioni.isEmpty())
        return {};
    return QStringLiteral(" WHERE (") + condizioni.join(QStringLiteral(") AND (")) + QLatin1Char(')');
}

std::optional<int> minutiDelGiorno(const QString& ora) {
    const QTime t = QTime::fromString(ora.trimmed(), QStringLiteral("HH:mm"));
    if (!t.isValid())
        return std::nullopt;
    return t.hour() * 60 + t.minute();
}

} // namespace

int codiceSelezione(const TipiPassaggio& tipi) {
    // Each ticked kind adds its own decimal digit, e.g. staff, members and entries give 1 + 10 +
    // 1000 = 1011.
    return (tipi.personale ? 1 : 0) + (tipi.soci ? 10 : 0) + (tipi.rifiuti ? 100 : 0) +
           (tipi.ingressi ? 1000 : 0);
}

SelezioneStoria selezioneStoria(int codice, int versioneMaggiore) {
    // A passage downloaded from a reader has the note " " and counts as a member's entry; a desk
    // entry's note begins with "Ingresso"; staff passages are "Personale"; anything else is a refusal.
    const QString rifiuti =
        QStringLiteral("nota <> ' ' AND nota <> 'Personale' AND substr(nota, 1, 8) <> 'Ingresso'");
    const QString personale = QStringLiteral("nota = 'Personale'");
    // Codes from codiceSelezione are sums of the four weights, so every one of the 16 possible
    // sums is handled below.
    switch (codice) {
    case 0:
    case 1:
    case 10:
    case 11:
        return {QStringLiteral("Occorre almeno una selezione tra ingressi e rifiuti"), {}, false};
    case 100:
    case 1000:
    case 1100:
        return {QStringLiteral("Occorre almeno una selezione tra soci e personale"), {}, false};
    case 101:
        return {QString::fromUtf8(
                    "Combinazione selezioni non valida. Ai dipendenti è sempre consentito l'ingresso"),
                {},
                false};
    case 110:
    case 111: // staff are never refused, so their passages add nothing here
        return {{}, rifiuti, false};
    case 1001:
        // Staff alone: presence times are offered only when the major version given is above 4.
        return {{}, personale, versioneMaggiore > 4};
    case 1010:
        return {{}, QStringLiteral("nota = ' ' OR substr(nota, 1, 8) = 'Ingresso'"), false};
    case 1011:
        return {
            {}, QStringLiteral("nota = ' ' OR nota = 'Personale' OR substr(nota, 1, 8) = 'Ingresso'"), false};
    case 1101:
        return {{}, personale, true};
    case 1110:
        return {{}, QStringLiteral("nota <> 'Personale'"), false};
    default: // 1111: every passage
        return {};
    }
}

// "12" gives "000012" and then "0012"; a text longer than four keeps its last four, "12345" giving
// "2345".
QString badgeCercato(const QString& testo) {
    return (QStringLiteral("0000") + testo).right(4);
}

LetturaPeriodo leggiPeriodo(const QString& iniziale, const QString& finale) {
    LetturaPeriodo l;
    // An empty or blank box is refused without being parsed.
    const auto primo = iniziale.trimmed().isEmpty() ? std::nullopt : platform::readDayFirstDate(iniziale);
    if (!primo) {
        l.messaggio = QStringLiteral("Data iniziale non valida");
        return l;
    }
    const auto ultimo = finale.trimmed().isEmpty() ? std::nullopt : platform::readDayFirstDate(finale);
    if (!ultimo) {
        l.messaggio = QStringLiteral("Data finale non valida");
        return l;
    }
    if (*primo > *ultimo) {
        l.messaggio = QString::fromUtf8("La data finale non può essere antecedente alla finale");
        return l;
    }
    l.periodo = {false, *primo, *ultimo};
    return l;
}

QString titoloStoria(const Periodo& periodo, const std::optional<QString>& badge) {
    QString titolo = periodo.completo
                         ? QStringLiteral("Storico totale")
                         : QStringLiteral("Storico del periodo ") + platform::showDate(periodo.primo) +
                               QStringLiteral(" - ") + platform::showDate(periodo.ultimo);
    if (badge)
        titolo += QStringLiteral(" Badge ") + *badge;
    return titolo;
}

QString domandaCancellazione(const Periodo& periodo) {
    if (periodo.completo)
        return QStringLiteral("Cancellare complertamente storico ?");
    return QStringLiteral("Cancellare storico da ") + platform::showDate(periodo.primo) +
           QStringLiteral(" a ") + platform::showDate(periodo.ultimo) + QStringLiteral(" ?");
}

int presentaStoria(const QSqlDatabase& report, const QSqlDatabase& principale, const FiltroStoria& filtro) {
    QStringList condizioni;
    QVariantList parametri;
    // Parameters are appended in the same order as their placeholders; the note criterion is
    // appended last and binds none.
    if (filtro.badge) {
        condizioni << QStringLiteral("NumeroBadge = ?");
        parametri << *filtro.badge;
    }
    condizionePeriodo(filtro.periodo, condizioni, parametri);
    if (!filtro.criterio.isEmpty())
        condizioni << filtro.criterio;

    // Declared before the transaction so it outlives it: the transaction ends before the main
    // database is detached.
    const platform::AttachedDatabase attacco(report, principale.databaseName(), kAlias);
    platform::Transaction lavoro(report);
    // The delete shares the copy's transaction, which is what keeps the old listing on failure.
    platform::exec(report, QStringLiteral("DELETE FROM main.temp"));
    const QSqlQuery copia = platform::exec(
        report,
        QStringLiteral("INSERT INTO main.temp (Cognome, Nome, Ora, NumeroBadge, Data, causale, nota) "
                       "SELECT Cognome, Nome, Ora, NumeroBadge, Data, PosizioneLettore, nota FROM ") +
            kAlias + QStringLiteral(".Transiti") + dove(condizioni) +
            QStringLiteral(" ORDER BY Data, Ora, indice"),
        parametri);
    const int righe = copia.numRowsAffected();
    lavoro.commit();
    return righe;
}

int cancellaStoria(const QSqlDatabase& principale, const QSqlDatabase& report, const Periodo& periodo) {
    QStringList condizioni;
    QVariantList parametri;
    condizionePeriodo(periodo, condizioni, parametri);
    platform::Transaction lavoro(principale, platform::Transaction::Large);
    // The whole history goes a page at a time, each page once.
    if (periodo.completo)
        lavoro.useOwnCache();
    const QSqlQuery cancella =
        platform::exec(principale, QStringLiteral("DELETE FROM Transiti") + dove(condizioni), parametri);
    // Read before temp is emptied, so the count is the passages only.
    const int righe = cancella.numRowsAffected();
    // The listing goes with the passages; if it cannot be emptied the passages stay too.
    platform::exec(report, QStringLiteral("DELETE FROM temp"));
    lavoro.commit();
    return righe;
}

std::vector<PresenzaGiorno> calcolaPresenze(const std::vector<Timbratura>& timbrature) {
    std::vector<PresenzaGiorno> giorni;
    std::optional<PresenzaGiorno> corrente;
    std::vector<int> minuti;
    // Closes the current badge-day: an odd number of stamps marks it -1/-1; otherwise consecutive
    // pairs are summed. E.g. 08:00, 12:00, 13:00, 17:00 give 480, 720, 780, 1020 minutes, so 240 +
    // 240 = 480, stored as 8 hours 0 minutes.
    const auto chiudi = [&] {
        if (!corrente)
            return;
        if (minuti.size() % 2 != 0) {
            corrente->ore = -1;
            corrente->minuti = -1;
        } else {
            int totale = 0;
            for (size_t i = 0; i + 1 < minuti.size(); i += 2)
                totale += minuti[i + 1] - minuti[i];
            corrente->ore = totale / 60;
            corrente->minuti = totale % 60;
        }
        giorni.push_back(*corrente);
        corrente.reset();
        minuti.clear();
    };
    for (const Timbratura& t : timbrature) {
        const auto m = minutiDelGiorno(t.ora);
        // A skipped stamp neither opens nor closes a badge-day.
        if (t.badge.trimmed().isEmpty() || t.data.trimmed().isEmpty() || !m)
            continue;
        // Grouping is by consecutive runs, so the input must keep each badge-day's stamps
        // together; a split run yields two rows.
        if (corrente && (corrente->badge != t.badge || corrente->data != t.data))
            chiudi();
        if (!corrente)
            corrente = PresenzaGiorno{t.badge, t.cognome, t.nome, t.data, 0, 0};
        minuti.push_back(*m);
    }
    // The last open badge-day has no later stamp to close it.
    chiudi();
    return giorni;
}

int ricalcolaPresenze(const QSqlDatabase& report) {
    std::vector<Timbratura> timbrature;
    {
        // This order keeps each badge-day contiguous and its HH:mm times ascending, as
        // calcolaPresenze needs; rowid breaks ties between equal times.
        QSqlQuery q = platform::execForwardOnly(
            report,
            QStringLiteral("SELECT NumeroBadge, Cognome, Nome, Data, Ora FROM temp ORDER BY Cognome COLLATE "
                           "NOCASE, Nome COLLATE NOCASE, NumeroBadge, Data, Ora, rowid"));
        // All rows are read and the query released before the write transaction opens.
        while (q.next())
            timbrature.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString(), q.value(4).toString()});
    }
    const std::vector<PresenzaGiorno> giorni = calcolaPresenze(timbrature);

    platform::Transaction lavoro(report);
    platform::exec(report, QStringLiteral("DELETE FROM presenze"));
    QSqlQuery scrivi(report);
    const QString sql = QStringLiteral("INSERT INTO presenze (numerobadge, cognome, nome, data, numeroore, "
                                       "numerominuti) VALUES (?, ?, ?, ?, ?, ?)");
    if (!scrivi.prepare(sql))
        throw platform::statementFailure(scrivi.lastError(), sql, false);
    for (const PresenzaGiorno& g : giorni) {
        scrivi.addBindValue(g.badge);
        scrivi.addBindValue(g.cognome);
        scrivi.addBindValue(g.nome);
        scrivi.addBindValue(g.data);
        // Unpaired days go in with -1 hours and -1 minutes.
        scrivi.addBindValue(g.ore);
        scrivi.addBindValue(g.minuti);
        if (!scrivi.exec())
            throw platform::statementFailure(scrivi.lastError(), sql, true);
    }
    lavoro.commit();
    return static_cast<int>(giorni.size());
}

QString formulaPresenze(const QString& titolo) {
    // Appends a fixed suffix, with its two trailing spaces, to the window's title before building
    // the formula.
    return platform::report::titleFormula(titolo + QStringLiteral(" Tempi presenza personale  "));
}

} // namespace readers
