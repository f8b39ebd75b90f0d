#include "Schema.h"

namespace common {

namespace {

// The columns of Anagrafica and AbbonamentiClienti under their names and types, without the
// constraints: the work table only receives copies. The two tables share no column name.
QStringList memberColumns() {
    QStringList c = {QStringLiteral("Codice INTEGER"),
                     QStringLiteral("CodiceVisivo INTEGER"),
                     QStringLiteral("Cognome TEXT"),
                     QStringLiteral("Nome TEXT"),
                     QStringLiteral("DataNascita TEXT"),
                     QStringLiteral("CF TEXT"),
                     QStringLiteral("Sesso TEXT"),
                     QStringLiteral("CittaNascita TEXT"),
                     QStringLiteral("Telefono TEXT"),
                     QStringLiteral("Indirizzo TEXT"),
                     QStringLiteral("Cap TEXT"),
                     QStringLiteral("Citta TEXT"),
                     QStringLiteral("Professione TEXT"),
                     QStringLiteral("DesCertificato TEXT"),
                     QStringLiteral("DataFineCer TEXT"),
                     QStringLiteral("OkCertificato INTEGER"),
                     QStringLiteral("Tesseramento TEXT"),
                     QStringLiteral("Flag_tesseramento INTEGER"),
                     QStringLiteral("NoteParticolari TEXT"),
                     QStringLiteral("DataInizioIscrizione TEXT"),
                     QStringLiteral("DataFineIscrizione TEXT"),
                     QStringLiteral("NumeroBadge TEXT"),
                     QStringLiteral("Is_personale INTEGER"),
                     QStringLiteral("Abilitato INTEGER"),
                     QStringLiteral("DataFine TEXT")};
    for (int reader = 1; reader <= 32; ++reader)
        c << QStringLiteral("Tornello_%1 INTEGER").arg(reader);
    c << QStringLiteral("fasce_abilitate INTEGER");
    for (const char* day : {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"})
        c << QStringLiteral("%1 INTEGER").arg(QLatin1String(day));
    for (const char* band : {"1_da", "1_a", "2_da", "2_a", "3_da", "3_a"})
        c << QStringLiteral("\"%1\" TEXT").arg(QLatin1String(band));
    return c;
}

QStringList subscriptionColumns() {
    return {QStringLiteral("CodiceCliente INTEGER"),
            QStringLiteral("codiceabbonamento INTEGER"),
            QStringLiteral("NomeAbbonamento TEXT"),
            QStringLiteral("DataInizioAbbonamento TEXT"),
            QStringLiteral("DataFineAbbonamento TEXT"),
            QStringLiteral("DataUltimoIngresso TEXT"),
            QStringLiteral("IngressiEffettuatiPeriodo INTEGER"),
            QStringLiteral("IngressiConsentitiPeriodo INTEGER"),
            QStringLiteral("ingressilimitati INTEGER"),
            QStringLiteral("periodolimitazioneingressi TEXT"),
            QStringLiteral("giornitolleranza INTEGER"),
            QStringLiteral("Tornelli INTEGER"),
            QStringLiteral("\"attività\" TEXT"),
            QStringLiteral("quotarateizzata INTEGER"),
            QStringLiteral("quotatotale REAL"),
            QStringLiteral("primarata REAL"),
            QStringLiteral("Numerorate INTEGER"),
            QStringLiteral("cadenzarate INTEGER"),
            QStringLiteral("durataabbonamento INTEGER"),
            QStringLiteral("QuotaMensile REAL"),
            QStringLiteral("QuotaBimestrale REAL"),
            QStringLiteral("QuotaTrimestrale REAL"),
            QStringLiteral("QuotaQuadrimestrale REAL"),
            QStringLiteral("QuotaSemestrale REAL"),
            QStringLiteral("Quotanovemesi REAL"),
            QStringLiteral("QuotaAnnuale REAL"),
            QStringLiteral("giornaliero REAL"),
            QStringLiteral("PagamentoIncompleto INTEGER"),
            QStringLiteral("ImportoResiduo REAL"),
            QStringLiteral("finenormaleabbonamento TEXT"),
            QStringLiteral("numeroNormaleIngressi INTEGER"),
            QStringLiteral("InizioSospensione TEXT")};
}

} // namespace

QStringList searchWorkTables() {
    const QStringList columns =
        memberColumns() + subscriptionColumns() + QStringList{QStringLiteral("gruppoabbonamento TEXT")};
    return {
        QStringLiteral("CREATE TABLE anagrafica_ricerca (\n    %1)")
            .arg(columns.join(QStringLiteral(",\n    "))),
        // The attendance lists: the rows printed, and the members with entries in the period that
        // the lists without entries leave out (looked up by member).
        QStringLiteral(
            "CREATE TABLE ReportIngressi (NomeAbbonamento TEXT, Cognome TEXT, Nome TEXT, NumeroBadge TEXT, "
            "CodiceCliente INTEGER, NumeroIngressi INTEGER, gruppoabbonamento TEXT)"),
        QStringLiteral("CREATE TABLE ReportsIngressiAppoggio (Cognome TEXT, Nome TEXT, NumeroBadge TEXT, "
                       "CodiceCliente INTEGER, NumeroIngressi INTEGER)"),
        QStringLiteral(
            "CREATE INDEX ReportsIngressiAppoggio_CodiceCliente ON ReportsIngressiAppoggio (CodiceCliente)"),
    };
}

QStringList subscriberWorkTables() {
    // The subscribers per day: one table for the totals and the detail, holding the last list built.
    // tipoquota is never written; the lists select it all the same.
    return {QStringLiteral("CREATE TABLE frequentatori (data TEXT, tipoabbonamento TEXT, tipoquota TEXT, "
                           "cognome TEXT, nome TEXT, numabbonati INTEGER)")};
}

QStringList inactiveMembersTables() {
    // The last extraction of inactive members, in the main database beside the rows it names; the
    // confirmation is the operator's, saved row by row.
    return {
        QString::fromUtf8("CREATE TABLE sociinattivi (\"fineattività\" TEXT, TotalePagamenti REAL NOT NULL "
                          "DEFAULT 0, Cognome TEXT, nome TEXT, codice INTEGER, \"confermainattività\" "
                          "INTEGER NOT NULL DEFAULT 1)")};
}

} // namespace common
