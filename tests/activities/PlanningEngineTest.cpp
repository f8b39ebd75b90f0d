/*
 * Exercises the planning engine with no windows or database: limits and palette set by
 * initialisation, the mapping of times and days to rows and columns, the two-lane shift board,
 * overlap and resource checks, place counting and the fill of a resource board from stored rows.
 * The Planning fixture gives each test a freshly initialised Pianificazione, with helpers that
 * place shifts by hand or write cells straight onto a standalone Tabellone, and righe reads a
 * column back as runs of rows. Rows are 5-minute slots with 8:00 on row 1, so 9:00 is row 13 and
 * 10:00 row 25. In every expectation here, the cell value of activity a's shift t is a × 100 + t,
 * so 101 is activity 1's shift 1. The last fixture checks the fill wrapper that shows a message
 * when resources run out.
 */
#include "Fixture.h"
#include "activities/FinestreComuni.h"
#include "activities/ModAttivita.h"

#include <gtest/gtest.h>

using namespace activities;

namespace {

QTime h(int ore, int minuti = 0) {
    return QTime(ore, minuti);
}

// Fresh tables with shifts placed by hand: (activity, shift, weekday, start, end, places, resources).
struct Planning : ::testing::Test {
    Pianificazione p;
    void SetUp() override { InizializzaDatiAttività(p); }
    // Writes straight into slot (a, t) of the shift table, with places defaulting to 0 and
    // resources to 1; giorno 0 is the Monday the tests' comments refer to.
    void turno(int a, int t, int giorno, QTime inizio, QTime fine, int posti = 0, int risorse = 1) {
        Turno& x = p.turno(a, t);
        x.Nome = QStringLiteral("T%1").arg(t);
        x.Giorno = static_cast<qint16>(giorno);
        x.Inizio = inizio;
        x.Fine = fine;
        x.Posti = static_cast<qint16>(posti);
        x.NumeroRisorse = static_cast<qint16>(risorse);
    }
    // The rows of a column holding `valore`, as "first-last" runs.
    QString righe(const Tabellone& b, int colonna, int valore) const {
        QStringList runs;
        int inizio = -1;
        // Scans one row past the last so that a run reaching kUltimaRiga is still closed and
        // reported. For example, cells 13..24 holding 101 give "13-24", and a column with no match
        // gives an empty string.
        for (int r = 0; r <= Tabellone::kUltimaRiga + 1; ++r) {
            const bool dentro = r <= Tabellone::kUltimaRiga && b.cella(r, colonna) == valore;
            if (dentro && inizio < 0)
                inizio = r;
            if (!dentro && inizio >= 0) {
                runs << QStringLiteral("%1-%2").arg(inizio).arg(r - 1);
                inizio = -1;
            }
        }
        return runs.join(QLatin1Char(','));
    }
    // A resource board of C columns per day with a shift written over columns [prima, prima + n).
    static void scrivi(Tabellone& b, int a, int t, QTime inizio, QTime fine, int prima, int n) {
        // The end row is excluded, so 10:00-11:00 writes rows 25 to 36, and a shift starting at
        // 11:00 shares no row with it.
        for (int r = CalcolaRigaOrario(inizio); r < CalcolaRigaOrario(fine); ++r)
            for (int c = prima; c < prima + n; ++c)
                b.imposta(r, c, valoreCella(a, t));
    }
};

TEST_F(Planning, InitialisationSetsLimitsDayNamesAndPalette) {
    EXPECT_EQ(p.NumeroMaxTurni, 80);
    EXPECT_EQ(p.NumeroMaxAttività, 20);
    EXPECT_EQ(p.NumeroMaxGruppiRisorse, 10);
    // Both name tables hold one entry more than their maxima, so activity numbers up to 20 and
    // group numbers up to 10 index them directly.
    EXPECT_EQ(p.NomiAttività.size(), 21u);
    EXPECT_EQ(p.NomiGruppiRisorse.size(), 11u);
    EXPECT_EQ(p.NomiGiorni[2], QStringLiteral("Mercoledì"));
    EXPECT_EQ(p.TavolozzaColori[8], 1);
    EXPECT_EQ(p.TavolozzaColori[1], 0xD187FB);
    EXPECT_EQ(coloreTavolozza(p.TavolozzaColori[7]), QColor(0xFF, 0x00, 0x06));
    // The shift board has 14 columns, two lanes for each of the seven days.
    EXPECT_EQ(p.TabelloneTurni.ultimaColonna(), 14);

    // A second initialisation empties the tables and leaves the shift board as it was.
    p.NomiAttività[3] = QStringLiteral("Yoga");
    p.turno(3, 1).Nome = QStringLiteral("Lunedì mattina");
    p.TabelloneTurni.imposta(13, 1, 301);
    // Reinitialising clears names and shifts but keeps the shift board's cell, so a caller must
    // reload the board itself.
    InizializzaDatiAttività(p);
    EXPECT_TRUE(p.NomiAttività[3].isEmpty());
    EXPECT_TRUE(p.turno(3, 1).Nome.isEmpty());
    EXPECT_EQ(p.TabelloneTurni.cella(13, 1), 301);
}

TEST_F(Planning, RowsOfTheDayRoundHalvesToEven) {
    const struct {
        QTime t;
        int riga;
    } casi[] = {{h(8), 1},
                {h(8, 5), 2},
                {h(9), 13},
                {h(22), 169},
                {QTime(8, 2, 30), 1}, // half a slot: to the even 0
                {QTime(8, 7, 30), 3}, // one and a half: to the even 2
                {h(7, 55), 0}};
    for (const auto& c : casi)
        EXPECT_EQ(CalcolaRigaOrario(c.t), c.riga) << c.t.toString().toStdString();
    // Sunday (6) maps to column 13, which is 6 × 2 + 1. Day 2 with 4 columns per day starts at
    // column 9, which is 2 × 4 + 1.
    EXPECT_EQ(CalcolaColonnaGiorno(6), 13);
    EXPECT_EQ(CalcolaColonnaRisorse(2, 4), 9);

    // A lone shift fills both Monday lanes, columns 1 and 2, over rows 13-24.
    turno(1, 1, 0, h(9), h(10));
    CaricaTabelloneTurni(p, 1);
    EXPECT_EQ(righe(p.TabelloneTurni, 1, 101), QStringLiteral("13-24"));
    EXPECT_EQ(righe(p.TabelloneTurni, 2, 101), QStringLiteral("13-24"));
}

TEST_F(Planning, ALaterOverlappingShiftTakesTheSecondLaneForTheWholeDay) {
    turno(1, 1, 0, h(9), h(11));  // A
    turno(1, 2, 0, h(10), h(12)); // B
    CaricaTabelloneTurni(p, 1);
    const Tabellone& b = p.TabelloneTurni;
    // A keeps lane 1 over rows 13-36 and B, overlapping from 10:00, gets lane 2 over rows 25-48.
    // A's copy in lane 2 is cleared on every row, not just where the two overlap.
    EXPECT_EQ(righe(b, 1, 101), QStringLiteral("13-36"));
    EXPECT_EQ(righe(b, 2, 102), QStringLiteral("25-48"));
    EXPECT_EQ(righe(b, 2, 101), QString()) << "A's copy in lane 2 is gone from the whole day";
    EXPECT_EQ(righe(b, 1, 102), QString());
    EXPECT_EQ(righe(b, 3, 101), QString()) << "Tuesday untouched";
}

TEST_F(Planning, AtMostTwoShiftsOfAnActivityAtOnce) {
    struct Caso {
        const char* nome;
        std::vector<std::tuple<int, QTime, QTime>> esistenti; // shift number, start, end on Monday
        int numero;
        QTime inizio, fine;
        bool ammesso;
    };
    // A shift may overlap at most one other shift of its activity. Touching ends do not overlap
    // because end rows are excluded, but 9:00-10:05 reaches row 25, the first row of both others,
    // so it is refused. Shift 2 checked against its own earlier cells is allowed.
    const std::vector<Caso> casi = {
        {"third shift inside both", {{1, h(9), h(11)}, {2, h(10), h(12)}}, 3, h(10, 30), h(11), false},
        {"third shift where lane 1 is free", {{1, h(9), h(11)}, {2, h(10), h(12)}}, 3, h(11), h(12), true},
        {"B moved earlier over its own cells",
         {{1, h(9), h(11)}, {2, h(10), h(12)}},
         2,
         h(10, 15),
         h(12),
         true},
        {"ending where two others begin", {{1, h(10), h(11)}, {2, h(10), h(11)}}, 3, h(9), h(10), true},
        {"beginning where two others end", {{1, h(9), h(10)}, {2, h(9), h(10)}}, 3, h(10), h(11), true},
        {"one slot into two others", {{1, h(10), h(11)}, {2, h(10), h(11)}}, 3, h(9), h(10, 5), false},
        {"another weekday", {{1, h(9), h(11)}, {2, h(10), h(12)}}, 3, h(10), h(11), true},
    };
    for (const Caso& c : casi) {
        // The fixture's p is shared across cases, so each case starts from a fresh initialisation
        // before placing activity 4's Monday shifts.
        InizializzaDatiAttività(p);
        for (const auto& [t, s, e] : c.esistenti)
            turno(4, t, 0, s, e);
        // Only the weekday case checks Tuesday, where Monday's two shifts do not count.
        const int giorno = std::string(c.nome) == "another weekday" ? 1 : 0;
        EXPECT_EQ(VerificaSovrapposizioneTurno(p, 4, c.numero, giorno, c.inizio, c.fine), c.ammesso)
            << c.nome;
    }
}

TEST_F(Planning, ResourceBlocksLeaveOtherActivitiesOut) {
    const int C = 4; // a group of 2 resources
    // Two resources give C = 4 columns per day, so the board has 28 columns and Monday is columns
    // 1 to 4.
    Tabellone b(7 * C);
    scrivi(b, 1, 1, h(10), h(11), 1, 3); // activity 1 takes columns 1-3 on Monday
    // The last argument counts adjacent columns needed within the day's block, and cells of the
    // asking activity count as free, which is why activity 1 may take all 4.
    EXPECT_FALSE(VerificaRisorseDisponibili(b, 2, 0, h(10), h(11), 2)) << "1-2, 2-3 and 3-4 are taken";
    EXPECT_TRUE(VerificaRisorseDisponibili(b, 2, 0, h(10), h(11), 1)) << "column 4 is free";
    EXPECT_TRUE(VerificaRisorseDisponibili(b, 1, 0, h(10), h(11), 4))
        << "the same activity's columns are free";
    EXPECT_TRUE(VerificaRisorseDisponibili(b, 2, 0, h(11), h(12), 4)) << "back to back";
    EXPECT_TRUE(VerificaRisorseDisponibili(b, 2, 0, h(9), h(10), 4));
    EXPECT_TRUE(VerificaRisorseDisponibili(b, 2, 1, h(10), h(11), 4)) << "Tuesday";
    EXPECT_FALSE(VerificaRisorseDisponibili(b, 2, 0, h(8), h(12), 5)) << "more than the day's columns";
    // VerificaColonneLibere checks a single given start column: two columns from column 3 include
    // the taken 3, while column 4 alone is free.
    EXPECT_FALSE(VerificaColonneLibere(b, 2, 0, h(10), h(11), 3, C, 2));
    EXPECT_TRUE(VerificaColonneLibere(b, 2, 0, h(10), h(11), 4, C, 1));
}

TEST_F(Planning, PlacesCountEachShiftOncePerRow) {
    const int C = 4;
    p.GruppiAttività[1] = 1;
    p.GruppiAttività[2] = 1;
    turno(1, 1, 0, h(10), h(11), 10); // X
    turno(2, 1, 0, h(10), h(11), 5);  // Y
    turno(2, 2, 0, h(11), h(12), 7);  // Z, after Y
    Tabellone b(7 * C);
    scrivi(b, 1, 1, h(10), h(11), 1, 2);
    scrivi(b, 2, 1, h(10), h(11), 3, 2);
    scrivi(b, 2, 2, h(11), h(12), 1, 2);
    // X and Y share rows 25-36 on separate columns, so that row sums to 15. Z begins at row 37, so
    // no row holds Y and Z together, and 9-12 still peaks at 15: the largest row, not the total.
    EXPECT_EQ(CalcolaPostiOccupati(p, b, 0, h(10), h(11), C), 15);
    EXPECT_EQ(CalcolaPostiOccupati(p, b, 0, h(9), h(12), C), 15) << "the largest row";
    EXPECT_EQ(CalcolaPostiOccupati(p, b, 0, h(11), h(12), C), 7) << "back-to-back places do not add up";
    EXPECT_EQ(CalcolaPostiOccupati(p, b, 0, h(12), h(13), C), 0);

    // One shift on columns 1 and 3 with a free column between is still counted once.
    Tabellone buchi(7 * C);
    scrivi(buchi, 1, 1, h(10), h(11), 1, 1);
    scrivi(buchi, 1, 1, h(10), h(11), 3, 1);
    EXPECT_EQ(CalcolaPostiOccupati(p, buchi, 0, h(10), h(11), C), 10);

    // With a limit of 17, 15 used plus 2 more fits exactly and 3 more is refused; a limit of 0
    // accepts any request.
    p.PostiGruppiRisorse[1] = 17;
    EXPECT_TRUE(VerificaPostiGruppo(p, b, 1, 0, h(10), h(11), C, 2));
    EXPECT_FALSE(VerificaPostiGruppo(p, b, 1, 0, h(10), h(11), C, 3));
    p.PostiGruppiRisorse[1] = 0; // no limit
    EXPECT_TRUE(VerificaPostiGruppo(p, b, 1, 0, h(10), h(11), C, 32000));
}

TEST_F(Planning, SixteenBitOverflowIsAnErrorNotAWrap) {
    const int C = 4;
    // Two shifts of 30000 places in one row sum past the 16-bit maximum of 32767, so the count
    // throws kErroreOverflow instead of wrapping. The same happens in VerificaPostiGruppo with
    // 30000 used plus 5000 asked.
    turno(1, 1, 0, h(10), h(11), 30000);
    turno(2, 1, 0, h(10), h(11), 30000);
    Tabellone b(7 * C);
    scrivi(b, 1, 1, h(10), h(11), 1, 2);
    scrivi(b, 2, 1, h(10), h(11), 3, 2);
    try {
        CalcolaPostiOccupati(p, b, 0, h(10), h(11), C);
        FAIL() << "no overflow reported";
    } catch (const ErrorePianificazione& e) {
        EXPECT_EQ(e.number(), kErroreOverflow);
    }
    p.GruppiAttività[1] = 1;
    p.PostiGruppiRisorse[1] = 100;
    Tabellone uno(7 * C);
    scrivi(uno, 1, 1, h(10), h(11), 1, 2);
    EXPECT_THROW(VerificaPostiGruppo(p, uno, 1, 0, h(10), h(11), C, 5000), ErrorePianificazione);
    // A row index past the board throws rather than reading a cell.
    EXPECT_THROW(b.cella(289, 1), ErrorePianificazione);
}

TEST_F(Planning, ResourceBoardFillPlacesEachShiftOnTheFirstFreeBlock) {
    // One resource (C = 2): activity 2's 9-10 then activity 1's 10-11, both on both columns.
    turno(1, 1, 0, h(10), h(11));
    turno(2, 1, 0, h(9), h(10));
    turno(3, 1, 0, h(9), h(12)); // another group's shift is passed over
    // Each row starts with activity then shift. The third row's last field, 2, differs from the
    // group 1 being filled, and that row's shift gets no cell.
    const std::vector<RigaTurno> stored = {{1, 1, 2, 1}, {2, 1, 2, 1}, {3, 1, 2, 2}};
    Tabellone b;
    EXPECT_TRUE(CaricaOccupazioneTabelloneRisorse(p, b, 1, 2, stored));
    // The board is sized from C = 2, giving 14 columns for the week.
    EXPECT_EQ(b.ultimaColonna(), 14);
    EXPECT_EQ(righe(b, 1, 201), QStringLiteral("13-24"));
    EXPECT_EQ(righe(b, 2, 101), QStringLiteral("25-36"));

    // A shift needing no resource fits and takes no cell.
    turno(4, 1, 0, h(10), h(11));
    // A row whose third field is 0 leaves activity 4 with no cell in any column, and the fill
    // still reports success.
    EXPECT_TRUE(CaricaOccupazioneTabelloneRisorse(p, b, 1, 2, {{1, 1, 2, 1}, {4, 1, 0, 1}}));
    for (int c = 0; c <= b.ultimaColonna(); ++c)
        EXPECT_EQ(righe(b, c, 401), QString());
}

// The board window's fill: the message, and the board as far as it was filled.
class ResourceBoardMessage : public Fixture {};

TEST_F(ResourceBoardMessage, ExhaustedResourcesShowTheMessageAndKeepTheFirstShift) {
    Pianificazione p;
    InizializzaDatiAttività(p);
    for (int a : {1, 2}) {
        Turno& t = p.turno(a, 1);
        t.Nome = QStringLiteral("Mattina");
        t.Inizio = h(10);
        t.Fine = h(11);
    }
    Tabellone b;
    dialogs.expectMessage(QString::fromUtf8(
        "Errore imprevisto in  CaricaOccupazioneTabelloneRisorse. Superata disponibilità risorse."));
    // Activity 1 takes 3 of the 4 columns at 10:00 and activity 2 asks for 2, but only one is
    // left. The fill shows the message once and stops, so row 25 keeps 101 in columns 1-3 and
    // column 4 stays empty.
    caricaOccupazioneConAvviso(p, b, 1, 4, {{1, 1, 3, 1}, {2, 1, 2, 1}});
    EXPECT_EQ(dialogs.messages().size(), 1u);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(b.cella(25, c), 101);
    EXPECT_EQ(b.cella(25, 4), 0) << "the second shift is not placed";

    // Without the clash nothing is shown.
    caricaOccupazioneConAvviso(p, b, 1, 4, {{1, 1, 2, 1}, {2, 1, 2, 1}});
    // The second fill reuses the same board and column 3 now holds 201, so the earlier placement
    // there does not survive a new fill.
    EXPECT_EQ(b.cella(25, 3), 201);
}

} // namespace
