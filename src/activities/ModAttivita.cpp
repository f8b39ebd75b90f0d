/*
 * Keeps the program's one set of planning tables and the arithmetic that maps a shift onto the
 * boards: a time becomes a row of the five-minute grid, a weekday a pair of lanes on the shift
 * board or a block of columns on a resource board, and a shift the cell value activity × 100 +
 * shift. The loaders write those values and the checks read them back, splitting a cell by 100
 * into activity and shift. Conversions to 16 bits go through intero16 or arrotonda16, which throw
 * the Overflow error instead of wrapping.
 */
#include "ModAttivita.h"

#include "platform/Values.h"

#include <cmath>
#include <limits>

namespace activities {

namespace {

[[noreturn]] void overflow() {
    throw ErrorePianificazione(kErroreOverflow, QStringLiteral("Overflow"));
}

qint16 intero16(long long valore) {
    if (valore < std::numeric_limits<qint16>::min() || valore > std::numeric_limits<qint16>::max())
        overflow();
    return static_cast<qint16>(valore);
}

// A half goes to the even neighbour (the default rounding mode).
qint16 arrotonda16(double valore) {
    // int16HalfEven gives nothing when the rounded value does not fit 16 bits; that becomes the
    // overflow error.
    const std::optional<qint16> r = platform::int16HalfEven(valore);
    if (!r)
        overflow();
    return *r;
}

Pianificazione& globale() {
    // Built on first call and shared by pianificazione() and InizializzaDatiAttività(); its limits
    // stay 0 until it is initialised.
    static Pianificazione p;
    return p;
}

// The rows a shift from s to e occupies: [prima, prima + passi).
struct Righe {
    int prima;
    int passi;
};
Righe righeOccupate(QTime s, QTime e) {
    // Both parts round alike: a shift 9.30–11.00 gives prima 19 and passi 18, rows 19 to 36, and
    // 11.00 itself is row 37.
    return {CalcolaRigaOrario(s), CalcolaPassi(s, e)};
}

} // namespace

Tabellone::Tabellone(int ultimaColonna) : m_ultimaColonna(ultimaColonna) {
    if (ultimaColonna < 0)
        fuoriIntervallo();
    // 289 rows times the column count: a board with last column 14 holds 289 × 15 = 4335 zeroed
    // cells.
    m_celle.assign(static_cast<size_t>(kUltimaRiga + 1) * static_cast<size_t>(ultimaColonna + 1), 0);
}

void Tabellone::fuoriIntervallo() {
    activities::fuoriIntervallo();
}

void Tabellone::azzera() {
    std::fill(m_celle.begin(), m_celle.end(), qint16{0});
}

Turno& Pianificazione::turno(int attivita, int numero) {
    // Casts const away from the checked const overload, so the bounds check lives in one place.
    return const_cast<Turno&>(std::as_const(*this).turno(attivita, numero));
}

const Turno& Pianificazione::turno(int attivita, int numero) const {
    if (attivita < 0 || attivita > NumeroMaxAttività || numero < 0 || numero > NumeroMaxTurni)
        fuoriIntervallo();
    // Stored flat, NumeroMaxTurni + 1 entries per activity: with 80 shifts, activity 2 shift 5 is
    // entry 2 × 81 + 5 = 167.
    return turni[static_cast<size_t>(attivita * (NumeroMaxTurni + 1) + numero)];
}

Pianificazione& pianificazione() {
    return globale();
}

void azzeraPianificazione() {
    // Replaces every table, boards and hand-over fields included, so the limits go back to 0.
    globale() = Pianificazione{};
}

void InizializzaDatiAttività(Pianificazione& p) {
    p.NumeroMaxTurni = 80;
    p.NumeroMaxAttività = 20;
    p.NumeroMaxGruppiRisorse = 10;

    // Each table runs from 0 to its limit: 21 entries per activity, 11 per group, 21 × 81 = 1701
    // shifts.
    const auto attivita = static_cast<size_t>(p.NumeroMaxAttività + 1);
    const auto gruppi = static_cast<size_t>(p.NumeroMaxGruppiRisorse + 1);
    p.NomiAttività.fill(QString());
    p.CodiciAttività.assign(attivita, QString());
    p.ColoriAttività.assign(attivita, 0);
    p.GruppiAttività.assign(attivita, 0);
    p.NomiGruppiAttività.assign(attivita, QString());
    p.NomiGruppiRisorse.assign(gruppi, QString());
    p.PostiGruppiRisorse.assign(gruppi, 0);
    p.NumeriGruppiRisorse.assign(gruppi, 0);
    p.ColonneGruppiRisorse.assign(gruppi, 0);
    p.turni.assign(attivita * static_cast<size_t>(p.NumeroMaxTurni + 1), Turno{});

    p.InizioGiornata = QTime(8, 0);
    p.FineGiornata = QTime(22, 0);
    p.NomiGiorni = {QStringLiteral("Lunedì"),  QStringLiteral("Martedì"), QStringLiteral("Mercoledì"),
                    QStringLiteral("Giovedì"), QStringLiteral("Venerdì"), QStringLiteral("Sabato"),
                    QStringLiteral("Domenica")};
    p.TavolozzaColori = {0,        0xD187FB, 0xDFF0F0, 0x8C0A14, 0xA100FD, 0x777777, 0xFA3ECC, 0x0600FF, 1,
                         0xFFF600, 0xA59F04, 0xFCAF41, 0x024303, 0xD07A00, 0xA15F00, 0x5F3801, 0x5F0101};
}

void InizializzaDatiAttività() {
    InizializzaDatiAttività(globale());
}

qint16 CalcolaRigaOrario(QTime t) {
    // 9.30 is 5400 s from 8.00, 18 steps, row 19; 22.00 is row 169. A half step such as 8.02.30
    // rounds to the even 0, row 1. Times before 8.00 give rows of 0 or less, which the board
    // rejects.
    const int secondi = QTime(8, 0).secsTo(t);
    return intero16(1 + arrotonda16(secondi / 300.0));
}

qint16 CalcolaPassi(QTime s, QTime e) {
    // Negative when e is before s; loops over the steps then run zero times.
    return arrotonda16(s.secsTo(e) / 300.0);
}

qint16 CalcolaColonnaGiorno(int giorno) {
    // Monday takes lanes 1 and 2, Sunday 13 and 14, which is why the shift board's last column is
    // 14.
    return intero16(2LL * giorno + 1);
}

qint16 CalcolaColonnaRisorse(int giorno, int colonnePerGiorno) {
    // Day 2 with 4 columns per day starts at 9; column 0 is never used.
    return intero16(static_cast<long long>(giorno) * colonnePerGiorno + 1);
}

qint16 valoreCella(int attivita, int numero) {
    // Activity 3 shift 12 is 312; with limits 20 and 80 the largest is 2080.
    return intero16(static_cast<long long>(attivita) * 100 + numero);
}

void AzzeraTabelloneTurni(Pianificazione& p) {
    // A board of the right width is zeroed in place; any other width is replaced.
    if (p.TabelloneTurni.ultimaColonna() == 14)
        p.TabelloneTurni.azzera();
    else
        p.TabelloneTurni = Tabellone(14);
}

void AzzeraTabelloneRisorse(Pianificazione& p) {
    p.TabelloneRisorse.azzera();
}

void CaricaTabelloneTurni(Pianificazione& p, int attivita) {
    AzzeraTabelloneTurni(p);
    // Shift-number order matters: PosizionaTurnoTabellone picks lanes from what earlier shifts
    // left.
    for (int t = 1; t <= p.NumeroMaxTurni; ++t)
        if (!p.turno(attivita, t).Nome.isEmpty())
            PosizionaTurnoTabellone(p, attivita, t);
}

void PosizionaTurnoTabellone(Pianificazione& p, int attivita, int numero) {
    const Turno& turno = p.turno(attivita, numero);
    const auto [r, k] = righeOccupate(turno.Inizio, turno.Fine);
    const int c = CalcolaColonnaGiorno(turno.Giorno);
    const qint16 proprio = valoreCella(attivita, numero);
    Tabellone& b = p.TabelloneTurni;

    // A shift A 9.00–10.00 fills both lanes; B 9.30–11.00 then finds A in the first lane at 9.30,
    // A leaves the second lane, and B writes its rows there. The scan stops at the first occupant,
    // so only that shift is moved aside.
    qint16 occupante = 0;
    for (int i = 0; i < k && occupante == 0; ++i)
        occupante = b.cella(r + i, c);
    if (occupante != 0) {
        // The shift already in the first lane keeps it; its copy in the second lane goes from the
        // whole day, so the second lane holds only the shift that came later.
        for (int riga = 1; riga <= Tabellone::kUltimaRiga; ++riga)
            if (b.cella(riga, c + 1) == occupante)
                b.imposta(riga, c + 1, 0);
        for (int i = 0; i < k; ++i)
            b.imposta(r + i, c + 1, proprio);
    } else {
        for (int i = 0; i < k; ++i) {
            b.imposta(r + i, c, proprio);
            b.imposta(r + i, c + 1, proprio);
        }
    }
}

bool VerificaSovrapposizioneTurno(Pianificazione& p, int attivita, int numero, int giorno, QTime s, QTime e) {
    // Reloads TabelloneTurni with the activity's stored shifts first, so the board is overwritten
    // as a side effect.
    CaricaTabelloneTurni(p, attivita);
    const qint16 proprio = valoreCella(attivita, numero);
    const auto [r, k] = righeOccupate(s, e);
    const int l1 = CalcolaColonnaGiorno(giorno);
    const Tabellone& b = p.TabelloneTurni;
    for (int i = 0; i < k; ++i) {
        const qint16 a = b.cella(r + i, l1);
        const qint16 c = b.cella(r + i, l1 + 1);
        // A row fails only when both lanes hold different shifts, neither of them t: two other
        // shifts already run then, and t would be a third.
        if (!(a == c || a == proprio || c == proprio || a == 0 || c == 0))
            return false;
    }
    return true;
}

bool VerificaColonneLibere(const Tabellone& b, int attivita, int giorno, QTime s, QTime e, int k,
                           int colonnePerGiorno, int risorse) {
    if (colonnePerGiorno < risorse)
        return false;
    // Absolute first column of the block: day 1, 4 columns per day, k = 2 gives 5 + 1 = 6. Both
    // callers here keep the block within the day.
    const int f = CalcolaColonnaRisorse(giorno, colonnePerGiorno) + k - 1;
    const auto [r, passi] = righeOccupate(s, e);
    for (int i = 0; i < passi; ++i)
        for (int c = f; c < f + risorse; ++c) {
            const qint16 v = b.cella(r + i, c);
            // A cell of the same activity (312 / 100 = 3) counts as free, so an activity's shifts
            // may share columns.
            if (v != 0 && v / 100 != attivita)
                return false;
        }
    return true;
}

bool VerificaRisorseDisponibili(const Tabellone& b, int attivita, int giorno, QTime s, QTime e, int risorse) {
    // Boards are built with last column 7 × C, so dividing by 7 gives back C.
    const int colonne = b.ultimaColonna() / 7;
    if (colonne < risorse)
        return false;
    // Tries each start from 1 to C − n + 1: with 4 columns and 2 resources, k = 1, 2 and 3.
    for (int k = 1; k <= colonne - risorse + 1; ++k)
        if (VerificaColonneLibere(b, attivita, giorno, s, e, k, colonne, risorse))
            return true;
    return false;
}

qint16 CalcolaPostiOccupati(const Pianificazione& p, const Tabellone& b, int giorno, QTime s, QTime e,
                            int colonnePerGiorno) {
    const int f = CalcolaColonnaRisorse(giorno, colonnePerGiorno);
    const auto [r, passi] = righeOccupate(s, e);
    qint16 massimo = 0;
    for (int i = 0; i < passi; ++i) {
        qint16 somma = 0;
        qint16 ultimo = 0; // the last shift seen in this row; free cells do not reset it
        for (int c = f; c < f + colonnePerGiorno; ++c) {
            const qint16 v = b.cella(r + i, c);
            // Equal cells side by side belong to one shift spread over columns, so 312, 312, 0,
            // 312 adds shift 12's places once.
            if (v <= 0 || v == ultimo)
                continue;
            // 312 splits back into activity 3 and shift 12; a sum past 32767 throws.
            somma = intero16(static_cast<long long>(somma) + p.turno(v / 100, v % 100).Posti);
            ultimo = v;
        }
        // The result is the busiest single row, not a total over the span.
        massimo = std::max(massimo, somma);
    }
    return massimo;
}

bool VerificaPostiGruppo(const Pianificazione& p, const Tabellone& b, int attivita, int giorno, QTime s,
                         QTime e, int colonnePerGiorno, int posti) {
    // The indices are checked against the vectors' sizes, not against the limits.
    if (attivita < 0 || static_cast<size_t>(attivita) >= p.GruppiAttività.size())
        throw ErrorePianificazione(kErroreIndice, QStringLiteral("Indice non compreso nell'intervallo"));
    const int gruppo = p.GruppiAttività[static_cast<size_t>(attivita)];
    if (gruppo < 0 || static_cast<size_t>(gruppo) >= p.PostiGruppiRisorse.size())
        throw ErrorePianificazione(kErroreIndice, QStringLiteral("Indice non compreso nell'intervallo"));
    const qint16 limite = p.PostiGruppiRisorse[static_cast<size_t>(gruppo)];
    if (limite == 0)
        return true;
    const qint16 occupati = CalcolaPostiOccupati(p, b, giorno, s, e, colonnePerGiorno);
    // With limit 30, 25 places held and 6 more asked, 31 > 30 refuses.
    return intero16(static_cast<long long>(occupati) + posti) <= limite;
}

QString messaggioRisorseSuperate() {
    return QStringLiteral("Errore imprevisto in  CaricaOccupazioneTabelloneRisorse. Superata disponibilità "
                          "risorse.");
}

std::optional<int> colonnaLiberaRisorse(const Tabellone& b, int attività, const Turno& turno,
                                        int colonnePerGiorno, int n) {
    // k = 1 is always tried; with 4 columns and 3 resources, k = 1 and 2 are tried and k = 3 would
    // run past the day, giving nothing.
    int k = 1;
    while (
        !VerificaColonneLibere(b, attività, turno.Giorno, turno.Inizio, turno.Fine, k, colonnePerGiorno, n)) {
        ++k;
        if (k + n - 1 > colonnePerGiorno)
            return std::nullopt;
    }
    return CalcolaColonnaRisorse(turno.Giorno, colonnePerGiorno) + k - 1;
}

bool CaricaOccupazioneTabelloneRisorse(const Pianificazione& p, Tabellone& b, int gruppo,
                                       int colonnePerGiorno, const std::vector<RigaTurno>& righe) {
    // Re-created on each call, so cells of an earlier group never remain; last column 7 × C leaves
    // each day C columns after column 0.
    b = Tabellone(intero16(7LL * colonnePerGiorno));
    for (const RigaTurno& riga : righe) {
        if (riga.NumeroGruppoRisorse != gruppo)
            continue;
        const int a = riga.NumeroAttività;
        const int t = riga.NumeroTurno;
        // The row's own resource count is used, not the Turno's.
        const int n = riga.NumeroRisorse;
        // A row the loader left out of the tables has no place on the board either.
        if (a < 1 || a > p.NumeroMaxAttività || t < 1 || t > p.NumeroMaxTurni)
            continue;
        const Turno& turno = p.turno(a, t);
        // First fit in the order of righe, so that order decides where each shift lands and which
        // one fails first.
        const std::optional<int> libera = colonnaLiberaRisorse(b, a, turno, colonnePerGiorno, n);
        if (!libera)
            return false;
        const int prima = *libera;
        const qint16 valore = valoreCella(a, t);
        const auto [r, passi] = righeOccupate(turno.Inizio, turno.Fine);
        for (int i = 0; i < passi; ++i)
            for (int c = prima; c < prima + n; ++c)
                b.imposta(r + i, c, valore);
    }
    return true;
}

} // namespace activities
