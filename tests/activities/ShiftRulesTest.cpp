/*
 * Tests the shift rules and the board's deletion and rename functions directly against the
 * fixture's database, with no windows. ShiftRules keeps a DataControl over Turni or TurniNew and
 * builds the same new-shift and change-shift states the windows pass in, from the shared planning
 * and the shift rows stored. Each case checks the outcome's type (Salvato, Rifiutato or Domanda)
 * and message, then the rows through campo or righe. Tests that save something call carica again
 * per case, so every case starts from the freshly initialised planning. The last test adds
 * aborting triggers to show that a command failing midway leaves every table and the planning as
 * they were.
 */
#include "ShiftFixture.h"
#include "activities/CancellazioniAttivita.h"
#include "activities/GestioneTurni.h"
#include "common/Schema.h"
#include "platform/DataControl.h"

using namespace activities;
using Tipo = EsitoTurno::Tipo;

namespace {

// Returned with Tipo::Domanda on creation when the places overlapping in the group would exceed
// its 12; nothing is written until the call is repeated with confirmation.
const QString kDomandaCrea =
    QStringLiteral("Superato numero massimo posti nel gruppo risorse. Inserire lo stesso il turno ?");
// The same question on a change; the row keeps its old values until the change is confirmed.
const QString kDomandaModifica =
    QStringLiteral("Superato numero massimo posti nel gruppo risorse. Modificare lo stesso il turno ?");

// Builds the input as the window hands it over: the times are items of vociOrari() such as
// "09.00", turned into list positions, and indexOf gives -1 for text not in the list. Places and
// resources stay text, so the rules' own parsing sees values such as "32768" or "1.5". Resources
// default to "1".
TurnoScritto scritto(const QString& nome, int giorno, const char* inizio, const char* fine,
                     const QString& posti, const QString& risorse = QStringLiteral("1")) {
    const QStringList voci = vociOrari();
    TurnoScritto s;
    s.nome = nome;
    s.giorno = giorno;
    s.posizioneInizio = static_cast<int>(voci.indexOf(QString::fromUtf8(inizio)));
    s.posizioneFine = static_cast<int>(voci.indexOf(QString::fromUtf8(fine)));
    s.posti = posti;
    s.risorse = risorse;
    return s;
}

// Adds to the fixture the DataControl the rules write through, plus the window states built from
// the stored rows.
class ShiftRules : public ShiftFixture {
protected:
    void SetUp() override {
        ShiftFixture::SetUp();
        // Starts on the current planning's table; the tests on the future planning reopen it with
        // true.
        apriTurni(false);
    }
    // Replaces the DataControl and refreshes it, so rows deleted behind its back are only seen
    // after this runs again.
    void apriTurni(bool futura) {
        turni = std::make_unique<platform::DataControl>();
        turni->setConnection(QLatin1String(common::kMainConnection));
        turni->setRecordSource(futura ? QStringLiteral("TurniNew") : QStringLiteral("Turni"));
        turni->refresh();
    }
    // The new-shift window's state for activity a, its board filled from the rows stored.
    StatoNuovoTurno nuovo(int a, bool futura = false) {
        // The shared planning, so the state reflects the last carica plus any change a rule has
        // made to it since.
        Pianificazione& p = pianificazione();
        StatoNuovoTurno s;
        s.attivita = static_cast<qint16>(a);
        s.gruppo = 1;
        // Column count of group 1; the fixture's two resources give four columns a day.
        s.colonne = numerorisorsegruppo(p, 1);
        // Lowest free number for the activity: in the current planning Yoga uses 3 and 7, so this
        // gives 1, the number the first new Yoga shift is stored under.
        s.numero = NumeroNuovoTurno(p, a);
        s.futura = futura;
        // The board is filled from rows read from the database, Turni or TurniNew by futura, so
        // shifts saved earlier in the same test take their places on it.
        CaricaOccupazioneTabelloneRisorse(p, s.occupazione, 1, s.colonne, leggiRigheTurni(db(), futura));
        return s;
    }
    // A change state for shift t of activity a; the occupancy is always read from Turni, so it
    // only fits the current planning.
    StatoModificaTurno modifica(int a, int t) {
        Pianificazione& p = pianificazione();
        StatoModificaTurno s;
        s.selezione.attivita = static_cast<qint16>(a);
        s.selezione.turno = static_cast<qint16>(t);
        s.selezione.gruppo = 1;
        s.selezione.colonneGruppo = numerorisorsegruppo(p, 1);
        // Read from the loaded planning, so carica must already have run for this shift.
        s.selezione.risorse = p.turno(a, t).NumeroRisorse;
        CaricaOccupazioneTabelloneRisorse(p, s.occupazione, 1, s.selezione.colonneGruppo,
                                          leggiRigheTurni(db(), false));
        return s;
    }
    // One column of one shift row; column and table names are spliced into the SQL text, while
    // activity and shift numbers are bound.
    static QVariant campo(const char* colonna, int a, int t, const char* tabella = "Turni") {
        return value(QString::fromUtf8("SELECT %1 FROM %2 WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
                         .arg(QString::fromUtf8(colonna), QString::fromUtf8(tabella)),
                     {a, t});
    }
    std::unique_ptr<platform::DataControl> turni;
};

// 169 items run from 08.00 to 22.00 in 5-minute steps: 14 hours times 12 plus 1. Each item must
// come back to its own position through oraDaVoce and posizioneOra, and text without a two-digit
// hour, with a colon, with bad minutes or empty gives an invalid QTime.
TEST_F(ShiftRules, TimeItemsReadBackTheSameEverywhere) {
    const QStringList voci = vociOrari();
    ASSERT_EQ(voci.size(), 169);
    EXPECT_EQ(voci.first(), QStringLiteral("08.00"));
    EXPECT_EQ(voci[1], QStringLiteral("08.05"));
    EXPECT_EQ(voci.last(), QStringLiteral("22.00"));
    for (int i = 0; i < voci.size(); ++i)
        ASSERT_EQ(posizioneOra(oraDaVoce(voci[i])), i) << voci[i].toStdString();
    EXPECT_EQ(oraDaVoce(QStringLiteral("13.35")), QTime(13, 35));
    for (const char* cattiva : {"8.05", "08:05", "08.5x", ""})
        EXPECT_FALSE(oraDaVoce(QString::fromUtf8(cattiva)).isValid()) << cattiva;
}

// Shifts under 20 minutes are refused: 09.00-09.15 lasts 15 and fails, 09.00-09.20 passes. An end
// before or equal to the start fails too, while 21.40-22.00, ending on the last item, passes. Each
// case gets a fresh state on Monday (day 0) and a name of its own, T1 to T5, so the name check
// never decides it.
TEST_F(ShiftRules, DurationsOfAtLeastTwentyMinutes) {
    Pianificazione& p = carica();
    struct Caso {
        const char* inizio;
        const char* fine;
        bool accettato;
    };
    const Caso casi[] = {{"09.00", "09.15", false},
                         {"09.00", "09.20", true},
                         {"12.00", "11.00", false},
                         {"21.40", "22.00", true},
                         {"22.00", "22.00", false}};
    int n = 0;
    for (const Caso& c : casi) {
        StatoNuovoTurno s = nuovo(1);
        const EsitoTurno e = creaTurno(
            p, s, *turni, scritto(QStringLiteral("T%1").arg(++n), 0, c.inizio, c.fine, QStringLiteral("1")));
        EXPECT_EQ(e.tipo, c.accettato ? Tipo::Salvato : Tipo::Rifiutato) << c.inizio << "-" << c.fine;
        if (!c.accettato) {
            EXPECT_EQ(e.messaggio, QStringLiteral("verificare durata turno"));
        }
    }
    // The shift ending at 22.00 is changed like any other.
    const qint16 ultimo = static_cast<qint16>(value(QStringLiteral("SELECT NumeroTurno FROM Turni WHERE "
                                                                   "InizioTurno = '21:40'"))
                                                  .toInt());
    // The shift created at 21.40 is changed to 21.30-22.00 with 2 places; the stored times use
    // colons ("21:30") where the list items use dots.
    StatoModificaTurno m = modifica(1, ultimo);
    const EsitoTurno e = modificaTurno(
        p, m, *turni, scritto(QStringLiteral("Tardi"), 0, "21.30", "22.00", QStringLiteral("2")));
    EXPECT_EQ(e.tipo, Tipo::Salvato) << e.messaggio.toStdString();
    EXPECT_EQ(campo("InizioTurno", 1, ultimo).toString(), QStringLiteral("21:30"));
    EXPECT_EQ(campo("FineTurno", 1, ultimo).toString(), QStringLiteral("22:00"));
}

// Each case trips only the first failing check, in this order: blank name, resources 0, a name
// already used in the activity (compared without case, so "mattino" meets "Mattino"), no free
// block, places over 32767, resources over 32767. The same name in another activity is allowed. A
// refusal must leave Turni unchanged.
TEST_F(ShiftRules, CreationChecksInOrderWithTheirMessages) {
    struct Caso {
        const char* descrizione;
        int attivita;
        TurnoScritto dati;
        const char* messaggio; // nullptr: saved
    };
    const QString uno = QStringLiteral("1");
    const Caso casi[] = {
        {"blank name", 1, scritto(QStringLiteral("  "), 0, "09.00", "10.00", uno),
         "Specificare un mome per il turno"},
        {"no resources", 1, scritto(QStringLiteral("A"), 0, "09.00", "10.00", uno, QStringLiteral("0")),
         "Specificare numero risorse richieste"},
        {"name in capitals", 1, scritto(QStringLiteral("mattino"), 0, "09.00", "10.00", uno),
         "Nome turno già presente."},
        {"the name in the other activity", 3, scritto(QStringLiteral("mattino"), 0, "09.00", "10.00", uno),
         nullptr},
        {"no free block", 1, scritto(QStringLiteral("B"), 3, "10.30", "11.30", uno),
         "Impossibile creare il turno richiesto per indisponibilità risorse"},
        {"places 32768", 1, scritto(QStringLiteral("C"), 0, "09.00", "10.00", QStringLiteral("32768")),
         "Il numero posti non può essere maggiore di 32767"},
        {"resources 32768", 1,
         scritto(QStringLiteral("D"), 0, "09.00", "10.00", uno, QStringLiteral("32768")),
         "Il numero risorse richieste non può essere maggiore di 32767"},
    };
    for (const Caso& c : casi) {
        // Reloaded per case, because a saved case would otherwise leave its shift in the planning
        // and change the next case's numbers and names.
        Pianificazione& p = carica();
        const QStringList prima = righe(QStringLiteral("Turni"));
        // "no free block" asks for Thursday (day 3) 10.30-11.30, which overlaps Zumba's 10-11
        // shift holding all four columns.
        StatoNuovoTurno s = nuovo(c.attivita);
        const EsitoTurno e = creaTurno(p, s, *turni, c.dati);
        if (c.messaggio) {
            EXPECT_EQ(e.tipo, Tipo::Rifiutato) << c.descrizione;
            EXPECT_EQ(e.messaggio, QString::fromUtf8(c.messaggio)) << c.descrizione;
            EXPECT_EQ(righe(QStringLiteral("Turni")), prima) << c.descrizione;
        } else {
            EXPECT_EQ(e.tipo, Tipo::Salvato) << c.descrizione;
            // Removes every row after the fixture's three shift rows, so the next case sees the
            // starting table.
            platform::exec(db(), QStringLiteral("DELETE FROM Turni WHERE rowid > 3"));
        }
    }
}

// Tuesday (day 1) 9-10 beside Mattino: 10 plus 5 places makes 15, over the group's 12, so the
// first call only asks. Repeated with true it saves under number 1, the lowest free, with 1
// resource, group 1 and no enrolments.
TEST_F(ShiftRules, OverlapAndThePlacesQuestion) {
    Pianificazione& p = carica();
    // A second Yoga shift beside "Mattino" on Tuesday 9-10: 10 + 5 places pass the group's 12.
    StatoNuovoTurno s = nuovo(1);
    EsitoTurno e =
        creaTurno(p, s, *turni, scritto(QStringLiteral("Bis"), 1, "09.00", "10.00", QStringLiteral("5")));
    EXPECT_EQ(e.tipo, Tipo::Domanda);
    EXPECT_EQ(e.messaggio, kDomandaCrea);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni")).toInt(), 3) << "nothing before the answer";
    e = creaTurno(p, s, *turni, scritto(QStringLiteral("Bis"), 1, "09.00", "10.00", QStringLiteral("5")),
                  true);
    EXPECT_EQ(e.tipo, Tipo::Salvato);
    EXPECT_EQ(campo("NumeroRisorse", 1, 1).toInt(), 1);
    EXPECT_EQ(campo("NumeroGruppoRisorse", 1, 1).toInt(), 1);
    EXPECT_EQ(campo("Iscritti", 1, 1).toInt(), 0);
    // A third one at once is one too many for the activity.
    e = creaTurno(p, s, *turni, scritto(QStringLiteral("Ter"), 1, "09.30", "10.30", QStringLiteral("0")));
    EXPECT_EQ(e.messaggio,
              QString::fromUtf8("Sovrapposizione di più di due turni della stessa attività nel giorno"));
}

// The same state serves both creates: after "Primo" saves 10 places on Monday 9-10, "Secondo" with
// 5 makes 15 and asks, so a save updates the window's own board as well as the table.
TEST_F(ShiftRules, TwoCreatesInOneWindowSeeEachOther) {
    Pianificazione& p = carica();
    StatoNuovoTurno s = nuovo(1);
    EXPECT_EQ(
        creaTurno(p, s, *turni, scritto(QStringLiteral("Primo"), 0, "09.00", "10.00", QStringLiteral("10")))
            .tipo,
        Tipo::Salvato);
    const EsitoTurno e =
        creaTurno(p, s, *turni, scritto(QStringLiteral("Secondo"), 0, "09.00", "10.00", QStringLiteral("5")));
    EXPECT_EQ(e.tipo, Tipo::Domanda) << "the first shift's 10 places are on the window's board";

    // Raising the lone shift from 10 to 11 measures it against nobody else.
    StatoModificaTurno m = modifica(1, 1);
    const EsitoTurno r = modificaTurno(
        p, m, *turni, scritto(QStringLiteral("Primo"), 0, "09.00", "10.00", QStringLiteral("11")));
    EXPECT_EQ(r.tipo, Tipo::Salvato) << r.messaggio.toStdString();
    EXPECT_EQ(campo("Posti", 1, 1).toInt(), 11);
}

// The change checks run on Mattino (Yoga shift 3) in this order: blank name, another shift's name
// without case, resources 0 (a message differing from creation's), no free block on Thursday
// 10-11, places below the 2 enrolled, places and resources over 32767. Unlike creation, the name
// is checked before the resources. Keeping its own name with places equal to the enrolled count
// saves.
TEST_F(ShiftRules, ChangeChecksInOrderWithTheirMessages) {
    struct Caso {
        const char* descrizione;
        TurnoScritto dati;
        const char* messaggio; // nullptr: saved
    };
    const Caso casi[] = {
        {"blank name", scritto(QString(), 1, "09.00", "10.00", QStringLiteral("10")),
         "Specificare un mome per il turno"},
        {"another shift's name", scritto(QStringLiteral("SERA"), 1, "09.00", "10.00", QStringLiteral("10")),
         "Nome turno già presente."},
        {"resources 0",
         scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("10"), QStringLiteral("0")),
         "Numero risorse richieste deve essere maggiore di 0 "},
        {"no free block", scritto(QStringLiteral("Mattino"), 3, "10.00", "11.00", QStringLiteral("10")),
         "Impossibile modificare il turno richiesto per indisponibilità risorse"},
        {"one fewer than enrolled",
         scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("1")),
         "Impossibile nodifica. Numero iscritti attuale maggiore del nuovo numero di posti"},
        {"places 32768", scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("32768")),
         "Il numero posti non può essere maggiore di 32767"},
        {"resources 32768",
         scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("10"),
                 QStringLiteral("32768")),
         "Il numero risorse richieste non può essere maggiore di 32767"},
        {"own name kept, places equal to enrolled",
         scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("2")), nullptr},
    };
    for (const Caso& c : casi) {
        Pianificazione& p = carica();
        const QStringList prima = righe(QStringLiteral("Turni"));
        // The change state is rebuilt from the planning just reloaded for each case.
        StatoModificaTurno m = modifica(1, 3);
        const EsitoTurno e = modificaTurno(p, m, *turni, c.dati);
        if (c.messaggio) {
            EXPECT_EQ(e.tipo, Tipo::Rifiutato) << c.descrizione;
            EXPECT_EQ(e.messaggio, QString::fromUtf8(c.messaggio)) << c.descrizione;
            EXPECT_EQ(righe(QStringLiteral("Turni")), prima) << c.descrizione;
        } else {
            EXPECT_EQ(e.tipo, Tipo::Salvato) << c.descrizione;
            EXPECT_EQ(campo("Posti", 1, 3).toInt(), 2);
        }
    }
}

// Zumba's Thursday shift raised from 8 to 13 passes the 12 alone, so it asks and the row keeps 8
// until the call is repeated with true.
TEST_F(ShiftRules, RaisingPastTheGroupAsksAndTheRowKeepsWholeResources) {
    Pianificazione& p = carica();
    // Zumba's full Thursday shift: 8 places; a Yoga shift beside it would not fit, so raise Zumba alone
    // past the limit of 12.
    StatoModificaTurno m = modifica(3, 1);
    TurnoScritto dati =
        scritto(QStringLiteral("Pieno"), 3, "10.00", "11.00", QStringLiteral("13"), QStringLiteral("4"));
    EsitoTurno e = modificaTurno(p, m, *turni, dati);
    EXPECT_EQ(e.tipo, Tipo::Domanda);
    EXPECT_EQ(e.messaggio, kDomandaModifica);
    EXPECT_EQ(campo("Posti", 3, 1).toInt(), 8);
    e = modificaTurno(p, m, *turni, dati, true);
    EXPECT_EQ(e.tipo, Tipo::Salvato);
    EXPECT_EQ(campo("Posti", 3, 1).toInt(), 13);

    // Resources typed 1.5: the box shows the value read, the row and the tables hold the 2 checked.
    StatoModificaTurno y = modifica(1, 3);
    // Resources typed as "1.5": the outcome returns the typed text for the box, while the stored
    // row, the planning and the selection all hold the checked value 2.
    e = modificaTurno(
        p, y, *turni,
        scritto(QStringLiteral("Mattino"), 1, "09.00", "10.00", QStringLiteral("10"), QStringLiteral("1.5")));
    EXPECT_EQ(e.tipo, Tipo::Salvato);
    EXPECT_EQ(e.risorse, QStringLiteral("1.5"));
    EXPECT_EQ(campo("NumeroRisorse", 1, 3).toString(), QStringLiteral("2"));
    EXPECT_EQ(p.turno(1, 3).NumeroRisorse, 2);
    EXPECT_EQ(y.selezione.risorse, 2);
}

// The state is built while the row exists, then the row is deleted and the DataControl reopened;
// the change must be refused with Turni and the planning's name untouched.
TEST_F(ShiftRules, AChangeWithoutItsRowWritesNothing) {
    Pianificazione& p = carica();
    StatoModificaTurno m = modifica(1, 3);
    platform::exec(db(), QStringLiteral("DELETE FROM Turni WHERE NumeroTurno = 3"));
    apriTurni(false);
    const QStringList prima = righe(QStringLiteral("Turni"));
    const EsitoTurno e = modificaTurno(
        p, m, *turni, scritto(QStringLiteral("Altro"), 1, "09.00", "10.00", QStringLiteral("10")));
    EXPECT_EQ(e.tipo, Tipo::Rifiutato);
    EXPECT_EQ(e.messaggio, QStringLiteral("Turno non trovato fra i turni registrati. Nessuna modifica"));
    EXPECT_EQ(righe(QStringLiteral("Turni")), prima);
    EXPECT_EQ(p.turno(1, 3).Nome, QStringLiteral("Mattino"));
}

// The future planning holds only Yoga 7 and Zumba 2, so both activities' lowest free number is 1.
// Creating for Zumba there writes TurniNew number 1 and leaves Turni as it was, and the window
// state moves on to 3 because 2 is taken.
TEST_F(ShiftRules, NumbersAndThePlanningWritten) {
    Pianificazione& p = carica(true);
    apriTurni(true);
    EXPECT_EQ(NumeroNuovoTurno(p, 1), 1);
    EXPECT_EQ(NumeroNuovoTurno(p, 3), 1);
    const QStringList attuali = righe(QStringLiteral("Turni"));
    StatoNuovoTurno s = nuovo(3, true);
    EXPECT_EQ(
        creaTurno(p, s, *turni, scritto(QStringLiteral("Futuro"), 5, "09.00", "10.00", QStringLiteral("3")))
            .tipo,
        Tipo::Salvato);
    EXPECT_EQ(campo("NomeTurno", 3, 1, "TurniNew").toString(), QStringLiteral("Futuro"));
    EXPECT_EQ(righe(QStringLiteral("Turni")), attuali);
    EXPECT_EQ(s.numero, 3) << "2 is taken in the future planning";

    // The last free number used: the outcome says none is left, and a further try is refused.
    for (int t = 1; t <= 80; ++t)
        if (t != 80 && p.turno(1, t).Nome.isEmpty())
            p.turno(1, t).Nome = QStringLiteral("X%1").arg(t);
    // Yoga's numbers 1 to 79 are marked used in the planning only (7 already is), leaving 80 the
    // last free number.
    StatoNuovoTurno y = nuovo(1, true);
    EXPECT_EQ(y.numero, 80);
    // Saving on the last number reports limiteRaggiunto; the next create with the same state is
    // refused with kMaxTurni while the row for 80 stays in TurniNew.
    EsitoTurno e =
        creaTurno(p, y, *turni, scritto(QStringLiteral("Ultimo"), 6, "09.00", "10.00", QStringLiteral("0")));
    EXPECT_EQ(e.tipo, Tipo::Salvato);
    EXPECT_TRUE(e.limiteRaggiunto);
    e = creaTurno(p, y, *turni, scritto(QStringLiteral("Oltre"), 6, "11.00", "12.00", QStringLiteral("0")));
    EXPECT_EQ(e.messaggio, kMaxTurni);
    EXPECT_FALSE(campo("NomeTurno", 1, 80, "TurniNew").isNull());
}

// ---- The board's deletions and rename

TEST_F(ShiftRules, CuttingNumbersOutOfLists) {
    // Activity lists are numbers each ended by "-": only a whole entry 3 goes, so "13-" stays, "0"
    // has none, a lone "3-" becomes empty and repeated dashes after it are kept.
    const std::pair<const char*, const char*> attivita[] = {
        {"1-3-5-", "1-5-"}, {"3-5-", "5-"},       {"13-", "13-"}, {"0", "0"},
        {"3-", ""},         {"1-3----", "1----"}, {"", ""}};
    for (const auto& [prima, dopo] : attivita)
        EXPECT_EQ(togliAttivitàDaElenco(QString::fromUtf8(prima), 3), QString::fromUtf8(dopo)) << prima;
    // Enrolment lists hold two-digit numbers between dashes: removing 7 takes "07-", and a list
    // holding only "-07-" becomes empty.
    const std::pair<const char*, const char*> turni[] = {
        {"-07-03-", "-03-"}, {"-03-07-", "-03-"}, {"-07-", ""}, {"-03-07-11-", "-03-11-"}};
    for (const auto& [prima, dopo] : turni)
        EXPECT_EQ(togliTurnoDaIscrizione(QString::fromUtf8(prima), 7), QString::fromUtf8(dopo)) << prima;
    // nullopt when 7 is not a whole entry, as with 17 and 70.
    EXPECT_EQ(togliTurnoDaIscrizione(QStringLiteral("-17-70-"), 7), std::nullopt);
}

// Yoga has 2 shifts and 2 plus 3 enrolled, so members in both shifts are counted once per shift.
// The future planning holds only Yoga's shift 7, with 1 enrolled.
TEST_F(ShiftRules, CountsAndQuestionsFromThePlanningShown) {
    Pianificazione& p = carica();
    qint16 turni = -1;
    qint16 iscritti = -1;
    DatiCumulativiAttività(p, 1, turni, iscritti);
    EXPECT_EQ(turni, 2);
    EXPECT_EQ(iscritti, 5) << "members in both shifts count twice";
    EXPECT_EQ(
        domandaCancellaAttività(p, QStringLiteral("Yoga")),
        QString::fromUtf8(" L' attività \"Yoga\"  ha 2 turni e 5 iscritti.\r\n Confermi cancellazione ?"));
    EXPECT_EQ(attivitàDaTesto(p, QStringLiteral("yoga")), 0) << "the list text is matched exactly";
    EXPECT_EQ(domandaEliminaTurno(p, 1, 7), QString::fromUtf8("Eliminare Turno Sera dell' attività Yoga"));
    Pianificazione& futura = carica(true);
    DatiCumulativiAttività(futura, 1, turni, iscritti);
    EXPECT_EQ(turni, 1);
    EXPECT_EQ(iscritti, 1);
}

// Cases run in order on one planning and one row. A name equal, ignoring case, to any activity is
// refused; a null or blank answer changes nothing; an accepted name is trimmed and stored in both
// the table and the planning, apostrophe included.
TEST_F(ShiftRules, RenameRefusesTakenNamesAndStoresAsTyped) {
    Pianificazione& p = carica();
    struct Caso {
        std::optional<QString> risposta;
        const char* messaggio; // nullptr: stored
        const char* salvato;
    };
    const Caso casi[] = {
        {QStringLiteral("Yoga"), "Gia presente attività con lo stesso nome. Nessuna nuova attività creata",
         nullptr},
        {QStringLiteral("ZUMBA"), "Gia presente attività con lo stesso nome. Nessuna nuova attività creata",
         nullptr},
        {std::nullopt, "Nome nuova attività non specificato. Nessuna modifica", nullptr},
        {QStringLiteral("   "), "Nome nuova attività non specificato. Nessuna modifica", nullptr},
        {QStringLiteral(" Spinning "), nullptr, "Spinning"},
        {QStringLiteral("Pilates dell'Ovest"), nullptr, "Pilates dell'Ovest"},
    };
    for (const Caso& c : casi) {
        const EsitoNomeAttività e = rinominaAttività(p, db(), 1, c.risposta);
        const QString nome = value(QString::fromUtf8("SELECT \"NomeAttività\" FROM \"Attività\" WHERE "
                                                     "\"NumeroAttività\" = 1"))
                                 .toString();
        if (c.messaggio) {
            EXPECT_FALSE(e.rinominata);
            EXPECT_EQ(e.messaggio, QString::fromUtf8(c.messaggio));
        } else {
            EXPECT_TRUE(e.rinominata);
            EXPECT_EQ(nome, QString::fromUtf8(c.salvato));
            EXPECT_EQ(p.NomiAttività[1], QString::fromUtf8(c.salvato));
        }
    }
    // After the last case Yoga is called "Pilates dell'Ovest", and a differently cased copy of
    // that name is refused as well.
    EXPECT_EQ(rinominaAttività(p, db(), 1, QStringLiteral("pilates DELL'OVEST")).messaggio,
              kNomeAttivitàPresente)
        << "the activity's own name is refused too";
}

TEST_F(ShiftRules, DeletingAnActivityTakesItsNumberEverywhere) {
    // Zumba's number leaves Attività, both shift tables and both enrolment tables, and is cut out
    // of the subscription lists.
    cancellaAttività(db(), 3);
    for (const char* tabella :
         {"Attività", "Turni", "TurniNew", "IscrizioniAttività", "IscrizioniAttivitàNew"})
        EXPECT_EQ(value(QString::fromUtf8("SELECT COUNT(*) FROM \"%1\" WHERE \"NumeroAttività\" = 3")
                            .arg(QString::fromUtf8(tabella)))
                      .toInt(),
                  0)
            << tabella;
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni")).toInt(), 2) << "Yoga's shifts stay";
    const QStringList attese{QStringLiteral("1-5-"), QStringLiteral("5-"), QStringLiteral("13-"),
                             QStringLiteral("0")};
    // Each subscription table holds the four fixture lists in insertion order, with 3 removed as
    // togliAttivitàDaElenco does.
    for (const char* tabella : {"Abbonamenti", "AbbonamentiClienti"}) {
        QStringList elenchi;
        QSqlQuery q = platform::exec(
            db(),
            QString::fromUtf8("SELECT \"attività\" FROM %1 ORDER BY rowid").arg(QString::fromUtf8(tabella)));
        while (q.next())
            elenchi << q.value(0).toString();
        EXPECT_EQ(elenchi, attese) << tabella;
    }
}

TEST_F(ShiftRules, DeletingAShiftClearsItsEnrolmentsInThePlanningShown) {
    Pianificazione& p = carica();
    const QStringList futura = righe(QString::fromUtf8("IscrizioniAttivitàNew"));
    // Removing Yoga's shift 7 from the current planning: members 11 and 12 keep "-03-", and member
    // 13, enrolled only in 7, keeps an empty list rather than NULL.
    eliminaTurno(p, db(), false, 1, 7);
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttività")),
              (QStringList{QStringLiteral("11|1|-03-"), QStringLiteral("12|1|-03-"), QStringLiteral("13|1|"),
                           QStringLiteral("14|3|-01-")}));
    EXPECT_FALSE(
        value(QStringLiteral("SELECT Turni FROM \"IscrizioniAttività\" WHERE IdUtente = 13")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Turni WHERE NumeroTurno = 7")).toInt(), 0);
    // Both future tables are untouched; TurniNew still holds its own shift 7.
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")), futura);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TurniNew WHERE NumeroTurno = 7")).toInt(), 1);
    EXPECT_EQ(p.turno(1, 7).Iscritti, 0);
    // Filling the other empty names among 1 to 6 shows 7 is now the lowest free number, so the
    // planning's entry was cleared too.
    for (int t = 1; t <= 6; ++t)
        if (p.turno(1, t).Nome.isEmpty())
            p.turno(1, t).Nome = QStringLiteral("X");
    EXPECT_EQ(NumeroNuovoTurno(p, 1), 7) << "the number is free again";

    // The count alone, as the enrolment commands call it.
    EliminaIscrizioniTurno(p, db(), true, 1, 7);
    EXPECT_EQ(value(QStringLiteral("SELECT Iscritti FROM TurniNew WHERE NumeroTurno = 7")).toInt(), 0);
    EXPECT_EQ(value(QString::fromUtf8("SELECT Turni FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = 11"))
                  .toString(),
              QString());
}

TEST_F(ShiftRules, AFailurePartWayLeavesEveryRowAsItWas) {
    Pianificazione& p = carica();
    struct Caso {
        const char* guasto;
        std::function<void()> comando;
    };
    // Each trigger aborts one kind of write made by its command: updating subscriptions on
    // activity deletion, deleting the shift row, and updating the activity's name.
    const Caso casi[] = {
        {"BEFORE UPDATE ON AbbonamentiClienti", [] { cancellaAttività(db(), 3); }},
        {"BEFORE DELETE ON Turni", [&p] { eliminaTurno(p, db(), false, 1, 7); }},
        {"BEFORE UPDATE ON \"Attività\"", [&p] { rinominaAttività(p, db(), 1, QStringLiteral("Nuovo")); }},
    };
    for (const Caso& c : casi) {
        // RAISE(ABORT) makes the statement fail, so the command throws platform::DatabaseError.
        platform::exec(db(),
                       QStringLiteral("CREATE TRIGGER guasto %1 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                           .arg(QString::fromUtf8(c.guasto)));
        // Snapshot of all seven tables, each preceded by its name, so any write made before the
        // failing step shows as a difference unless it is undone.
        const QStringList prima = tutteLeRighe();
        EXPECT_THROW(c.comando(), platform::DatabaseError) << c.guasto;
        EXPECT_EQ(tutteLeRighe(), prima) << c.guasto;
        // Dropped after each case so the trigger cannot touch the next command.
        platform::exec(db(), QStringLiteral("DROP TRIGGER guasto"));
    }
    // The planning also keeps the shift's name and count and the activity's name after the failed
    // commands.
    EXPECT_EQ(p.turno(1, 7).Nome, QStringLiteral("Sera"));
    EXPECT_EQ(p.turno(1, 7).Iscritti, 3);
    EXPECT_EQ(p.NomiAttività[1], QStringLiteral("Yoga"));
}

} // namespace
