// The batch printing of receipts: the operator's answers, the three selections, the printing with
// its flags written receipt by receipt.
#include "PaymentsFixture.h"

#include "payments/RicevuteLotto.h"

using payments::RispostaLotto;

namespace {

// A printer that refuses its n-th page (1-based).
class StampanteGuastaAl : public platform::RecordingPrintDevice {
public:
    // Pages count from 1; with 0 or less no page ever matches and every page is recorded.
    explicit StampanteGuastaAl(int pagina) : m_pagina(pagina) {}
    void sendPage(const std::vector<platform::PrintedText>& texts) override {
        // The count rises before the comparison, so the first page sent is page 1, and the refused
        // page throws before the base records it: with 2, page 1 is recorded and page 2 never
        // appears.
        if (++m_inviate == m_pagina)
            throw platform::PrinterError(platform::printerr::SendFailed, QStringLiteral("carta esaurita"));
        RecordingPrintDevice::sendPage(texts);
    }

private:
    int m_pagina;
    int m_inviate = 0;
};

} // namespace

// A blank answer ends the function, a wrong one asks again and a good one carries its value. For
// the year, "05" is too short, "99999" too long, surrounding spaces are dropped, and 2004,5 is
// read with a decimal comma and rounded to 2004.
TEST(RisposteLotto, YearNumberAndDateAnswers) {
    using E = RispostaLotto::Esito;
    const struct {
        const char* risposta;
        E esito;
        int valore;
        const char* messaggio;
    } anni[] = {
        {"", E::Fine, 0, "Dato richiesto non inserito. Funzione terminata"},
        {"   ", E::Fine, 0, "Dato richiesto non inserito. Funzione terminata"},
        {"05", E::DiNuovo, 0, "Inserire l'anno a 4 cifre."},
        {"abcd", E::DiNuovo, 0, "Dato errato."},
        {"20o5", E::DiNuovo, 0, "Dato errato."},
        {"99999", E::DiNuovo, 0, "Dato errato."},
        {" 2005 ", E::Valore, 2005, ""},
        {"2004,5", E::Valore, 2004, ""}, // rounded, a half to the even
    };
    for (const auto& c : anni) {
        SCOPED_TRACE(c.risposta);
        const RispostaLotto r = payments::rispostaAnno(QString::fromLatin1(c.risposta));
        EXPECT_EQ(r.esito, c.esito);
        EXPECT_EQ(r.valore, c.valore);
        EXPECT_EQ(r.messaggio, QString::fromUtf8(c.messaggio));
    }

    // A row with no expected number is a refusal: outcome DiNuovo, "Dato non numerico." and value
    // 0. 32768 is refused, while 32767 and -3 pass.
    const struct {
        const char* risposta;
        std::optional<int> numero;
    } numeri[] = {{"", std::nullopt}, {"x1", std::nullopt}, {"32768", std::nullopt},
                  {"12", 12},         {" 32767", 32767},    {"-3", -3}};
    for (const auto& c : numeri) {
        SCOPED_TRACE(c.risposta);
        const RispostaLotto r = payments::rispostaNumero(QString::fromLatin1(c.risposta));
        EXPECT_EQ(r.esito, c.numero ? RispostaLotto::Esito::Valore : RispostaLotto::Esito::DiNuovo);
        EXPECT_EQ(r.messaggio, c.numero ? QString() : QStringLiteral("Dato non numerico."));
        EXPECT_EQ(r.valore, c.numero.value_or(0));
    }

    // The blank date's message keeps its trailing space; 31/02/2005 does not exist, while
    // 31/03/2005 is read day first.
    EXPECT_EQ(payments::rispostaData(QStringLiteral(" ")).messaggio,
              QStringLiteral("Dato richiesto non inserito. "));
    EXPECT_EQ(payments::rispostaData(QStringLiteral("31/02/2005")).messaggio, QStringLiteral("Dato errato."));
    EXPECT_EQ(payments::rispostaData(QStringLiteral("31/03/2005")).data, QDate(2005, 3, 31));
    EXPECT_EQ(payments::messaggioRicevuteStampate(2), QStringLiteral("Ricevute  stampate 2"));
}

// The checks below expect the receipt number as the first text of each printed page.
class RicevuteLottoTest : public PaymentsFixture {
protected:
    void SetUp() override {
        PaymentsFixture::SetUp();
        setLayout({{"NumeroRicevuta_x", 10}, {"Servizio_x", 10}});
    }
    // A null `numero` stores a NULL receipt number, which is the unnumbered case; the number and
    // the date override the same keys in `altro`.
    qint64 receipt(const char* numero, const char* data, const QVariantMap& altro = {}) const {
        QVariantMap c = altro;
        c.insert(QStringLiteral("numeroricevuta"), numero ? QVariant(QLatin1String(numero)) : QVariant());
        c.insert(QStringLiteral("Data"), QLatin1String(data));
        return addReceiptPayment(c);
    }
    // The selection's order is kept, so comparing these vectors also checks how the selection
    // sorts.
    static std::vector<qint64> ids(const std::vector<payments::RicevutaInLotto>& r) {
        std::vector<qint64> out;
        for (const auto& x : r)
            out.push_back(x.id);
        return out;
    }
    // The receipt number of each printed page, in order.
    static QStringList numbers(const platform::RecordingPrintDevice& device) {
        QStringList out;
        for (const auto& page : device.pages)
            out << (page.empty() ? QString() : page.front().text);
        return out;
    }
    // The deferred, to-print and printed flags joined as text: "100" still waits for the batch,
    // and "001" has been printed by it.
    QString flags(qint64 id) const {
        return value(
                   QStringLiteral("SELECT stampadifferitaricevuta || stamparicevuta || ricevutastampata FROM "
                                  "Pagamenti_1 WHERE Id = ?"),
                   {id})
            .toString();
    }
};

// The year is read after the slash, not from the date: 1/2025, dated 31 December 2024, belongs to
// 2025, and 2024 has no receipt. The range is inclusive and a reversed one is empty. Printing
// clears the to-print flag that 10/2005 had.
TEST_F(RicevuteLottoTest, ByNumberTakesTheYearWrittenInTheNumber) {
    const qint64 dieci = receipt("10/2005", "2005-02-01", {{"stamparicevuta", 1}});
    const qint64 dodici = receipt("12/2005", "2005-03-01", {{"tipo_rata", "iscrizione"}});
    receipt("11/2004", "2004-03-01");
    const qint64 gennaio = receipt("1/2025", "2024-12-31");
    const qint64 ultimo = receipt("32767/2005", "2005-12-01");

    const auto scelte = payments::ricevutePerNumero(db(), 2005, 10, 12);
    EXPECT_EQ(ids(scelte), std::vector<qint64>({dieci, dodici}));
    EXPECT_EQ(scelte[0].tipo, QStringLiteral("Rata"));
    EXPECT_EQ(scelte[1].tipo, QStringLiteral("Iscrizione"));
    EXPECT_EQ(payments::stampaRicevuteLotto(db(), scelte, printer), 2);
    EXPECT_EQ(flags(dieci), QStringLiteral("001"));
    EXPECT_EQ(flags(dodici), QStringLiteral("001"));

    EXPECT_TRUE(payments::ricevutePerNumero(db(), 2005, 12, 10).empty());
    EXPECT_TRUE(payments::ricevutePerNumero(db(), 2024, 1, 1).empty());
    EXPECT_EQ(ids(payments::ricevutePerNumero(db(), 2025, 1, 1)), std::vector<qint64>({gennaio}));
    // 32767 is reached at the top of a range.
    EXPECT_EQ(ids(payments::ricevutePerNumero(db(), 2005, 32766, 32767)), std::vector<qint64>({ultimo}));
}

// Both ends of the period are included. A cancelled receipt and one numbered in 2004 are chosen by
// their date, and the unnumbered receipt comes first.
TEST_F(RicevuteLottoTest, ByDateTakesEveryPaymentOfThePeriodUnnumberedFirst) {
    receipt("1/2005", "2005-02-28");
    const qint64 ultimoGiorno = receipt("4/2005", "2005-03-31");
    const qint64 annullata = receipt("3/2005", "2005-03-10", {{"Ricevutaannullata", 1}});
    const qint64 senzaNumero = receipt(nullptr, "2005-03-20");
    const qint64 vecchia = receipt("20/2004", "2005-03-02");
    receipt("5/2005", "2005-04-01");

    const auto scelte = payments::ricevutePerData(db(), QDate(2005, 3, 1), QDate(2005, 3, 31));
    EXPECT_EQ(ids(scelte), std::vector<qint64>({senzaNumero, vecchia, annullata, ultimoGiorno}));
    EXPECT_EQ(payments::stampaRicevuteLotto(db(), scelte, printer), 4);
    ASSERT_EQ(printer.pages.size(), 4u);
    QStringList annullo;
    // By the order checked above, the third page belongs to the cancelled receipt.
    for (const auto& t : printer.pages[2])
        annullo << t.text;
    EXPECT_TRUE(annullo.contains(QStringLiteral(" R I C E V U T A   A N N U L L A T A ")));
    EXPECT_EQ(flags(senzaNumero), QStringLiteral("001"));
}

// Only deferred receipts are taken, ordered 2, 3, 10 by the number's value. The printer refuses
// the second page: 2/2005 is already "001" and 3/2005 stays "100", so a later batch resumes from
// 3/2005.
TEST_F(RicevuteLottoTest, DeferredReceiptsPrintOnceAndAFailureLeavesTheRestWaiting) {
    const qint64 a = receipt("2/2005", "2005-01-10", {{"stampadifferitaricevuta", 1}});
    const qint64 b = receipt("10/2005", "2005-01-11", {{"stampadifferitaricevuta", 1}});
    const qint64 c = receipt("3/2005", "2005-01-12", {{"stampadifferitaricevuta", 1}});
    receipt("4/2005", "2005-01-12");

    StampanteGuastaAl guasta(2);
    EXPECT_EQ(ids(payments::ricevuteDifferite(db())), std::vector<qint64>({a, c, b}));
    EXPECT_THROW(payments::stampaRicevuteLotto(db(), payments::ricevuteDifferite(db()), guasta),
                 platform::PrinterError);
    EXPECT_EQ(numbers(guasta), QStringList({"2/2005"}));
    EXPECT_EQ(flags(a), QStringLiteral("001"));
    EXPECT_EQ(flags(c), QStringLiteral("100"));

    // The second batch prints 3/2005 and 10/2005, and the third finds no receipt waiting.
    EXPECT_EQ(payments::stampaRicevuteLotto(db(), payments::ricevuteDifferite(db()), printer), 2);
    EXPECT_EQ(payments::stampaRicevuteLotto(db(), payments::ricevuteDifferite(db()), printer), 0);
    EXPECT_EQ(numbers(printer), QStringList({"3/2005", "10/2005"}));
}
