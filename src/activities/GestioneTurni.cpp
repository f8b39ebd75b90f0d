/*
 * Holds the rules behind the shift windows: the five-minute time list from 8.00 to 22.00 and its
 * conversions, the lookups of a group's columns, the first free shift number and the activities
 * offered, and the creation and change of a shift. creaTurno and modificaTurno run their checks in
 * a fixed order. They return a Rifiutato outcome at the first failure, or a Domanda one for the
 * group place limit. Only when every check passes do they write the row, in one transaction,
 * through the board's data control. The planning's shift table changes only after that write
 * succeeds, and the resource board is then rebuilt from the stored rows so the next check sees the
 * saved shift.
 */
#include "GestioneTurni.h"

#include "CaricaPianificazione.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/NumberedError.h"
#include "platform/Values.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace activities {

namespace {

constexpr int kVociOrari = 169; // 8.00 to 22.00 in five-minute steps

const QString kNomeVuoto = QStringLiteral("Specificare un mome per il turno");
const QString kNomePresente = QString::fromUtf8("Nome turno già presente.");
const QString kDurata = QStringLiteral("verificare durata turno");
const QString kSovrapposizione =
    QString::fromUtf8("Sovrapposizione di più di due turni della stessa attività nel giorno");
const QString kRisorseMinime = QStringLiteral("Numero risorse richieste deve essere maggiore di 0 ");
const QString kPostiTroppi = QString::fromUtf8("Il numero posti non può essere maggiore di 32767");
const QString kRisorseTroppe =
    QString::fromUtf8("Il numero risorse richieste non può essere maggiore di 32767");

// Takes esito by value so a refusal keeps the name and resources text already set in it, for the
// window to write back.
EsitoTurno rifiuto(const QString& messaggio, EsitoTurno esito) {
    esito.tipo = EsitoTurno::Tipo::Rifiutato;
    esito.messaggio = messaggio;
    return esito;
}

// Builds the whole list on each call; a position outside 0 to 168 gives an invalid QTime.
QTime oraPosizione(int posizione) {
    const QStringList voci = vociOrari();
    return posizione >= 0 && posizione < voci.size() ? oraDaVoce(voci[posizione]) : QTime();
}

QString testoOra(QTime ora) {
    return ora.toString(QStringLiteral("HH:mm"));
}

// The name used by another shift of activity a (other than `escluso`), compared in capitals.
bool nomePresente(const Pianificazione& p, int attivita, int escluso, const QString& nome) {
    // Compared in capitals, so "Mattino" and "MATTINO" clash; unnamed shifts are free slots and
    // never match.
    const QString cercato = nome.toUpper();
    // Shift numbers start at 1, so an escluso of 0, as creaTurno passes, excludes nothing.
    for (int t = 1; t <= p.NumeroMaxTurni; ++t)
        if (t != escluso && !p.turno(attivita, t).Nome.isEmpty() &&
            p.turno(attivita, t).Nome.toUpper() == cercato)
            return true;
    return false;
}

// A typed number rounded to a whole 16-bit value, a half to the even; nothing when it does not fit.
std::optional<qint16> arrotondato(double valore) {
    // For example 2.5 becomes 2 and 3.5 becomes 4, while 40000 gives nothing.
    return platform::int16HalfEven(valore);
}

QSqlDatabase databaseDi(const platform::DataControl& turni) {
    return QSqlDatabase::database(turni.connection());
}

// The resource board again from the rows as now stored, so the next check sees the shift just
// saved. False when a stored shift found no block (the board is then partly filled).
bool ricostruisci(const Pianificazione& p, Tabellone& occupazione, const platform::DataControl& turni,
                  bool futura, int gruppo, int colonne) {
    return CaricaOccupazioneTabelloneRisorse(p, occupazione, gruppo, colonne,
                                             leggiRigheTurni(databaseDi(turni), futura));
}

// The resource board rebuilt after a save (ricostruisci): its message when a stored shift found no
// block, or why the shifts were not read again.
void ricostruisciDopo(EsitoTurno& esito, const std::function<bool()>& ricostruisci) {
    // The row is already saved when this runs, so a failed re-read is recorded in riletturaFallita
    // rather than escaping or becoming a refusal.
    try {
        if (!ricostruisci())
            esito.messaggio = messaggioRisorseSuperate();
    } catch (const std::exception& e) {
        esito.riletturaFallita = platform::errorText(e);
    }
}

// Writes the pending row of `turni` inside one transaction; a failure drops the pending row.
void salvaRiga(platform::DataControl& turni) {
    platform::Transaction unita(databaseDi(turni));
    try {
        turni.update();
        unita.commit();
    } catch (...) {
        // The pending row is dropped also when commit fails, and the exception is rethrown, so the
        // callers never reach their table updates.
        turni.cancelUpdate();
        throw;
    }
}

} // namespace

QStringList vociOrari() {
    QStringList voci;
    voci.reserve(kVociOrari);
    // Position i is 8.00 plus 5·i minutes: i = 13 gives 545 minutes, written "09.05", and i = 168
    // gives 1320, "22.00".
    for (int i = 0; i < kVociOrari; ++i) {
        const int minuti = 8 * 60 + 5 * i;
        voci << QStringLiteral("%1.%2")
                    .arg(minuti / 60, 2, 10, QLatin1Char('0'))
                    .arg(minuti % 60, 2, 10, QLatin1Char('0'));
    }
    return voci;
}

QTime oraDaVoce(const QString& voce) {
    // Read by hand: "08.05" is eight hours and five minutes whatever the system's separators.
    if (voce.size() != 5 || voce[2] != QLatin1Char('.'))
        return {};
    // Positions 0, 1, 3 and 4 must be digits; hours or minutes out of range, such as "25.00", make
    // the QTime itself invalid.
    for (int i : {0, 1, 3, 4})
        if (!platform::isDigit(voce[i]))
            return {};
    const auto cifre = [&voce](int i) {
        return (voce[i].unicode() - u'0') * 10 + (voce[i + 1].unicode() - u'0');
    };
    return QTime(cifre(0), cifre(3));
}

int posizioneOra(QTime ora) {
    if (!ora.isValid())
        return 0;
    // Times between steps round down: 9.07 is 4020 seconds after 8.00, position 13 like 9.05.
    // Times before 8.00 give a negative or zero count and are clamped to 0, and times after 22.00
    // are clamped to 168.
    const int posizione = QTime(8, 0).secsTo(ora) / 300;
    return std::clamp(posizione, 0, kVociOrari - 1);
}

bool OKDurata(int posizioneInizio, int posizioneFine) {
    // Start 0 and end 4 (08.00 to 08.20) pass; end 3 (08.15) fails.
    return posizioneFine - posizioneInizio > 3;
}

qint16 numerorisorsegruppo(const Pianificazione& p, int gruppo) {
    // Only the first position holding gruppo counts, and a column table shorter than the number
    // table gives 0 for that group.
    for (size_t i = 0; i < p.NumeriGruppiRisorse.size(); ++i)
        if (p.NumeriGruppiRisorse[i] == gruppo)
            return i < p.ColonneGruppiRisorse.size() ? p.ColonneGruppiRisorse[i] : qint16{0};
    return 0;
}

qint16 NumeroNuovoTurno(const Pianificazione& p, int attivita) {
    // With names on shifts 1 and 3 and none on 2, 2 is returned.
    for (int t = 1; t <= p.NumeroMaxTurni; ++t)
        if (p.turno(attivita, t).Nome.isEmpty())
            return static_cast<qint16>(t);
    return 0;
}

std::vector<VoceAttività> attivitàOfferte(const Pianificazione& p, const ConsegnaNuovoTurno& consegna) {
    // An activity past the end of GruppiAttività is taken to be in group 0.
    const auto gruppoDi = [&p](size_t a) {
        return a < p.GruppiAttività.size() ? p.GruppiAttività[a] : qint16{0};
    };
    std::vector<VoceAttività> voci;
    if (consegna.attivita != 0) {
        const auto a = static_cast<size_t>(consegna.attivita);
        // A number outside the tables offers nothing rather than reading past them.
        if (consegna.attivita < 1 || a >= p.NomiAttività.size())
            return voci;
        // A given activity is offered alone, with the columns of its own group, whatever
        // consegna.gruppo holds.
        voci.push_back({consegna.attivita, numerorisorsegruppo(p, gruppoDi(a))});
        return voci;
    }
    // Index 0 of the tables is not an activity; every activity of the group with a non-blank name
    // is offered, each with the columns of consegna.gruppo.
    for (size_t a = 1; a < p.NomiAttività.size(); ++a)
        if (gruppoDi(a) == consegna.gruppo && !p.NomiAttività[a].trimmed().isEmpty())
            voci.push_back({static_cast<qint16>(a), numerorisorsegruppo(p, consegna.gruppo)});
    return voci;
}

EsitoTurno creaTurno(Pianificazione& p, StatoNuovoTurno& stato, platform::DataControl& turni,
                     const TurnoScritto& scritto, bool postiConfermati) {
    EsitoTurno esito;
    esito.nome = scritto.nome.trimmed();
    // Checked before anything typed is read, so a full activity is refused whatever the boxes
    // hold.
    if (stato.numero == 0) {
        esito.limiteRaggiunto = true;
        return rifiuto(kMaxTurni, esito);
    }
    if (esito.nome.isEmpty())
        return rifiuto(kNomeVuoto, esito);

    const int a = stato.attivita;
    const QString codice = scritto.codice.trimmed();
    const int giorno = scritto.giorno;
    const QTime inizio = oraPosizione(scritto.posizioneInizio);
    const QTime fine = oraPosizione(scritto.posizioneFine);
    // The planning holds places and resources as 16-bit numbers: a larger one could never be kept.
    const std::optional<qint16> posti = arrotondato(common::settings_text::leadingNumber(scritto.posti));
    if (!posti)
        return rifiuto(kPostiTroppi, esito);
    const std::optional<qint16> risorse = arrotondato(common::settings_text::leadingNumber(scritto.risorse));
    if (!risorse)
        return rifiuto(kRisorseTroppe, esito);
    // The rounded count goes back into the box, for example "2.5" as "2", even when a later check
    // refuses.
    esito.risorse = QString::number(*risorse);

    // Zero gets its own message here. A negative count passes this test and is refused further on
    // by the check against 1, after the name, duration and overlap checks.
    if (*risorse == 0)
        return rifiuto(QStringLiteral("Specificare numero risorse richieste"), esito);
    if (nomePresente(p, a, 0, esito.nome))
        return rifiuto(kNomePresente, esito);
    if (!OKDurata(scritto.posizioneInizio, scritto.posizioneFine))
        return rifiuto(kDurata, esito);
    if (!VerificaSovrapposizioneTurno(p, a, stato.numero, giorno, inizio, fine))
        return rifiuto(kSovrapposizione, esito);
    if (*risorse < 1)
        return rifiuto(kRisorseMinime, esito);
    if (!VerificaRisorseDisponibili(stato.occupazione, a, giorno, inizio, fine, *risorse))
        return rifiuto(QString::fromUtf8("Impossibile creare il turno richiesto per indisponibilità risorse"),
                       esito);
    // Skipped only when the operator has already said Yes; every earlier check still runs again on
    // that repeated call.
    if (!postiConfermati &&
        !VerificaPostiGruppo(p, stato.occupazione, a, giorno, inizio, fine, stato.colonne, *posti)) {
        esito.tipo = EsitoTurno::Tipo::Domanda;
        esito.messaggio =
            QStringLiteral("Superato numero massimo posti nel gruppo risorse. Inserire lo stesso il turno ?");
        return esito;
    }

    // The new row starts with no one enrolled and takes the group from the window's state. Times
    // are stored as "HH:mm" text, for example "09:05", not in the list's "09.05" form.
    turni.addNew();
    turni.setValue(QStringLiteral("NumeroTurno"), stato.numero);
    turni.setValue(QString::fromUtf8("NumeroAttività"), a);
    turni.setValue(QStringLiteral("NomeTurno"), esito.nome);
    turni.setValue(QStringLiteral("CodiceTurno"), codice);
    turni.setValue(QStringLiteral("Giorno"), giorno);
    turni.setValue(QStringLiteral("InizioTurno"), testoOra(inizio));
    turni.setValue(QStringLiteral("FineTurno"), testoOra(fine));
    turni.setValue(QStringLiteral("Posti"), *posti);
    turni.setValue(QStringLiteral("Iscritti"), 0);
    turni.setValue(QStringLiteral("NumeroGruppoRisorse"), stato.gruppo);
    turni.setValue(QStringLiteral("NumeroRisorse"), *risorse);
    salvaRiga(turni);

    // Reached only when salvaRiga did not throw, so the planning never holds a new shift whose row
    // was not written.
    Turno& turno = p.turno(a, stato.numero);
    turno.Nome = esito.nome;
    turno.Codice = codice;
    turno.Inizio = inizio;
    turno.Fine = fine;
    turno.Giorno = static_cast<qint16>(giorno);
    turno.Posti = *posti;
    turno.Iscritti = 0;
    turno.NumeroRisorse = *risorse;

    esito.tipo = EsitoTurno::Tipo::Salvato;
    esito.messaggio.clear();
    ricostruisciDopo(esito, [&] {
        // The board is rebuilt for the group the planning gives this activity.
        return ricostruisci(p, stato.occupazione, turni, stato.futura,
                            p.GruppiAttività[static_cast<size_t>(a)], stato.colonne);
    });
    // Sought after the shift just filled took its name; 0 here sets limiteRaggiunto.
    stato.numero = NumeroNuovoTurno(p, a);
    esito.limiteRaggiunto = stato.numero == 0;
    return esito;
}

EsitoTurno modificaTurno(Pianificazione& p, StatoModificaTurno& stato, platform::DataControl& turni,
                         const TurnoScritto& scritto, bool postiConfermati) {
    SelezioneTurno& sel = stato.selezione;
    const int a = sel.attivita;
    const int t = sel.turno;
    EsitoTurno esito;
    esito.nome = scritto.nome.trimmed();
    if (esito.nome.isEmpty())
        return rifiuto(kNomeVuoto, esito);
    // The shift's own number is excluded, so keeping its name is allowed.
    if (nomePresente(p, a, t, esito.nome))
        return rifiuto(kNomePresente, esito);
    if (!OKDurata(scritto.posizioneInizio, scritto.posizioneFine))
        return rifiuto(kDurata, esito);
    const int giorno = scritto.giorno;
    const QTime inizio = oraPosizione(scritto.posizioneInizio);
    const QTime fine = oraPosizione(scritto.posizioneFine);
    if (!VerificaSovrapposizioneTurno(p, a, t, giorno, inizio, fine))
        return rifiuto(kSovrapposizione, esito);

    // Unlike creation, the box gets back the number as read, up to 15 significant digits, not its
    // rounded value: "2.50" comes back as "2.5".
    const double risorseScritte = common::settings_text::leadingNumber(scritto.risorse);
    esito.risorse = QString::number(risorseScritte, 'g', 15);
    // Written as a negated comparison, so a value that is not a number would be refused as well.
    if (!(risorseScritte > 0))
        return rifiuto(kRisorseMinime, esito);
    const std::optional<qint16> risorse = arrotondato(risorseScritte);
    if (!risorse)
        return rifiuto(kRisorseTroppe, esito);
    if (!VerificaRisorseDisponibili(stato.occupazione, a, giorno, inizio, fine, *risorse))
        return rifiuto(
            QString::fromUtf8("Impossibile modificare il turno richiesto per indisponibilità risorse"),
            esito);

    const Turno& attuale = p.turno(a, t);
    const double postiScritti = common::settings_text::leadingNumber(scritto.posti);
    // The group place limit is checked only for a raise above the shift's current places; a cut or
    // an equal count skips it.
    if (postiScritti > attuale.Posti) {
        const std::optional<qint16> posti = arrotondato(postiScritti);
        if (!posti)
            return rifiuto(kPostiTroppi, esito);
        // The shift's own places at its old time are not held by anyone else: the board without
        // them, so a raise is measured against the other shifts only.
        Tabellone altri = stato.occupazione;
        // Cells holding this value belong to this shift; only the copy has them zeroed, and
        // stato.occupazione stays as it is.
        const qint16 proprio = valoreCella(a, t);
        for (int r = 0; r <= Tabellone::kUltimaRiga; ++r)
            for (int c = 0; c <= altri.ultimaColonna(); ++c)
                if (altri.cella(r, c) == proprio)
                    altri.imposta(r, c, 0);
        if (!postiConfermati &&
            !VerificaPostiGruppo(p, altri, a, giorno, inizio, fine, sel.colonneGruppo, *posti)) {
            esito.tipo = EsitoTurno::Tipo::Domanda;
            esito.messaggio = QStringLiteral(
                "Superato numero massimo posti nel gruppo risorse. Modificare lo stesso il turno ?");
            return esito;
        }
    }
    // Places cannot drop below those already enrolled: with 12 enrolled, 10 is refused.
    if (postiScritti < attuale.Iscritti)
        return rifiuto(QStringLiteral("Impossibile nodifica. Numero iscritti attuale maggiore del nuovo "
                                      "numero di posti"),
                       esito);
    // Between the enrolled count and a value the checks above accepted: it fits.
    const qint16 posti = *arrotondato(postiScritti);
    const QString codice = scritto.codice.trimmed();

    // The row first: when it is not there, nothing is changed, here or in the tables.
    const bool trovata = turni.findFirst([a, t](const QSqlRecord& r) {
        return r.value(QString::fromUtf8("NumeroAttività")).toInt() == a &&
               r.value(QStringLiteral("NumeroTurno")).toInt() == t;
    });
    if (!trovata)
        return rifiuto(QStringLiteral("Turno non trovato fra i turni registrati. Nessuna modifica"), esito);
    // Only the name, code, day, times, places and resources change; the enrolled count and the
    // group stay as stored.
    turni.edit();
    turni.setValue(QStringLiteral("NomeTurno"), esito.nome);
    turni.setValue(QStringLiteral("CodiceTurno"), codice);
    turni.setValue(QStringLiteral("Giorno"), giorno);
    turni.setValue(QStringLiteral("InizioTurno"), testoOra(inizio));
    turni.setValue(QStringLiteral("FineTurno"), testoOra(fine));
    turni.setValue(QStringLiteral("Posti"), posti);
    // The whole number the checks used, as the tables hold it.
    turni.setValue(QStringLiteral("NumeroRisorse"), *risorse);
    salvaRiga(turni);

    // The selection takes the new values, so selezione() returns them after the save.
    sel.nome = esito.nome;
    sel.codice = codice;
    sel.giorno = static_cast<qint16>(giorno);
    sel.inizio = inizio;
    sel.fine = fine;
    sel.posti = posti;
    sel.risorse = *risorse;
    Turno& turno = p.turno(a, t);
    turno.Nome = sel.nome;
    turno.Codice = sel.codice;
    turno.Inizio = inizio;
    turno.Fine = fine;
    turno.Giorno = sel.giorno;
    turno.Posti = posti;
    turno.NumeroRisorse = *risorse;

    esito.tipo = EsitoTurno::Tipo::Salvato;
    esito.messaggio.clear();
    // Rebuilt for the selection's group, which a change never alters.
    ricostruisciDopo(esito, [&] {
        return ricostruisci(p, stato.occupazione, turni, stato.futura, sel.gruppo, sel.colonneGruppo);
    });
    return esito;
}

} // namespace activities
