/*
 * Draws the weekly board on a Griglia and records, on the Pianificazione's boards, which shift
 * owns each cell. The Imposta functions lay out the grid (time column, day headers, half-hour
 * bands) and clear the boards. Presentaturno and PresentaStatoRisorse then place shifts, writing
 * each shift's code into TabelloneTurni or TabelloneRisorse while colouring the same cells;
 * Marcaturno and CompletaPresentaTurno later find a shift by that code. A layout call must come
 * before any placing. GrigliaMemoria keeps texts and colours in row-major vectors and ignores
 * cells outside its size.
 */
#include "DisegnoTabellone.h"

namespace activities {

namespace {

// Checked lookup: an index outside the vector goes to fuoriIntervallo before any read.
template <class T> const T& voce(const std::vector<T>& tabella, int i) {
    if (i < 0 || static_cast<size_t>(i) >= tabella.size())
        fuoriIntervallo();
    return tabella[static_cast<size_t>(i)];
}

// Where a shift stands on the grid: its first row, its rows and its code.
struct Posto {
    int riga;
    int passi;
    qint16 codice;
};
// Gives the row from the start time, the row count from start and end, and the cell value that
// identifies the shift on the boards.
Posto posto(const Pianificazione& p, int attivita, int turno) {
    const Turno& x = p.turno(attivita, turno);
    return {CalcolaRigaOrario(x.Inizio), CalcolaPassi(x.Inizio, x.Fine), valoreCella(attivita, turno)};
}

// The first row of a shift tells full from free.
qint32 colorePrimaRiga(const Turno& t) {
    // A shift with Iscritti at or above Posti is red (e.g. 10 of 10); one with 9 of 10 is green.
    return t.Iscritti >= t.Posti ? kRosso : kVerde;
}

void colonnaOrari(const Pianificazione& p, Griglia& g) {
    // 28 half hours of six five-minute rows each: h covers rows 6h+1 to 6h+6, e.g. h = 2 covers
    // rows 13 to 18, labelled with InizioGiornata plus 3600 seconds.
    for (int h = 0; h < 28; ++h) {
        const QString ora = p.InizioGiornata.addSecs(h * 1800).toString(QStringLiteral("hh.mm"));
        for (int r = 6 * h + 1; r <= 6 * h + 6; ++r)
            g.scriviTesto(r, 0, ora);
        g.unisci(6 * h + 1, 0, 6, 1);
    }
}

void fasce(Griglia& g) {
    // Row 0 and column 0, the headers and the times, are left uncoloured.
    for (int r = 1; r < g.righe(); ++r) {
        const qint32 colore = coloreFascia(r);
        for (int c = 1; c < g.colonne(); ++c)
            g.coloraSfondo(r, c, colore);
    }
}

// The header of day d over `larghezza` columns from `prima`.
void titoloGiorno(const Pianificazione& p, Griglia& g, int giorno, int prima, int larghezza) {
    for (int c = prima; c < prima + larghezza; ++c)
        g.scriviTesto(0, c, p.NomiGiorni[static_cast<size_t>(giorno)]);
    // A single column needs no merge.
    if (larghezza > 1)
        g.unisci(0, prima, 1, larghezza);
}

} // namespace

std::optional<size_t> GrigliaMemoria::indice(int riga, int colonna) const {
    if (riga < 0 || riga >= m_righe || colonna < 0 || colonna >= m_colonne)
        return std::nullopt;
    // Row-major: cell (2, 3) of a 15-column grid is index 2 × 15 + 3 = 33.
    return static_cast<size_t>(riga) * static_cast<size_t>(m_colonne) + static_cast<size_t>(colonna);
}

void GrigliaMemoria::dimensiona(int righe, int colonne) {
    m_righe = righe;
    m_colonne = colonne;
    const auto celle = static_cast<size_t>(righe) * static_cast<size_t>(colonne);
    m_testi.assign(celle, QString());
    m_colori.assign(celle, kNessunColore);
    m_unioni.clear();
}

void GrigliaMemoria::pulisci() {
    std::fill(m_testi.begin(), m_testi.end(), QString());
    std::fill(m_colori.begin(), m_colori.end(), kNessunColore);
}

void GrigliaMemoria::scriviTesto(int riga, int colonna, const QString& testo) {
    if (const auto i = indice(riga, colonna))
        m_testi[*i] = testo;
}

QString GrigliaMemoria::testo(int riga, int colonna) const {
    const auto i = indice(riga, colonna);
    return i ? m_testi[*i] : QString();
}

void GrigliaMemoria::unisci(int riga, int colonna, int righe, int colonne) {
    // Merges are only recorded, without being checked against the size; texts and colours are not
    // changed by them.
    m_unioni.push_back({riga, colonna, righe, colonne});
}

void GrigliaMemoria::coloraSfondo(int riga, int colonna, qint32 colore) {
    if (const auto i = indice(riga, colonna))
        m_colori[*i] = colore;
}

qint32 GrigliaMemoria::sfondo(int riga, int colonna) const {
    const auto i = indice(riga, colonna);
    return i ? m_colori[*i] : kNessunColore;
}

qint32 coloreFascia(int riga) {
    // Alternates every six rows: rows 1–6 take the first colour, 7–12 the second, 13–18 the first
    // again.
    return kColoriFasce[static_cast<size_t>(((riga - 1) / 6) % 2)];
}

qint32 coloreCorpo(const Pianificazione& p, bool vistaRisorse, int attivita) {
    if (!vistaRisorse)
        return kBlu;
    // Two checked lookups on the resource grid, first the activity's palette index and then the
    // palette entry; either one out of range goes to fuoriIntervallo.
    const int indice = voce(p.ColoriAttività, attivita);
    if (indice < 0 || static_cast<size_t>(indice) >= p.TavolozzaColori.size())
        fuoriIntervallo();
    return p.TavolozzaColori[static_cast<size_t>(indice)];
}

void PulisciTabelloneTurni(Pianificazione& p, Griglia& g) {
    AzzeraTabelloneTurni(p);
    g.pulisci();
}

void PulisciTabelloneRisorse(Pianificazione& p, Griglia& g) {
    AzzeraTabelloneRisorse(p);
    g.pulisci();
}

void ImpostaTabelloneTurni(Pianificazione& p, Griglia& g) {
    PulisciTabelloneTurni(p, g);
    g.dimensiona(kRigheGriglia, kColonneGrigliaTurni);
    colonnaOrari(p, g);
    // Each day takes two columns from CalcolaColonnaGiorno(d): lane one, then lane two.
    for (int d = 0; d < 7; ++d)
        titoloGiorno(p, g, d, CalcolaColonnaGiorno(d), 2);
    fasce(g);
}

void ImpostaTabelloneRisorse(Pianificazione& p, Griglia& g, int colonnePerGiorno) {
    if (colonnePerGiorno < 1)
        fuoriIntervallo();
    // The resource board is re-created for this column count before the clear, so a change of
    // columns per day takes effect.
    p.TabelloneRisorse = Tabellone(valoreCella(0, 7 * colonnePerGiorno));
    PulisciTabelloneRisorse(p, g);
    // One time column plus C per day: C = 3 gives 22 columns.
    g.dimensiona(kRigheGriglia, 7 * colonnePerGiorno + 1);
    colonnaOrari(p, g);
    for (int d = 0; d < 7; ++d)
        titoloGiorno(p, g, d, CalcolaColonnaRisorse(d, colonnePerGiorno), colonnePerGiorno);
    fasce(g);
}

void Presentaturno(Pianificazione& p, Griglia& g, int attivita, int turno) {
    const Turno& x = p.turno(attivita, turno);
    const auto [r, n, codice] = posto(p, attivita, turno);
    const int c = CalcolaColonnaGiorno(x.Giorno);
    Tabellone& b = p.TabelloneTurni;

    qint16 occupante = 0;
    // The first non-zero code found in lane one over the shift's rows is the occupant; zero means
    // lane one is free over that time.
    for (int i = 0; i < n && occupante == 0; ++i)
        occupante = b.cella(r + i, c);
    int corsia = 0;
    if (occupante != 0) {
        // The shift in the first lane gives back the second, which this one takes.
        corsia = 1;
        // Every row of lane two that holds the occupant's code goes back to its band colour and to
        // zero, which undoes the occupant's widening.
        for (int riga = 1; riga < kRigheGriglia; ++riga)
            if (b.cella(riga, c + 1) == occupante) {
                g.coloraSfondo(riga, c + 1, coloreFascia(riga));
                b.imposta(riga, c + 1, 0);
            }
    }
    // The first row gets the full/free colour and the rest are blue.
    for (int i = 0; i < n; ++i) {
        b.imposta(r + i, c + corsia, codice);
        g.coloraSfondo(r + i, c + corsia, i == 0 ? colorePrimaRiga(x) : kBlu);
    }
}

void CompletaPresentaTurno(Pianificazione& p, Griglia& g, int attivita, int turno) {
    const auto [r, n, codice] = posto(p, attivita, turno);
    const int c = CalcolaColonnaGiorno(p.turno(attivita, turno).Giorno);
    Tabellone& b = p.TabelloneTurni;
    // A single occupied row in lane two leaves the shift narrow.
    for (int i = 0; i < n; ++i)
        if (b.cella(r + i, c + 1) != 0)
            return;
    for (int i = 0; i < n; ++i) {
        b.imposta(r + i, c + 1, codice);
        // Lane two copies lane one's colours row by row, so any marks already drawn carry over.
        g.coloraSfondo(r + i, c + 1, g.sfondo(r + i, c));
    }
}

void Marcaturno(Pianificazione& p, Griglia& g, bool vistaRisorse, int attivita, int turno, bool f, int w,
                qint32 k) {
    const Turno& x = p.turno(attivita, turno);
    const auto [r, n, codice] = posto(p, attivita, turno);
    // w counts from 1, so w = 2 colours row r + 1.
    const int riga = r + w - 1;
    const qint32 colore = f ? k : coloreCorpo(p, vistaRisorse, attivita);
    const Tabellone& b = vistaRisorse ? p.TabelloneRisorse : p.TabelloneTurni;
    // Every column of the day: on the resource grid a shift may stand on any block of it.
    const int perGiorno = vistaRisorse ? b.ultimaColonna() / 7 : 2;
    const int prima =
        vistaRisorse ? CalcolaColonnaRisorse(x.Giorno, perGiorno) : CalcolaColonnaGiorno(x.Giorno);
    // Only cells holding this shift's code change, so a neighbouring shift in the same rows keeps
    // its colour.
    for (int c = prima; c < prima + perGiorno; ++c)
        if (b.cella(riga, c) == codice)
            g.coloraSfondo(riga, c, colore);
}

bool iscrittoAlTurno(const QString& turni, int turno) {
    // Shift 7 becomes "07-", which is found in "-07-12-"; shift 2 becomes "02-", which is not.
    return turni.contains(QStringLiteral("%1-").arg(turno, 2, 10, QLatin1Char('0')));
}

bool iscrittoAlTurnoRisorse(const QString& turni, int turno) {
    // Shift 12 becomes "-12-".
    return turni.contains(QStringLiteral("-%1-").arg(turno, 2, 10, QLatin1Char('0')));
}

void PresentaTurniAttività(Pianificazione& p, Griglia& g, int attivita, const IscrizioniSocio& iscrizioni,
                           bool futura) {
    // Looked up once; an activity missing from the map gets no marks.
    const auto iscrizione = iscrizioni.find(attivita);
    for (int t = 1; t <= p.NumeroMaxTurni; ++t) {
        if (p.turno(attivita, t).Nome.isEmpty())
            continue;
        Presentaturno(p, g, attivita, t);
        if (iscrizione != iscrizioni.end()) {
            // In the current planning every mark is white; in the future one, a mark is yellow
            // until the enrolment is confirmed.
            const qint32 segno = !futura || iscrizione->second.Conferma ? kBianco : kGiallo;
            // A shift the member is not in gets f false, which returns row 2 to the body colour.
            Marcaturno(p, g, false, attivita, t, iscrittoAlTurno(iscrizione->second.Turni, t), 2, segno);
        }
    }
    // Widening runs only after every shift is placed, so a later shift can still take lane two
    // before any widening claims it.
    for (int t = 1; t <= p.NumeroMaxTurni; ++t)
        if (!p.turno(attivita, t).Nome.isEmpty())
            CompletaPresentaTurno(p, g, attivita, t);
}

bool PresentaStatoRisorse(Pianificazione& p, Griglia& g, int gruppo, int colonnePerGiorno,
                          const std::vector<RigaTurno>& righe, const IscrizioniSocio& iscrizioni) {
    Tabellone& b = p.TabelloneRisorse;
    for (const RigaTurno& riga : righe) {
        // Rows of other groups are skipped.
        if (riga.NumeroGruppoRisorse != gruppo)
            continue;
        const int a = riga.NumeroAttività;
        const int t = riga.NumeroTurno;
        const int n = riga.NumeroRisorse;
        // A row the load left out of the tables has no place on the grid either.
        if (a < 1 || a > p.NumeroMaxAttività || t < 1 || t > p.NumeroMaxTurni)
            continue;
        const Turno& x = p.turno(a, t);
        // A shift with no valid start time has no row on the grid and is skipped.
        if (!x.Inizio.isValid())
            continue;
        const std::optional<int> libera = colonnaLiberaRisorse(b, a, x, colonnePerGiorno, n);
        // With no free block, the drawing stops here and keeps the shifts already drawn.
        if (!libera)
            return false;
        const auto [r, m, codice] = posto(p, a, t);
        const int prima = *libera;
        const qint32 corpo = coloreCorpo(p, true, a);
        const auto iscrizione = iscrizioni.find(a);
        const bool iscritto =
            iscrizione != iscrizioni.end() && iscrittoAlTurnoRisorse(iscrizione->second.Turni, t);
        for (int c = prima; c < prima + n; ++c) {
            for (int i = 0; i < m; ++i) {
                b.imposta(r + i, c, codice);
                g.coloraSfondo(r + i, c, i == 0 ? colorePrimaRiga(x) : corpo);
            }
            // The member's mark goes on the second row of each of the shift's columns; a one-row
            // shift has no second row and shows no mark.
            if (iscritto && m > 1)
                g.coloraSfondo(r + 1, c, kBianco);
        }
    }
    return true;
}

QString messaggioSuperataDisponibilità() {
    return QString::fromUtf8("Superata disponibilità risorse");
}

} // namespace activities
