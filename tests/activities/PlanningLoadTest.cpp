/*
 * Loads the planning from a test database with caricaPianificazione and checks what reaches the
 * Pianificazione tables: groups with their columns and places, activities and their order by name,
 * and shifts from Turni or, when the flag is set, from TurniNew. Each test seeds rows through the
 * fixture's gruppo, attivita and turno helpers, loads into a freshly initialised p, then reads the
 * tables and the EsitoCaricamento result, whose scartate lists the rows left out. Fractional
 * places round half to even. Rows outside the table limits or with unreadable times are left out
 * and reported without stopping the load. The last test checks the schema's uniqueness rules and
 * column defaults.
 */
#include "ActivitiesFixture.h"
#include "activities/CaricaPianificazione.h"
#include "activities/ModAttivita.h"

#include <QSqlError>

using namespace activities;

namespace {

class PlanningLoad : public ActivitiesFixture {
protected:
    void SetUp() override {
        ActivitiesFixture::SetUp();
        InizializzaDatiAttività(p);
    }
    Pianificazione p;
};

TEST_F(PlanningLoad, FillsGroupsShiftsAndActivitiesWithTheirConversions) {
    gruppo(3, QStringLiteral("Piscina"), 4, 40);
    gruppo(1, QStringLiteral("Sala"), 2, 12.5); // a half goes to the even 12
    attivita(1, QStringLiteral("Yoga"), 1, 7);
    attivita(2, QStringLiteral("acqua"), 3);
    attivita(3, QStringLiteral("Pilates"), 1);
    turno("Turni", 1, 2, 0, "09:00", "10:00", 13.5, 2);
    turno("TurniNew", 3, 1, 4, "18:30", "19:30", 8);

    // Groups are listed by name, so Piscina (3) comes before Sala (1) in nomiGruppi and
    // NumeriGruppiRisorse. Piscina's 4 resources give 8 columns, two per resource.
    const EsitoCaricamento esito = caricaPianificazione(p, db(), false);
    EXPECT_TRUE(esito.scartate.isEmpty());
    EXPECT_EQ(esito.nomiGruppi, (QStringList{QStringLiteral("Piscina"), QStringLiteral("Sala")}));
    EXPECT_EQ(p.NumeriGruppiRisorse[0], 3);
    EXPECT_EQ(p.ColonneGruppiRisorse[0], 8);
    EXPECT_EQ(p.NumeriGruppiRisorse[1], 1);
    EXPECT_EQ(p.PostiGruppiRisorse[1], 12);
    EXPECT_EQ(p.PostiGruppiRisorse[3], 40);
    EXPECT_EQ(esito.attivitàPerNome, (std::vector<qint16>{2, 3, 1})) << "by name, without regard to case";
    EXPECT_EQ(p.NomiAttività[1], QStringLiteral("Yoga"));
    EXPECT_EQ(p.ColoriAttività[1], 7);
    EXPECT_EQ(p.GruppiAttività[2], 3);
    EXPECT_EQ(p.NomiGruppiAttività[2], QStringLiteral("Sala"));

    const Turno& t = p.turno(1, 2);
    EXPECT_EQ(t.Nome, QStringLiteral("Turno 2"));
    EXPECT_EQ(t.Inizio, QTime(9, 0));
    EXPECT_EQ(t.Fine, QTime(10, 0));
    EXPECT_EQ(t.Posti, 14) << "13.5 to the even 14";
    EXPECT_EQ(t.NumeroRisorse, 2);
    // The current planning reads Turni only. A load with the flag true, after reinitialising,
    // brings in TurniNew's shift and leaves the Turni one out.
    EXPECT_TRUE(p.turno(3, 1).Nome.isEmpty()) << "the future planning is not loaded";

    InizializzaDatiAttività(p);
    caricaPianificazione(p, db(), true);
    EXPECT_EQ(p.turno(3, 1).Giorno, 4);
    EXPECT_TRUE(p.turno(1, 2).Nome.isEmpty());
}

TEST_F(PlanningLoad, RowsOutsideTheTablesAreLeftOutAndReported) {
    gruppo(11, QStringLiteral("Undicesimo"));
    gruppo(2, QStringLiteral("Sala"));
    gruppo(4, QStringLiteral("Enorme"), 1, 40000);
    attivita(21, QStringLiteral("Ventunesima"));
    attivita(0, QStringLiteral("Zero"));
    attivita(5, QStringLiteral("Nuoto"), 2);
    turno("Turni", 5, 81, 0, "09:00", "10:00");
    turno("Turni", 5, 1, 0, "09:00", "10:00");

    const EsitoCaricamento esito = caricaPianificazione(p, db(), false);
    // Five rows are out of range: group 11 past 10 groups, group 4 whose 40000 places do not fit,
    // activity 21 past 20, activity 0, and shift 81 past 80. Nuoto and its shift 1 still load.
    EXPECT_EQ(esito.scartate.size(), 5) << esito.scartate.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(esito.nomiGruppi, QStringList{QStringLiteral("Sala")});
    EXPECT_EQ(p.NumeriGruppiRisorse[0], 2);
    EXPECT_EQ(p.NomiAttività[5], QStringLiteral("Nuoto"));
    EXPECT_TRUE(p.NomiAttività[0].isEmpty());
    EXPECT_EQ(p.turno(5, 1).Nome, QStringLiteral("Turno 1"));
    const QString messaggio = messaggioScartate(esito.scartate);
    EXPECT_TRUE(messaggio.contains(QStringLiteral("Undicesimo")));
    EXPECT_TRUE(messaggio.contains(QStringLiteral("Ventunesima")));
    EXPECT_TRUE(messaggioScartate({}).isEmpty());

    // The board passes over what the tables left out.
    Tabellone b;
    // The stored rows read back still include the shift 81 row; the fill passes over it and
    // reports success.
    EXPECT_TRUE(CaricaOccupazioneTabelloneRisorse(p, b, 1, 2, leggiRigheTurni(db(), false)));
}

TEST_F(PlanningLoad, StoredTimesOfDayAreReadOrTheShiftIsLeftOut) {
    const struct {
        const char* testo;
        QTime ora; // invalid: left out
    } casi[] = {{"09:05", QTime(9, 5)}, {"9:05", QTime(9, 5)},   {"21:55:00", QTime(21, 55)},
                {"9.05", QTime()},      {"", QTime()},           {"25:00", QTime()},
                {"09:5", QTime()},      {"09:05:00:00", QTime()}};
    // Each case is stored as its own shift number of activity 1, so after the load shift t tells
    // whether case t was read. One or two hour digits and an optional seconds field are accepted;
    // a dot, an empty text, hour 25, a one-digit minute and a fourth field are not.
    int t = 0;
    for (const auto& c : casi)
        turno("Turni", 1, ++t, 0, c.testo, "22:00");
    const EsitoCaricamento esito = caricaPianificazione(p, db(), false);
    t = 0;
    int scartati = 0;
    for (const auto& c : casi) {
        const Turno& letto = p.turno(1, ++t);
        EXPECT_EQ(letto.Nome.isEmpty(), !c.ora.isValid()) << c.testo;
        if (c.ora.isValid())
            EXPECT_EQ(letto.Inizio, c.ora) << c.testo;
        else
            ++scartati;
    }
    EXPECT_EQ(esito.scartate.size(), scartati);
}

TEST_F(PlanningLoad, BackToBackShiftsSavedInEitherOrderLoadOntoTheBoard) {
    // One resource, two activities: 10-11 stored before 9-10, and the reverse in the future table.
    turno("Turni", 1, 1, 0, "10:00", "11:00", 0, 1);
    turno("Turni", 2, 1, 0, "09:00", "10:00", 0, 1);
    turno("TurniNew", 1, 1, 0, "09:00", "10:00", 0, 1);
    turno("TurniNew", 2, 1, 0, "10:00", "11:00", 0, 1);
    for (bool futura : {false, true}) {
        InizializzaDatiAttività(p);
        caricaPianificazione(p, db(), futura);
        Tabellone b;
        // In both storage orders, 9-10 on rows 13-24 and 10-11 from row 25 share the single column
        // without clashing, because end rows are excluded. Different cell values show that two
        // shifts were placed.
        EXPECT_TRUE(CaricaOccupazioneTabelloneRisorse(p, b, 1, 1, leggiRigheTurni(db(), futura))) << futura;
        EXPECT_NE(b.cella(13, 1), 0);
        EXPECT_NE(b.cella(25, 1), 0);
        EXPECT_NE(b.cella(13, 1), b.cella(25, 1));
    }
}

TEST_F(PlanningLoad, TheSchemaKeepsOneRowPerGroupActivityShiftAndEnrolment) {
    const struct {
        const char* sql;
    } doppi[] = {
        {"INSERT INTO GruppiRisorse (NumeroGruppo, NomeGruppo) VALUES (1, 'A'), (1, 'B')"},
        {"INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", GruppoRisorse) VALUES (1, 'A', 1), "
         "(1, 'B', 1)"},
        {"INSERT INTO Turni (\"NumeroAttività\", NumeroTurno) VALUES (1, 1), (1, 1)"},
        {"INSERT INTO TurniNew (\"NumeroAttività\", NumeroTurno) VALUES (1, 1), (1, 1)"},
        {"INSERT INTO \"IscrizioniAttività\" (IdUtente, \"NumeroAttività\", Turni) VALUES (7, 1, ''), (7, 1, "
         "'')"},
        {"INSERT INTO \"IscrizioniAttivitàNew\" (IdUtente, \"NumeroAttività\", Turni) VALUES (7, 1, ''), "
         "(7, 1, '-01-')"},
    };
    // Each statement inserts two rows with the same key and must throw. The last pair differs only
    // in Turni, so enrolments are unique per user and activity, whatever their list of shifts.
    for (const auto& d : doppi)
        EXPECT_THROW(platform::exec(db(), QString::fromUtf8(d.sql)), platform::DatabaseError) << d.sql;
    // The empty list of shifts is a value; confirmation starts unset.
    platform::exec(db(),
                   QString::fromUtf8("INSERT INTO \"IscrizioniAttivitàNew\" (IdUtente, \"NumeroAttività\", "
                                     "Turni) VALUES (7, 1, '')"));
    EXPECT_EQ(value(QString::fromUtf8("SELECT Conferma FROM \"IscrizioniAttivitàNew\"")).toInt(), 0);
    EXPECT_EQ(value(QString::fromUtf8("SELECT Turni FROM \"IscrizioniAttivitàNew\"")).toString(), QString());
}

} // namespace
