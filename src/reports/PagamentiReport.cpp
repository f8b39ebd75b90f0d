/*
 * Holds the data side of the payment reports: the tables that map report kinds to titles and
 * templates, the checks on the dialog's dates and on the typed year and month, and the SQL that
 * rebuilds pagamenti2 in the reports database. Both fill functions attach the main database under
 * queries::riempimento::kPrincipale, empty pagamenti2 and insert inside one platform::Transaction,
 * which they commit at the end. The period fill copies whatever columns pagamenti2 shares with
 * each source table, found at run time; the calendar fill names a fixed column list.
 */
#include "PagamentiReport.h"

#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/TypedNumber.h"
#include "platform/Values.h"
#include "queries/Riempimento.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace reports {

namespace {

constexpr const char* kTabellaPagamenti = "pagamenti2";

struct TipoPeriodo {
    int tipo;
    const char* titolo;
    const char* modello;
};
// Kinds 5 to 7 have no rows because tipoStampato maps them onto 1 to 3; the cash sheet is built
// separately in stampaPeriodo.
const TipoPeriodo kTipiPeriodo[] = {
    {1, "Dettaglio clienti", "dettaglio_clienti_annuale.rpt"},
    {2, "Dettaglio abbonamenti", "abbon_annuale.rpt"},
    {3, "Dettaglio rate", "rata_annuale.rpt"},
    {kTipoGrafico, "Grafico", "grafico_1.rpt"},
};

// Three monthly and three annual reports, which reuse the templates of period kinds 1 to 3.
const ReportCalendario kCalendario[] = {
    {"clienti_mensile", true, "dettaglio_clienti_annuale.rpt", "Dettaglio clienti", "Attenzione",
     "Inserire l'anno a 4 cifre.", "Attenzione", "Messaggio"},
    {"abbon_mensile", true, "abbon_annuale.rpt", "Dettaglio abbonamenti", "Attenzione",
     "Inserire l'anno a 4 cifre.", "Attenzione", "Attenzione"},
    {"rata_mensile", true, "rata_annuale.rpt", "Dettaglio rate", "Attenzione", "Inserire l'anno a 4 cifre.",
     "Attenzione", "Attenzione"},
    {"anno_clienti", false, "dettaglio_clienti_annuale.rpt", "Dettaglio clienti", "Attenzione",
     "Inserire l'anno a 4 cifre.", "Attenzione", ""},
    {"tipologia_anno", false, "abbon_annuale.rpt", "Dettaglio abbonamenti", "Messaggio",
     "Inserire l'anno a 4 cifre", "Messaggio", ""},
    {"rate_annuali", false, "rata_annuale.rpt", "Dettaglio rate", "Messaggio", "Inserire l'anno a 4 cifre.",
     "Messaggio", ""},
};

const char* const kMesi[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                             "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

AvvisoReport datoErrato(const char* titolo) {
    return {QStringLiteral("Dato errato."), QString::fromUtf8(titolo)};
}

// The columns a table of the main database shares with pagamenti2 (names without regard to case),
// in the source's order.
QStringList colonneCondivise(const QSqlDatabase& report, const QString& sorgente) {
    // Lists source columns, read through the attached schema, that also exist in pagamenti2 when
    // compared without case. The output keeps the source's column order and quotes each name, so
    // the INSERT and SELECT lists built from it line up.
    QSqlQuery q = platform::exec(
        report,
        QStringLiteral("SELECT s.name FROM pragma_table_info(?, ?) s WHERE EXISTS (SELECT 1 FROM "
                       "pragma_table_info(?, 'main') d WHERE d.name = s.name COLLATE NOCASE) ORDER BY s.cid"),
        {sorgente, QLatin1String(queries::riempimento::kPrincipale), QLatin1String(kTabellaPagamenti)});
    QStringList out;
    while (q.next())
        out << platform::quotedName(q.value(0).toString());
    return out;
}

// Example: ["\"Data\"", "\"Importo\""] with alias p gives p."Data",p."Importo".
QString prefissate(const QStringList& colonne, const QString& alias) {
    QStringList out;
    for (const QString& c : colonne)
        out << alias + QLatin1Char('.') + c;
    return out.join(u',');
}

void svuotaPagamenti(const QSqlDatabase& report) {
    platform::exec(report, QStringLiteral("DELETE FROM %1").arg(QLatin1String(kTabellaPagamenti)));
}

} // namespace

// Prepaid rows are written with this exact text as tipo_abbonamento, leading spaces included.
QString abbonamentoPrepagato() {
    return QStringLiteral("         Prepagato");
}

DatePeriodo datePreimpostate(int tipo, const QDate& oggi) {
    if (tipo >= 5 && tipo <= 7) {
        // The season before: from September of last year to August of this one, whatever the month.
        return {QStringLiteral("01/09/%1").arg(oggi.year() - 1, 4, 10, QLatin1Char('0')),
                QStringLiteral("31/08/%1").arg(oggi.year(), 4, 10, QLatin1Char('0'))};
    }
    if (tipo == kTipoGrafico)
        return {};
    // Every other kind, the cash sheet included, opens on today for both dates.
    const QString oggiTesto = platform::showDate(oggi);
    return {oggiTesto, oggiTesto};
}

std::optional<QDate> dataCasellaPeriodo(const QString& testo) {
    // The pattern rejects a partly filled mask such as 12/__/2024; readDayFirstDate then reads the
    // complete text, and its empty result is passed through.
    static const QRegularExpression completa(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    if (!completa.match(testo).hasMatch())
        return std::nullopt;
    return platform::readDayFirstDate(testo);
}

// Example: 5 gives 1 and 7 gives 3; kinds up to 4, and the cash sheet, come back unchanged.
int tipoStampato(int tipo) {
    return tipo > 4 && tipo != kTipoFoglioCassa ? tipo - 4 : tipo;
}

StampaPeriodo stampaPeriodo(int tipo, RighePeriodo righe, DettaglioCassa dettaglio) {
    const int stampato = tipoStampato(tipo);
    // For the cash sheet the rows choice picks the title inside the formula, and the detail choice
    // picks one of three templates.
    if (stampato == kTipoFoglioCassa) {
        const char* titolo = righe == RighePeriodo::Tutto         ? " Tutti i pagamenti "
                             : righe == RighePeriodo::NoPrepagato ? " Solo Abbonamenti "
                                                                  : " Solo prepagato ";
        const char* modello = dettaglio == DettaglioCassa::Completo      ? "fogliocassa.rpt"
                              : dettaglio == DettaglioCassa::Abbonamento ? "fogliocassasintetico1.rpt"
                                                                         : "fogliocassasintetico2.rpt";
        return {QStringLiteral("Foglio Cassa"), QLatin1String(modello),
                QStringLiteral("Titolo = \"%1\"").arg(QLatin1String(titolo)), true};
    }
    // The kinds in kTipiPeriodo give their title and template with no formula.
    for (const TipoPeriodo& t : kTipiPeriodo)
        if (t.tipo == stampato)
            return {QString::fromUtf8(t.titolo), QLatin1String(t.modello), QString(), false};
    return {};
}

QString titoloPeriodo(const QString& da, const QString& a) {
    return QStringLiteral("Periodo  :  ") + da + QStringLiteral(" - ") + a;
}

EsitoPeriodo riempiPeriodo(const QSqlDatabase& report, const QSqlDatabase& principale, const QDate& da,
                           const QDate& a, const QString& titolo, RighePeriodo righe) {
    // The check runs over the whole of Pagamenti_1, not over the period, and it is skipped when
    // only prepaid rows are wanted.
    if (righe != RighePeriodo::SoloPrepagato &&
        !platform::scalar(principale, QStringLiteral("SELECT EXISTS (SELECT 1 FROM Pagamenti_1 "
                                                     "WHERE Ricevutaannullata = 0)"))
             .toBool())
        return EsitoPeriodo::NessunPagamento;

    // Dates are bound as ISO text and compared against the Data columns as they are stored.
    const QString daIso = da.toString(Qt::ISODate);
    const QString aIso = a.toString(Qt::ISODate);
    // The attachment is held until the function returns, so both INSERTs can name the main schema.
    const auto allegato = queries::riempimento::allegaPrincipale(report, principale);
    platform::Transaction unità(report);
    // The table is emptied before either insert, so it holds only this run's rows.
    svuotaPagamenti(report);
    const QString principaleNome = QLatin1String(queries::riempimento::kPrincipale);
    if (righe != RighePeriodo::SoloPrepagato) {
        const QStringList colonne = colonneCondivise(report, QStringLiteral("Pagamenti_1"));
        platform::exec(report,
                       QStringLiteral("INSERT INTO %1 (%2, titolo_report) SELECT %3, ? FROM %4.Pagamenti_1 p "
                                      "WHERE p.Data >= ? AND p.Data <= ? AND p.Ricevutaannullata = 0")
                           .arg(QLatin1String(kTabellaPagamenti), colonne.join(u','),
                                prefissate(colonne, QStringLiteral("p")), principaleNome),
                       {titolo, daIso, aIso});
    }
    if (righe != RighePeriodo::NoPrepagato) {
        // The recharge's own subscription and badge take the place of any namesake column.
        QStringList colonne = colonneCondivise(report, QStringLiteral("prepagato"));
        // These three columns are given explicitly below, and keeping them in the shared list
        // would name a column twice.
        colonne.removeIf([](const QString& c) {
            return c.compare(QStringLiteral("\"tipo_abbonamento\""), Qt::CaseInsensitive) == 0 ||
                   c.compare(QStringLiteral("\"NumeroBadge\""), Qt::CaseInsensitive) == 0 ||
                   c.compare(QStringLiteral("\"titolo_report\""), Qt::CaseInsensitive) == 0;
        });
        // %3 puts in the separating comma only when shared columns remain. With none the statement
        // starts "INSERT INTO pagamenti2 (tipo_abbonamento, NumeroBadge, titolo_report) SELECT ?,
        // r.NumeroCarta, ?".
        platform::exec(report,
                       QStringLiteral("INSERT INTO %1 (%2%3tipo_abbonamento, NumeroBadge, titolo_report) "
                                      "SELECT %4%3?, r.NumeroCarta, ? FROM %5.prepagato r "
                                      "WHERE r.Data >= ? AND r.Data <= ?")
                           .arg(QLatin1String(kTabellaPagamenti), colonne.join(u','),
                                colonne.isEmpty() ? QString() : QStringLiteral(", "),
                                prefissate(colonne, QStringLiteral("r")), principaleNome),
                       {abbonamentoPrepagato(), titolo, daIso, aIso});
    }
    unità.commit();
    return EsitoPeriodo::Riempito;
}

// Example: error 3 with description "x" gives "Errore nella produzione del report 3 x".
QString erroreProduzione(const platform::NumberedError& errore) {
    return QStringLiteral("Errore nella produzione del report ") + QString::number(errore.number()) +
           QLatin1Char(' ') + errore.description();
}

std::span<const ReportCalendario> reportCalendario() {
    return kCalendario;
}

AnnoReport leggiAnnoReport(const std::optional<QString>& risposta, const ReportCalendario& report) {
    // A cancelled or empty answer returns no year and no warning, so the caller stops without a
    // message.
    if (!risposta || risposta->isEmpty())
        return {};
    const QString& testo = *risposta;
    const std::optional<double> valore = platform::typedNumber(testo);
    if (!valore)
        return {std::nullopt, {}, datoErrato(report.titoloAnnoErrato)};
    // Any text under four characters gets the report's own short-year warning before the year
    // itself is checked.
    if (testo.size() < 4)
        return {std::nullopt,
                {},
                AvvisoReport{QString::fromUtf8(report.annoCorto), QString::fromUtf8(report.titoloAnnoCorto)}};
    // Monthly reports go by the numeric value: 02005 gives 2005, while 20050 or 2005.5 is
    // rejected.
    if (report.mensile) {
        // The value counts, written back in digits: 02005 is 2005, 20050 no year of four digits.
        if (*valore != static_cast<double>(static_cast<int>(*valore)) || *valore < 1000 || *valore > 9999)
            return {std::nullopt, {}, datoErrato(report.titoloAnnoErrato)};
        const int anno = static_cast<int>(*valore);
        return {anno, QString::number(anno), std::nullopt};
    }
    // The annual heading repeats the text as typed, so only four plain digits make a year.
    if (testo.size() != 4 || !platform::allDigits(testo))
        return {std::nullopt, {}, datoErrato(report.titoloAnnoErrato)};
    // Annual reports keep the typed text, because limitiAnno and the heading use it as it stands.
    return {testo.toInt(), testo, std::nullopt};
}

MeseReport leggiMeseReport(const std::optional<QString>& risposta, const ReportCalendario& report) {
    if (!risposta || risposta->isEmpty())
        return {};
    const std::optional<double> valore = platform::typedNumber(*risposta);
    // Text that is not a number is dropped with no warning, unlike the year.
    if (!valore)
        return {};
    // Only whole values 1 to 12 written in digits pass; "07" gives 7.
    if (*valore < 1 || *valore > 12 || !platform::allDigits(*risposta))
        return {std::nullopt, datoErrato(report.titoloMeseErrato)};
    return {risposta->toInt(), std::nullopt};
}

QString nomeMese(int mese) {
    // Out-of-range months give an empty name rather than reading outside kMesi.
    return mese >= 1 && mese <= 12 ? QString::fromUtf8(kMesi[mese - 1]) : QString();
}

QString intestazioneMese(int mese, int anno) {
    // Example: 3 and 2024 give "Mese selezionato :  Marzo 2024".
    return QStringLiteral("Mese selezionato :  %1 %2").arg(nomeMese(mese)).arg(anno);
}

QString intestazioneAnno(const QString& anno) {
    return QStringLiteral("Anno selezionato :  ") + anno;
}

LimitiIso limitiMese(int anno, int mese) {
    const QDate primo(anno, mese, 1);
    // daysInMonth covers leap years: 2024 and 2 end on 2024-02-29, 2023 and 2 on 2023-02-28.
    return {primo.toString(Qt::ISODate), QDate(anno, mese, primo.daysInMonth()).toString(Qt::ISODate)};
}

LimitiIso limitiAnno(const QString& anno) {
    // The limits are glued onto the text, so they rely on leggiAnnoReport passing exactly four
    // digits.
    return {anno + QStringLiteral("-01-01"), anno + QStringLiteral("-12-31")};
}

int riempiCalendario(const QSqlDatabase& report, const QSqlDatabase& principale, const LimitiIso& limiti,
                     const QString& intestazione) {
    const auto allegato = queries::riempimento::allegaPrincipale(report, principale);
    platform::Transaction unità(report);
    // The rows go in ordered by date, surname and name.
    svuotaPagamenti(report);
    // An empty instalment type or subscription stays unset, as a missing one.
    const QSqlQuery q = platform::exec(
        report,
        QStringLiteral(
            "INSERT INTO %1 (Cognome, Nome, Codice, NumeroBadge, rata, Data, Importo, tipo_rata, "
            "tipo_abbonamento, titolo_report) SELECT p.Cognome, p.Nome, p.Codice, p.NumeroBadge, "
            "p.rata, p.Data, p.Importo, NULLIF(p.tipo_rata, ''), NULLIF(p.tipo_abbonamento, ''), ? "
            "FROM %2.Pagamenti_1 p WHERE p.Data >= ? AND p.Data <= ? AND p.Ricevutaannullata = 0 "
            "ORDER BY p.Data, p.Cognome, p.Nome")
            .arg(QLatin1String(kTabellaPagamenti), QLatin1String(queries::riempimento::kPrincipale)),
        {intestazione, limiti.da, limiti.a});
    // The inserted row count is read before the commit and returned; the calendar command ignores
    // it.
    const int righe = q.numRowsAffected();
    unità.commit();
    return righe;
}

} // namespace reports
