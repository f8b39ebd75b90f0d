// The receipt of one payment on the recording printer: the placing rule, the items, the blocks and
// the copies.
#include "PaymentsFixture.h"
#include "Reference.h"

#include "payments/Ricevute.h"
#include "payments/StampaRicevuta.h"

#include <QFile>

namespace {

// Layout positions are in millimetres and the device records twips, so each expected coordinate
// below is millimetres times this factor.
constexpr double mm = platform::kTwipsPerMillimetre;
// Height of one printed line on the recording device; the service block's spacing is checked in
// multiples of it.
constexpr double riga = platform::RecordingPrintDevice::kLineHeight;

} // namespace

// Each test writes a layout into the database, prints one payment's receipt to the recording
// printer and inspects the texts of the last page it got.
class StampaRicevutaTest : public PaymentsFixture {
protected:
    void print(qint64 id, const QString& kind = QStringLiteral("rata")) {
        payments::StampaRicevutaPagamento(db(), id, kind, printer);
    }
    // Reads the last recorded page, so call it only after a print has ended at least one page.
    const std::vector<platform::PrintedText>& page() const { return printer.pages.back(); }
    // The n-th text of the page that reads `text`.
    const platform::PrintedText* find(const QString& text, int n = 0) const {
        // n counts down on every matching text, so n = 1 skips the first match and returns the
        // second; with fewer matches the result is null.
        for (const auto& t : page())
            if (t.text == text && n-- == 0)
                return &t;
        return nullptr;
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& t : page())
            out << t.text;
        return out;
    }
};

TEST_F(StampaRicevutaTest, ItemsArePlacedFromThePaperEdgeLessTheMargins) {
    setLayout({{"MargineStampa_x", 5},
               {"MargineStampa_y", 4},
               {"Importo_x", 150},
               {"Importo_y", 60},
               {"TipoDocumento_x", 0},
               {"TipoDocumento_y", 20},
               {"DataRicevuta_x", 12.5},
               {"DataRicevuta_y", 13.5},
               {"SecondaRicevuta_y", 148}});
    print(addReceiptPayment());
    ASSERT_EQ(printer.pages.size(), 1u);
    const auto* importo = find(QStringLiteral("50,00"));
    ASSERT_TRUE(importo);
    EXPECT_DOUBLE_EQ(importo->x, 145 * mm);
    EXPECT_DOUBLE_EQ(importo->y, 56 * mm);
    const auto* seconda = find(QStringLiteral("50,00"), 1);
    ASSERT_TRUE(seconda);
    EXPECT_DOUBLE_EQ(seconda->y, 204 * mm); // the second copy, 148 mm lower
    const auto* tipo = find(QStringLiteral("RICEVUTA"));
    ASSERT_TRUE(tipo);
    EXPECT_DOUBLE_EQ(tipo->x, -5 * mm); // outside the printable area, not corrected
    EXPECT_DOUBLE_EQ(tipo->y, 16 * mm);
    const auto* data = find(QStringLiteral("14/03/2025"));
    ASSERT_TRUE(data);
    EXPECT_DOUBLE_EQ(data->x, (12 - 5) * mm); // halves to the even whole number
    EXPECT_DOUBLE_EQ(data->y, (14 - 4) * mm);
    EXPECT_EQ(texts().count(QStringLiteral("RICEVUTA")), 2);
    EXPECT_FALSE(texts().contains(QStringLiteral("58/2025"))); // number at 0/0: left out
}

// With every position zero no text is drawn, yet one page is still recorded because the print ends
// its document.
TEST_F(StampaRicevutaTest, AllPositionsZeroDrawNothingButEndTheDocument) {
    setLayout({});
    print(addReceiptPayment());
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_TRUE(page().empty());
}

// The kind matches regardless of case, so "IsCrIzIoNe" acts as enrolment. A rate prints the
// service and the rate's name, and an enrolment prints one line with the period's end as
// dd/MM/yyyy. An annulled receipt adds a spaced banner after the tax lines.
TEST_F(StampaRicevutaTest, TheServiceBlockByKind) {
    setLayout({{"Servizio_x", 30}, {"Servizio_y", 100}});
    struct Caso {
        const char* tipo;
        int annullata;
        QStringList righe;
    };
    const QStringList tasse = {QStringLiteral("       ESENTE IVA"), QStringLiteral("   Art. 10 DPR 633/72)")};
    const Caso casi[] = {
        {"rata", 0, QStringList{"Sala pesi", "Rata 3"} + tasse},
        {"IsCrIzIoNe", 0, QStringList{"Iscrizione fino a 31/12/2025"} + tasse},
        {"rata", 1,
         QStringList{"Sala pesi", "Rata 3"} + tasse + QStringList{" R I C E V U T A   A N N U L L A T A "}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        print(
            addReceiptPayment(
                {{"tipo_rata", "Rata 3"}, {"fineperiodo", "2025-12-31"}, {"Ricevutaannullata", c.annullata}}),
            QLatin1String(c.tipo));
        EXPECT_EQ(texts(), c.righe);
        // Four empty lines before the tax lines, four more before the banner; all at the block's x.
        const auto& p = page();
        const double primo = p.front().y;
        // The first tax line follows the content lines and four empty ones. With one content line
        // (enrolment, 3 lines in all) that is 1 + 4 = 5 lines below the first text; with two it is
        // 6.
        const int dopo = c.righe.size() == 3 ? 5 : 6;
        EXPECT_DOUBLE_EQ(find(tasse.front())->y, primo + dopo * riga);
        if (c.annullata) {
            // The banner sits four empty lines plus one below the last tax line.
            EXPECT_DOUBLE_EQ(p.back().y, find(tasse.back())->y + 5 * riga);
        }
        // No margins are set, so every line of the block stays at the block's own 30 mm.
        for (const auto& t : p)
            EXPECT_DOUBLE_EQ(t.x, 30 * mm);
    }
}

// Not paid is due minus paid, 1250 - 1260.50 = -10.50, printed with its sign; receipt amounts
// carry no thousands separator.
TEST_F(StampaRicevutaTest, PaidAboveDuePrintsANegativeAmountNotPaid) {
    setLayout({{"NonPagato_x", 10}, {"NonPagato_y", 10}, {"Pagato_x", 50}, {"Pagato_y", 10}});
    print(addReceiptPayment({{"Importo", 1260.5}, {"ImportoNormale", 1250}}));
    EXPECT_EQ(texts(), (QStringList{"-10,50", "1260,50"}));
}

// Both receipts are saved as PDF for viewing. Only the annulled one, being the last page, is
// compared with the reference dump.
TEST_F(StampaRicevutaTest, AWholeReceiptInTwoCopies) {
    setLayout(
        {{"MargineStampa_x", 5},  {"MargineStampa_y", 4}, {"TipoDocumento_x", 120},  {"TipoDocumento_y", 15},
         {"DataRicevuta_x", 120}, {"DataRicevuta_y", 22}, {"NumeroRicevuta_x", 160}, {"NumeroRicevuta_y", 22},
         {"Emittente_x", 20},     {"Emittente_y", 15},    {"Intestatario_x", 110},   {"Intestatario_y", 35},
         {"Servizio_x", 20},      {"Servizio_y", 70},     {"Importo_x", 150},        {"Importo_y", 70},
         {"Dovuto_x", 150},       {"Dovuto_y", 100},      {"NonPagato_x", 150},      {"NonPagato_y", 108},
         {"Pagato_x", 150},       {"Pagato_y", 116},      {"SecondaRicevuta_y", 148}});
    print(addReceiptPayment({{"numeroricevuta", "58/2025"}, {"Importo", 40}}));
    savePdf(page(), "ricevuta-due-copie");
    print(addReceiptPayment({{"numeroricevuta", "58/2025"}, {"Importo", 40}, {"Ricevutaannullata", 1}}));
    savePdf(page(), "ricevuta-annullata");
    EXPECT_TRUE(matchesReference(platform::RecordingPrintDevice::dump(page()),
                                 referencePath(__FILE__, QStringLiteral("ricevuta_due_copie.txt"))));
}

TEST_F(StampaRicevutaTest, AFailureSendsNothing) {
    setLayout({{"Importo_x", 150}, {"Importo_y", 60}});
    // A NULL or non-numeric position fails the layout read with ErroreRicevuta. With the layout
    // valid again, a missing printer throws PrinterError, and none of the three attempts records a
    // page.
    exec(QStringLiteral("UPDATE Varie SET Pagato_x = NULL"));
    EXPECT_THROW(print(addReceiptPayment()), payments::ErroreRicevuta);
    exec(QStringLiteral("UPDATE Varie SET Pagato_x = 'abc'"));
    EXPECT_THROW(print(addReceiptPayment()), payments::ErroreRicevuta);
    setLayout({{"Importo_x", 150}, {"Importo_y", 60}});
    printer.noPrinter = true;
    EXPECT_THROW(print(addReceiptPayment()), platform::PrinterError);
    EXPECT_TRUE(printer.pages.empty());
}

// A PDF device takes the recording printer's place; the written file must begin with the PDF
// header.
TEST_F(StampaRicevutaTest, APdfFileHoldsThePage) {
    setLayout({{"TipoDocumento_x", 20}, {"TipoDocumento_y", 20}});
    const QString file = path(QStringLiteral("ricevuta.pdf"));
    platform::PdfPrintDevice pdf(file);
    payments::StampaRicevutaPagamento(db(), addReceiptPayment(), QStringLiteral("rata"), pdf);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}
