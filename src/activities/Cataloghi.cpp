/*
 * Keeps the resource-group and activity catalogues as name tables indexed by number, where an
 * empty name marks a free number. caricaNomi fills a table from the database, primoLibero finds
 * the lowest free number and giàPresente compares names through chiaveNome. The two save functions
 * run these checks on the operator's input, insert the row in a transaction and only then write
 * the name into the table, so the next number search sees it taken.
 */
#include "Cataloghi.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

namespace activities {

namespace {

// The cap of valoreIniziale: the value never exceeds it, so the next valore * 10 + digit still
// fits in 64 bits.
constexpr qint64 kValoreMassimo = std::numeric_limits<qint32>::max();

// Reads (number, name) rows and stores the names whose number lies within 1..limite.
template <class Tabella>
QStringList caricaNomi(Tabella& nomi, int limite, const QSqlDatabase& db, const QString& sql,
                       const QString& campoNumero, const QString& campoNome, const QString& descrizione) {
    QStringList scartate;
    // Each row is checked on its own: a null, non-numeric or fractional number such as 2.5, or one
    // outside 1..limite or the table's size, is listed and skipped. A kept row overwrites its
    // slot, so a repeated number keeps the last name read, and slots without a row keep their old
    // names. A stored empty name leaves its number counted as free.
    QSqlQuery q = platform::exec(db, sql);
    while (q.next()) {
        const QSqlRecord r = q.record();
        const QVariant numero = r.value(campoNumero);
        bool ok = false;
        const double n = numero.toDouble(&ok);
        const QString nome = r.value(campoNome).toString();
        if (!ok || numero.isNull() || n != static_cast<int>(n) || n < 1 || n > limite ||
            static_cast<size_t>(n) >= nomi.size()) {
            scartate << QStringLiteral("%1 \"%2\" (numero %3)").arg(descrizione, nome, numero.toString());
            continue;
        }
        nomi[static_cast<size_t>(n)] = nome;
    }
    return scartate;
}

template <class Tabella> qint16 primoLibero(const Tabella& nomi, int limite) {
    // Stops at the limit or at the table's end, whichever comes first; with names at 1 and 2 and
    // none at 3, it gives 3.
    for (int n = 1; n <= limite && static_cast<size_t>(n) < nomi.size(); ++n)
        if (nomi[static_cast<size_t>(n)].isEmpty())
            return static_cast<qint16>(n);
    return 0;
}

// Empty entries are skipped, so they never match. The new name's key is computed once and compared
// with the key of each stored name.
template <class Tabella> bool giàPresente(const Tabella& nomi, int limite, const QString& nome) {
    const QString chiave = chiaveNome(nome);
    for (int n = 1; n <= limite && static_cast<size_t>(n) < nomi.size(); ++n)
        if (!nomi[static_cast<size_t>(n)].isEmpty() && chiaveNome(nomi[static_cast<size_t>(n)]) == chiave)
            return true;
    return false;
}

} // namespace

QString chiaveNome(const QString& nome) {
    // Canonical decomposition splits an accented letter into its base and a combining mark of
    // category Mark_NonSpacing, which is dropped: "  Attività " becomes "Attivita" and then
    // "ATTIVITA".
    const QString scomposto = nome.trimmed().normalized(QString::NormalizationForm_D);
    QString chiave;
    chiave.reserve(scomposto.size());
    for (const QChar c : scomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            chiave.append(c);
    return chiave.toUpper();
}

qint64 valoreIniziale(const QString& testo) {
    qint64 valore = 0;
    int i = 0;
    // Only spaces and tabs are skipped and only ASCII digits are read: "  42abc" gives 42, while
    // "abc", "-5" and "" give 0, which the save checks treat as not given.
    while (i < testo.size() && (testo[i] == QLatin1Char(' ') || testo[i] == QLatin1Char('\t')))
        ++i;
    for (; i < testo.size() && testo[i].unicode() >= u'0' && testo[i].unicode() <= u'9'; ++i)
        valore = std::min(kValoreMassimo, valore * 10 + (testo[i].unicode() - u'0'));
    return valore;
}

qint16 NumeroNuovoGruppo(const Pianificazione& p) {
    return primoLibero(p.NomiGruppiRisorse, p.NumeroMaxGruppiRisorse);
}

qint16 NumeroNuovaAttività(const Pianificazione& p) {
    return primoLibero(p.NomiAttività, p.NumeroMaxAttività);
}

QStringList caricaNomiGruppi(Pianificazione& p, const QSqlDatabase& db) {
    return caricaNomi(p.NomiGruppiRisorse, p.NumeroMaxGruppiRisorse, db,
                      QStringLiteral("SELECT NumeroGruppo, NomeGruppo FROM GruppiRisorse"),
                      QStringLiteral("NumeroGruppo"), QStringLiteral("NomeGruppo"),
                      QStringLiteral("Gruppo risorse"));
}

QStringList caricaNomiAttività(Pianificazione& p, const QSqlDatabase& db) {
    return caricaNomi(p.NomiAttività, p.NumeroMaxAttività, db,
                      QStringLiteral("SELECT \"NumeroAttività\", \"NomeAttività\" FROM \"Attività\""),
                      QStringLiteral("NumeroAttività"), QStringLiteral("NomeAttività"),
                      QStringLiteral("Attività"));
}

EsitoCatalogo salvaGruppoRisorse(Pianificazione& p, const QSqlDatabase& db, const QString& nomeScritto,
                                 const QString& risorseScritte, const QString& postiScritti) {
    EsitoCatalogo esito;
    // Each refusal adds its message and returns a copy of the result, with numero still 0.
    const auto rifiuta = [&esito](const char* testo) {
        esito.messaggi << QString::fromUtf8(testo);
        return esito;
    };
    // The free number is checked before the input, so when none is left the limit message is the
    // only one and no box is read.
    const qint16 numero = NumeroNuovoGruppo(p);
    if (numero == 0) {
        esito.limiteRaggiunto = true;
        esito.messaggi << kMaxGruppi;
        return esito;
    }
    const QString nome = nomeScritto.trimmed();
    if (nome.isEmpty())
        return rifiuta("Nome nuovo gruppo risorse non specificato. Nessun nuovo gruppo risorse creato");
    if (giàPresente(p.NomiGruppiRisorse, p.NumeroMaxGruppiRisorse, nome))
        return rifiuta("Gia presente gruppo risorse con lo stesso nome. Nessun nuovo gruppo risorse creato");
    // A text such as "25 risorse" reads as 25 and is refused by the upper bound, while "abc" reads
    // as 0 and is refused as not given.
    const qint64 risorse = valoreIniziale(risorseScritte);
    if (risorse == 0)
        return rifiuta("Specificare numero risorse del gruppo. Nessun nuovo gruppo risorse creato");
    if (risorse > 20)
        return rifiuta("Il numero risorse del gruppo non può essere maggiore di 20. Nessun nuovo gruppo "
                       "risorse creato");
    const qint64 posti = valoreIniziale(postiScritti);
    if (posti == 0)
        return rifiuta("Specificare numero massimo posti disponibili per il gruppo. Nessun nuovo gruppo "
                       "risorse creato");
    // The planning reads the places as a 16-bit number: more could be stored but never loaded.
    if (posti > std::numeric_limits<qint16>::max())
        return rifiuta(
            "Il numero posti non può essere maggiore di 32767. Nessun nuovo gruppo risorse creato");

    platform::Transaction unita(db);
    platform::exec(db,
                   QStringLiteral("INSERT INTO GruppiRisorse (NumeroGruppo, NomeGruppo, NumeroRisorse, "
                                  "NumeroPosti) VALUES (?, ?, ?, ?)"),
                   {numero, nome, risorse, posti});
    unita.commit();
    p.NomiGruppiRisorse[static_cast<size_t>(numero)] = nome;

    esito.numero = numero;
    esito.messaggi << QStringLiteral("Creata Nuovo Gruppo Risorse ") + nome;
    // Checked again once the name fills the number just used: when it was the last free one, the
    // result carries both the creation and the limit message.
    if (NumeroNuovoGruppo(p) == 0) {
        esito.limiteRaggiunto = true;
        esito.messaggi << kMaxGruppi;
    }
    return esito;
}

// Follows the same order of checks as salvaGruppoRisorse, limit first. The colour, the group and
// the group's name are stored as given, unchecked.
EsitoCatalogo salvaAttività(Pianificazione& p, const QSqlDatabase& db, const NuovaAttività& nuova) {
    EsitoCatalogo esito;
    const qint16 numero = NumeroNuovaAttività(p);
    if (numero == 0) {
        esito.limiteRaggiunto = true;
        esito.messaggi << kMaxAttività;
        return esito;
    }
    const QString nome = nuova.nome.trimmed();
    if (nome.isEmpty()) {
        esito.messaggi << QStringLiteral(
            "Nome nuova attività non specificato. Nessuna nuova attività creata");
        return esito;
    }
    if (giàPresente(p.NomiAttività, p.NumeroMaxAttività, nome)) {
        esito.messaggi << QStringLiteral(
            "Gia presente attività con lo stesso nome. Nessuna nuova attività creata");
        return esito;
    }

    // An empty code is stored as an empty text, not as no value.
    const QString codice = nuova.codice.trimmed();
    const QVariant codiceScritto = codice.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(codice);
    platform::Transaction unita(db);
    platform::exec(db,
                   QStringLiteral("INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", "
                                  "\"CodiceAttività\", Colore, GruppoRisorse, NomeGruppoRisorse) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {numero, nome, codiceScritto, nuova.colore, nuova.gruppo, nuova.nomeGruppo});
    unita.commit();
    p.NomiAttività[static_cast<size_t>(numero)] = nome;

    esito.numero = numero;
    esito.messaggi << QStringLiteral("Creata Nuova Attività ") + nome;
    if (NumeroNuovaAttività(p) == 0) {
        esito.limiteRaggiunto = true;
        esito.messaggi << kMaxAttività;
    }
    return esito;
}

} // namespace activities
