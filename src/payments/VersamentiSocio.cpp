/*
 * Builds the member's payment view without its window: season and calendar-year spans become SQL
 * conditions on Pagamenti_1, the selected rows become summary texts, and single payments are
 * changed by key. Every condition comes from criterio; criterioStagione and criterioAnnoSolare
 * only choose its date span. queryVersamenti and riempiPagamenti2 both put that condition under
 * the same ordering. Each single-row update here goes through unaRiga, which demands exactly one
 * changed row.
 */
#include "VersamentiSocio.h"

#include "RegolePagamento.h"
#include "StampaRicevuta.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <QSqlQuery>

namespace payments {

namespace {

// The first season listed: elencoStagioni starts at "1999-2000".
constexpr int kPrimaStagione = 1999;

// Index i is month i+1, which is what numeroMese returns.
const char* const kNomiMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                 "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

constexpr NomeNuovo kNomiNuovi[] = {
    {"Iscrizione", "Quota Sociale"},
    {"Settembre", "Rata 1"},
    {"Ottobre", "Rata 2"},
    {"Novembre", "Rata 3"},
    {"Dicembre", "Rata 4"},
    {"Gennaio", "Rata 5"},
    {"Febbraio", "Rata 6"},
    {"Marzo", "Rata 7"},
    {"Aprile", "Rata 8"},
    {"Maggio", "Rata 9"},
    {"Giugno", "Rata 10"},
    {"Luglio", "Rata 11"},
    {"Agosto", "Rata 12"},
};

// The first of a month as ISO text, e.g. (2004, 9) gives "2004-09-01", bound as a span limit on
// Data.
QString isoPrimoDel(int anno, int mese) {
    return QDate(anno, mese, 1).toString(Qt::ISODate);
}

// The member, a span of stored dates [dal, al) and the kind; never the annulled payments.
CriterioPagamenti criterio(qint64 codiceVisivo, const QString& dal, const QString& al, TipoVisione tipo) {
    CriterioPagamenti c;
    // The placeholders are bound in valori's order: member, start (inclusive), end (exclusive);
    // each later clause appends its own value after them.
    c.condizione = QStringLiteral("Codice = ? AND Data >= ? AND Data < ?");
    c.valori = {codiceVisivo, dal, al};
    // Kinds are recognised trimmed and in any case, as the summary recognises them.
    const QString giornaliero = QStringLiteral("trim(COALESCE(tipo_rata, '')) %1 ? COLLATE NOCASE");
    // Totale adds no kind clause. COALESCE turns a null tipo_rata into '', so under Quote a row
    // with no kind is kept, and under Giornalieri it is left out.
    if (tipo == TipoVisione::Quote) {
        c.condizione += QStringLiteral(" AND ") + giornaliero.arg(QStringLiteral("<>"));
        c.valori << kIngressoGiornaliero;
    } else if (tipo == TipoVisione::Giornalieri) {
        c.condizione += QStringLiteral(" AND ") + giornaliero.arg(QStringLiteral("="));
        c.valori << kIngressoGiornaliero;
    }
    // Annulled rows drop out of every kind; annullaVersamento is what sets this flag.
    c.condizione += QStringLiteral(" AND Ricevutaannullata = 0");
    return c;
}

// Only the row's text is trimmed; case is ignored.
bool stessoNome(const QString& a, const char* b) {
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void unaRiga(const QSqlQuery& q) {
    // A count of 0 means no row has that Id; the throw comes before the caller reaches its commit.
    if (q.numRowsAffected() != 1)
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Pagamento non trovato"));
}

} // namespace

int primoAnnoStagione(const QDate& oggi) {
    // 30 August 2005 gives 2004; 31 August 2005 gives 2005.
    return oggi < QDate(oggi.year(), 8, 31) ? oggi.year() - 1 : oggi.year();
}

QStringList elencoStagioni(const QDate& oggi) {
    QStringList stagioni;
    // The loop runs to the season after the current one, e.g. on 15 October 2005 the last entry is
    // "2006-2007".
    for (int anno = kPrimaStagione; anno <= primoAnnoStagione(oggi) + 1; ++anno)
        stagioni << QStringLiteral("%1-%2").arg(anno).arg(anno + 1);
    return stagioni;
}

int primoAnnoDi(const QString& stagione) {
    bool ok = false;
    // Only the first four characters are read: "2004-2005" gives 2004, "abcd" gives 0.
    const int anno = stagione.left(4).toInt(&ok);
    return ok ? anno : 0;
}

DidascalieVisione didascalieVisione(TipoVisione tipo) {
    QString sintesi;
    switch (tipo) {
    case TipoVisione::Totale:
        sintesi = QStringLiteral("Pagamenti Totali");
        break;
    case TipoVisione::Quote:
        sintesi = QStringLiteral("Pagamenti Quote ");
        break;
    case TipoVisione::Giornalieri:
        sintesi = QStringLiteral("Pagamenti Ingressi Giornalieri");
        break;
    }
    // The detail caption is the summary caption with " - Dettaglio &" added; Quote's summary text
    // keeps its trailing blank.
    return {sintesi, sintesi + QStringLiteral(" - Dettaglio &")};
}

CriterioPagamenti criterioStagione(qint64 codiceVisivo, int primoAnno, TipoVisione tipo) {
    // From 1 September of primoAnno up to, but not including, 1 September of the next year.
    return criterio(codiceVisivo, isoPrimoDel(primoAnno, 9), isoPrimoDel(primoAnno + 1, 9), tipo);
}

CriterioPagamenti criterioAnnoSolare(qint64 codiceVisivo, int anno, TipoVisione tipo) {
    return criterio(codiceVisivo, isoPrimoDel(anno, 1), isoPrimoDel(anno + 1, 1), tipo);
}

QString queryVersamenti(const CriterioPagamenti& c) {
    // Id comes last, so rows with the same date and name still have a fixed order; under Quote the
    // summary takes each month's last row in this order.
    return QStringLiteral("SELECT * FROM Pagamenti_1 WHERE ") + c.condizione +
           QStringLiteral(" ORDER BY Data, Cognome, Nome, Id");
}

int numeroMese(const QString& nome) {
    for (int i = 0; i < 12; ++i)
        if (stessoNome(nome, kNomiMesi[i]))
            return i + 1;
    return 0;
}

std::span<const NomeNuovo> nomiNuovi() {
    return kNomiNuovi;
}

Riepilogo riepilogoVersamenti(const std::vector<RigaVersamento>& righe, TipoVisione tipo) {
    Riepilogo r;
    std::array<platform::Money, 13> somme{};
    platform::Money totale;
    platform::Money iscrizioni;
    bool conIscrizioni = false;
    for (const RigaVersamento& riga : righe) {
        // Enrolments count towards iscrizioni and the total, never towards a month, whatever rata
        // holds.
        if (stessoNome(riga.tipoRata, "iscrizione")) {
            iscrizioni += riga.importo;
            conIscrizioni = true;
            totale += riga.importo;
            continue;
        }
        const int mese = numeroMese(riga.rata);
        // Rows that name no month are left out of every sum but are still counted, because
        // numeroVersamenti is righe.size().
        if (mese == 0)
            continue;
        somme[mese] += riga.importo;
        totale += riga.importo;
        // A later row for the same month overwrites the earlier text. The sums still add up,
        // though under Quote they are never shown for months.
        if (tipo == TipoVisione::Quote)
            r.mesi[mese] = formatoQuota(riga.importo) + QStringLiteral("   del ") +
                           platform::showDate(riga.data) + QStringLiteral("  -  ") + riga.tipoRata;
    }
    // Months with no rows still get formatoQuota of a zero sum.
    if (tipo != TipoVisione::Quote)
        for (int mese = 1; mese <= 12; ++mese)
            r.mesi[mese] = formatoQuota(somme[mese]);
    // The enrolment box stays empty unless at least one row was an enrolment.
    if (conIscrizioni)
        r.iscrizione = formatoQuota(iscrizioni);
    r.totale = formatoQuota(totale);
    r.numeroVersamenti = QString::number(righe.size());
    return r;
}

void annullaVersamento(const QSqlDatabase& db, qint64 idPagamento) {
    platform::Transaction t(db);
    unaRiga(platform::exec(db, QStringLiteral("UPDATE Pagamenti_1 SET Ricevutaannullata = 1 WHERE Id = ?"),
                           {idPagamento}));
    t.commit();
}

QString tipoRicevuta(const QString& tipoRata) {
    // The value is not trimmed, so " iscrizione" gives "rata".
    return tipoRata.toUpper() == QLatin1String("ISCRIZIONE") ? QStringLiteral("iscrizione")
                                                             : QStringLiteral("rata");
}

EsitoRistampa ristampaRicevuta(const QSqlDatabase& db, qint64 idPagamento, platform::PrintDevice& device) {
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT numeroricevuta, tipo_rata FROM Pagamenti_1 WHERE Id = ?"), {idPagamento});
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Pagamento non trovato"));
    // A number that is blank or only spaces returns before any write.
    if (q.value(0).toString().trimmed().isEmpty())
        return EsitoRistampa::SenzaNumero;
    const QString tipo = tipoRicevuta(q.value(1).toString());
    // Releases the reading query before the same connection runs updates.
    q.finish();
    unaRiga(platform::exec(db, QStringLiteral("UPDATE Pagamenti_1 SET stamparicevuta = 1 WHERE Id = ?"),
                           {idPagamento}));
    // By the key: another row carrying the same number is never the one printed.
    StampaRicevutaPagamento(db, idPagamento, tipo, device);
    unaRiga(platform::exec(
        db, QStringLiteral("UPDATE Pagamenti_1 SET stamparicevuta = 0, ricevutastampata = 1 WHERE Id = ?"),
        {idPagamento}));
    return EsitoRistampa::Stampata;
}

// Has no transaction of its own; riempiPagamenti2 calls it inside its own transaction.
void svuotaPagamenti2(const QSqlDatabase& report) {
    platform::exec(report, QStringLiteral("DELETE FROM pagamenti2"));
}

int riempiPagamenti2(const QSqlDatabase& report, const QSqlDatabase& principale, const CriterioPagamenti& c) {
    const QString alias = QStringLiteral("principale");
    // Attaches the main database under the alias, so one statement can read both databases; the
    // attachment lasts until the function returns.
    const platform::AttachedDatabase allegato(report, principale.databaseName(), alias);
    // The columns both tables have; what the work table lacks is left out.
    const QStringList destinazione =
        platform::tableColumns(report, QStringLiteral("main"), QStringLiteral("pagamenti2"));
    QStringList comuni;
    for (const QString& nome : platform::tableColumns(report, alias, QStringLiteral("Pagamenti_1")))
        if (destinazione.contains(nome, Qt::CaseInsensitive))
            comuni << platform::quotedName(nome);
    // The same list serves as both the INSERT columns and the SELECT columns, so values match up
    // by name.
    const QString elenco = comuni.join(QStringLiteral(", "));

    // The delete and the insert share this transaction, so a failed insert leaves the old rows in
    // place.
    platform::Transaction t(report);
    svuotaPagamenti2(report);
    const QSqlQuery q =
        platform::exec(report,
                       QStringLiteral("INSERT INTO pagamenti2 (%1) SELECT %1 FROM %2.Pagamenti_1 "
                                      "WHERE %3 ORDER BY Data, Cognome, Nome, Id")
                           .arg(elenco, alias, c.condizione),
                       c.valori);
    // The count is taken before commit, from the INSERT alone.
    const int righe = q.numRowsAffected();
    t.commit();
    return righe;
}

} // namespace payments
