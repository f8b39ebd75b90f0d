/*
 * Turns typed amounts into Money and splits totals into instalments, converts reader masks and
 * activity lists to and from their stored forms, and chooses what each screen mode captions and
 * enables. It also reads readers, activities and types and writes types. No state is kept between
 * calls: each database function takes the connection and runs its own statements. The usual save
 * path is leggiCaselleTipo building a TipoAbbonamento from the boxes, then salvaTipo writing it,
 * whose values are paired with kColonne by position. aggiornaAbbonamentiSoci or
 * aggiornaNomiAbbonamenti can then carry the stored type into the members' rows.
 */
#include "TipiAbbonamento.h"

#include "platform/Database.h"
#include "platform/Values.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace subscriptions {

using platform::Money;

// ---- Amount boxes ---------------------------------------------------------------------------------

Money leggiCasellaImporto(const QString& testo) {
    // The longest leading run of characters an amount can hold, shortened until it reads.
    const QString t = testo.trimmed();
    // fine ends the leading run of characters an amount may contain: a minus only in first place,
    // digits, dots and commas. For "-12abc" it stops at 3.
    int fine = 0;
    while (fine < t.size()) {
        const QChar c = t.at(fine);
        const bool segno = fine == 0 && c == QLatin1Char('-');
        if (!segno && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') &&
            c != QLatin1Char(','))
            break;
        ++fine;
    }
    // Longest prefix first: "-12", then "-1", then "-". When none parses, including when fine is
    // 0, the default Money is returned.
    for (int n = fine; n > 0; --n)
        if (const auto importo = Money::parse(t.left(n)))
            return *importo;
    return {};
}

// Only whitespace-only text is treated as empty. Any other text goes to Money::parse untrimmed, so
// the whole text must parse.
std::optional<Money> leggiImportoIntero(const QString& testo) {
    if (testo.trimmed().isEmpty())
        return Money{};
    return Money::parse(testo);
}

std::optional<Money> convertiCasellaQuota(const QString& testo) {
    // "0" before the text only makes an empty box 0; a shown "123.456,00" must read as it stands.
    return leggiImportoIntero(testo);
}

QString formatoQuota(Money importo) {
    return importo.toString();
}

// Every dot is removed, wherever it stands in the text toString gives.
QString formatoRata(Money importo) {
    return importo.toString().remove(QLatin1Char('.'));
}

// (2g + p) / (2p) in integer division is g/p rounded half up, applied to the magnitude and then
// re-signed. Resto 5 cents in 2 parts gives (10 + 2) / 4 = 3, so 0,03; resto -5 gives -0,03. Total
// 100,00 with first 10,00 in 4 gives 9000 / 3 = 30,00.
Money rateSuccessive(Money totale, Money prima, int numeroRate) {
    if (numeroRate <= 1)
        return {};
    const qint64 resto = (totale - prima).cents();
    const qint64 parti = numeroRate - 1;
    const qint64 grandezza = resto < 0 ? -resto : resto;
    const qint64 arrotondato = (2 * grandezza + parti) / (2 * parti); // halves away from zero
    return Money::fromCents(resto < 0 ? -arrotondato : arrotondato);
}

// A single instalment (or fewer) is the whole total, with nothing following.
RateUguali rateUguali(Money totale, int numeroRate) {
    if (numeroRate <= 1)
        return {totale, {}};
    const qint64 cents = totale.cents();
    // Integer division truncates toward zero, so a negative total needs one less to round down.
    // -100,00 in 3 gives -3333, then -3334 cents. The first becomes -10000 + 2 * 3334 = -3332
    // cents.
    qint64 successiva = cents / numeroRate;
    if (cents < 0 && cents % numeroRate != 0)
        --successiva; // rounded down, also below zero
    const Money seguenti = Money::fromCents(successiva);
    return {totale - seguenti * (numeroRate - 1), seguenti};
}

// Stops at the first non-digit, so "12x" is 12 and "-5" or " 5" are 0. The limit check runs after
// each digit, so "40000" fails at its fifth digit and a long run of digits never grows past it.
std::optional<int> numeroIniziale(const QString& testo) {
    qint64 valore = 0;
    for (const QChar c : testo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        valore = valore * 10 + (c.unicode() - '0');
        if (valore > 32767)
            return std::nullopt;
    }
    return static_cast<int>(valore);
}

// ---- Readers and activities ------------------------------------------------------------------------

QList<int> lettoriDaMaschera(quint32 maschera) {
    // Bit b stands for reader b + 1: mask 0x5 gives {1, 3}.
    QList<int> codici;
    for (int bit = 0; bit < 32; ++bit)
        if (maschera & (quint32{1} << bit))
            codici << bit + 1;
    return codici;
}

// {1, 3, 40} gives 0x5; 40 is outside 1 to 32 and is ignored.
quint32 mascheraDaLettori(const QList<int>& codici) {
    quint32 maschera = 0;
    for (const int codice : codici)
        if (codice >= 1 && codice <= 32)
            maschera |= quint32{1} << (codice - 1);
    return maschera;
}

qint32 mascheraPerArchivio(quint32 maschera) {
    return static_cast<qint32>(maschera);
}

// Read as a 64-bit number, then only its low 32 bits are kept. A stored -1 therefore gives all 32
// readers.
quint32 mascheraDaArchivio(const QVariant& valore) {
    return static_cast<quint32>(static_cast<qint32>(valore.toLongLong()));
}

QString listaAttività(const QList<int>& numeri, bool libera) {
    if (libera)
        return QStringLiteral("0");
    // 21 empty places joined by dashes give the 20 dashes. Numbers beyond the 21st are dropped.
    QStringList posti(NumeroMaxAttività + 1);
    for (int i = 0; i < numeri.size() && i < posti.size(); ++i)
        posti[i] = QString::number(numeri.at(i));
    return posti.join(QLatin1Char('-'));
}

// "0", the any-activity form, gives {0}. A list of 20 bare dashes gives 21 zeros, and a piece
// above 32767 gives 0 through value_or.
QList<int> numeriDaListaAttività(const QString& lista) {
    QList<int> numeri;
    for (const QString& pezzo : lista.split(QLatin1Char('-')))
        numeri << numeroIniziale(pezzo).value_or(0);
    return numeri;
}

// ---- The screen modes ---------------------------------------------------------------------------------

AspettoModo aspettoModo(ModoAbbonamenti modo, bool tipoMostrato) {
    const QString nuovo = QStringLiteral("Nuovo"), annulla = QStringLiteral("Annulla");
    const QString aggiorna = QStringLiteral("Aggiorna Abbonamento");
    const QString elimina = QStringLiteral("Elimina"), salva = QStringLiteral("Salva");
    // The values follow the field order of AspettoModo. In Nuovo and Modifica the button that
    // began the mode becomes "Annulla", the other start button is disabled, Command3 turns into
    // "Salva" and exit is off. Only Nuovo shows Label3.
    switch (modo) {
    case ModoAbbonamenti::Nuovo:
        return {true, false, annulla, true, aggiorna, false, salva, true, false, true, true, true};
    case ModoAbbonamenti::Modifica:
        return {true, false, nuovo, false, annulla, true, salva, true, false, false, true, true};
    case ModoAbbonamenti::Consultazione:
        break;
    }
    // Browsing, and any value outside the enum: the data frame is locked, navigation is on, and
    // edit and delete depend on tipoMostrato.
    return {false,   true,         nuovo, true,  aggiorna, tipoMostrato,
            elimina, tipoMostrato, true,  false, false,    false};
}

// ---- Reading the catalogue ---------------------------------------------------------------------------

QList<Lettore> leggiLettori(const QSqlDatabase& db) {
    QList<Lettore> lettori;
    QSqlQuery q = platform::exec(db, QStringLiteral("SELECT Codice, Locazione FROM Lettori ORDER BY rowid"));
    while (q.next())
        lettori.append({q.value(0).toInt(), q.value(1).toString()});
    return lettori;
}

QList<Attività> leggiAttività(const QSqlDatabase& db) {
    QList<Attività> attività;
    // Checked before querying, so a database without the table gives an empty list rather than
    // running the SELECT.
    if (!db.tables().contains(QString::fromUtf8("Attività"), Qt::CaseInsensitive))
        return attività;
    QSqlQuery q = platform::exec(
        db, QString::fromUtf8("SELECT \"NumeroAttività\", \"NomeAttività\" FROM \"Attività\" ORDER BY "
                              "\"NomeAttività\""));
    while (q.next())
        attività.append({q.value(0).toInt(), q.value(1).toString()});
    return attività;
}

// ---- Writing the catalogue ---------------------------------------------------------------------------

namespace {

// The columns of the save, in the order of the values below.
const char* const kColonne[] = {
    "NomeAbbonamento",
    "QuotaMensile",
    "QuotaBimestrale",
    "QuotaTrimestrale",
    "QuotaQuadrimestrale",
    "QuotaSemestrale",
    "Quotanovemesi",
    "QuotaAnnuale",
    "giornaliero",
    "Tornelli",
    "attività",
    "quotarateizzata",
    "durataabbonamento",
    "Numerorate",
    "cadenzarate",
    "quotatotale",
    "primarata",
    "ingressilimitati",
    "periodolimitazioneingressi",
    "ingressiconsentitiperiodo",
};

// Must stay in kColonne's order, one value per column (20 each). The UPDATE appends the code after
// them for its WHERE. Booleans are stored as 1 and 0.
QVariantList valori(const TipoAbbonamento& t) {
    return {t.nome,
            t.quotaMensile.toDatabase(),
            t.quotaBimestrale.toDatabase(),
            t.quotaTrimestrale.toDatabase(),
            t.quotaQuadrimestrale.toDatabase(),
            t.quotaSemestrale.toDatabase(),
            t.quotaNoveMesi.toDatabase(),
            t.quotaAnnuale.toDatabase(),
            t.giornaliero.toDatabase(),
            mascheraPerArchivio(t.tornelli),
            t.attività,
            t.quotaRateizzata ? 1 : 0,
            t.durataAbbonamento,
            t.numeroRate,
            t.cadenzaRate,
            t.quotaTotale.toDatabase(),
            t.primaRata.toDatabase(),
            t.ingressiLimitati ? 1 : 0,
            t.periodoLimitazioneIngressi,
            t.ingressiConsentitiPeriodo};
}

// Wraps a column name in double quotes so it is used as an SQL identifier, accented names such as
// "attività" included.
QString quoted(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

} // namespace

// Checks run in a fixed order and stop at the first failure: name, the eight fees, total, first
// instalment, first over total, entries. On failure tipo is only partly filled, so only errore
// counts.
LetturaTipo leggiCaselleTipo(const CaselleTipo& c) {
    LetturaTipo l;
    TipoAbbonamento& t = l.tipo;
    t.nome = c.nome.trimmed();
    if (t.nome.isEmpty()) {
        l.errore = QStringLiteral("Specificare tipo abbonamento.");
        return l;
    }
    const auto illeggibile = [](const QString& didascalia) {
        return QStringLiteral("Importo non valido nella casella \"%1\".").arg(didascalia);
    };
    platform::Money* quote[] = {&t.quotaMensile,        &t.quotaBimestrale, &t.quotaTrimestrale,
                                &t.quotaQuadrimestrale, &t.quotaSemestrale, &t.quotaNoveMesi,
                                &t.quotaAnnuale,        &t.giornaliero};
    // quote, c.quote and c.didascalieQuote are matched by index, so the caption named belongs to
    // the failing box.
    for (int i = 0; i < 8; ++i) {
        const auto importo = convertiCasellaQuota(c.quote[i]);
        if (!importo) {
            l.errore = illeggibile(c.didascalieQuote[i]);
            return l;
        }
        *quote[i] = *importo;
    }
    // Total and first instalment are read even for types without instalments, so an unreadable
    // total blocks any save.
    const auto totale = leggiImportoIntero(c.quotaTotale);
    if (!totale) {
        l.errore = illeggibile(QStringLiteral("Quota Totale"));
        return l;
    }
    t.quotaTotale = *totale;
    const auto prima = leggiImportoIntero(c.primaRata);
    if (!prima) {
        l.errore = illeggibile(QStringLiteral("Prima Rata"));
        return l;
    }
    t.primaRata = *prima;
    t.quotaRateizzata = c.quotaRateizzata;
    // The comparison applies only to instalment types; otherwise any first instalment is accepted.
    if (t.quotaRateizzata && t.primaRata > t.quotaTotale) {
        l.errore = QStringLiteral("La prima rata non può superare la quota totale.");
        return l;
    }
    t.ingressiLimitati = c.ingressiLimitati;
    // Without an entry limit, the period and count keep their defaults, " " and 9999.
    if (t.ingressiLimitati) {
        // "12x" gives 12 and an empty box 0; only a number above 32767 is refused.
        const auto ingressi = numeroIniziale(c.ingressiConsentitiPeriodo);
        if (!ingressi) {
            l.errore = QStringLiteral("Il numero di ingressi nel periodo non può superare 32767.");
            return l;
        }
        t.ingressiConsentitiPeriodo = *ingressi;
        t.periodoLimitazioneIngressi = c.periodoLimitazioneIngressi;
    }
    t.tornelli = mascheraDaLettori(c.lettori);
    // Any-activity overrides the chosen numbers with "0".
    t.attività = listaAttività(c.attività, c.attivitàLibera);
    t.durataAbbonamento = c.durataAbbonamento;
    t.numeroRate = c.numeroRate;
    t.cadenzaRate = c.cadenzaRate;
    return l;
}

std::optional<QSqlRecord> leggiTipo(const QSqlDatabase& db, const QVariant& codice) {
    // A null code returns nothing without querying.
    if (platform::isNullValue(codice))
        return std::nullopt;
    QSqlQuery q =
        platform::exec(db, QStringLiteral("SELECT * FROM Abbonamenti WHERE codiceabbonamento = ?"), {codice});
    if (!q.next())
        return std::nullopt;
    return q.record();
}

bool nomeGiàUsato(const QSqlDatabase& db, const QString& nome, std::optional<qint64> escluso) {
    // Compared here rather than by the database, whose NOCASE folds ASCII letters only.
    const QString cercato = nome.trimmed().toCaseFolded();
    QSqlQuery q =
        platform::exec(db, QStringLiteral("SELECT codiceabbonamento, NomeAbbonamento FROM Abbonamenti"));
    while (q.next()) {
        if (escluso && q.value(0).toLongLong() == *escluso)
            continue;
        if (q.value(1).toString().trimmed().toCaseFolded() == cercato)
            return true;
    }
    return false;
}

EsitoSalvataggio salvaTipo(const QSqlDatabase& db, const TipoAbbonamento& tipo,
                           std::optional<qint64> codice) {
    // The name's check and the write under one write lock: two desks never store the same name.
    platform::Transaction unità(db, platform::Transaction::Immediate);
    // A duplicate returns before commit, so nothing is written by this call.
    if (nomeGiàUsato(db, tipo.nome, codice))
        return {EsitoSalvataggio::Tipo::Duplicato, 0};
    QStringList colonne;
    for (const char* c : kColonne)
        colonne << quoted(QString::fromUtf8(c));
    qint64 salvato = 0;
    if (codice) {
        QStringList assegnazioni;
        for (const QString& c : colonne)
            assegnazioni << c + QStringLiteral(" = ?");
        QVariantList parametri = valori(tipo);
        // The code is bound last, for the WHERE after the 20 assignments.
        parametri << *codice;
        const QSqlQuery q =
            platform::exec(db,
                           QStringLiteral("UPDATE Abbonamenti SET %1 WHERE codiceabbonamento = ?")
                               .arg(assegnazioni.join(QStringLiteral(", "))),
                           parametri);
        // No row changed means the type was deleted meanwhile; the throw leaves before commit.
        if (q.numRowsAffected() != 1)
            throw platform::DatabaseError(platform::dberr::RowMissing,
                                          QStringLiteral("Il tipo di abbonamento non esiste più."));
        salvato = *codice;
    } else {
        const QSqlQuery q = platform::exec(
            db,
            QStringLiteral("INSERT INTO Abbonamenti (%1) VALUES (%2)")
                .arg(colonne.join(QStringLiteral(", ")),
                     QStringList(colonne.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            valori(tipo));
        // The driver's id for the new row is returned as the type's code.
        salvato = q.lastInsertId().toLongLong();
    }
    unità.commit();
    return {EsitoSalvataggio::Tipo::Salvato, salvato};
}

int sociConAbbonamento(const QSqlDatabase& db, qint64 codice) {
    return platform::scalar(
               db, QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE codiceabbonamento = ?"),
               {codice})
        .toInt();
}

int aggiornaAbbonamentiSoci(const QSqlDatabase& db, qint64 codice) {
    // The columns both tables have, by name without regard to case; the key is the same value.
    const QSqlRecord tipo = db.record(QStringLiteral("Abbonamenti"));
    const QSqlRecord socio = db.record(QStringLiteral("AbbonamentiClienti"));
    QStringList destinazione, origine;
    for (int i = 0; i < tipo.count(); ++i) {
        const QString nome = tipo.fieldName(i);
        // The key is skipped, so it is never rewritten; it is only used to pick the rows.
        if (nome.compare(QLatin1String("codiceabbonamento"), Qt::CaseInsensitive) == 0)
            continue;
        for (int j = 0; j < socio.count(); ++j)
            if (socio.fieldName(j).compare(nome, Qt::CaseInsensitive) == 0) {
                destinazione << quoted(socio.fieldName(j));
                origine << quoted(nome);
            }
    }
    // Every member's subscription of the type rewritten: a large write, each row found through the
    // type's index in the table's order, each page once.
    platform::Transaction unità(db, platform::Transaction::Large);
    unità.useOwnCache();
    const QSqlQuery q = platform::exec(
        db,
        QStringLiteral(
            "UPDATE AbbonamentiClienti SET (%1) = (SELECT %2 FROM Abbonamenti WHERE codiceabbonamento = ?) "
            "WHERE codiceabbonamento = ?")
            .arg(destinazione.join(QStringLiteral(", ")), origine.join(QStringLiteral(", "))),
        {codice, codice});
    // Read before commit, from the UPDATE itself.
    const int righe = q.numRowsAffected();
    unità.commit();
    return righe;
}

int aggiornaNomiAbbonamenti(const QSqlDatabase& db, qint64 codice, const QString& nome) {
    platform::Transaction unità(db, platform::Transaction::Large);
    unità.useOwnCache(); // as aggiornaAbbonamentiSoci
    const QSqlQuery q = platform::exec(
        db, QStringLiteral("UPDATE AbbonamentiClienti SET NomeAbbonamento = ? WHERE codiceabbonamento = ?"),
        {nome.trimmed(), codice});
    const int righe = q.numRowsAffected();
    unità.commit();
    return righe;
}

void eliminaTipo(const QSqlDatabase& db, qint64 codice) {
    platform::Transaction unità(db);
    // The members' subscriptions go first, then the type, all in one transaction.
    platform::exec(db, QStringLiteral("DELETE FROM AbbonamentiClienti WHERE codiceabbonamento = ?"),
                   {codice});
    platform::exec(db, QStringLiteral("DELETE FROM Abbonamenti WHERE codiceabbonamento = ?"), {codice});
    unità.commit();
}

} // namespace subscriptions
