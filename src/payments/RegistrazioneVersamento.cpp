/*
 * Reads a member (Anagrafica) and a subscription row (AbbonamentiClienti) into plain structs,
 * checks the payment boxes, looks up earlier rows of Pagamenti_1 and writes one payment.
 * registraVersamento inserts the payment row, then updates the subscription or the member
 * depending on the fee's kind, then settles the debt through registraDebito, all under one
 * platform::Transaction, with registraDebito opening its own Transaction inside it.
 * registraConRicevuta runs a caller's writes and the receipt's numbering under a single immediate
 * transaction, numbering exactly the row key those writes return.
 */
#include "RegistrazioneVersamento.h"

#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Values.h"
#include "subscriptions/AbbonamentiSoci.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace payments {

using platform::Money;

namespace {

// An absent date is bound as a null QVariant, so the column gets NULL rather than text; a present
// one is bound as ISO text (yyyy-MM-dd), which the year test in versamentoGiaPresente and the Data
// ordering rely on.
QVariant iso(const std::optional<QDate>& data) {
    return data ? QVariant(data->toString(Qt::ISODate)) : QVariant();
}

QString testo(const QSqlRecord& r, const char* campo) {
    return r.value(QLatin1String(campo)).toString();
}

// Null or non-numeric values read as 0, and the cast truncates toward zero, so a stored 3.7 reads
// as 3.
int intero(const QSqlRecord& r, const char* campo) {
    return static_cast<int>(platform::numberOf(r.value(QLatin1String(campo))).value_or(0.0));
}

// Binds the single key, returns only the first row, and throws RowMissing when there is none;
// leggiSocio and leggiAbbonamento report a vanished record this way.
QSqlRecord unaRiga(const QSqlDatabase& db, const QString& sql, qint64 chiave) {
    QSqlQuery q = platform::exec(db, sql, {chiave});
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing,
                                      QStringLiteral("Il record non esiste più."));
    return q.record();
}

} // namespace

SocioPagante leggiSocio(const QSqlDatabase& db, qint64 codice) {
    const QSqlRecord r = unaRiga(db, QStringLiteral("SELECT * FROM Anagrafica WHERE Codice = ?"), codice);
    SocioPagante s;
    s.codice = codice;
    s.codiceVisivo = r.value(QStringLiteral("CodiceVisivo")).toLongLong();
    s.cognome = testo(r, "Cognome");
    s.nome = testo(r, "Nome");
    s.numeroBadge = testo(r, "NumeroBadge");
    s.indirizzo = testo(r, "Indirizzo");
    // Only these three texts are trimmed; they go unchanged into the payment row's CF, CAP and
    // Città columns.
    s.cf = testo(r, "CF").trimmed();
    s.cap = testo(r, "Cap").trimmed();
    s.citta = testo(r, "Citta").trimmed();
    s.fineIscrizione = subscriptions::leggiData(r.value(QStringLiteral("DataFineIscrizione")));
    return s;
}

AbbonamentoPagato leggiAbbonamento(const QSqlDatabase& db, qint64 riga) {
    const QSqlRecord r =
        unaRiga(db, QStringLiteral("SELECT * FROM AbbonamentiClienti WHERE rowid = ?"), riga);
    AbbonamentoPagato a;
    a.riga = riga;
    a.codiceAbbonamento = r.value(QStringLiteral("codiceabbonamento")).toLongLong();
    a.nome = testo(r, "NomeAbbonamento");
    a.fine = subscriptions::leggiData(r.value(QStringLiteral("DataFineAbbonamento")));
    // A NULL PagamentoIncompleto leaves the optional empty, so the struct still tells an empty
    // column from 0 while inDebito() reads both as no debt.
    const QVariant incompleto = r.value(QStringLiteral("PagamentoIncompleto"));
    if (!platform::isNullValue(incompleto))
        a.pagamentoIncompleto = platform::truthOf(incompleto);
    a.importoResiduo = Money::fromDatabase(r.value(QStringLiteral("ImportoResiduo"))).value_or(Money());
    a.fineNormale = subscriptions::leggiData(r.value(QStringLiteral("finenormaleabbonamento")));
    a.ingressiNormali = intero(r, "numeroNormaleIngressi");
    a.ingressiLimitati = platform::truthOf(r.value(QStringLiteral("ingressilimitati")));
    a.periodoLimitazione = testo(r, "periodolimitazioneingressi");
    // A blank or whitespace-only DataUltimoIngresso counts as never entered, which
    // ingressiNonUtilizzati uses on a first payment.
    a.maiEntrato = testo(r, "DataUltimoIngresso").trimmed().isEmpty();
    a.ingressiEffettuati = intero(r, "IngressiEffettuatiPeriodo");
    a.ingressiConsentiti = intero(r, "IngressiConsentitiPeriodo");
    // Every listed fee type's amount column is copied raw, keyed by its column name, so
    // proponiQuota can look up the proposed amount; the enrolment type has no column and is not
    // listed.
    for (const TipoQuota& t : tipiQuotaVersamento())
        a.quote.insert(QString::fromUtf8(t.colonna), r.value(QLatin1String(t.colonna)));
    return a;
}

// ---- Look-ups -----------------------------------------------------------------------------------

std::optional<UltimoVersamento> ultimoVersamento(const QSqlDatabase& db, qint64 codiceVisivo,
                                                 qint64 codiceAbbonamento) {
    // Codice here is the member's visible code. Annulled receipts are excluded; the newest Data
    // wins and, on equal Data, the highest Id, so of two payments on one day the one inserted last
    // is returned.
    QSqlQuery q =
        platform::exec(db,
                       QStringLiteral("SELECT tipo_rata, rata FROM Pagamenti_1 "
                                      "WHERE Codice = ? AND CodiceAbbonamento = ? "
                                      "AND Ricevutaannullata = 0 ORDER BY Data DESC, Id DESC LIMIT 1"),
                       {codiceVisivo, codiceAbbonamento});
    if (!q.next())
        return std::nullopt;
    return UltimoVersamento{q.value(0).toString(), q.value(1).toString()};
}

bool versamentoGiaPresente(const QSqlDatabase& db, qint64 codiceVisivo, qint64 codiceAbbonamento,
                           const QString& mese, int anno) {
    // rata is compared case-insensitively and the year as the first four characters of Data,
    // padded to four digits (987 gives "0987"). Annulled rows are not excluded here, unlike
    // ultimoVersamento, while daily entry rows are.
    const QVariant trovato = platform::scalar(
        db,
        QStringLiteral("SELECT 1 FROM Pagamenti_1 WHERE Codice = ? AND CodiceAbbonamento = ? "
                       "AND rata = ? COLLATE NOCASE AND tipo_rata <> ? AND substr(Data, 1, 4) = ? LIMIT 1"),
        {codiceVisivo, codiceAbbonamento, mese, kIngressoGiornaliero,
         QString::number(anno).rightJustified(4, QLatin1Char('0'))});
    return trovato.isValid();
}

QString domandaDuplicato(const QString& mese, int anno) {
    return QStringLiteral("Versamento quota ") + mese + QLatin1Char(' ') + QString::number(anno) +
           QStringLiteral("  gia' presente in archivio. Confermi nuovo pagamento ?");
}

// ---- Boxes --------------------------------------------------------------------------------------

LetturaVersamento leggiCaselle(const CaselleVersamento& c) {
    LetturaVersamento l;
    // Each date box is trimmed and read day first; the checks run in a fixed order and stop at the
    // first failure, so the message names only that box.
    const auto data = [](const QString& t) { return platform::readDayFirstDate(t.trimmed()); };
    const auto d = data(c.data);
    if (!d) {
        l.errore = QStringLiteral("Data versamento non valida.");
        return l;
    }
    const auto inizio = data(c.inizio);
    if (!inizio) {
        l.errore = QStringLiteral("Data inizio periodo non valida.");
        return l;
    }
    const auto fine = data(c.fine);
    if (!fine) {
        l.errore = QStringLiteral("Data fine periodo non valida.");
        return l;
    }
    // An empty paid box is refused, whereas an empty due box reads as 0 through
    // leggiCasellaImporto; an empty residual box is refused as invalid.
    const auto versato = c.versato.trimmed().isEmpty() ? std::nullopt : Money::parse(c.versato);
    if (!versato) {
        l.errore = QStringLiteral("Specificare importo.");
        return l;
    }
    const auto dovuto = leggiCasellaImporto(c.dovuto);
    if (!dovuto) {
        l.errore = QStringLiteral("Quota dovuta non valida.");
        return l;
    }
    const auto residuo = c.residuo.trimmed().isEmpty() ? std::nullopt : Money::parse(c.residuo);
    if (!residuo) {
        l.errore = QStringLiteral("Quota residua non valida.");
        return l;
    }
    // The residual is checked only after it parses; below 0 means more was paid than due.
    if (*residuo < Money()) {
        l.errore = QStringLiteral("Versamento maggiore dell'importo della quota");
        return l;
    }
    l.valori = {*d, *inizio, *fine, *dovuto, *versato, *residuo};
    return l;
}

// ---- Questions ----------------------------------------------------------------------------------

bool limiteSuDurata(const AbbonamentoPagato& a) {
    // Without a limit there is nothing to set. Otherwise any period but the four named ones counts
    // as a limit over the duration, compared with all spaces removed and in upper case, so "Mese"
    // or " mese " match MESE; an empty period also counts as the duration.
    if (!a.ingressiLimitati)
        return false;
    const QString periodo = a.periodoLimitazione.simplified().remove(QLatin1Char(' ')).toUpper();
    return periodo != QLatin1String("MESE") && periodo != QLatin1String("SETTIMANA") &&
           periodo != QLatin1String("GIORNO") && periodo != QLatin1String("TURNO");
}

int ingressiNonUtilizzati(const AbbonamentoPagato& a, bool primoPagamento) {
    // On a first payment by a member who never entered, the entries made are taken as all those
    // allowed, so the result is 0 and nothing can be carried over; otherwise 10 allowed and 7 made
    // gives 3.
    const int effettuati = primoPagamento && a.maiEntrato ? a.ingressiConsentiti : a.ingressiEffettuati;
    return a.ingressiConsentiti - effettuati;
}

QString domandaRiporto(int n) {
    return QString::number(n) + QStringLiteral(" non utilizzati. Riportarli al nuovo periodo ?");
}

QString messaggioRiporto(int n) {
    return QStringLiteral("Ingressi utilizzati riportati a - ") + QString::number(n) +
           QStringLiteral(" per consentire il riporto degli ingressi non utilizzati");
}

bool chiedeRipristino(const AbbonamentoPagato& a, Money residuo, const std::optional<QDate>& fineNormale,
                      const QDate& finePeriodo) {
    // All must hold: nothing left to pay, the subscription in debt, a normal end given, a valid
    // period end, and the normal end at least one day after the period end.
    return residuo <= Money() && a.inDebito() && fineNormale && finePeriodo.isValid() &&
           finePeriodo.daysTo(*fineNormale) > 0;
}

// ---- Writes -------------------------------------------------------------------------------------

void registraDebito(const QSqlDatabase& db, qint64 riga, Money residuo, bool ripristino,
                    const std::optional<QDate>& fineNormale) {
    // Both branches write the same row under this transaction, committed only after the last
    // update.
    platform::Transaction t(db);
    if (residuo > Money()) {
        platform::exec(
            db,
            QStringLiteral("UPDATE AbbonamentiClienti SET PagamentoIncompleto = 1, ImportoResiduo = ? "
                           "WHERE rowid = ?"),
            {residuo.toDatabase(), riga});
    } else {
        // The end goes back only with both the operator's answer and a normal end; without either
        // the debt is still cleared to 0.
        if (ripristino && fineNormale)
            platform::exec(
                db, QStringLiteral("UPDATE AbbonamentiClienti SET DataFineAbbonamento = ? WHERE rowid = ?"),
                {iso(fineNormale), riga});
        platform::exec(
            db,
            QStringLiteral("UPDATE AbbonamentiClienti SET PagamentoIncompleto = 0, ImportoResiduo = ? "
                           "WHERE rowid = ?"),
            {Money().toDatabase(), riga});
    }
    t.commit();
}

qint64 registraVersamento(const QSqlDatabase& db, const Versamento& v, const SocioPagante& socio,
                          const AbbonamentoPagato& abbonamento, const Risposte& risposte) {
    // A fee text that tipoQuota does not know is recorded as a period fee.
    const TipoQuota* tipo = tipoQuota(v.tipo);
    const GenereQuota genere = tipo ? tipo->genere : GenereQuota::Periodo;
    const ValoriVersamento& x = v.valori;

    // The values follow the INSERT's column order. Enrolments store kIscrizione as rata,
    // subscription code 0 and the name "Iscrizione"; daily entries use the payment date as both
    // period ends; an empty type goes in as NULL; bank and cheque get a trailing space.
    QVariantList valori{socio.codiceVisivo,
                        socio.codice,
                        v.cognome,
                        v.nome,
                        socio.indirizzo,
                        socio.cf,
                        socio.cap,
                        socio.citta,
                        v.numeroBadge,
                        genere == GenereQuota::Iscrizione ? kIscrizione : v.mese,
                        iso(x.data),
                        x.versato.toDatabase(),
                        x.dovuto.toDatabase(),
                        x.residuo.toDatabase(),
                        x.residuo > Money() ? 1 : 0,
                        v.tipo.isEmpty() ? QVariant() : QVariant(v.tipo),
                        genere == GenereQuota::Iscrizione ? qint64(0) : abbonamento.codiceAbbonamento,
                        genere == GenereQuota::Iscrizione ? QStringLiteral("Iscrizione") : abbonamento.nome,
                        iso(genere == GenereQuota::Giornaliero ? x.data : x.inizio),
                        iso(genere == GenereQuota::Giornaliero ? x.data : x.fine),
                        v.banca + QLatin1Char(' '),
                        v.assegno + QLatin1Char(' ')};
    QString mezzi;
    // Each means column is appended to the column list with 1 when it equals the chosen means
    // case-insensitively and 0 otherwise, so an unknown means leaves all five at 0.
    for (const char* colonna : {"Assegno", "Bancomat", "Cartacredito", "Contanti", "Finanziaria"}) {
        mezzi += QStringLiteral(", ") + QLatin1String(colonna);
        valori << (v.mezzo.compare(QLatin1String(colonna), Qt::CaseInsensitive) == 0 ? 1 : 0);
    }

    platform::Transaction t(db);
    // The placeholders are counted from valori (22 fixed values plus 5 means, 27 in all), and the
    // new key comes from lastInsertId.
    const qint64 id =
        platform::exec(
            db,
            QStringLiteral("INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, Indirizzo, "
                           "CF, CAP, \"Città\", NumeroBadge, rata, Data, Importo, ImportoNormale, "
                           "Importoresiduo, PagamentoIncompleto, tipo_rata, CodiceAbbonamento, "
                           "tipo_abbonamento, inizioperiodo, fineperiodo, banca, NumAssegno") +
                mezzi + QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(valori.size() - 1) +
                QLatin1Char(')'),
            valori)
            .lastInsertId()
            .toLongLong();

    switch (genere) {
    case GenereQuota::Periodo: {
        QVariant effettuati; // left alone unless the limit runs over the whole period
        if (limiteSuDurata(abbonamento)) {
            const int nonUtilizzati = ingressiNonUtilizzati(abbonamento, risposte.primoPagamento);
            // With 3 entries unused and the carry-over accepted the counter becomes -3, the figure
            // messaggioRiporto shows; otherwise it is reset to 0.
            effettuati = nonUtilizzati > 0 && risposte.riporto ? -nonUtilizzati : 0;
        }
        platform::exec(
            db,
            QStringLiteral("UPDATE AbbonamentiClienti SET DataFineAbbonamento = ?, "
                           "IngressiEffettuatiPeriodo = coalesce(?, IngressiEffettuatiPeriodo), "
                           "finenormaleabbonamento = ?, numeroNormaleIngressi = ? WHERE rowid = ?"),
            {iso(x.fine), effettuati, iso(v.fineNormale), v.ingressiNormali, abbonamento.riga});
        break;
    }
    case GenereQuota::Giornaliero: {
        // The membership only moves forward, to the day of the entry, from the end stored now: read
        // after this unit's first write, so another desk cannot move it meanwhile.
        const std::optional<QDate> stored = subscriptions::leggiData(
            platform::scalar(db, QStringLiteral("SELECT DataFineIscrizione FROM Anagrafica WHERE Codice = ?"),
                             {socio.codice}));
        // The stored end is kept when it falls on or after the entry day; a stored end three days
        // later stays, one three days earlier is replaced by the entry day, and no stored end
        // gives the entry day. DataFine always takes the entry day.
        const QDate fine = stored && x.data.daysTo(*stored) >= 0 ? *stored : x.data;
        platform::exec(
            db, QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = ?, DataFine = ? WHERE Codice = ?"),
            {iso(fine), iso(x.data), socio.codice});
        break;
    }
    case GenereQuota::Iscrizione:
        // For an enrolment the period end in valori is the new membership end.
        platform::exec(db, QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = ? WHERE Codice = ?"),
                       {iso(x.fine), socio.codice});
        break;
    }

    // Every kind passes through the debt step with the subscription's row and the boxes' residual,
    // after the kind's own writes and before the single commit.
    registraDebito(db, abbonamento.riga, x.residuo, risposte.ripristino, v.fineNormale);
    t.commit();
    return id;
}

qint64 registraConRicevuta(const QSqlDatabase& db, const QString& tipo,
                           const std::function<qint64(const QSqlDatabase&)>& scrivi,
                           ConsegnaRicevuta& ricevuta) {
    // Begun holding the write lock: the receipt's number is read and advanced in this unit, and a
    // lock another desk keeps past the busy timeout fails the payment before anything is written.
    platform::Transaction t(db, platform::Transaction::Immediate);
    // The writes run first so their row key exists when the receipt is numbered; a throw from
    // either step leaves the transaction uncommitted.
    const qint64 riga = scrivi(db);
    ricevuta.numera(db, riga, tipo);
    t.commit();
    return riga;
}

} // namespace payments
