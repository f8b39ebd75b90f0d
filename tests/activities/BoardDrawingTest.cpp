// The weekly board's drawing and rules on a grid in memory: layouts, shifts by colour, lanes, marks,
// the resource grid's blocks, and the plain rules of the window (filter, details, defaults, sizes).
#include "ActivitiesFixture.h"
#include "activities/DisegnoTabellone.h"
#include "activities/RegoleTabellone.h"

using namespace activities;

namespace {

// Each test gets a fresh planning p and an in-memory grid g; the drawing functions read shifts
// from p and write colours, texts and merges into g.
class BoardDrawing : public ::testing::Test {
protected:
    void SetUp() override { InizializzaDatiAttività(p); }
    // Overwrites the slot that p.turno(a, t) returns, fields in the order name, empty code, day,
    // start, end, seats, enrolled and resources, each narrowed to qint16.
    void turno(int a, int t, int giorno, QTime s, QTime e, int posti = 10, int iscritti = 3,
               int risorse = 1) {
        Turno& x = p.turno(a, t);
        x = {QStringLiteral("T%1").arg(t),
             QString(),
             static_cast<qint16>(giorno),
             s,
             e,
             static_cast<qint16>(posti),
             static_cast<qint16>(iscritti),
             static_cast<qint16>(risorse)};
    }
    // The colours of rows [da, a] of a column, one value when they are all alike, else -2.
    qint32 colori(int colonna, int da, int a) const {
        // The first row's colour is the reference; the first row that differs makes the result -2,
        // for example rows 13-24 of a lane whose band alternates.
        const qint32 primo = g.sfondo(da, colonna);
        for (int r = da; r <= a; ++r)
            if (g.sfondo(r, colonna) != primo)
                return -2;
        return primo;
    }
    // A merge counts only when all four of its coordinates match exactly, so a wider or shifted
    // merge over the same cell does not.
    bool unito(int riga, int colonna, int righe, int colonne) const {
        for (const auto& u : g.unioni())
            if (u.riga == riga && u.colonna == colonna && u.righe == righe && u.colonne == colonne)
                return true;
        return false;
    }
    Pianificazione p;
    GrigliaMemoria g;
};

// 168 rows of five minutes under the header: each half-hour label covers six rows, so 08.00 spans
// rows 1-6 and 21.30 spans rows 163-168; 15 columns are the time column plus two lanes for each of
// the seven days.
TEST_F(BoardDrawing, ShiftGridLayoutHasTimeLabelsDayTitlesAndBands) {
    ImpostaTabelloneTurni(p, g);
    EXPECT_EQ(g.righe(), 169);
    EXPECT_EQ(g.colonne(), 15);
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(g.testo(r, 0), QStringLiteral("08.00"));
    EXPECT_EQ(g.testo(163, 0), QStringLiteral("21.30"));
    EXPECT_EQ(g.testo(168, 0), QStringLiteral("21.30"));
    EXPECT_TRUE(unito(1, 0, 6, 1));
    EXPECT_TRUE(unito(163, 0, 6, 1));
    EXPECT_EQ(g.testo(0, 13), QStringLiteral("Domenica"));
    EXPECT_TRUE(unito(0, 13, 1, 2));
    // The bands alternate every six rows: C8C8C8 on rows 1-6, D0D0D0 on rows 7-12.
    EXPECT_EQ(colori(1, 1, 6), 0xC8C8C8);
    EXPECT_EQ(colori(14, 7, 12), 0xD0D0D0);
    EXPECT_EQ(g.sfondo(0, 1), kNessunColore) << "the header takes no band";
    // Only labels are merged: never a cell of the shift columns below the header.
    for (const auto& u : g.unioni())
        EXPECT_TRUE(u.riga == 0 || u.colonna == 0);
}

TEST_F(BoardDrawing, AShiftIsGreenOrRedOnItsFirstRowAndBlueBelowOverBothLanes) {
    // With 10 seats, 3 enrolled leaves room and gives green, while 10 enrolled fills the shift and
    // gives red; only the first row shows this.
    for (const auto& [iscritti, primaRiga] : {std::pair{3, kVerde}, std::pair{10, kRosso}}) {
        turno(1, 1, 0, QTime(9, 0), QTime(10, 0), 10, iscritti);
        ImpostaTabelloneTurni(p, g);
        PresentaTurniAttività(p, g, 1, {}, false);
        // A 9-10 shift runs from row 13 (09.00 is 12 five-minute rows after row 1) to row 24, and
        // both lanes hold the code 101, which is 100 times the activity plus the shift.
        for (int c : {1, 2}) {
            EXPECT_EQ(g.sfondo(13, c), primaRiga) << iscritti;
            EXPECT_EQ(colori(c, 14, 24), kBlu);
            EXPECT_EQ(g.sfondo(25, c), 0xC8C8C8) << "10.00 is free again";
            EXPECT_EQ(p.TabelloneTurni.cella(13, c), 101);
            EXPECT_EQ(p.TabelloneTurni.cella(24, c), 101);
            EXPECT_EQ(p.TabelloneTurni.cella(25, c), 0);
        }
    }
}

// A covers rows 13-36 in lane 1, B covers rows 25-48 in lane 2; neither can widen, so lane 2 keeps
// its bands above row 25 and lane 1 below row 36.
TEST_F(BoardDrawing, OverlappingShiftsTakeALaneEachAndOnlyFreeLanesAreWidened) {
    // A 9-11 and B 10-12 of one activity: each finds the other lane taken.
    turno(1, 1, 0, QTime(9, 0), QTime(11, 0));
    turno(1, 2, 0, QTime(10, 0), QTime(12, 0));
    ImpostaTabelloneTurni(p, g);
    PresentaTurniAttività(p, g, 1, {}, false);
    EXPECT_EQ(colori(1, 14, 36), kBlu);
    EXPECT_EQ(g.sfondo(37, 1), coloreFascia(37));
    EXPECT_EQ(g.sfondo(25, 2), kVerde);
    EXPECT_EQ(colori(2, 26, 48), kBlu);
    EXPECT_EQ(colori(2, 13, 24), -2) << "A's old copy in lane 2 gave back its bands";
    EXPECT_EQ(g.sfondo(13, 2), coloreFascia(13));
    EXPECT_EQ(p.TabelloneTurni.cella(13, 2), 0);
    EXPECT_EQ(p.TabelloneTurni.cella(48, 1), 0);

    // 9-10 and 11-12 both widen.
    p.turno(1, 2).Inizio = QTime(11, 0);
    // Once B starts at 11.00 (row 37) the two no longer overlap, so each spreads over both lanes:
    // 101 up to row 36, 102 from row 37.
    ImpostaTabelloneTurni(p, g);
    PresentaTurniAttività(p, g, 1, {}, false);
    EXPECT_EQ(p.TabelloneTurni.cella(13, 2), 101);
    EXPECT_EQ(p.TabelloneTurni.cella(37, 2), 102);
    EXPECT_EQ(colori(2, 38, 48), kBlu);
}

TEST_F(BoardDrawing, MarksFollowTheBoardOnBothGrids) {
    turno(1, 1, 0, QTime(9, 0), QTime(10, 0));
    ImpostaTabelloneTurni(p, g);
    PresentaTurniAttività(p, g, 1, {{1, {QStringLiteral("-01-"), false}}}, false);
    // Row 14, the shift's second row, carries the member's mark for shift 1 found in "-01-".
    EXPECT_EQ(g.sfondo(14, 1), kBianco) << "the member's mark is drawn before widening and copied";
    EXPECT_EQ(g.sfondo(14, 2), kBianco);
    // With the flag false the row goes back to the shift's blue even though white is passed; with
    // it true the passed colour is drawn, and both lanes follow.
    Marcaturno(p, g, false, 1, 1, false, 2, kBianco);
    EXPECT_EQ(g.sfondo(14, 1), kBlu);
    EXPECT_EQ(g.sfondo(14, 2), kBlu);
    Marcaturno(p, g, false, 1, 1, true, 2, kGiallo);
    EXPECT_EQ(g.sfondo(14, 1), kGiallo);
    EXPECT_EQ(g.sfondo(14, 2), kGiallo);
    // Future planning, unconfirmed: yellow.
    ImpostaTabelloneTurni(p, g);
    PresentaTurniAttività(p, g, 1, {{1, {QStringLiteral("-01-"), false}}}, true);
    EXPECT_EQ(g.sfondo(14, 1), kGiallo);
    ImpostaTabelloneTurni(p, g);
    PresentaTurniAttività(p, g, 1, {{1, {QStringLiteral("-01-"), true}}}, true);
    EXPECT_EQ(g.sfondo(14, 1), kBianco);

    // Resource grid: activity 2's shift stands on columns 3-4 behind activity 1's; its mark is found
    // there, and taken off again in the activity's own colour.
    p.ColoriAttività[1] = 3;
    p.ColoriAttività[2] = 5;
    turno(2, 7, 0, QTime(9, 0), QTime(10, 0), 10, 3, 2);
    p.turno(1, 1).NumeroRisorse = 2;
    // Four columns a day: activity 1 needs 2 resources and takes columns 1-2, so activity 2's
    // shift lands on columns 3-4, which the code 207 shows.
    const std::vector<RigaTurno> righe{{1, 1, 2, 1}, {2, 7, 2, 1}};
    ImpostaTabelloneRisorse(p, g, 4);
    // Returns true here because both shifts found a block.
    ASSERT_TRUE(PresentaStatoRisorse(p, g, 1, 4, righe, {}));
    EXPECT_EQ(p.TabelloneRisorse.cella(13, 3), 207);
    Marcaturno(p, g, true, 2, 7, true, 2, kBianco);
    EXPECT_EQ(g.sfondo(14, 3), kBianco);
    EXPECT_EQ(g.sfondo(14, 4), kBianco);
    EXPECT_EQ(g.sfondo(14, 2), p.TavolozzaColori[3]) << "activity 1's shift is not touched";
    Marcaturno(p, g, true, 2, 7, false, 2, kBianco);
    EXPECT_EQ(g.sfondo(14, 3), p.TavolozzaColori[5]);
}

// 1 + 7 × 4 = 29 columns, the last being 28, and Sunday's title merges one row across its four
// columns 25-28.
TEST_F(BoardDrawing, ResourceGridPlacesBlocksStopsWhenADayIsFullAndMarksEnrolments) {
    ImpostaTabelloneRisorse(p, g, 4);
    EXPECT_EQ(g.colonne(), 29);
    EXPECT_EQ(p.TabelloneRisorse.ultimaColonna(), 28);
    EXPECT_EQ(g.testo(0, 25), QStringLiteral("Domenica"));
    EXPECT_TRUE(unito(0, 25, 1, 4));

    for (int a : {1, 2, 3})
        p.ColoriAttività[static_cast<size_t>(a)] = static_cast<qint16>(a);
    turno(1, 7, 0, QTime(9, 0), QTime(10, 0), 10, 3, 2);
    turno(2, 1, 0, QTime(9, 0), QTime(10, 0), 10, 3, 1);
    turno(3, 1, 0, QTime(9, 0), QTime(10, 0), 10, 3, 2);
    // Activities 1, 2 and 3 need 2, 1 and 2 resources in four columns: 2 + 1 leaves only column 4,
    // so activity 3 is not placed and the call returns false.
    const std::vector<RigaTurno> righe{{1, 7, 2, 1}, {2, 1, 1, 1}, {3, 1, 2, 1}};
    // The mark is found only when the number itself is in the list: "-03-07-" holds shift 7 and
    // paints row 14 white, while "-17-" does not hold it.
    for (const auto& [turni, bianco] : {std::pair{"-03-07-", true}, std::pair{"-17-", false}}) {
        ImpostaTabelloneRisorse(p, g, 4);
        EXPECT_FALSE(PresentaStatoRisorse(p, g, 1, 4, righe, {{1, {QString::fromLatin1(turni), false}}}));
        for (int c : {1, 2}) {
            EXPECT_EQ(p.TabelloneRisorse.cella(13, c), 107);
            EXPECT_EQ(g.sfondo(13, c), kVerde);
            EXPECT_EQ(g.sfondo(14, c), bianco ? kBianco : p.TavolozzaColori[1]) << turni;
            EXPECT_EQ(g.sfondo(15, c), p.TavolozzaColori[1]);
        }
        EXPECT_EQ(p.TabelloneRisorse.cella(13, 3), 201);
        EXPECT_EQ(p.TabelloneRisorse.cella(13, 4), 0) << "activity 3 found no block";
        EXPECT_EQ(g.sfondo(13, 4), coloreFascia(13));
    }
    EXPECT_EQ(messaggioSuperataDisponibilità(), QString::fromUtf8("Superata disponibilità risorse"));

    // Two shifts of one activity at once share the block, the later over the earlier.
    turno(1, 8, 0, QTime(9, 0), QTime(10, 0), 10, 3, 2);
    // The second shift of activity 1 takes the same columns 1-2 rather than looking for new ones,
    // so column 3 stays free and the call succeeds.
    ImpostaTabelloneRisorse(p, g, 4);
    EXPECT_TRUE(PresentaStatoRisorse(p, g, 1, 4, {{1, 7, 2, 1}, {1, 8, 2, 1}}, {}));
    EXPECT_EQ(p.TabelloneRisorse.cella(13, 1), 108);
    EXPECT_EQ(p.TabelloneRisorse.cella(13, 3), 0);
}

// Entries count as whole numbers: 7 is allowed in "17-7------", but 1 is not, even though it
// appears inside 17; "0" and the empty list allow nothing.
TEST(BoardRules, MemberFilterLooksForTheNumbersThemselves) {
    struct Caso {
        const char* lista;
        int numero;
        bool consentita;
    };
    for (const Caso& c :
         {Caso{"3-7------", 3, true}, Caso{"3-7------", 7, true}, Caso{"3-7------", 13, false},
          Caso{"17-7------", 17, true}, Caso{"17-7------", 7, true}, Caso{"17-7------", 1, false},
          Caso{"0", 0, false}, Caso{"0", 3, false}, Caso{"", 3, false}})
        EXPECT_EQ(attivitàConsentita(QString::fromLatin1(c.lista), c.numero), c.consentita)
            << c.lista << " " << c.numero;
}

// The start comes from the row (row 1 is 08.00, row 13 is 09.00) and the end is set equal to it.
TEST(BoardRules, NewShiftDefaultsFromTheCellClicked) {
    Pianificazione p;
    InizializzaDatiAttività(p);
    p.GruppiAttività[3] = 2;
    struct Caso {
        bool risorse;
        int riga, colonna;
        QTime inizio;
        int giorno;
    };
    // Day from column: in the shift grid columns 1-2 are Monday (0) and 13-14 are Sunday (6); in
    // the resource grid, at four columns a day, 1-4 give day 0 and 5-8 give day 1.
    for (const Caso& c : {Caso{false, 1, 1, QTime(8, 0), 0}, Caso{false, 13, 2, QTime(9, 0), 0},
                          Caso{false, 13, 13, QTime(9, 0), 6}, Caso{false, 13, 14, QTime(9, 0), 6},
                          Caso{true, 13, 1, QTime(9, 0), 0}, Caso{true, 13, 4, QTime(9, 0), 0},
                          Caso{true, 13, 5, QTime(9, 0), 1}, Caso{true, 13, 8, QTime(9, 0), 1}}) {
        // In the activity view the new shift takes activity 3 and its group 2 from GruppiAttività;
        // in the resource view it takes no activity and group 5.
        nuovoTurnoDaCella(p, c.risorse, true, c.riga, c.colonna, 3, 5, 4);
        const ConsegneTabellone& n = p.consegne;
        EXPECT_EQ(n.NuovoTurnoInizio, c.inizio) << c.riga;
        EXPECT_EQ(n.NuovoTurnoFine, c.inizio);
        EXPECT_EQ(n.NuovoTurnoGiorno, c.giorno) << c.colonna;
        EXPECT_EQ(n.NuovoTurnoAttività, c.risorse ? 0 : 3);
        EXPECT_EQ(n.NuovoTurnoGruppo, c.risorse ? 5 : 2);
    }
    // The menu path does not depend on a cell: start 08.00, no activity, and the group that is
    // passed.
    nuovoTurnoDaMenu(p, 5);
    EXPECT_EQ(p.consegne.NuovoTurnoInizio, QTime(8, 0));
    EXPECT_EQ(p.consegne.NuovoTurnoAttività, 0);
    EXPECT_EQ(p.consegne.NuovoTurnoGruppo, 5);
}

TEST(BoardRules, DetailsClicksSizesAndPlaces) {
    Pianificazione p;
    InizializzaDatiAttività(p);
    p.NomiAttività[1] = QStringLiteral("Yoga");
    p.turno(1, 4) = {QStringLiteral("Mattino"), QStringLiteral("M"), 2, QTime(9, 0), QTime(10, 30), 12, 5, 2};
    // Day 2 shows as Mercoledì, the resources read as the shift's 2 out of the 6 passed, and each
    // line is tab-separated and ends with CRLF.
    EXPECT_EQ(
        testoDettagli(p, 1, 4, 6),
        QString::fromUtf8("Attività \tYoga\r\nTurno \tMattino\r\nRisorse \t2/6\r\nGiorno \tMercoledì\r\n"
                          "Inizio \t09:00\r\nFine \t10:30\r\nPosti \t12\r\nIscritti \t5\r\n"));

    // The header row and the time column act as empty cells.
    p.TabelloneTurni.imposta(13, 1, 104);
    // The stored code 104 is decoded back to shift 4 of activity 1.
    EXPECT_EQ(leggiCella(p, false, 13, 1, 1).turno, 4);
    for (const auto& [r, c] : {std::pair{0, 1}, std::pair{13, 0}, std::pair{14, 3}})
        EXPECT_EQ(leggiCella(p, false, r, c, 1).turno, 0);
    // A new resource board holds zeros everywhere, so the cell reads as neither activity nor
    // shift.
    p.TabelloneRisorse = Tabellone(28);
    const CellaScelta vuota = leggiCella(p, true, 13, 2, 1);
    EXPECT_EQ(vuota.attività, 0);
    EXPECT_EQ(vuota.turno, 0);

    DatiMisure d{};
    d.larghezzaFinestra = 12000;
    d.altezzaFinestra = 9000;
    d.altezzaElenco = 315;
    d.larghezzaColonna0 = 1000;
    d.altezzaRiga0 = 300;
    d.colonne = 15;
    d.righe = 169;
    // Frame is 12000 - 200 = 11800 by 9000 - 1000 = 8000; grid is 11800 - 200 = 11600; each of the
    // 14 day columns is (11600 - 1000) / 14 = 757 after truncation.
    const MisureTabellone m = ResizeTabellone(d);
    EXPECT_EQ(m.larghezzaCornice, 11800);
    EXPECT_EQ(m.altezzaCornice, 8000);
    EXPECT_EQ(m.larghezzaGriglia, 11600);
    EXPECT_EQ(m.larghezzaColonna, 757);
    EXPECT_EQ(m.altezzaRiga, (8000 - 315 - 300) / 168);
    // A window too small: the negative steps are skipped, the rest still done.
    d.larghezzaFinestra = 100;
    // 100 - 200 is negative, so the frame width is left unset, while the grid still works from the
    // given frame of 5000: 5000 - 200 = 4800.
    d.larghezzaCornice = 5000;
    const MisureTabellone piccola = ResizeTabellone(d);
    EXPECT_FALSE(piccola.larghezzaCornice);
    EXPECT_EQ(piccola.larghezzaGriglia, 4800);

    const PostoCella cella{360, 0, 700, 50, 2000, 757};
    // Row 14 is placed one 50-twip row below 360 + 700, and column 3 is one 757-twip column past
    // 2000.
    const auto [left, top] = PosizionaRTBDAti(cella, 14, 3, false, 0);
    EXPECT_EQ(top, 360 + 700 + 50);
    EXPECT_EQ(left, 0 + 2000 + 757);
    EXPECT_EQ(PosizionaRTBDAti(cella, 18, 4, false, 0).first, 2000 + 2 * 757);
    // In the resource grid at four columns a day, row 18 lies five rows down and column 8 lies
    // four columns across.
    EXPECT_EQ(PosizionaRTBDAti(cella, 18, 8, true, 4), (std::pair{2000 + 4 * 757, 360 + 700 + 5 * 50}));
}

// Puts one current shift (activity 1, shift 1, 12 seats) and one future shift (activity 3, shift
// 2, 8 seats), so each test can check which planning was loaded.
class BoardLoad : public ActivitiesFixture {
protected:
    void SetUp() override {
        ActivitiesFixture::SetUp();
        cataloghiTabellone();
        turno("Turni", 1, 1, 0, "09:00", "10:00", 12);
        turno("TurniNew", 3, 2, 1, "10:00", "11:00", 8);
    }
    Pianificazione p;
};

TEST_F(BoardLoad, ListsGroupsInStoredOrderAndTheMembersActivitiesByName) {
    struct Caso {
        bool solo;
        const char* abbonamento;
        std::optional<QString> lista;
        QStringList attivita;
        std::vector<qint16> numeri;
    };
    // Activities are listed by name, with their numbers in the same order; a list of "0", a blank
    // subscription name or no list at all leaves the member with nothing.
    const Caso casi[] = {
        {false,
         "",
         std::nullopt,
         {"Acqua", "Boxe", "Pilates", "Tennis", "Yoga", "Zumba"},
         {2, 17, 3, 7, 1, 13}},
        {true, "Open", QStringLiteral("3-7------"), {"Pilates", "Tennis"}, {3, 7}},
        {true, "Open", QStringLiteral("17-7------"), {"Boxe", "Tennis"}, {17, 7}},
        {true, "Open", QStringLiteral("1-2-3-"), {"Acqua", "Pilates", "Yoga"}, {2, 3, 1}},
        {true, "Open", QStringLiteral("0"), {}, {}},
        {true, "  ", QStringLiteral("3-7------"), {}, {}},
        {true, "Open", std::nullopt, {}, {}},
    };
    for (const Caso& c : casi) {
        const CaricamentoTabellone r =
            CaricaDaDB(p, db(), false, {c.solo, QString::fromLatin1(c.abbonamento), c.lista});
        EXPECT_EQ(r.gruppi, (QStringList{QStringLiteral("Piscina"), QStringLiteral("Sala")}));
        EXPECT_EQ(r.attività, c.attivita) << c.lista.value_or(QStringLiteral("(none)")).toStdString();
        // Only the first entries are compared, because the list of numbers always has 21 slots, as
        // checked below.
        std::vector<qint16> numeri(r.NumeriAttivitàElenco.begin(),
                                   r.NumeriAttivitàElenco.begin() + static_cast<long>(c.numeri.size()));
        EXPECT_EQ(numeri, c.numeri);
        EXPECT_EQ(r.NumeriAttivitàElenco.size(), 21U);
        EXPECT_EQ(p.NomiAttività[13], QStringLiteral("Zumba")) << "every activity is stored";
        EXPECT_EQ(p.turno(1, 1).Posti, 12);
        EXPECT_TRUE(p.turno(3, 2).Nome.isEmpty()) << "the future shift stays out of the current planning";
    }
    // Loading the future planning drops the current shift and brings in TurniNew's.
    CaricaDaDB(p, db(), true, {});
    EXPECT_TRUE(p.turno(1, 1).Nome.isEmpty());
    EXPECT_EQ(p.turno(3, 2).Posti, 8);
}

TEST_F(BoardLoad, AReloadForgetsWhatWasDeletedAndSkipsBadRowsWithOneMessage) {
    CaricaDaDB(p, db(), false, {});
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"Attività\" WHERE \"NumeroAttività\" = 1"));
    platform::exec(db(), QString::fromUtf8("DELETE FROM Turni WHERE \"NumeroAttività\" = 1"));
    // Colour 99 has no palette entry, so Danza is put among the discarded rows rather than the
    // list.
    attivita(4, QStringLiteral("Danza"), 1, 99); // no palette colour 99
    turno("Turni", 25, 1, 0, "09:00", "10:00");  // no activity 25
    // Five activities remain from the six, minus the deleted Yoga; the orphan shift is reported as
    // "turno 1".
    const CaricamentoTabellone r = CaricaDaDB(p, db(), false, {});
    EXPECT_TRUE(p.NomiAttività[1].isEmpty());
    EXPECT_TRUE(p.turno(1, 1).Nome.isEmpty());
    EXPECT_FALSE(r.attività.contains(QStringLiteral("Yoga")));
    EXPECT_FALSE(r.attività.contains(QStringLiteral("Danza")));
    EXPECT_EQ(r.attività.size(), 5);
    EXPECT_TRUE(r.scartate.contains(QStringLiteral("Danza")));
    EXPECT_TRUE(r.scartate.contains(QStringLiteral("turno 1")));
}

} // namespace
