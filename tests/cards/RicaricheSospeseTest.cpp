// What a prepaid recharge left in suspense becomes, given the credit its card holds.
#include "cards/RicaricheSospese.h"

#include <gtest/gtest.h>

using namespace cards;
using platform::Icon;
using platform::Money;

TEST(RicaricheSospeseTest, TheCardsCreditDecidesWhetherTheRecordedRowIsAdded) {
    const struct {
        const char* name;
        std::array<int, 3> former;
        // Cents. The former bytes 0x00 0x03 0xE8 hold 1000, so 16000 means a recharge of 15000.
        qint64 expected; // cents
        qint64 read;     // cents
        // Whether the recorded row is added.
        bool added;
        Icon icon;
    } cases[] = {
        {"new credit", {0x00, 0x03, 0xE8}, 16000, 16000, true, Icon::Information},
        {"former credit", {0x00, 0x03, 0xE8}, 16000, 1000, false, Icon::Information},
        {"first byte written", {0x00, 0x03, 0xE8}, 71000, 66536, false, Icon::Critical},
        {"two bytes written", {0x00, 0x03, 0xE8}, 71000, 71144, false, Icon::Critical},
        {"emptied since", {0x00, 0x03, 0xE8}, 16000, 0, false, Icon::Critical},
        {"bytes never written read as nothing", {0xFF, 0xFF, 0xFF}, 15000, 0, false, Icon::Information},
        {"the new credit written over blank bytes",
         {0xFF, 0xFF, 0xFF},
         15000,
         15000,
         true,
         Icon::Information},
        // A recharge of nothing: card and row agree whichever way it went.
        {"nothing recharged", {0x00, 0x03, 0xE8}, 1000, 1000, true, Icon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RicaricaSospesa r;
        r.bytePrima = c.former;
        r.creditoNuovo = Money::fromCents(c.expected);
        // The row's amount is the new credit minus the credit the former bytes hold.
        r.riga.Importo = r.creditoNuovo - r.creditoPrima();
        r.riga.Data = QDate(2024, 3, 1);
        // The credit read from the card decides whether to add the row and which icon to show.
        const EsitoSospesa e = esitoRicaricaSospesa(r, Money::fromCents(c.read));
        EXPECT_EQ(e.registra, c.added);
        EXPECT_EQ(e.icona, c.icon);
    }
}
