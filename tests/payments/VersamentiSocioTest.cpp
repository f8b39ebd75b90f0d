// The payment view's rules: seasons, what a season and a kind select, the summary boxes, the
// annulment, the reprint by key and the report's work table.
#include "PaymentsFixture.h"

#include "common/Schema.h"
#include "payments/VersamentiSocio.h"
#include "platform/Database.h"

#include <QSqlQuery>

using payments::TipoVisione;
using platform::Money;

namespace {

QDate giorno(int y, int m, int d) {
    return QDate(y, m, d);
}

// Builds one summary row from a date, the rata text, the kind and an amount in cents, so 123456
// stands for 1234,56.
payments::RigaVersamento versamento(const QDate& data, const char* rata, const char* tipo, qint64 centesimi) {
    return {data, QString::fromUtf8(rata), QString::fromUtf8(tipo), Money::fromCents(centesimi)};
}

} // namespace

// The season's first year changes on 31 August, so 30/08/2025 still belongs to 2024-2025. The list
// starts at 1999-2000 and ends one season after the current one.
TEST(StagioniVersamenti, TheSeasonTurnsOnTheThirtyFirstOfAugust) {
    const struct {
        QDate oggi;
        int primoAnno;
        const char* ultima;
    } casi[] = {
        {giorno(2025, 8, 30), 2024, "2025-2026"},
        {giorno(2025, 8, 31), 2025, "2026-2027"},
        {giorno(2026, 1, 10), 2025, "2026-2027"},
        {giorno(2000, 3, 1), 1999, "2000-2001"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.oggi.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(payments::primoAnnoStagione(c.oggi), c.primoAnno);
        const QStringList elenco = payments::elencoStagioni(c.oggi);
        EXPECT_EQ(elenco.first(), QStringLiteral("1999-2000"));
        EXPECT_EQ(elenco.last(), QLatin1String(c.ultima));
        // Since the list starts at 1999, entry primoAnno - 1999 is the current season. Reading its
        // first year back must give the same number: entry 26 of 2025's list is 2025-2026.
        EXPECT_EQ(payments::primoAnnoDi(elenco.at(c.primoAnno - 1999)), c.primoAnno);
    }
}

// Enrolment is found by the rata text or by the kind, in any case and with trailing spaces: 25,50
// + 25,50 = 51,00. March, matched trimmed and in any case, is 1234,56 + 8,00 = 1.242,56. The 99,00
// row without a month is counted but kept out of the total: 50 + 51 + 1242,56 = 1.343,56, against
// a count of 6. A month without payments reads ,00.
TEST(RiepilogoVersamenti, SumsByMonthEnrolmentAndCount) {
    const std::vector<payments::RigaVersamento> righe = {
        versamento(giorno(2004, 9, 15), "settembre", "mensile", 5000),
        versamento(giorno(2004, 10, 1), "Iscrizione", "Iscrizione ", 2550), // enrolment by tipo_rata
        versamento(giorno(2004, 11, 1), "", "iscrizione", 2550),
        versamento(giorno(2004, 12, 1), "", "mensile", 9900),         // no month: count only
        versamento(giorno(2005, 3, 1), " MARZO ", "mensile", 123456), // any case, trimmed
        versamento(giorno(2005, 3, 20), "marzo", "ingresso giornaliero", 800),
    };
    const payments::Riepilogo r = payments::riepilogoVersamenti(righe, TipoVisione::Totale);
    EXPECT_EQ(r.iscrizione, QStringLiteral("51,00"));
    EXPECT_EQ(r.mesi[9], QStringLiteral("50,00"));
    EXPECT_EQ(r.mesi[3], QStringLiteral("1.242,56"));
    EXPECT_EQ(r.mesi[12], QStringLiteral(",00"));
    EXPECT_EQ(r.mesi[8], QStringLiteral(",00"));
    EXPECT_EQ(r.totale, QStringLiteral("1.343,56"));
    EXPECT_EQ(r.numeroVersamenti, QStringLiteral("6"));

    // With no rows the count is 0 and the total ,00, but the enrolment box stays empty instead of
    // ,00.
    const payments::Riepilogo vuoto = payments::riepilogoVersamenti({}, TipoVisione::Giornalieri);
    EXPECT_EQ(vuoto.iscrizione, QString());
    EXPECT_EQ(vuoto.totale, QStringLiteral(",00"));
    EXPECT_EQ(vuoto.numeroVersamenti, QStringLiteral("0"));
}

// In the Quote view March's box describes the row of 20/03 by amount, date and kind. The total
// still adds both rows, 50,00 + 89,70 = 139,70.
TEST(RiepilogoVersamenti, TheQuoteViewDescribesEachMonthsLastPayment) {
    const std::vector<payments::RigaVersamento> righe = {
        versamento(giorno(2005, 3, 1), "marzo", "mensile", 5000),
        versamento(giorno(2005, 3, 20), "marzo", "trimestrale", 8970),
    };
    const payments::Riepilogo r = payments::riepilogoVersamenti(righe, TipoVisione::Quote);
    EXPECT_EQ(r.mesi[3], QStringLiteral("89,70   del 20/03/2005  -  trimestrale"));
    EXPECT_EQ(r.mesi[4], QString()); // a month without payment stays empty
    EXPECT_EQ(r.totale, QStringLiteral("139,70"));
}

class VersamentiSocioTest : public PaymentsFixture {
protected:
    // Only three x positions are set for every test here; the reprint test relies on them to find
    // the holder's name among the printed texts.
    void SetUp() override {
        PaymentsFixture::SetUp();
        setLayout({{"NumeroRicevuta_x", 10}, {"Intestatario_x", 10}, {"Servizio_x", 10}});
    }
    // The report tables are reached through their own named connection, apart from the payments
    // database of db().
    QSqlDatabase report() const { return QSqlDatabase::database(QLatin1String(common::kReportsConnection)); }
    // The dates the criterion selects, in the view's order.
    QStringList dates(const payments::CriterioPagamenti& c) const {
        QSqlQuery q = platform::exec(db(), payments::queryVersamenti(c), c.valori);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("Data")).toString();
        return out;
    }
    // Texts of every recorded page in order, for checks that span several prints.
    QStringList printedTexts() const {
        QStringList out;
        for (const auto& page : printer.pages)
            for (const auto& t : page)
                out << t.text;
        return out;
    }
};

// For member 12 and season 2004 the rows run from 2004-09-15 to 2005-08-15, so 2004-08-31 and
// 2005-09-15 fall outside; the annulled row and member 13's row drop out. Totale keeps daily
// entries, whose kind is matched in any case and with trailing spaces. Quote drops them, and
// Giornalieri keeps only them.
TEST_F(VersamentiSocioTest, ASeasonRunsFromSeptemberToAugustOfTheMemberByKind) {
    addPayment({{"Data", "2004-08-31"}, {"tipo_rata", "mensile"}});
    addPayment({{"Data", "2004-09-15"}, {"tipo_rata", "mensile"}});
    addPayment({{"Data", "2005-08-15"}, {"tipo_rata", "Ingresso Giornaliero "}});
    addPayment({{"Data", "2005-09-15"}, {"tipo_rata", "mensile"}});
    addPayment({{"Data", "2004-10-01"}, {"tipo_rata", "mensile"}, {"Ricevutaannullata", 1}});
    addPayment({{"Data", "2004-10-02"}, {"tipo_rata", "mensile"}, {"Codice", 13}});
    addPayment({{"Data", "2004-11-01"}});
    EXPECT_EQ(dates(payments::criterioStagione(12, 2004, TipoVisione::Totale)),
              QStringList({"2004-09-15", "2004-11-01", "2005-08-15"}));
    EXPECT_EQ(dates(payments::criterioStagione(12, 2004, TipoVisione::Quote)),
              QStringList({"2004-09-15", "2004-11-01"}));
    EXPECT_EQ(dates(payments::criterioStagione(12, 2004, TipoVisione::Giornalieri)),
              QStringList({"2005-08-15"}));
}

// Annulling sets the flag and keeps the number, the print request and the amount. The row then
// leaves the season's selection, and an Id with no row throws DatabaseError.
TEST_F(VersamentiSocioTest, AnnulmentKeepsTheRowAndItsValues) {
    addPayment({{"Data", "2004-09-15"}, {"numeroricevuta", "3/2004"}, {"stamparicevuta", 1}});
    const qint64 id = value(QStringLiteral("SELECT max(Id) FROM Pagamenti_1")).toLongLong();
    payments::annullaVersamento(db(), id);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pagamenti_1 WHERE Ricevutaannullata = 1 AND "
                                   "numeroricevuta = '3/2004' AND stamparicevuta = 1 AND Importo = 50")),
              1);
    EXPECT_TRUE(dates(payments::criterioStagione(12, 2004, TipoVisione::Totale)).isEmpty());
    EXPECT_THROW(payments::annullaVersamento(db(), id + 1), platform::DatabaseError);
}

// A number of only spaces counts as none: the reprint returns SenzaNumero, prints nothing and
// leaves the database as it was. Two rows then share 7/2025, and the holder printed is the given
// Id's, not the other row's. After two reprints the request flag is 0 and the printed flag 1.
TEST_F(VersamentiSocioTest, ReprintGoesByTheKeyAndLeavesTheFlagsPrinted) {
    const qint64 senza = addReceiptPayment({{"numeroricevuta", "  "}});
    const QString prima = snapshot();
    EXPECT_EQ(payments::ristampaRicevuta(db(), senza, printer), payments::EsitoRistampa::SenzaNumero);
    EXPECT_TRUE(printer.pages.empty());
    EXPECT_EQ(snapshot(), prima);

    addReceiptPayment({{"numeroricevuta", "7/2025"}, {"Cognome", "Piantato"}});
    const qint64 id = addReceiptPayment({{"numeroricevuta", "7/2025"}});
    for (int volta = 0; volta < 2; ++volta)
        EXPECT_EQ(payments::ristampaRicevuta(db(), id, printer), payments::EsitoRistampa::Stampata);
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_TRUE(printedTexts().contains(QStringLiteral("Rossi Mario")));
    EXPECT_FALSE(printedTexts().join(QLatin1Char('|')).contains(QStringLiteral("Piantato")));
    EXPECT_EQ(value(QStringLiteral("SELECT stamparicevuta FROM Pagamenti_1 WHERE Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ricevutastampata FROM Pagamenti_1 WHERE Id = ?"), {id}).toInt(),
              1);
}

// When the page fails the error propagates and neither flag moves: the receipt stays asked for and
// not marked printed.
TEST_F(VersamentiSocioTest, AFailedReprintIsThrownAndLeavesTheReceiptAsked) {
    const qint64 id = addReceiptPayment({{"numeroricevuta", "8/2025"}});
    printer.failNextPage = true;
    EXPECT_THROW(payments::ristampaRicevuta(db(), id, printer), platform::PrinterError);
    EXPECT_EQ(value(QStringLiteral("SELECT stamparicevuta FROM Pagamenti_1 WHERE Id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ricevutastampata FROM Pagamenti_1 WHERE Id = ?"), {id}).toInt(),
              0);
}

// The row inserted first is gone after the fill, so the table is emptied before filling. Season
// 2004-2005 gives calendar year 2004, keeping its first and last day but not 2003-12-31 or
// 2005-01-01. The annulled row and member 13's are dropped too, leaving 2 rows, and titolo_report
// stays NULL.
TEST_F(VersamentiSocioTest, TheReportTableHoldsTheCalendarYearOfTheSeasonsFirstYear) {
    platform::exec(report(),
                   QStringLiteral("INSERT INTO pagamenti2 (Codice, Data) VALUES (99, '1999-01-01')"));
    addPayment({{"Data", "2003-12-31"}});
    addPayment({{"Data", "2004-01-01"}, {"Cognome", "Rossi"}, {"Importo", 12.5}});
    addPayment({{"Data", "2004-12-31"}, {"tipo_rata", "ingresso giornaliero"}});
    addPayment({{"Data", "2004-06-01"}, {"Ricevutaannullata", 1}});
    addPayment({{"Data", "2004-06-02"}, {"Codice", 13}});
    addPayment({{"Data", "2005-01-01"}});

    const int anno = payments::primoAnnoDi(QStringLiteral("2004-2005"));
    EXPECT_EQ(payments::riempiPagamenti2(report(), db(),
                                         payments::criterioAnnoSolare(12, anno, TipoVisione::Totale)),
              2);
    QSqlQuery q = platform::exec(
        report(), QStringLiteral("SELECT Data, Cognome, Importo, titolo_report FROM pagamenti2"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2004-01-01"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Rossi"));
    EXPECT_EQ(q.value(2).toDouble(), 12.5);
    EXPECT_TRUE(q.value(3).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2004-12-31"));
    EXPECT_FALSE(q.next());
    // Ends the open SELECT on the report connection before the table is filled again.
    q.finish();

    // The Quote view drops the daily entry of 2004-12-31, leaving 1 row.
    EXPECT_EQ(payments::riempiPagamenti2(report(), db(),
                                         payments::criterioAnnoSolare(12, anno, TipoVisione::Quote)),
              1);
}
