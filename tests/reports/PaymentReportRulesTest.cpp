// The payment reports' rules without a window: how each kind prints, the answers to the monthly and
// annual prompts, the month's and year's limits.
#include "reports/PagamentiReport.h"

#include <gtest/gtest.h>

namespace {

using reports::DettaglioCassa;
using reports::RighePeriodo;

// The title and template depend on the kind alone: each kind other than the cash sheet is called
// with all three row options and all three detail options, 7 × 3 × 3 = 63 calls. Kinds 5, 6 and 7
// give the same title and template as 1, 2 and 3. None of them sets a formula or the cash-sheet
// flag.
TEST(PaymentReportRules, PreviousSeasonKindsPrintAsTheirPlainKindsAndOnlyTheCashSheetReadsTheOptions) {
    // One kind number, with the window title and template file expected for it whatever the
    // options.
    struct Case {
        int tipo;
        const char* titolo;
        const char* modello;
    };
    // Kinds 1/5, 2/6 and 3/7 share their expected strings. Kind 4 has no partner.
    const Case cases[] = {
        {1, "Dettaglio clienti", "dettaglio_clienti_annuale.rpt"},
        {5, "Dettaglio clienti", "dettaglio_clienti_annuale.rpt"},
        {2, "Dettaglio abbonamenti", "abbon_annuale.rpt"},
        {6, "Dettaglio abbonamenti", "abbon_annuale.rpt"},
        {3, "Dettaglio rate", "rata_annuale.rpt"},
        {7, "Dettaglio rate", "rata_annuale.rpt"},
        {4, "Grafico", "grafico_1.rpt"},
    };
    for (const Case& c : cases) {
        for (RighePeriodo righe :
             {RighePeriodo::Tutto, RighePeriodo::NoPrepagato, RighePeriodo::SoloPrepagato})
            for (DettaglioCassa d :
                 {DettaglioCassa::Completo, DettaglioCassa::Abbonamento, DettaglioCassa::Giorno}) {
                // The trace names only the kind, so a failure does not say which of the nine
                // option pairs produced it.
                SCOPED_TRACE(c.tipo);
                const reports::StampaPeriodo s = reports::stampaPeriodo(c.tipo, righe, d);
                EXPECT_EQ(s.titoloFinestra, QString::fromUtf8(c.titolo));
                EXPECT_EQ(s.modello, QString::fromUtf8(c.modello));
                // For these kinds the options give no selection formula at all.
                EXPECT_TRUE(s.formula.isEmpty());
                EXPECT_FALSE(s.foglioCassa);
            }
    }
    // The row option and detail option passed together to the cash-sheet kind, with the formula
    // and template expected for that pair.
    struct Cassa {
        RighePeriodo righe;
        DettaglioCassa dettaglio;
        const char* formula;
        const char* modello;
    };
    // Only three pairs are checked: Tutto with Completo, NoPrepagato with Abbonamento and
    // SoloPrepagato with Giorno. Each formula's title sits inside escaped quotes with a space at
    // each end, e.g. " Tutti i pagamenti ".
    const Cassa cassa[] = {
        {RighePeriodo::Tutto, DettaglioCassa::Completo, "Titolo = \" Tutti i pagamenti \"",
         "fogliocassa.rpt"},
        {RighePeriodo::NoPrepagato, DettaglioCassa::Abbonamento, "Titolo = \" Solo Abbonamenti \"",
         "fogliocassasintetico1.rpt"},
        {RighePeriodo::SoloPrepagato, DettaglioCassa::Giorno, "Titolo = \" Solo prepagato \"",
         "fogliocassasintetico2.rpt"},
    };
    for (const Cassa& c : cassa) {
        SCOPED_TRACE(c.modello);
        const reports::StampaPeriodo s =
            reports::stampaPeriodo(reports::kTipoFoglioCassa, c.righe, c.dettaglio);
        // The cash sheet's window title is the same for every pair. Only the formula and template
        // vary.
        EXPECT_EQ(s.titoloFinestra, QStringLiteral("Foglio Cassa"));
        EXPECT_EQ(s.formula, QString::fromUtf8(c.formula));
        EXPECT_EQ(s.modello, QString::fromUtf8(c.modello));
        EXPECT_TRUE(s.foglioCassa);
    }
}

// A bound must be two-digit day and month, four-digit year, and a real calendar date. 29/02/2024
// passes because 2024 is a leap year, while 29/02/2023 does not. "1/3/2005" fails on its single
// digits, and 31/04 and month 13 fail as dates. "//" and "01/03/" are incomplete masks.
TEST(PaymentReportRules, OnlyAFullDateThatExistsIsAPeriodBound) {
    EXPECT_EQ(reports::dataCasellaPeriodo(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
    // The text is streamed after the expectation so that a failure names the input that was
    // wrongly accepted.
    for (const char* testo : {"29/02/2023", "//", "01/03/", "1/3/2005", "31/04/2005", "01/13/2005", ""})
        EXPECT_FALSE(reports::dataCasellaPeriodo(QString::fromUtf8(testo))) << testo;
}

// Finds the calendar entry whose comando equals the given name, by Latin-1 comparison. A name
// missing from reportCalendario throws logic_error carrying that name, so a misspelt command in a
// case table fails the test loudly instead of matching nothing.
const reports::ReportCalendario& calendario(const char* comando) {
    for (const reports::ReportCalendario& r : reports::reportCalendario())
        if (QLatin1String(r.comando) == QLatin1String(comando))
            return r;
    throw std::logic_error(comando);
}

// The same answer is judged differently by builder. "02005" gives 2005 for clienti_mensile but
// "Dato errato." for anno_clienti and tipologia_anno. The monthly builders and anno_clienti title
// their messages "Attenzione", while tipologia_anno and rate_annuali use "Messaggio". An empty
// answer and Cancel both stop without a message.
TEST(PaymentReportRules, YearAnswersByBuilder) {
    struct Case {
        const char* comando;
        std::optional<const char*> risposta; // nullopt: Cancel
        int anno;                            // 0: refused
        const char* testo;                   // the heading's year, or the message
        const char* titolo;                  // the message's title ("" none: a silent stop)
    };
    // A three-digit year gets the four-digit prompt instead of "Dato errato."; tipologia_anno's
    // version of that text has no final full stop.
    const Case cases[] = {
        {"clienti_mensile", "2005", 2005, "2005", ""},
        {"clienti_mensile", "02005", 2005, "2005", ""},
        {"anno_clienti", "2005", 2005, "2005", ""},
        {"anno_clienti", "02005", 0, "Dato errato.", "Attenzione"},
        {"tipologia_anno", "02005", 0, "Dato errato.", "Messaggio"},
        {"rate_annuali", "2005", 2005, "2005", ""},
        {"rata_mensile", "", 0, "", ""},
        {"rata_mensile", std::nullopt, 0, "", ""},
        {"rata_mensile", "duemila", 0, "Dato errato.", "Attenzione"},
        {"rate_annuali", "duemila", 0, "Dato errato.", "Messaggio"},
        {"clienti_mensile", "205", 0, "Inserire l'anno a 4 cifre.", "Attenzione"},
        {"anno_clienti", "205", 0, "Inserire l'anno a 4 cifre.", "Attenzione"},
        {"tipologia_anno", "205", 0, "Inserire l'anno a 4 cifre", "Messaggio"},
        {"rate_annuali", "205", 0, "Inserire l'anno a 4 cifre.", "Messaggio"},
        // Past the short-year test, a year that is not four digits is refused.
        {"abbon_mensile", "20050", 0, "Dato errato.", "Attenzione"},
        {"abbon_mensile", "2005.5", 0, "Dato errato.", "Attenzione"},
        {"abbon_mensile", " 205", 0, "Dato errato.", "Attenzione"},
        {"tipologia_anno", "2005.", 0, "Dato errato.", "Messaggio"},
        {"tipologia_anno", "+205", 0, "Dato errato.", "Messaggio"},
    };
    for (const Case& c : cases) {
        // Cancel is shown in the trace as "(annulla)", since it has no text of its own.
        SCOPED_TRACE(std::string(c.comando) + " " + (c.risposta ? *c.risposta : "(annulla)"));
        // Cancel becomes std::nullopt and any typed text, even empty, becomes a QString, so
        // leggiAnnoReport can tell the two apart.
        const std::optional<QString> risposta =
            c.risposta ? std::optional<QString>(QString::fromUtf8(*c.risposta)) : std::nullopt;
        const reports::AnnoReport a = reports::leggiAnnoReport(risposta, calendario(c.comando));
        // Three outcomes are checked. An accepted year gives a year and heading text and no
        // message. A refusal gives no year and a message with title. A silent stop gives neither.
        // A non-empty case title selects the second outcome.
        if (c.anno) {
            EXPECT_EQ(a.anno, c.anno);
            EXPECT_EQ(a.testo, QString::fromUtf8(c.testo));
            EXPECT_FALSE(a.avviso);
        } else if (*c.titolo) {
            EXPECT_FALSE(a.anno);
            // Asserted so that a missing message stops the case before avviso is dereferenced.
            ASSERT_TRUE(a.avviso);
            EXPECT_EQ(a.avviso->testo, QString::fromUtf8(c.testo));
            EXPECT_EQ(a.avviso->titolo, QString::fromUtf8(c.titolo));
        } else {
            EXPECT_FALSE(a.anno);
            EXPECT_FALSE(a.avviso);
        }
    }
}

// Months are read as plain digits with leading zeros allowed, so "003" gives 3, and must lie in
// 1..12. A sign, decimal point or leading space gets "Dato errato.", titled "Messaggio" by
// clienti_mensile and "Attenzione" by abbon_mensile and rata_mensile. An empty answer or a word
// such as "marzo" stops silently, unlike "3.0".
TEST(PaymentReportRules, MonthAnswers) {
    struct Case {
        const char* comando;
        const char* risposta;
        int mese;           // 0: refused
        const char* titolo; // the title of "Dato errato.", "" a silent stop
    };
    const Case cases[] = {
        {"clienti_mensile", "3", 3, ""},          {"clienti_mensile", "03", 3, ""},
        {"clienti_mensile", "003", 3, ""},        {"rata_mensile", "12", 12, ""},
        {"clienti_mensile", "0", 0, "Messaggio"}, {"clienti_mensile", "13", 0, "Messaggio"},
        {"abbon_mensile", "13", 0, "Attenzione"}, {"rata_mensile", "-3", 0, "Attenzione"},
        {"rata_mensile", "+3", 0, "Attenzione"},  {"rata_mensile", "3.0", 0, "Attenzione"},
        {"rata_mensile", " 3", 0, "Attenzione"},  {"rata_mensile", "", 0, ""},
        {"rata_mensile", "marzo", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.comando) + " '" + c.risposta + "'");
        const reports::MeseReport m =
            reports::leggiMeseReport(QString::fromUtf8(c.risposta), calendario(c.comando));
        if (c.mese) {
            EXPECT_EQ(m.mese, c.mese);
            EXPECT_FALSE(m.avviso);
            continue;
        }
        EXPECT_FALSE(m.mese);
        // A message is expected exactly when the case gives a title.
        EXPECT_EQ(m.avviso.has_value(), *c.titolo != '\0');
        if (m.avviso) {
            EXPECT_EQ(m.avviso->testo, QStringLiteral("Dato errato."));
            EXPECT_EQ(m.avviso->titolo, QString::fromUtf8(c.titolo));
        }
    }
    // Cancel on the month prompt also stops without a message.
    EXPECT_FALSE(reports::leggiMeseReport(std::nullopt, calendario("rata_mensile")).avviso);
}

// limitiMese gives the month's first and last day as yyyy-MM-dd, taking the last day from the
// calendar: 29 in February 2024, 28 in February 2023, 30 in April. Both headings put two spaces
// after the colon, and the month is named in Italian.
TEST(PaymentReportRules, FebruaryEndsOnItsRealLastDay) {
    EXPECT_EQ(reports::limitiMese(2024, 2).a, QStringLiteral("2024-02-29"));
    EXPECT_EQ(reports::limitiMese(2023, 2).a, QStringLiteral("2023-02-28"));
    EXPECT_EQ(reports::limitiMese(2005, 3).da, QStringLiteral("2005-03-01"));
    EXPECT_EQ(reports::limitiMese(2005, 4).a, QStringLiteral("2005-04-30"));
    EXPECT_EQ(reports::intestazioneMese(3, 2005), QStringLiteral("Mese selezionato :  Marzo 2005"));
    EXPECT_EQ(reports::intestazioneAnno(QStringLiteral("2005")), QStringLiteral("Anno selezionato :  2005"));
}

} // namespace
