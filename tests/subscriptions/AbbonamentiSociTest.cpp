// The members' subscriptions without a window: allowance, lights, desk entry, new row, save and
// suspension, on a small register.
#include "subscriptions/AbbonamentiSoci.h"
#include "Fixture.h"
#include "Rows.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace subscriptions;

namespace {

QDate g(int d, int m, int y) {
    return QDate(y, m, d);
}

// Each test gets a fresh main database holding three subscription types and one member, who is the
// owner of every subscription the tests create.
class SubscriptionRules : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Opens the main connection on a database file inside the fixture's folder, with the main
        // migrations, so the tables exist before the type and member rows below are inserted.
        platform::openDatabase(QLatin1String(common::kMainConnection),
                               path(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
        // Eight entries per calendar month, and an annual fee with a fractional part, 1200.5,
        // which the new-subscription test expects copied unchanged into the member's row.
        mensile = tipo(QStringLiteral("Palestra"), {{"ingressilimitati", 1},
                                                    {"periodolimitazioneingressi", "Mese"},
                                                    {"ingressiconsentitiperiodo", 8},
                                                    {"QuotaAnnuale", 1200.5}});
        // Two entries per week, so this type's counter turns on a different calendar from the
        // monthly one.
        settimanale = tipo(QStringLiteral("Nuoto"), {{"ingressilimitati", 1},
                                                     {"periodolimitazioneingressi", "Settimana"},
                                                     {"ingressiconsentitiperiodo", 2}});
        // Instalment plan: a total of 300 with a first instalment of 100, in 3 instalments every 2
        // months, over 12 months.
        rate = tipo(QStringLiteral("Zumba"), {{"quotarateizzata", 1},
                                              {"quotatotale", 300.0},
                                              {"primarata", 100.0},
                                              {"Numerorate", 3},
                                              {"cadenzarate", 2},
                                              {"durataabbonamento", 12}});
        // The member's row id comes from the insert; the badge "0042" and the visible code 7
        // reappear in the transit row that the desk-entry test reads back.
        socio = platform::exec(db(), QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, "
                                                    "NumeroBadge) VALUES (7, 'Rossi', 'Anna', '0042')"))
                    .lastInsertId()
                    .toLongLong();
    }
    void TearDown() override {
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        Fixture::TearDown();
    }
    QSqlDatabase db() const { return QSqlDatabase::database(QLatin1String(common::kMainConnection)); }
    QVariant value(const QString& sql, const QVariantList& p = {}) const {
        return platform::scalar(db(), sql, p);
    }
    // Adds a type row with the given columns plus its name and returns the new code from
    // insertRow.
    qint64 tipo(const QString& nome, const QVariantMap& colonne) const {
        QVariantMap c = colonne;
        c.insert(QStringLiteral("NomeAbbonamento"), nome);
        return testsupport::insertRow(db(), QStringLiteral("Abbonamenti"), c);
    }
    // Gives the fixture's member a subscription of the type, dated at the fixed clock's today, and
    // returns only the row, ignoring the outcome.
    qint64 dai(qint64 codiceTipo) const {
        return aggiungiAbbonamento(db(), socio, codiceTipo, fixedClock->today()).riga;
    }
    // The column name is pasted into the SQL between double quotes and the row is found by rowid,
    // so any column can be read without a query per test.
    QVariant colonna(qint64 riga, const QString& nome) const {
        return value(QStringLiteral("SELECT \"%1\" FROM AbbonamentiClienti WHERE rowid = ?").arg(nome),
                     {riga});
    }
    // Writes a column directly, without going through the module's save, to stage states such as
    // an expired end, an empty counter or an unreadable date.
    void imposta(qint64 riga, const QString& nome, const QVariant& v) const {
        platform::exec(db(),
                       QStringLiteral("UPDATE AbbonamentiClienti SET \"%1\" = ? WHERE rowid = ?").arg(nome),
                       {v, riga});
    }
    qint64 transiti() const { return value(QStringLiteral("SELECT COUNT(*) FROM Transiti")).toLongLong(); }

    qint64 mensile = 0, settimanale = 0, rate = 0, socio = 0;
};

} // namespace

// Each case gives a period name, the last entry, today and whether a new period has begun. Names
// match ignoring case and surrounding spaces. A month is the calendar month, not 30 days: 31 Jan
// to 1 Feb turns, 1 Feb to 29 Feb does not. A week runs Monday to Sunday, even across a year's
// end. "Giorno" and "Turno" both turn at the day, while "Durata Abbonamento" and a blank name
// never turn.
TEST(Allowance, PeriodsTurnOnTheCalendar) {
    struct Case {
        const char* periodo;
        QDate ultimo, oggi;
        bool nuovo;
    };
    const Case cases[] = {
        {"Mese", g(31, 1, 2024), g(1, 2, 2024), true},
        {" mese ", g(15, 12, 2023), g(15, 12, 2024), true},
        {"Mese", g(1, 2, 2024), g(29, 2, 2024), false},
        {"Settimana", g(31, 12, 2023), g(1, 1, 2024), true},  // Sunday, then Monday
        {"Settimana", g(30, 12, 2024), g(5, 1, 2025), false}, // Monday to Sunday across the year
        {"SETTIMANA", g(1, 1, 2024), g(8, 1, 2024), true},
        {"Giorno", g(1, 1, 2024), g(2, 1, 2024), true},
        {"Turno", g(1, 1, 2024), g(2, 1, 2024), true},
        {"Giorno", g(2, 1, 2024), g(2, 1, 2024), false},
        {"Durata Abbonamento", g(1, 1, 2000), g(1, 1, 2024), false},
        {" ", g(1, 1, 2000), g(1, 1, 2024), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nuovoPeriodo(QString::fromUtf8(c.periodo), c.ultimo, c.oggi), c.nuovo)
            << c.periodo << " " << c.ultimo.toString().toStdString();
}

// Each case passes the last entry, the limited flag, the period, the entries used and the entries
// allowed. It expects whether the allowance is used up and whether the counter must be reset. For
// example, 8 of 8 on 1 Feb is used up on 20 Feb, but 8 of 8 on 31 Jan resets instead. A counter of
// -2 is still under an allowance of 8. Last entries are read with or without a time.
TEST(Allowance, UsedUpAndReset) {
    const QDate oggi = g(20, 2, 2024);
    struct Case {
        QVariant ultimo, limitati, periodo, effettuati, consentiti;
        bool esauriti, azzera;
    };
    const Case cases[] = {
        {"2024-02-01 10:00", 1, "Mese", 8, 8, true, false},
        {"2024-02-01 10:00", 1, "Mese", 7, 8, false, false},
        {"2024-02-01", 1, "Mese", -2, 8, false, false},
        {"2024-01-31 23:59", 1, "Mese", 8, 8, false, true},
        {QVariant(), 1, "Settimana", 3, 2, false, true}, // never entered: a new period
        {"2024-02-10", 1, "Mese", 0, 0, true, false},    // allowance 0, entered this month
        {"2024-01-10", 1, "Mese", 0, 0, false, true},    // ... and last month
        {"2023-01-10", 1, "Durata Abbonamento", 5, 5, true, false},
        {"2024-02-01", 1, "Mese", QVariant(), 8, true, false}, // an empty counter reads as used up
        {"2024-02-01", 0, " ", 9999, 8, false, false},
    };
    for (const Case& c : cases) {
        const VerificaIngressi v =
            verificaLimiteIngressi({c.ultimo, c.limitati, c.periodo, c.effettuati, c.consentiti}, oggi);
        EXPECT_EQ(v.esauriti, c.esauriti) << c.ultimo.toString().toStdString() << " " << c.effettuati.toInt();
        EXPECT_EQ(v.azzera, c.azzera) << c.ultimo.toString().toStdString();
    }
}

// The boxes hold the texts the window shows, day first. An enrolment ending today is still green,
// while a certificate that ended yesterday is red. Two subscriptions with one in rule give orange.
// A start tomorrow and a residual of 12,50 are both red.
TEST(Lights, FromTheBoxes) {
    const QDate oggi = g(15, 3, 2024);
    DatiSemafori d;
    d.fineIscrizione = "15/03/2024";
    d.certificato = true;
    d.fineCertificato = "14/03/2024";
    d.numeroAbbonamenti = 2;
    d.inRegola = 1;
    d.fineAbbonamento = "05/13/2024";
    d.inizioAbbonamento = "16/03/2024";
    d.residuo = "12,50";
    Semafori s = calcolaSemafori(d, oggi);
    EXPECT_EQ(s.fineIscrizione, Luce::Verde);
    EXPECT_EQ(s.certificato, Luce::Rossa);
    EXPECT_EQ(s.stato, Luce::Arancione);
    EXPECT_EQ(s.fineAbbonamento, Luce::Neutra); // month first is no date
    EXPECT_EQ(s.inizioAbbonamento, Luce::Rossa);
    EXPECT_EQ(s.residuo, Luce::Rossa);

    // Second pass: the enrolment ended yesterday, there is no certificate, so its light is hidden,
    // and an empty residual reads as green.
    d.fineIscrizione = "14/03/2024";
    d.certificato = false;
    d.residuo = "";
    d.fineAbbonamento = "";
    s = calcolaSemafori(d, oggi);
    EXPECT_EQ(s.fineIscrizione, Luce::Rossa);
    EXPECT_EQ(s.certificato, Luce::Nascosta);
    EXPECT_EQ(s.fineAbbonamento, Luce::Neutra);
    EXPECT_EQ(s.residuo, Luce::Verde);

    // The status light from the number of subscriptions and how many are in rule: none at all is
    // yellow, all in rule is green, none in rule is red, and some in rule is orange.
    for (const auto& [numero, inRegola, luce] : {std::tuple{0, 0, Luce::Gialla},
                                                 {2, 2, Luce::Verde},
                                                 {2, 0, Luce::Rossa},
                                                 {5, 3, Luce::Arancione}}) {
        d.numeroAbbonamenti = numero;
        d.inRegola = inRegola;
        EXPECT_EQ(calcolaSemafori(d, oggi).stato, luce) << numero << " " << inRegola;
    }
    // The arguments after the flag are the end and start as ISO text. A start and end both equal
    // to today still count as in rule, and a true flag makes the result false even inside the
    // dates.
    EXPECT_FALSE(abbonamentoInRegola(false, "2024-03-31", "2024-03-16", oggi)); // starts tomorrow
    EXPECT_FALSE(abbonamentoInRegola(false, "2024-03-14", "2024-03-01", oggi));
    EXPECT_FALSE(abbonamentoInRegola(true, "2024-03-31", "2024-03-01", oggi));
    EXPECT_TRUE(abbonamentoInRegola(false, "2024-03-15", "2024-03-15", oggi));
}

// The test expects both dates at today for this type, counters at zero, tolerance and
// incomplete-payment flag at 0, and the name, allowance and fee copied from the type. A second
// subscription of the same type gives GiaAttivo, and an unknown code gives TipoMancante; neither
// adds a row, as the final count of 1 shows.
TEST_F(SubscriptionRules, NewSubscriptionCopiesTheTypeWithCountersAtZero) {
    const NuovoAbbonamento n = aggiungiAbbonamento(db(), socio, mensile, fixedClock->today());
    ASSERT_EQ(n.esito, EsitoNuovoAbbonamento::Creato);
    EXPECT_EQ(colonna(n.riga, "DataInizioAbbonamento").toString(), fixedClock->today().toString(Qt::ISODate));
    EXPECT_EQ(colonna(n.riga, "DataFineAbbonamento").toString(), fixedClock->today().toString(Qt::ISODate));
    EXPECT_EQ(colonna(n.riga, "IngressiEffettuatiPeriodo").toInt(), 0);
    EXPECT_EQ(colonna(n.riga, "IngressiConsentitiPeriodo").toInt(), 8);
    EXPECT_EQ(colonna(n.riga, "giornitolleranza").toInt(), 0);
    EXPECT_EQ(colonna(n.riga, "PagamentoIncompleto").toInt(), 0);
    EXPECT_EQ(colonna(n.riga, "NomeAbbonamento").toString(), "Palestra");
    EXPECT_DOUBLE_EQ(colonna(n.riga, "QuotaAnnuale").toDouble(), 1200.5);
    EXPECT_TRUE(colonna(n.riga, "DataUltimoIngresso").isNull());

    EXPECT_EQ(aggiungiAbbonamento(db(), socio, mensile, fixedClock->today()).esito,
              EsitoNuovoAbbonamento::GiaAttivo);
    EXPECT_EQ(aggiungiAbbonamento(db(), socio, 999, fixedClock->today()).esito,
              EsitoNuovoAbbonamento::TipoMancante);
    EXPECT_EQ(value("SELECT COUNT(*) FROM AbbonamentiClienti").toInt(), 1);
}

// The prefix matches ignoring case, and the first name in list order wins. The result is the
// index, the full name and the cursor left at the typed length, 3 for "pal". With no match the
// index is -1, and the typed text and cursor come back as they were.
TEST(TypeAhead, FirstNameWithThePrefix) {
    const QStringList nomi{"Nuoto", "Palestra Mattino", "Palestra Open"};
    RicercaTipo r = cercaTipo(nomi, "pal", 3);
    EXPECT_EQ(r.indice, 1);
    EXPECT_EQ(r.testo, "Palestra Mattino");
    EXPECT_EQ(r.cursore, 3);
    r = cercaTipo(nomi, "Palx", 4);
    EXPECT_EQ(r.indice, -1);
    EXPECT_EQ(r.testo, "Palx");
    EXPECT_EQ(r.cursore, 4);
}

// The base boxes are all valid. "1/2/2024" without leading zeros is read as 1 Feb, the fee
// "1.200,50" in Italian form is read as 1200.5, and a used count of -2 and an allowance of 9999
// are kept as typed.
TEST(PanelSave, EveryBoxIsReadFirst) {
    CaselleAbbonamento base;
    base.inizio = "1/2/2024";
    base.fine = "31/01/2025";
    base.consentiti = "9999";
    base.effettuati = "-2";
    base.tolleranza = "5";
    base.quote = {{"QuotaAnnuale", "1.200,50"}};
    base.quotaTotale = "0,00";
    base.numeroRate = "0";
    base.cadenzaRate = "0";
    LetturaAbbonamento l = leggiCaselleAbbonamento(base);
    ASSERT_TRUE(l.errore.isEmpty()) << l.errore.toStdString();
    EXPECT_EQ(l.valori["DataInizioAbbonamento"], "2024-02-01");
    EXPECT_EQ(l.valori["IngressiEffettuatiPeriodo"].toLongLong(), -2);
    EXPECT_EQ(l.valori["IngressiConsentitiPeriodo"].toLongLong(), 9999);
    EXPECT_DOUBLE_EQ(l.valori["QuotaAnnuale"].toDouble(), 1200.5);
    EXPECT_FALSE(l.valori.contains("DataUltimoIngresso")); // empty: the stored one stays

    struct Case {
        void (*cambia)(CaselleAbbonamento&);
        const char* messaggio;
    };
    // Each case spoils one box of a valid copy. The error names that box, and no values come back
    // at all, so nothing partial can be saved. A negative tolerance is refused, though a negative
    // used count is not; a month-first date and day 32 are refused.
    const Case cases[] = {
        {[](CaselleAbbonamento& c) { c.fine = ""; }, "Data Fine Abbonamento non valida"},
        {[](CaselleAbbonamento& c) { c.fine = "05/13/2024"; }, "Data Fine Abbonamento non valida"},
        {[](CaselleAbbonamento& c) { c.inizio = "x"; }, "Data Inizio Abbonamento non valida"},
        {[](CaselleAbbonamento& c) { c.ultimoIngresso = "32/01/2024"; }, "Data Ultimo Ingresso non valida"},
        {[](CaselleAbbonamento& c) { c.consentiti = "8a"; }, "Ingressi Permessi non validi"},
        {[](CaselleAbbonamento& c) { c.effettuati = "abc"; }, "Ingressi Utilizzati non validi"},
        {[](CaselleAbbonamento& c) { c.tolleranza = "-1"; }, "Giorni Tolleranza Aggiuntivi non validi"},
    };
    for (const Case& c : cases) {
        CaselleAbbonamento x = base;
        c.cambia(x);
        l = leggiCaselleAbbonamento(x);
        EXPECT_EQ(l.errore, QString::fromUtf8(c.messaggio));
        EXPECT_TRUE(l.valori.isEmpty());
    }

    // A last entry typed with a time is stored in ISO order with a space before the time.
    base.ultimoIngresso = "03/02/2024 09:05";
    EXPECT_EQ(leggiCaselleAbbonamento(base).valori["DataUltimoIngresso"], "2024-02-03 09:05");
}

// The plan is checked against a 12-month subscription. Accepted: 3 instalments every 2 months, and
// a single instalment with a 12-month cadence. Refused: zero instalments, a cadence of 13, 11
// monthly instalments, and a first instalment above the total.
TEST(PanelSave, InstalmentPlans) {
    CaselleAbbonamento c;
    c.inizio = c.fine = "01/01/2024";
    c.consentiti = "8";
    c.effettuati = "0";
    c.rateizzata = true;
    c.durataMesi = 12;
    struct Case {
        const char *totale, *prima, *numero, *cadenza;
        bool accettato;
    };
    const Case cases[] = {
        {"300,00", "100,00", "3", "2", true},   {"300,00", "100,00", "0", "2", false},
        {"300,00", "100,00", "11", "1", false}, {"300,00", "100,00", "3", "13", false},
        {"300,00", "100,00", "3", "6", false}, // the third instalment would fall at month 12
        {"300,00", "300,01", "3", "2", false},  {"300,00", "100,00", "1", "12", true},
    };
    for (const Case& x : cases) {
        c.quotaTotale = x.totale;
        c.primaRata = x.prima;
        c.numeroRate = x.numero;
        c.cadenzaRate = x.cadenza;
        EXPECT_EQ(leggiCaselleAbbonamento(c).errore.isEmpty(), x.accettato)
            << x.prima << " " << x.numero << " " << x.cadenza;
    }
    using platform::Money;
    // The text for the later instalments: (300 - 100) / (3 - 1) = 100,00 each. With one or zero
    // instalments there are no later ones, and the text is "0".
    EXPECT_EQ(testoRateSuccessive(Money::fromUnits(300), Money::fromUnits(100), 3), "100,00");
    EXPECT_EQ(testoRateSuccessive(Money::fromUnits(300), Money::fromUnits(100), 1), "0");
    EXPECT_EQ(testoRateSuccessive(Money::fromUnits(300), Money::fromUnits(100), 0), "0");
}

// The given columns are written to the row as they are, including a negative counter and a
// fractional fee.
TEST_F(SubscriptionRules, SaveStoresInOneGo) {
    const qint64 r = dai(mensile);
    salvaAbbonamento(db(), r, {{"IngressiEffettuatiPeriodo", -2}, {"QuotaAnnuale", 1200.5}});
    EXPECT_EQ(colonna(r, "IngressiEffettuatiPeriodo").toInt(), -2);
    EXPECT_DOUBLE_EQ(colonna(r, "QuotaAnnuale").toDouble(), 1200.5);
}

// Marking a suspension sets the start date only on the row given, and nullopt clears it again. The
// question uses "giorno" for 1 and "giorni" for 3, and it is empty for 0 days.
TEST_F(SubscriptionRules, SuspensionBelongsToItsRow) {
    const qint64 a = dai(mensile), b = dai(settimanale);
    segnaSospensione(db(), a, g(1, 3, 2024));
    EXPECT_EQ(colonna(a, "InizioSospensione").toString(), "2024-03-01");
    EXPECT_TRUE(colonna(b, "InizioSospensione").isNull());
    segnaSospensione(db(), a, std::nullopt);
    EXPECT_TRUE(colonna(a, "InizioSospensione").isNull());

    EXPECT_EQ(domandaSospensione(0), "");
    EXPECT_EQ(domandaSospensione(1),
              QString::fromUtf8(
                  "L' abbonamento è stato sospeso per 1 giorno. Recuperare i giorni di sospensione ?"));
    EXPECT_EQ(domandaSospensione(3),
              QString::fromUtf8(
                  "L' abbonamento è stato sospeso per 3 giorni. Recuperare i giorni di sospensione ?"));
}

// The clock is fixed at 09:05 on 3 Feb 2024. Every case restores the end date, a counter of -2 and
// an empty last entry, so the cases do not depend on each other. Each case must add exactly one
// transit. A counted entry moves the counter from -2 to -1 and stamps the last entry. A staff
// entry counts even with an end in January. An extra entry is not counted. An end of today is not
// yet expired.
TEST_F(SubscriptionRules, DeskEntries) {
    fixedClock->set(QDateTime(g(3, 2, 2024), QTime(9, 5)));
    const qint64 r = dai(mensile);
    SocioIngresso s{"Rossi", "Anna", "0042", 7, false};
    struct Case {
        bool personale, recupero;
        QVariant fine;
        const char* nota;
        bool contato;
    };
    const Case cases[] = {
        {true, false, "2024-01-01", "Personale", true},
        {false, true, "2024-12-31", "Ingresso supplementare", false},
        {false, false, "2024-02-03", "Ingresso senza badge", true},
        {false, false, "2024-02-02", "Ingresso con abbonamento scaduto", true},
        {false, false, QVariant(), "Ingresso senza badge", true}, // an empty end is not expired
    };
    for (const Case& c : cases) {
        imposta(r, "DataFineAbbonamento", c.fine);
        imposta(r, "IngressiEffettuatiPeriodo", -2);
        imposta(r, "DataUltimoIngresso", QVariant());
        s.personale = c.personale;
        const qint64 prima = transiti();
        const Ingresso i = registraIngresso(db(), r, s, c.recupero, fixedClock->now());
        ASSERT_EQ(i.esito, EsitoIngresso::Registrato) << c.nota;
        EXPECT_EQ(i.nota, QString::fromUtf8(c.nota));
        EXPECT_EQ(transiti(), prima + 1);
        EXPECT_EQ(colonna(r, "IngressiEffettuatiPeriodo").toInt(), c.contato ? -1 : -2) << c.nota;
        EXPECT_EQ(colonna(r, "DataUltimoIngresso").toString(), c.contato ? "2024-02-03 09:05" : "") << c.nota;
    }
    // The newest transit holds the clock's date and time split into two columns, the member's
    // visible code, the badge, the position "Pulsante" and the surname.
    QSqlQuery q =
        platform::exec(db(), "SELECT Data, Ora, Codice, NumeroBadge, PosizioneLettore, Cognome FROM "
                             "Transiti ORDER BY indice DESC LIMIT 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2024-02-03");
    EXPECT_EQ(q.value(1).toString(), "09:05");
    EXPECT_EQ(q.value(2).toInt(), 7);
    EXPECT_EQ(q.value(3).toString(), "0042");
    EXPECT_EQ(q.value(4).toString(), "Pulsante");
    EXPECT_EQ(q.value(5).toString(), "Rossi");
}

// Each failure must leave no transit and no last entry, and must carry a non-zero error number.
// The three failures are an empty counter, an unreadable end date, and a trigger that aborts the
// transit insert. After the trigger failure the counter is still 3, so the count is not kept
// without its transit.
TEST_F(SubscriptionRules, DeskEntryFailuresStoreNothing) {
    const qint64 r = dai(mensile);
    const SocioIngresso s{"Rossi", "Anna", "0042", 7, false};
    const auto nulla = [&](EsitoIngresso atteso) {
        const Ingresso i = registraIngresso(db(), r, s, false, fixedClock->now());
        EXPECT_EQ(i.esito, atteso);
        EXPECT_NE(i.numeroErrore, 0);
        EXPECT_EQ(transiti(), 0);
        EXPECT_TRUE(colonna(r, "DataUltimoIngresso").isNull());
    };
    imposta(r, "IngressiEffettuatiPeriodo", QVariant());
    nulla(EsitoIngresso::ContatoreVuoto);
    imposta(r, "IngressiEffettuatiPeriodo", 3);
    imposta(r, "DataFineAbbonamento", "31/02/20x");
    nulla(EsitoIngresso::DataNonValida);
    imposta(r, "DataFineAbbonamento", "2030-01-01");
    platform::exec(
        db(), "CREATE TRIGGER guasto BEFORE INSERT ON Transiti BEGIN SELECT RAISE(ABORT, 'guasto'); END");
    nulla(EsitoIngresso::Fallito);
    EXPECT_EQ(colonna(r, "IngressiEffettuatiPeriodo").toInt(), 3);
}

// Five monthly types, each with 8 of 8 entries used on 1 Mar and ending at the year's end. A and D
// last entered in February, so on 5 Mar only those two are reset to 0, listed in row order, and
// counted in rule. The other three stay used up.
TEST_F(SubscriptionRules, ShowingAMemberResetsTurnedPeriodsOnce) {
    fixedClock->set(QDateTime(g(5, 3, 2024), QTime(10, 0)));
    QList<qint64> righe;
    for (const char* nome : {"A", "B", "C", "D", "E"})
        righe << dai(tipo(QLatin1String(nome), {{"ingressilimitati", 1},
                                                {"periodolimitazioneingressi", "Mese"},
                                                {"ingressiconsentitiperiodo", 8}}));
    for (qint64 r : righe) {
        imposta(r, "DataUltimoIngresso", "2024-03-01 10:00");
        imposta(r, "IngressiEffettuatiPeriodo", 8);
        imposta(r, "DataFineAbbonamento", "2024-12-31");
    }
    imposta(righe[0], "DataUltimoIngresso", "2024-02-28 10:00");
    imposta(righe[3], "DataUltimoIngresso", "2024-02-10 10:00");
    GiroAbbonamenti giro = verificaAbbonamentiSocio(db(), socio, fixedClock->today());
    EXPECT_EQ(giro.azzerate, (std::vector<qint64>{righe[0], righe[3]}));
    EXPECT_EQ(giro.inRegola, 2);
    EXPECT_EQ(giro.esaurite.size(), 3u);
    EXPECT_EQ(colonna(righe[0], "IngressiEffettuatiPeriodo").toInt(), 0);
    // A counter already 0 is not written again.
    giro = verificaAbbonamentiSocio(db(), socio, fixedClock->today());
    EXPECT_TRUE(giro.azzerate.empty());
    EXPECT_EQ(giro.inRegola, 2);
}
