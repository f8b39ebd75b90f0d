/*
 * The members' subscription rules, without a window: date reading, the entry allowance, the status
 * lights, new rows, the panel's save, the suspension and the desk entry. leggiData is the one
 * reader of stored dates, and the allowance check, the in-order test and the desk entry all rely
 * on it. verificaLimiteIngressi decides for each row whether its period turned or its entries ran
 * out; verificaAbbonamentiSocio applies it to every row of a member and writes the counter resets
 * afterwards. leggiCaselleAbbonamento turns the panel's boxes into a column-to-value map, or an
 * error with an empty map, and salvaAbbonamento writes that map. Every write runs inside a
 * platform::Transaction that is committed only after all its statements ran.
 */
#include "AbbonamentiSoci.h"

#include "TipiAbbonamento.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Values.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace subscriptions {

namespace {

// An ISO date at the start, optionally followed by a blank or "T" and hh:mm in groups 4 and 5. The
// pattern has no end anchor, so "2024-03-05 14:30:12" still matches, giving 2024, 03, 05, 14 and
// 30.
const QRegularExpression kIso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2}))?"));

// A whole number from a box. A leading minus is taken only when `negativo` is set. At most nine
// digits are allowed, so the value always fits an int. Empty text or a lone "-" gives nothing.
std::optional<qint64> intero(const QString& testo, bool negativo) {
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const bool meno = negativo && t.startsWith(QLatin1Char('-'));
    const QString cifre = meno ? t.mid(1) : t;
    if (cifre.isEmpty() || cifre.size() > 9 || !platform::allDigits(cifre))
        return std::nullopt;
    const qint64 n = cifre.toLongLong();
    return meno ? -n : n;
}

// A null or non-numeric column gives nothing, so callers can tell an empty counter from 0.
std::optional<qint64> interoDa(const QVariant& v) {
    if (platform::isNullValue(v))
        return std::nullopt;
    const auto n = platform::numberOf(v);
    if (!n)
        return std::nullopt;
    return static_cast<qint64>(*n);
}

} // namespace

// ISO is tried first, so "2024-02-30" gives nothing instead of being read day-first. Only text
// that does not match the ISO pattern reaches the day-first reader.
std::optional<QDate> leggiData(const QVariant& valore) {
    if (platform::isNullValue(valore))
        return std::nullopt;
    const QString testo = valore.toString().trimmed();
    const auto m = kIso.match(testo);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // A typed date may carry a time after a blank.
    return platform::readDayFirstDate(testo.section(QLatin1Char(' '), 0, 0));
}

// A non-null value that cannot be read is shown as stored, and null is shown as empty. The time is
// added only for an ISO value that carries one: "2024-03-05 14:30" shows the day-first date plus "
// 14:30", while a typed day-first value shows its date alone.
QString mostraUltimoIngresso(const QVariant& valore) {
    const auto d = leggiData(valore);
    if (!d)
        return platform::isNullValue(valore) ? QString() : valore.toString();
    const auto m = kIso.match(valore.toString().trimmed());
    QString testo = platform::showDate(*d);
    if (m.hasMatch() && !m.captured(4).isEmpty())
        testo += QLatin1Char(' ') + m.captured(4) + QLatin1Char(':') + m.captured(5);
    return testo;
}

QString ultimoIngressoDaSalvare(const QDateTime& quando) {
    // Minutes only, which is the form kIso reads back.
    return quando.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// ---- Entry allowance ----------------------------------------------------------------------------

bool nuovoPeriodo(const QString& periodo, const QDate& ultimoIngresso, const QDate& oggi) {
    // "mese " and "Mese" both match.
    const QString p = periodo.trimmed().toUpper();
    if (p == QLatin1String("MESE"))
        return ultimoIngresso.year() != oggi.year() || ultimoIngresso.month() != oggi.month();
    if (p == QLatin1String("SETTIMANA")) {
        // The Monday of the date's week, using dayOfWeek from 1 (Monday) to 7. Sunday 10 March
        // 2024 gives addDays(-6), which is Monday 4 March.
        const auto lunedì = [](const QDate& d) { return d.addDays(1 - d.dayOfWeek()); };
        return lunedì(oggi) > lunedì(ultimoIngresso);
    }
    if (p == QLatin1String("GIORNO") || p == QLatin1String("TURNO"))
        return oggi > ultimoIngresso;
    return false;
}

VerificaIngressi verificaLimiteIngressi(const RigaIngressi& riga, const QDate& oggi) {
    // A subscription without limits is never used up and never reset.
    if (!platform::truthOf(riga.limitati))
        return {};
    // The 2000 fallback makes a never-entered row turn its MESE, SETTIMANA, GIORNO or TURNO period
    // at once.
    const QDate ultimo = leggiData(riga.ultimoIngresso).value_or(QDate(2000, 1, 1));
    if (nuovoPeriodo(riga.periodo.toString(), ultimo, oggi))
        return {false, true};
    const auto effettuati = interoDa(riga.effettuati);
    const auto consentiti = interoDa(riga.consentiti);
    if (!effettuati || !consentiti)
        return {true, false};
    // For example, 8 entries made of 8 allowed counts as used up.
    return {*effettuati >= *consentiti, false};
}

// ---- Status lights ------------------------------------------------------------------------------

bool abbonamentoInRegola(bool ingressiEsauriti, const QVariant& fine, const QVariant& inizio,
                         const QDate& oggi) {
    if (ingressiEsauriti)
        return false;
    // The comparisons are strict: a subscription ending today or starting today is still in order.
    // A date that cannot be read leaves the check passed.
    if (const auto f = leggiData(fine); f && *f < oggi)
        return false;
    if (const auto i = leggiData(inizio); i && *i > oggi)
        return false;
    return true;
}

Semafori calcolaSemafori(const DatiSemafori& dati, const QDate& oggi) {
    // The boxes hold day-first dates only.
    const auto data = [](const QString& testo) { return platform::readDayFirstDate(testo.trimmed()); };
    Semafori s;
    if (const auto d = data(dati.fineIscrizione))
        s.fineIscrizione = *d < oggi ? Luce::Rossa : Luce::Verde;
    // The certificate light is set only when the certificate box is ticked.
    if (dati.certificato)
        if (const auto d = data(dati.fineCertificato))
            s.certificato = *d < oggi ? Luce::Rossa : Luce::Verde;
    // With no subscriptions the light is yellow, with all in order green, with none red, and
    // otherwise orange. For example, 3 subscriptions with 1 in order gives orange.
    if (dati.numeroAbbonamenti < 1)
        s.stato = Luce::Gialla;
    else if (dati.inRegola >= dati.numeroAbbonamenti)
        s.stato = Luce::Verde;
    else if (dati.inRegola == 0)
        s.stato = Luce::Rossa;
    else
        s.stato = Luce::Arancione;
    s.ingressi = dati.ingressiEsauriti ? Luce::Rossa : Luce::Verde;
    if (const auto d = data(dati.fineAbbonamento))
        s.fineAbbonamento = *d < oggi ? Luce::Rossa : Luce::Verde;
    if (const auto d = data(dati.inizioAbbonamento))
        s.inizioAbbonamento = *d > oggi ? Luce::Rossa : Luce::Verde;
    // Red for any residual amount above zero.
    s.residuo = leggiCasellaImporto(dati.residuo) > platform::Money() ? Luce::Rossa : Luce::Verde;
    return s;
}

GiroAbbonamenti verificaAbbonamentiSocio(const QSqlDatabase& db, qint64 codiceCliente, const QDate& oggi) {
    GiroAbbonamenti giro;
    // Run at every move of the card: prepared once.
    QSqlQuery& q = platform::execCached(
        db,
        QStringLiteral("SELECT rowid, DataUltimoIngresso, ingressilimitati, periodolimitazioneingressi, "
                       "IngressiEffettuatiPeriodo, IngressiConsentitiPeriodo, DataFineAbbonamento, "
                       "DataInizioAbbonamento FROM AbbonamentiClienti WHERE CodiceCliente = ?"),
        {codiceCliente});
    while (q.next()) {
        const qint64 chiave = q.value(0).toLongLong();
        const VerificaIngressi v =
            verificaLimiteIngressi({q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)}, oggi);
        // A row is written only if its counter is not already 0. A null counter is not 0, so it is
        // written too.
        if (v.azzera && interoDa(q.value(4)) != std::optional<qint64>(0))
            giro.azzerate.push_back(chiave);
        // Because a turned period reports not used up, this list holds only rows still exhausted
        // after the reset.
        if (v.esauriti)
            giro.esaurite.push_back(chiave);
        if (abbonamentoInRegola(v.esauriti, q.value(6), q.value(7), oggi))
            ++giro.inRegola;
    }
    // The writes start only after the read loop has finished, and nothing is opened when no row
    // turned.
    if (!giro.azzerate.empty()) {
        platform::Transaction t(db);
        platform::PreparedStatement azzera(
            db,
            QStringLiteral("UPDATE AbbonamentiClienti SET IngressiEffettuatiPeriodo = 0 WHERE rowid = ?"));
        for (qint64 chiave : giro.azzerate)
            azzera.exec({chiave});
        t.commit();
    }
    return giro;
}

// ---- A new subscription -------------------------------------------------------------------------

NuovoAbbonamento aggiungiAbbonamento(const QSqlDatabase& db, qint64 codiceCliente, qint64 codiceTipo,
                                     const QDate& oggi) {
    QSqlQuery tipo = platform::exec(
        db, QStringLiteral("SELECT * FROM Abbonamenti WHERE codiceabbonamento = ?"), {codiceTipo});
    // A missing type returns before any transaction, so nothing is written.
    if (!tipo.next())
        return {EsitoNuovoAbbonamento::TipoMancante, 0};
    // The duplicate check and the insert share one transaction. A member may hold each type only
    // once.
    platform::Transaction t(db);
    if (platform::scalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE CodiceCliente = ? "
                                        "AND codiceabbonamento = ?"),
                         {codiceCliente, codiceTipo})
            .toLongLong() > 0)
        return {EsitoNuovoAbbonamento::GiaAttivo, 0};

    // The type's columns the member's row also has, matched without case.
    QSqlQuery info = platform::exec(db, QStringLiteral("PRAGMA table_info(AbbonamentiClienti)"));
    // Maps each lowercased column name to its real spelling, so a type column matches whatever its
    // case.
    QHash<QString, QString> perNome;
    while (info.next())
        perNome.insert(info.value(1).toString().toLower(), info.value(1).toString());
    const QString oggiIso = oggi.toString(Qt::ISODate);
    QVariantMap valori{{QStringLiteral("CodiceCliente"), codiceCliente},
                       {QStringLiteral("DataInizioAbbonamento"), oggiIso},
                       {QStringLiteral("DataFineAbbonamento"), oggiIso},
                       // A new row starts with its own counters, tolerance and debt at 0.
                       {QStringLiteral("IngressiEffettuatiPeriodo"), 0},
                       {QStringLiteral("giornitolleranza"), 0},
                       {QStringLiteral("ImportoResiduo"), 0.0},
                       {QStringLiteral("PagamentoIncompleto"), 0},
                       {QStringLiteral("numeroNormaleIngressi"), 0}};
    const QSqlRecord r = tipo.record();
    // Each non-null type value whose column the member table also has is written over the default
    // of the same key. A null value keeps the default.
    for (int i = 0; i < r.count(); ++i) {
        const auto it = perNome.constFind(r.fieldName(i).toLower());
        if (it != perNome.constEnd() && !platform::isNullValue(r.value(i)))
            valori.insert(*it, r.value(i));
    }
    QStringList nomi, segni;
    QVariantList parametri;
    // Names and markers are built in one pass over the map, so each value binds to its own column.
    // Names are quoted as identifiers.
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        nomi << QLatin1Char('"') + it.key() + QLatin1Char('"');
        segni << QStringLiteral("?");
        parametri << it.value();
    }
    const QSqlQuery ins = platform::exec(db,
                                         QStringLiteral("INSERT INTO AbbonamentiClienti (%1) VALUES (%2)")
                                             .arg(nomi.join(QLatin1Char(',')), segni.join(QLatin1Char(','))),
                                         parametri);
    // The key of the row just inserted, returned to the caller as the new subscription.
    const qint64 riga = ins.lastInsertId().toLongLong();
    t.commit();
    return {EsitoNuovoAbbonamento::Creato, riga};
}

RicercaTipo cercaTipo(const QStringList& nomi, const QString& testo, int cursore) {
    // The prefix is the text before the caret, with the caret clamped to the text. With names
    // ["Mensile", "Annuale"], text "anx" and caret 2, the prefix is "an", giving index 1,
    // "Annuale" and caret 2. An empty prefix matches the first name.
    const QString prefisso = testo.left(std::clamp(cursore, 0, static_cast<int>(testo.size())));
    for (int i = 0; i < nomi.size(); ++i)
        if (nomi[i].startsWith(prefisso, Qt::CaseInsensitive))
            return {i, nomi[i], static_cast<int>(prefisso.size())};
    return {-1, prefisso, static_cast<int>(prefisso.size())};
}

// ---- The panel's save ---------------------------------------------------------------------------

LetturaAbbonamento leggiCaselleAbbonamento(const CaselleAbbonamento& c) {
    LetturaAbbonamento l;
    // An error also clears the values, so a caller never receives a partial map. The first failing
    // box in the check order is the one named.
    const auto errore = [&l](const QString& testo) {
        l.errore = testo;
        l.valori.clear();
        return l;
    };
    const auto fine = platform::readDayFirstDate(c.fine.trimmed());
    if (!fine)
        return errore(QStringLiteral("Data Fine Abbonamento non valida"));
    const auto inizio = platform::readDayFirstDate(c.inizio.trimmed());
    if (!inizio)
        return errore(QStringLiteral("Data Inizio Abbonamento non valida"));
    l.valori.insert(QStringLiteral("DataFineAbbonamento"), fine->toString(Qt::ISODate));
    l.valori.insert(QStringLiteral("DataInizioAbbonamento"), inizio->toString(Qt::ISODate));

    const QString ultimo = c.ultimoIngresso.trimmed();
    // An empty box leaves the column out of the map, so its stored value stays.
    if (!ultimo.isEmpty()) {
        // A date, and the time the desk entry wrote when it is still there.
        const QString giorno = ultimo.section(QLatin1Char(' '), 0, 0);
        const QString ora = ultimo.section(QLatin1Char(' '), 1).trimmed();
        const auto d = platform::readDayFirstDate(giorno);
        // The time must be exactly HH:mm, so "10:15:30" is refused.
        const QTime t = ora.isEmpty() ? QTime() : QTime::fromString(ora, QStringLiteral("HH:mm"));
        if (!d || (!ora.isEmpty() && !t.isValid()))
            return errore(QStringLiteral("Data Ultimo Ingresso non valida"));
        l.valori.insert(QStringLiteral("DataUltimoIngresso"),
                        ora.isEmpty() ? d->toString(Qt::ISODate) : ultimoIngressoDaSalvare(QDateTime(*d, t)));
    }
    const auto consentiti = intero(c.consentiti, false);
    if (!consentiti)
        return errore(QStringLiteral("Ingressi Permessi non validi"));
    // Only the used-entries box may be negative.
    const auto effettuati = intero(c.effettuati, true);
    if (!effettuati)
        return errore(QStringLiteral("Ingressi Utilizzati non validi"));
    // An empty tolerance counts as 0; the allowed and used boxes may not be empty.
    const auto tolleranza =
        c.tolleranza.trimmed().isEmpty() ? std::optional<qint64>(0) : intero(c.tolleranza, false);
    if (!tolleranza)
        return errore(QStringLiteral("Giorni Tolleranza Aggiuntivi non validi"));
    l.valori.insert(QStringLiteral("IngressiConsentitiPeriodo"), *consentiti);
    l.valori.insert(QStringLiteral("IngressiEffettuatiPeriodo"), *effettuati);
    l.valori.insert(QStringLiteral("giornitolleranza"), *tolleranza);

    // Each fee box is stored under its own column name as the key.
    for (auto it = c.quote.cbegin(); it != c.quote.cend(); ++it)
        l.valori.insert(it.key(), leggiCasellaImporto(it.value().toString()).toDatabase());

    const platform::Money totale = leggiCasellaImporto(c.quotaTotale);
    const platform::Money prima = leggiCasellaImporto(c.primaRata);
    const QString nr = c.numeroRate.trimmed(), cr = c.cadenzaRate.trimmed();
    // An empty count or cadence counts as 0, which the instalment check below then refuses.
    const auto numero = nr.isEmpty() ? std::optional<qint64>(0) : intero(nr, false);
    const auto cadenza = cr.isEmpty() ? std::optional<qint64>(0) : intero(cr, false);
    if (c.rateizzata) {
        // The plans the instalment dialog would refuse are never stored.
        if (!numero || *numero < 1 || *numero > 10)
            return errore(QStringLiteral("Numero Rate non valido (da 1 a 10)"));
        if (!cadenza || *cadenza < 1 || *cadenza > 12)
            return errore(QStringLiteral("Cadenza Rate non valida (da 1 a 12 mesi)"));
        // The last instalment falls (number - 1) * cadence months after the first. For example, 4
        // instalments every 3 months fall at month 9, which is refused for a 9-month subscription
        // and allowed for a 12-month one. A single instalment always passes this check.
        if ((*numero - 1) * *cadenza >= c.durataMesi && *numero > 1)
            return errore(QStringLiteral("Le rate vanno oltre la durata dell'abbonamento"));
        if (prima > totale)
            return errore(QStringLiteral("Prima Rata superiore alla Quota Totale"));
    } else if (!numero || !cadenza) {
        return errore(!numero ? QStringLiteral("Numero Rate non valido")
                              : QStringLiteral("Cadenza Rate non valida"));
    }
    l.valori.insert(QStringLiteral("quotatotale"), totale.toDatabase());
    l.valori.insert(QStringLiteral("primarata"), prima.toDatabase());
    l.valori.insert(QStringLiteral("Numerorate"), *numero);
    l.valori.insert(QStringLiteral("cadenzarate"), *cadenza);
    return l;
}

void salvaAbbonamento(const QSqlDatabase& db, qint64 riga, const QVariantMap& valori) {
    // An empty map runs no statement and opens no transaction.
    if (valori.isEmpty())
        return;
    QStringList assegna;
    QVariantList parametri;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        assegna << QLatin1Char('"') + it.key() + QStringLiteral("\" = ?");
        parametri << it.value();
    }
    // The row key is bound last, matching the final marker in WHERE rowid = ?.
    parametri << riga;
    platform::Transaction t(db);
    platform::exec(db,
                   QStringLiteral("UPDATE AbbonamentiClienti SET %1 WHERE rowid = ?")
                       .arg(assegna.join(QLatin1Char(','))),
                   parametri);
    t.commit();
}

void eliminaAbbonamento(const QSqlDatabase& db, qint64 riga) {
    platform::Transaction t(db);
    platform::exec(db, QStringLiteral("DELETE FROM AbbonamentiClienti WHERE rowid = ?"), {riga});
    t.commit();
}

QString testoRateSuccessive(platform::Money totale, platform::Money prima, int numeroRate) {
    // One instalment or none leaves nothing to follow.
    if (numeroRate <= 1)
        return QStringLiteral("0");
    return formatoQuota(rateSuccessive(totale, prima, numeroRate));
}

// ---- Suspension ---------------------------------------------------------------------------------

void segnaSospensione(const QSqlDatabase& db, qint64 riga, const std::optional<QDate>& inizio) {
    platform::Transaction t(db);
    platform::exec(db, QStringLiteral("UPDATE AbbonamentiClienti SET InizioSospensione = ? WHERE rowid = ?"),
                   {inizio ? QVariant(inizio->toString(Qt::ISODate)) : QVariant(), riga});
    t.commit();
}

QString domandaSospensione(qint64 giorni) {
    if (giorni <= 0)
        return {};
    // 1 gives "sospeso per 1 giorno."; 3 gives "sospeso per 3 giorni."
    return QStringLiteral("L' abbonamento è stato sospeso per %1%2. Recuperare i giorni di sospensione ?")
        .arg(giorni)
        .arg(giorni == 1 ? QStringLiteral(" giorno") : QStringLiteral(" giorni"));
}

// ---- Desk entry ---------------------------------------------------------------------------------

Ingresso registraIngresso(const QSqlDatabase& db, qint64 riga, const SocioIngresso& socio, bool recupero,
                          const QDateTime& adesso) {
    Ingresso esito;
    // Database failures are caught and returned as Fallito with the error's number and
    // description; this function does not throw them.
    try {
        // The counter is read and advanced under the write lock: an entry recorded at the same time
        // by another desk waits for this one and counts from its result.
        platform::Transaction t(db, platform::Transaction::Immediate);
        QSqlQuery q = platform::exec(db,
                                     QStringLiteral("SELECT IngressiEffettuatiPeriodo, DataFineAbbonamento "
                                                    "FROM AbbonamentiClienti WHERE rowid = ?"),
                                     {riga});
        if (!q.next()) {
            // The result keeps its default Fallito outcome, with the missing-row number.
            esito.numeroErrore = platform::dberr::NoCurrentRow;
            esito.descrizione = QStringLiteral("Nessun abbonamento selezionato");
            return esito;
        }
        // Staff entries are always counted. A member's recovery entry (recupero) goes into the
        // history only.
        const bool contato = socio.personale || !recupero;
        esito.nota = socio.personale ? QStringLiteral("Personale")
                     : recupero      ? QStringLiteral("Ingresso supplementare")
                                     : QStringLiteral("Ingresso senza badge");
        const auto contatore = interoDa(q.value(0));
        esito.effettuati = q.value(0);
        // The counter must be readable only when the entry is to be counted.
        if (contato && !contatore) {
            esito.esito = EsitoIngresso::ContatoreVuoto;
            esito.numeroErrore = 94;
            esito.descrizione = QStringLiteral("Contatore degli ingressi vuoto");
            return esito;
        }
        const QVariant fine = q.value(1);
        std::optional<QDate> dataFine;
        // An empty end date is allowed. One that cannot be read stops the entry before anything is
        // written.
        if (!platform::isNullValue(fine) && !fine.toString().trimmed().isEmpty()) {
            dataFine = leggiData(fine);
            if (!dataFine) {
                esito.esito = EsitoIngresso::DataNonValida;
                esito.numeroErrore = 13;
                esito.descrizione = QStringLiteral("Data Fine Abbonamento non valida");
                return esito;
            }
        }
        // An expired subscription does not block the entry; it only changes the note.
        if (!socio.personale && !recupero && dataFine && *dataFine < adesso.date())
            esito.nota = QStringLiteral("Ingresso con abbonamento scaduto");

        // Only a counted entry advances the counter and the last-entry date, both taken from the
        // value read inside this transaction.
        if (contato) {
            esito.effettuati = *contatore + 1;
            platform::exec(db,
                           QStringLiteral("UPDATE AbbonamentiClienti SET DataUltimoIngresso = ?, "
                                          "IngressiEffettuatiPeriodo = ? WHERE rowid = ?"),
                           {ultimoIngressoDaSalvare(adesso), esito.effettuati, riga});
        }
        // A history row is written for every registered entry, counted or not, with reader
        // position "Pulsante".
        platform::exec(db,
                       QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                                      "PosizioneLettore, nota) VALUES (?, ?, ?, ?, ?, ?, 'Pulsante', ?)"),
                       {adesso.date().toString(Qt::ISODate), adesso.time().toString(QStringLiteral("HH:mm")),
                        socio.cognome, socio.nome, socio.codiceVisivo, socio.numeroBadge, esito.nota});
        t.commit();
        esito.esito = EsitoIngresso::Registrato;
    } catch (const platform::DatabaseError& e) {
        esito.esito = EsitoIngresso::Fallito;
        esito.numeroErrore = e.number();
        esito.descrizione = e.description();
    }
    return esito;
}

} // namespace subscriptions
