/*
 * Turns the weekly board's data into what its window shows, with no window code of its own.
 * CaricaDaDB empties and refills the Pianificazione and builds the two lists, with the member's
 * subscription deciding which activities are listed. puntaDatiTabellone points the data controls
 * at the planning shown. A click goes through leggiCella, then consegnaSelezione, which writes the
 * shift into p.consegne for the shift windows to read. The new-shift defaults go into the same
 * consegne, so nuovoTurnoDaCella without dalTurno depends on a selection handed over earlier.
 * ResizeTabellone and PosizionaRTBDAti only compute sizes and places and touch no state.
 */
#include "RegoleTabellone.h"

#include "CaricaPianificazione.h"
#include "platform/Database.h"
#include "platform/Values.h"

#include <QSqlQuery>
#include <cmath>

namespace activities {

namespace {

// The whole part of a / b, rounded down as the board's arithmetic is.
int parteIntera(int a, int b) {
    // Dividing as doubles and taking the floor rounds negative quotients down, where integer
    // division would round toward zero: parteIntera(-1, 2) is -1, not 0.
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

} // namespace

// For lista "3-7------" and 7 the entry is "7-". The part up to the first dash is "3-", which does
// not match, but the list contains "-7-", so the activity is allowed. For 3 the leading "3-"
// matches. Comparing the whole leading part keeps "13-" from allowing 3.
bool attivitàConsentita(const QString& lista, int numero) {
    const QString voce = QString::number(numero) + QLatin1Char('-');
    const qsizetype trattino = lista.indexOf(QLatin1Char('-'));
    if (trattino >= 0 && lista.left(trattino + 1) == voce)
        return true;
    return lista.contains(QLatin1Char('-') + voce);
}

CaricamentoTabellone CaricaDaDB(Pianificazione& p, const QSqlDatabase& db, bool futura,
                                const FiltroSocio& filtro) {
    // Emptied first, so an activity or a shift deleted since the last load is gone from the tables.
    InizializzaDatiAttività(p);
    // esito carries the group names, the rows left out, and the activity numbers in name order,
    // which the lists below are built from.
    const EsitoCaricamento esito = caricaPianificazione(p, db, futura);

    CaricamentoTabellone c;
    c.gruppi = esito.nomiGruppi;
    c.scartate = messaggioScartate(esito.scartate);
    // There is one slot per possible activity number, so even a list with every activity fits.
    // Unfilled slots stay 0.
    c.NumeriAttivitàElenco.assign(static_cast<size_t>(p.NumeroMaxAttività + 1), 0);
    // With soloSocio, a blank subscription name or an unread list makes this false, so every
    // activity is skipped.
    const bool leggibile = !filtro.abbonamento.trimmed().isEmpty() && filtro.listaAbbonamento.has_value();
    size_t i = 0;
    for (const qint16 n : esito.attivitàPerNome) {
        // i only advances for listed activities, so slot i of NumeriAttivitàElenco holds the
        // number of entry i of c.attività.
        if (filtro.soloSocio && !(leggibile && attivitàConsentita(*filtro.listaAbbonamento, n)))
            continue;
        if (i >= c.NumeriAttivitàElenco.size())
            break;
        c.attività << p.NomiAttività[static_cast<size_t>(n)];
        c.NumeriAttivitàElenco[i++] = n;
    }
    return c;
}

// With futura the conferma column comes before IdUtente, so the later columns shift by one.
// Readers should use the column names, not positions.
QString queryIscrizioni(bool futura) {
    const QString e = tabellaIscrizioni(futura);
    QString q = QStringLiteral("SELECT ") + e + QString::fromUtf8(".\"NumeroAttività\", ") + e +
                QStringLiteral(".Turni, ");
    if (futura)
        q += e + QStringLiteral(".conferma, ");
    q += e + QStringLiteral(".IdUtente, Anagrafica.Cognome, Anagrafica.Nome, anagrafica.datanascita FROM ") +
         e + QStringLiteral(" INNER JOIN Anagrafica ON  ") + e +
         QStringLiteral(".IdUtente = Anagrafica.Codice order by cognome, nome");
    return q;
}

void puntaDatiTabellone(const DatiTabellone& d, const QString& principale, const QString& report,
                        bool futura) {
    const auto punta = [](platform::DataControl* c, const QString& connessione, const QString& sorgente) {
        c->setConnection(connessione);
        c->setRecordSource(sorgente);
    };
    punta(d.DataRisorse, principale, QStringLiteral("select * from GRUPPIRISORSE"));
    punta(d.DataTurni, principale, queryTurni(futura));
    punta(d.DataIscrizioniAttività, principale, queryIscrizioni(futura));
    punta(d.DataAggiornaIscrizioniAttività, principale,
          QStringLiteral("select * from ") + tabellaIscrizioni(futura));
    punta(d.DataAttività, principale,
          QString::fromUtf8("select * from \"Attività\" order by \"NomeAttività\""));
    punta(d.DataIscrizioniTurni, report, QStringLiteral("iscrizioniturni"));
    // All five are refreshed only after every control has been pointed.
    for (platform::DataControl* c : {d.DataRisorse, d.DataTurni, d.DataIscrizioniAttività,
                                     d.DataAggiornaIscrizioniAttività, d.DataAttività})
        c->refresh();
}

IscrizioniSocio iscrizioniSocio(const QSqlDatabase& db, bool futura, qint32 socio) {
    IscrizioniSocio iscrizioni;
    // The third column is Conferma for the future planning and a literal 0 otherwise, so truthOf
    // reads false there and one query shape serves both. Rows come in stored order.
    QSqlQuery q = platform::execForwardOnly(
        db,
        QString::fromUtf8("SELECT \"NumeroAttività\", Turni, %1 FROM %2 WHERE IdUtente = ? ORDER BY rowid")
            .arg(futura ? QStringLiteral("Conferma") : QStringLiteral("0"), tabellaIscrizioni(futura)),
        {socio});
    while (q.next()) {
        const std::optional<double> a = platform::numberOf(q.value(0));
        // A row whose activity number does not read as a number is skipped.
        if (!a)
            continue;
        iscrizioni.emplace(static_cast<int>(*a),
                           IscrizioneSocio{q.value(1).toString(), platform::truthOf(q.value(2))});
    }
    return iscrizioni;
}

// The lookup is linear, and the first matching group number wins.
qint16 NumeroRisorseGruppoAttività(const Pianificazione& p, int gruppo) {
    for (size_t i = 0; i < p.NumeriGruppiRisorse.size(); ++i)
        if (p.NumeriGruppiRisorse[i] == gruppo)
            return p.ColonneGruppiRisorse[i];
    return 0;
}

CellaScelta leggiCella(const Pianificazione& p, bool modoRisorse, int riga, int colonna,
                       qint16 attivitàCorrente) {
    CellaScelta s;
    const Tabellone& b = modoRisorse ? p.TabelloneRisorse : p.TabelloneTurni;
    const qint16 v = b.cella(riga, colonna);
    // A resources-board cell holds activity × 100 + shift: 1203 gives activity 12, shift 3. An
    // activity-board cell holds the shift alone.
    s.attività = modoRisorse ? static_cast<qint16>(v / 100) : attivitàCorrente;
    // The max keeps the shift at 0 when the cell value is below 100 × activity, for instance a
    // negative marker.
    s.turno = static_cast<qint16>(std::max(0, v - 100 * s.attività));
    return s;
}

// The selection is written before the range check, so on a throw AttivitàSelezionata and
// TurnoSelezionato are already updated.
void consegnaSelezione(Pianificazione& p, CellaScelta cella) {
    ConsegneTabellone& c = p.consegne;
    c.AttivitàSelezionata = cella.attività;
    c.TurnoSelezionato = cella.turno;
    const int a = cella.attività;
    if (a < 0 || static_cast<size_t>(a) >= p.GruppiAttività.size())
        throw ErrorePianificazione(kErroreIndice, QStringLiteral("Indice non compreso nell'intervallo"));
    c.GruppoSelezionato = p.GruppiAttività[static_cast<size_t>(a)];
    c.ColonneGruppoSelezionato = NumeroRisorseGruppoAttività(p, c.GruppoSelezionato);
    const Turno& t = p.turno(a, cella.turno);
    c.TurnoSelezionatoRisorse = t.NumeroRisorse;
    c.TurnoSelezionatoNome = t.Nome;
    c.TurnoSelezionatoCodice = t.Codice;
}

QString testoDettagli(const Pianificazione& p, int attivita, int turno, int colonneGruppo) {
    const Turno& t = p.turno(attivita, turno);
    const auto riga = [](const char* etichetta, const QString& valore) {
        return QString::fromUtf8(etichetta) + QLatin1Char('\t') + valore + QStringLiteral("\r\n");
    };
    // A day outside 0–6 leaves the Giorno line empty rather than indexing past NomiGiorni.
    const QString giorno =
        t.Giorno >= 0 && t.Giorno < 7 ? p.NomiGiorni[static_cast<size_t>(t.Giorno)] : QString();
    return riga("Attività ", p.NomiAttività.at(static_cast<size_t>(attivita))) + riga("Turno ", t.Nome) +
           riga("Risorse ", QStringLiteral("%1/%2").arg(t.NumeroRisorse).arg(colonneGruppo)) +
           riga("Giorno ", giorno) + riga("Inizio ", t.Inizio.toString(QStringLiteral("hh:mm"))) +
           riga("Fine ", t.Fine.toString(QStringLiteral("hh:mm"))) +
           riga("Posti ", QString::number(t.Posti)) + riga("Iscritti ", QString::number(t.Iscritti));
}

QString testoIscritti(platform::DataControl& iscrizioni, int attivita, std::optional<int> turno) {
    QString testo;
    // An empty control returns at once, before any cursor move.
    if (iscrizioni.recordCount() == 0)
        return testo;
    // Shift 3 searches for "03-" anywhere in Turni, so "01-03-" matches. Without a shift, every
    // row of the activity is listed.
    const QString cercato = turno ? QStringLiteral("%1-").arg(*turno, 2, 10, QLatin1Char('0')) : QString();
    // The walk moves the control's own cursor and leaves it past the last record.
    for (iscrizioni.moveFirst(); iscrizioni.hasCurrent(); iscrizioni.moveNext()) {
        const std::optional<double> a =
            platform::numberOf(iscrizioni.value(QString::fromUtf8("NumeroAttività")));
        if (!a || *a != attivita)
            continue;
        if (turno && !iscrizioni.value(QStringLiteral("Turni")).toString().contains(cercato))
            continue;
        testo += iscrizioni.value(QStringLiteral("Cognome")).toString() + QLatin1Char('\t') +
                 iscrizioni.value(QStringLiteral("Nome")).toString() + QStringLiteral("\r\n");
    }
    return testo;
}

void nuovoTurnoDaMenu(Pianificazione& p, qint16 gruppoCorrente) {
    ConsegneTabellone& c = p.consegne;
    // NuovoTurnoNumero is left as it was; only nuovoTurnoDaCella in the activity view resets it.
    c.NuovoTurnoAttività = 0;
    c.NuovoTurnoGiorno = 0;
    c.NuovoTurnoInizio = p.InizioGiornata;
    c.NuovoTurnoFine = p.InizioGiornata;
    c.NuovoTurnoGruppo = gruppoCorrente;
}

void nuovoTurnoDaCella(Pianificazione& p, bool modoRisorse, bool dalTurno, int riga, int colonna,
                       qint16 attivitàCorrente, qint16 gruppoCorrente, qint16 colonneGiorno) {
    ConsegneTabellone& c = p.consegne;
    // Each row below row 1 is five minutes: row 1 gives InizioGiornata, row 13 an hour later. The
    // end starts equal to the start.
    c.NuovoTurnoInizio = p.InizioGiornata.addSecs(300 * (riga - 1));
    c.NuovoTurnoFine = c.NuovoTurnoInizio;
    if (!modoRisorse) {
        c.NuovoTurnoNumero = 0;
        // The activity view has two columns per day: columns 1–2 give day 0, columns 3–4 give day
        // 1.
        c.NuovoTurnoGiorno = static_cast<qint16>(parteIntera(colonna - 1, 2));
        if (dalTurno) {
            c.NuovoTurnoAttività = attivitàCorrente;
            if (attivitàCorrente < 0 || static_cast<size_t>(attivitàCorrente) >= p.GruppiAttività.size())
                throw ErrorePianificazione(kErroreIndice,
                                           QStringLiteral("Indice non compreso nell'intervallo"));
            c.NuovoTurnoGruppo = p.GruppiAttività[static_cast<size_t>(attivitàCorrente)];
        } else {
            // Uses whatever consegnaSelezione last handed over.
            c.NuovoTurnoAttività = c.AttivitàSelezionata;
            c.NuovoTurnoGruppo = c.GruppoSelezionato;
        }
    } else {
        // The guard keeps the division below from dividing by zero or a negative count.
        if (colonneGiorno < 1)
            throw ErrorePianificazione(kErroreIndice, QStringLiteral("Indice non compreso nell'intervallo"));
        // With 4 columns per day, column 5 gives (5-1)/4 = day 1.
        c.NuovoTurnoGiorno = static_cast<qint16>(parteIntera(colonna - 1, colonneGiorno));
        c.NuovoTurnoAttività = 0;
        c.NuovoTurnoGruppo = gruppoCorrente;
    }
}

QString titoloPianificazione(bool futura) {
    return futura ? QStringLiteral("PIANIFICAZIONE FUTURA ") : QStringLiteral("PIANIFICAZIONE ATTUALE ");
}

QString didascaliaAttività(bool futura, bool soloSocio, const QString& cognome, const QString& nome) {
    return titoloPianificazione(futura) +
           (soloSocio ? QStringLiteral("SOLO ATTIVITA' DISPONIBILI PER SOCIO ")
                      : QStringLiteral("STATO ATTIVITA'  -   SOCIO CORRENTE ")) +
           cognome + QStringLiteral("  ") + nome;
}

QString didascaliaRisorse(bool futura, const QString& cognome, const QString& nome) {
    return titoloPianificazione(futura) + QStringLiteral("STATO RISORSE  -  SOCIO CORRENTE ") + cognome +
           QStringLiteral("  ") + nome;
}

QString messaggioNienteDaMostrare(bool risorse) {
    return QStringLiteral("Non ci sono ") +
           (risorse ? QStringLiteral("risorse") : QString::fromUtf8("attività")) +
           QStringLiteral(" da  mostrare");
}

QString messaggioNessunaAttività() {
    return QString::fromUtf8("Non si sono attività da mostrare");
}

MisureTabellone ResizeTabellone(const DatiMisure& d) {
    MisureTabellone m;
    const auto seNonNegativo = [](int v) { return v >= 0 ? std::optional<int>(v) : std::nullopt; };
    // The frame takes the window less 200 twips of width and 1000 of height.
    m.larghezzaCornice = seNonNegativo(d.larghezzaFinestra - 200);
    m.altezzaCornice = seNonNegativo(d.altezzaFinestra - 1000);
    const int cornice = m.larghezzaCornice.value_or(d.larghezzaCornice);
    const int altezzaCornice = m.altezzaCornice.value_or(d.altezzaCornice);
    m.topGriglia = seNonNegativo(d.altezzaElenco);
    m.larghezzaGriglia = seNonNegativo(cornice - 200);
    m.altezzaGriglia = seNonNegativo(altezzaCornice - d.altezzaElenco);
    const int griglia = m.larghezzaGriglia.value_or(d.larghezzaGriglia);
    const int altezzaGriglia = m.altezzaGriglia.value_or(d.altezzaGriglia);
    // Columns 1 to the last share the width left after column 0. A grid of 5200 with column 0 at
    // 1000 and 8 columns gives 4200/7 = 600, times fattoreColonne. The guard avoids dividing by
    // zero with a single column.
    if (d.colonne > 1)
        m.larghezzaColonna =
            seNonNegativo(parteIntera(griglia - d.larghezzaColonna0, d.colonne - 1) * d.fattoreColonne);
    // Rows 1 to the last share the height left after row 0 in the same way, times fattoreRighe.
    // The guard avoids dividing by zero with a single row.
    if (d.righe > 1)
        m.altezzaRiga =
            seNonNegativo(parteIntera(altezzaGriglia - d.altezzaRiga0, d.righe - 1) * d.fattoreRighe);
    return m;
}

std::pair<int, int> PosizionaRTBDAti(const PostoCella& cella, int riga, int colonna, bool modoRisorse,
                                     int colonneGiorno) {
    // Rows count in blocks of six: rows 1 and 7 give 0, row 6 gives 5. The box's top is that many
    // row heights below the row's top.
    const int q = riga % 6 == 0 ? 5 : riga % 6 - 1;
    int p = colonna % 2 == 1 ? 1 : 2;
    if (modoRisorse && colonneGiorno > 0)
        p = colonna % colonneGiorno == 0 ? colonneGiorno : colonna % colonneGiorno;
    return {cella.leftGriglia + cella.leftColonna + cella.larghezzaColonna * p,
            cella.topGriglia + cella.topRiga + cella.altezzaRiga * q};
}

} // namespace activities
