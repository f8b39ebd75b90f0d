/*
 * Fills the planning tables from the main database in three passes: resource groups, then the
 * shifts of the chosen planning, then the activities. Each pass finds its columns by name through
 * Colonne and turns each value with intero16, ora or testo. A row is skipped as soon as a needed
 * value is missing or falls outside its table, and each skipped row adds one line to the result's
 * scartate list. leggiRigheTurni reads the same shift statement again for a resource board, and
 * messaggioScartate joins the skipped lines into one message.
 */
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
    return n ? platform::int16HalfEven(*n) : std::nullopt;
}

// A stored time of day, "HH:MM" or "HH:MM:SS" (one-digit hours too), read by hand: the load reads
// one for every shift.
std::optional<QTime> ora(const QVariant& valore) {
    const QString testo = valore.toString().trimmed();
    // After trimming, each colon-separated part takes one or two ASCII digits, with at most three
    // parts, and the last part needs exactly two. So "8:05" gives 08:05:00 and "8:5:30" gives
    // 08:05:30, while "8:5", "0805", "8:05:" and "8:05:30:00" give nothing. QTime then rejects
    // values such as "25:00". A null value reads as an empty text and gives nothing.
    int parti[3] = {0, 0, 0};
    int parte = 0;
    int cifre = 0;
    for (const QChar c : testo) {
        if (c == QLatin1Char(':')) {
            if (cifre == 0 || ++parte > 2)
                return std::nullopt;
            cifre = 0;
        } else if (c.unicode() >= u'0' && c.unicode() <= u'9' && cifre < 2) {
            parti[parte] = parti[parte] * 10 + (c.unicode() - u'0');
            ++cifre;
        } else {
            return std::nullopt;
        }
    }
    if (parte == 0 || cifre != 2)
        return std::nullopt;
    const QTime t(parti[0], parti[1], parti[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// The columns a reading needs, found by name once; a column the table lacks reads as no value.
class Colonne {
public:
    // Holds a reference to the query, which must outlive it, and operator() reads the query's
    // current row; index i is the name's position in the list given here. indexOf gives -1 for an
    // absent column, read as a null QVariant, so a missing time column leaves every shift out.
    Colonne(const QSqlQuery& q, std::initializer_list<const char*> nomi) : m_q(q) {
        const QSqlRecord r = q.record();
        for (const char* n : nomi)
            m_indici.push_back(r.indexOf(QString::fromUtf8(n)));
    }
    QVariant operator()(size_t i) const { return m_indici[i] < 0 ? QVariant() : m_q.value(m_indici[i]); }

private:
    const QSqlQuery& m_q;
    std::vector<int> m_indici;
};

QString testo(const QVariant& valore) {
    return valore.isNull() ? QString() : valore.toString();
}

} // namespace

QString queryTurni(bool futura) {
    return QStringLiteral("SELECT * FROM %1 ORDER BY \"NumeroAttività\", Giorno, InizioTurno")
        .arg(tabellaTurni(futura));
}

EsitoCaricamento caricaPianificazione(Pianificazione& p, const QSqlDatabase& db, bool futura) {
    EsitoCaricamento esito;

    QSqlQuery gruppi = platform::execForwardOnly(db, QStringLiteral("SELECT * FROM GruppiRisorse"));
    const Colonne g(gruppi, {"NumeroGruppo", "NumeroPosti", "NumeroRisorse", "NomeGruppo"});
    // posizione counts the groups kept: NumeriGruppiRisorse and ColonneGruppiRisorse are filled in
    // read order from slot 0, while PostiGruppiRisorse is indexed by the group's own number.
    size_t posizione = 0;
    while (gruppi.next()) {
        const auto numero = intero16(g(0));
        const auto posti = intero16(g(1));
        const auto risorse = intero16(g(2));
        const QString nome = testo(g(3));
        // Resources are capped at half the 16-bit maximum because ColonneGruppiRisorse stores
        // twice the count: 16383 gives 32766, while 16384 would not fit. Groups beyond the size of
        // NumeriGruppiRisorse are left out.
        if (!numero || *numero < 1 || *numero > p.NumeroMaxGruppiRisorse || !posti || !risorse ||
            *risorse > std::numeric_limits<qint16>::max() / 2 || *risorse < 0 ||
            posizione >= p.NumeriGruppiRisorse.size()) {
            esito.scartate << QStringLiteral("Gruppo risorse \"%1\" (numero %2)").arg(nome, g(0).toString());
            continue;
        }
        esito.nomiGruppi << nome;
        p.PostiGruppiRisorse[static_cast<size_t>(*numero)] = *posti;
        p.NumeriGruppiRisorse[posizione] = *numero;
        p.ColonneGruppiRisorse[posizione] = static_cast<qint16>(2 * *risorse);
        ++posizione;
    }

    // Each kept shift row overwrites the slot p.turno gives for its activity and shift, so a
    // repeated pair keeps the last row read; the code column is not required.
    QSqlQuery turni = platform::execForwardOnly(db, queryTurni(futura));
    const Colonne c(turni, {"NumeroAttività", "NumeroTurno", "Giorno", "InizioTurno", "FineTurno", "Posti",
                            "Iscritti", "NumeroRisorse", "NomeTurno", "CodiceTurno"});
    while (turni.next()) {
        const auto a = intero16(c(0));
        const auto t = intero16(c(1));
        const auto giorno = intero16(c(2));
        const auto inizio = ora(c(3));
        const auto fine = ora(c(4));
        const auto posti = intero16(c(5));
        const auto iscritti = intero16(c(6));
        const auto risorse = intero16(c(7));
        const QString nome = testo(c(8));
        // The day must be 0 to 6, while posti, iscritti and NumeroRisorse need only be readable
        // numbers.
        if (!a || *a < 1 || *a > p.NumeroMaxAttività || !t || *t < 1 || *t > p.NumeroMaxTurni || !giorno ||
            *giorno < 0 || *giorno > 6 || !inizio || !fine || !posti || !iscritti || !risorse) {
            esito.scartate << QStringLiteral("Turno \"%1\" (attività %2, turno %3)")
                                  .arg(nome, c(0).toString(), c(1).toString());
            continue;
        }
        Turno& turno = p.turno(*a, *t);
        turno.Nome = nome;
        turno.Codice = testo(c(9));
        turno.Giorno = *giorno;
        turno.Inizio = *inizio;
        turno.Fine = *fine;
        turno.Posti = *posti;
        turno.Iscritti = *iscritti;
        turno.NumeroRisorse = *risorse;
    }

    // COLLATE NOCASE is SQLite's ordering that ignores ASCII case, so attivitàPerNome lists the
    // kept activities by name regardless of capitals.
    QSqlQuery attivita = platform::execForwardOnly(
        db, QStringLiteral("SELECT * FROM \"Attività\" ORDER BY \"NomeAttività\" COLLATE NOCASE"));
    const Colonne x(attivita, {"NumeroAttività", "Colore", "GruppoRisorse", "NomeAttività", "CodiceAttività",
                               "NomeGruppoRisorse"});
    while (attivita.next()) {
        const auto n = intero16(x(0));
        const auto colore = intero16(x(1));
        const auto gruppo = intero16(x(2));
        const QString nome = testo(x(3));
        // The number and the colour are also checked against the real table sizes; the group
        // number is not range-checked.
        if (!n || *n < 1 || *n > p.NumeroMaxAttività || static_cast<size_t>(*n) >= p.NomiAttività.size() ||
            !colore || *colore < 0 || static_cast<size_t>(*colore) >= p.TavolozzaColori.size() || !gruppo) {
            esito.scartate << QStringLiteral("Attività \"%1\" (numero %2)").arg(nome, x(0).toString());
            continue;
        }
        const auto i = static_cast<size_t>(*n);
        p.NomiAttività[i] = nome;
        p.CodiciAttività[i] = testo(x(4));
        p.ColoriAttività[i] = *colore;
        p.GruppiAttività[i] = *gruppo;
        p.NomiGruppiAttività[i] = testo(x(5));
        esito.attivitàPerNome.push_back(*n);
    }
    return esito;
}

// Here a row is skipped only when one of its four numbers is missing or unreadable. Ranges are not
// checked, and NumeroGruppoRisorse is required here though caricaPianificazione never reads it.
std::vector<RigaTurno> leggiRigheTurni(const QSqlDatabase& db, bool futura) {
    std::vector<RigaTurno> righe;
    QSqlQuery q = platform::execForwardOnly(db, queryTurni(futura));
    const Colonne c(q, {"NumeroAttività", "NumeroTurno", "NumeroRisorse", "NumeroGruppoRisorse"});
    while (q.next()) {
        const auto a = intero16(c(0));
        const auto t = intero16(c(1));
        const auto n = intero16(c(2));
        const auto g = intero16(c(3));
        // Rows the loader left out are not placed either.
        if (!a || !t || !n || !g)
            continue;
        righe.push_back({*a, *t, *n, *g});
    }
    return righe;
}

// An empty list gives an empty QString; otherwise the heading is followed by one skipped row per
// line.
QString messaggioScartate(const QStringList& scartate) {
    if (scartate.isEmpty())
        return {};
    return QStringLiteral("Righe non caricate perché i loro numeri sono fuori dai limiti della "
                          "pianificazione:\n") +
           scartate.join(QLatin1Char('\n'));
}

} // namespace activities
