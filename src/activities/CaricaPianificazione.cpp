#include "CaricaPianificazione.h"

#include "platform/Database.h"
#include "platform/Values.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>
#include <optional>

namespace activities {

namespace {

// A stored number as a 16-bit whole number, a half to the even; nothing when empty or too large.
std::optional<qint16> intero16(const QVariant& valore) {
    const std::optional<double> n = platform::numberOf(valore);
    if (!n)
        return std::nullopt;
    const double r = std::nearbyint(*n);
    if (!(r >= std::numeric_limits<qint16>::min() && r <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return static_cast<qint16>(r);
}

std::optional<QTime> ora(const QVariant& valore) {
    const QString testo = valore.toString().trimmed();
    for (const char* formato : {"HH:mm", "HH:mm:ss", "H:mm", "H:mm:ss"}) {
        const QTime t = QTime::fromString(testo, QLatin1String(formato));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

QString testo(const QVariant& valore) {
    return valore.isNull() ? QString() : valore.toString();
}

} // namespace

QString queryTurni(bool futura) {
    return QStringLiteral("SELECT * FROM %1 ORDER BY \"NumeroAttività\", Giorno, InizioTurno")
        .arg(futura ? QStringLiteral("TurniNew") : QStringLiteral("Turni"));
}

EsitoCaricamento caricaPianificazione(Pianificazione& p, const QSqlDatabase& db, bool futura) {
    EsitoCaricamento esito;

    QSqlQuery gruppi = platform::exec(db, QStringLiteral("SELECT * FROM GruppiRisorse"));
    size_t posizione = 0;
    while (gruppi.next()) {
        const QSqlRecord r = gruppi.record();
        const auto numero = intero16(r.value(QStringLiteral("NumeroGruppo")));
        const auto posti = intero16(r.value(QStringLiteral("NumeroPosti")));
        const auto risorse = intero16(r.value(QStringLiteral("NumeroRisorse")));
        const QString nome = testo(r.value(QStringLiteral("NomeGruppo")));
        if (!numero || *numero < 1 || *numero > p.NumeroMaxGruppiRisorse || !posti || !risorse ||
            *risorse > std::numeric_limits<qint16>::max() / 2 || *risorse < 0 ||
            posizione >= p.NumeriGruppiRisorse.size()) {
            esito.scartate << QStringLiteral("Gruppo risorse \"%1\" (numero %2)")
                                  .arg(nome, r.value(QStringLiteral("NumeroGruppo")).toString());
            continue;
        }
        esito.nomiGruppi << nome;
        p.PostiGruppiRisorse[static_cast<size_t>(*numero)] = *posti;
        p.NumeriGruppiRisorse[posizione] = *numero;
        p.ColonneGruppiRisorse[posizione] = static_cast<qint16>(2 * *risorse);
        ++posizione;
    }

    QSqlQuery turni = platform::exec(db, queryTurni(futura));
    while (turni.next()) {
        const QSqlRecord r = turni.record();
        const auto a = intero16(r.value(QStringLiteral("NumeroAttività")));
        const auto t = intero16(r.value(QStringLiteral("NumeroTurno")));
        const auto giorno = intero16(r.value(QStringLiteral("Giorno")));
        const auto inizio = ora(r.value(QStringLiteral("InizioTurno")));
        const auto fine = ora(r.value(QStringLiteral("FineTurno")));
        const auto posti = intero16(r.value(QStringLiteral("Posti")));
        const auto iscritti = intero16(r.value(QStringLiteral("Iscritti")));
        const auto risorse = intero16(r.value(QStringLiteral("NumeroRisorse")));
        const QString nome = testo(r.value(QStringLiteral("NomeTurno")));
        if (!a || *a < 1 || *a > p.NumeroMaxAttività || !t || *t < 1 || *t > p.NumeroMaxTurni || !giorno ||
            *giorno < 0 || *giorno > 6 || !inizio || !fine || !posti || !iscritti || !risorse) {
            esito.scartate << QStringLiteral("Turno \"%1\" (attività %2, turno %3)")
                                  .arg(nome, r.value(QStringLiteral("NumeroAttività")).toString(),
                                       r.value(QStringLiteral("NumeroTurno")).toString());
            continue;
        }
        Turno& turno = p.turno(*a, *t);
        turno.Nome = nome;
        turno.Codice = testo(r.value(QStringLiteral("CodiceTurno")));
        turno.Giorno = *giorno;
        turno.Inizio = *inizio;
        turno.Fine = *fine;
        turno.Posti = *posti;
        turno.Iscritti = *iscritti;
        turno.NumeroRisorse = *risorse;
    }

    QSqlQuery attivita = platform::exec(
        db, QStringLiteral("SELECT * FROM \"Attività\" ORDER BY \"NomeAttività\" COLLATE NOCASE"));
    while (attivita.next()) {
        const QSqlRecord r = attivita.record();
        const auto n = intero16(r.value(QStringLiteral("NumeroAttività")));
        const auto colore = intero16(r.value(QStringLiteral("Colore")));
        const auto gruppo = intero16(r.value(QStringLiteral("GruppoRisorse")));
        const QString nome = testo(r.value(QStringLiteral("NomeAttività")));
        if (!n || *n < 1 || *n > p.NumeroMaxAttività || static_cast<size_t>(*n) >= p.NomiAttività.size() ||
            !colore || !gruppo) {
            esito.scartate << QStringLiteral("Attività \"%1\" (numero %2)")
                                  .arg(nome, r.value(QStringLiteral("NumeroAttività")).toString());
            continue;
        }
        const auto i = static_cast<size_t>(*n);
        p.NomiAttività[i] = nome;
        p.CodiciAttività[i] = testo(r.value(QStringLiteral("CodiceAttività")));
        p.ColoriAttività[i] = *colore;
        p.GruppiAttività[i] = *gruppo;
        p.NomiGruppiAttività[i] = testo(r.value(QStringLiteral("NomeGruppoRisorse")));
        esito.attivitàPerNome.push_back(*n);
    }
    return esito;
}

std::vector<RigaTurno> leggiRigheTurni(const QSqlDatabase& db, bool futura) {
    std::vector<RigaTurno> righe;
    QSqlQuery q = platform::exec(db, queryTurni(futura));
    while (q.next()) {
        const QSqlRecord r = q.record();
        const auto a = intero16(r.value(QStringLiteral("NumeroAttività")));
        const auto t = intero16(r.value(QStringLiteral("NumeroTurno")));
        const auto n = intero16(r.value(QStringLiteral("NumeroRisorse")));
        const auto g = intero16(r.value(QStringLiteral("NumeroGruppoRisorse")));
        // Rows the loader left out are not placed either.
        if (!a || !t || !n || !g)
            continue;
        righe.push_back({*a, *t, *n, *g});
    }
    return righe;
}

QString messaggioScartate(const QStringList& scartate) {
    if (scartate.isEmpty())
        return {};
    return QStringLiteral("Righe non caricate perché i loro numeri sono fuori dai limiti della "
                          "pianificazione:\n") +
           scartate.join(QLatin1Char('\n'));
}

} // namespace activities
