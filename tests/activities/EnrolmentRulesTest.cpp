// Enrolment into shifts, the recount, the enrolment reports' work table and the moves between the
// current and the future planning, on the rules without a window.
#include "EnrolmentFixture.h"
#include "activities/CopiePianificazione.h"
#include "activities/IscrizioniTurni.h"

#include <QLocale>

using namespace activities;

namespace {

class EnrolmentRules : public EnrolmentFixture {
protected:
    // A function-local static, so the default argument of entra always binds to one object:
    // subscription 1, allowing activities 1 and 2.
    static const AbbonamentoScelto& corsi() {
        static const AbbonamentoScelto a{1, QStringLiteral("1-2-")};
        return a;
    }
    // Enrols in the shared planning, by default in the current one and under the corsi
    // subscription.
    EsitoIscrizione entra(qint32 socio, int a, int t, bool futura = false,
                          const AbbonamentoScelto& abbonamento = corsi()) {
        return iscriviAlTurno(pianificazione(), db(), futura, socio, a, t, abbonamento);
    }
    EsitoIscrizione esce(qint32 socio, int a, int t, bool futura = false) {
        return cancellaDalTurno(pianificazione(), db(), futura, socio, a, t);
    }
    // Rebuilds the report database's work table from the enrolment rows of the chosen planning.
    void estrai(bool futura) { EstraiIscrizioniTurni(report(), db(), futura); }
    // The work table as "IdUtente|activity|shift|NomeTurno|start|end|day|Conferma", in stored order.
    static QStringList lavoro() {
        QSqlQuery q = platform::exec(
            report(), QString::fromUtf8("SELECT IdUtente, \"NumeroAttività\", NumeroTurno, NomeTurno, "
                                        "InizioTurnoAscii, FineTurnoAscii, GiornoTesto, Conferma, "
                                        "\"NomeAttività\", Cognome FROM IscrizioniTurni ORDER BY rowid"));
        QStringList out;
        while (q.next()) {
            QStringList campi;
            // The count of 10 matches the columns in the SELECT above; changing that list means
            // changing this number as well.
            for (int i = 0; i < 10; ++i)
                campi << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
            out << campi.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Shifts are appended as they are entered, not sorted, and always as two digits: entering 5, 12
// and 3 gives "-05-12-03-". Taking out 12 leaves "-05-03-", and the count is kept in both the
// table and the loaded planning.
TEST_F(EnrolmentRules, TheShiftsTextGrowsAtTheEndAndShrinksToItsClosingDash) {
    for (int t : {5, 12, 3})
        EXPECT_TRUE(entra(rossi, 1, t).messaggio.isEmpty());
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-05-12-03-"));
    EXPECT_EQ(iscritti(false, 1, 12), 1);
    EXPECT_EQ(pianificazione().turno(1, 12).Iscritti, 1);

    EXPECT_TRUE(esce(rossi, 1, 12).messaggio.isEmpty());
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-05-03-"));
    EXPECT_EQ(iscritti(false, 1, 12), 0);
    EXPECT_EQ(pianificazione().turno(1, 12).Iscritti, 0);
    esce(rossi, 1, 5);
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-03-"));
    esce(rossi, 1, 3);
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("none")) << "a row left \"-\" is deleted";
    EXPECT_EQ(iscritti(false, 1, 3), 0);
}

// A row whose text is empty is reused rather than duplicated: shift 7 turns it into "-07-", and
// the table still holds a single row.
TEST_F(EnrolmentRules, AnEmptyListLeftByAShiftDeletionReceivesTheShift) {
    iscrivi(false, rossi, 1, QString());
    EXPECT_TRUE(entra(rossi, 1, 7).messaggio.isEmpty());
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-07-"));
    EXPECT_EQ(value(QString::fromUtf8("SELECT count(*) FROM \"IscrizioniAttività\"")).toInt(), 1);
}

// Shift 3 has two places. Rossi takes 1 of 2, so it is not full; Bianchi takes 2 of 2, which
// succeeds and reports pieno. Verdi is then refused, and all four tables stay exactly as they
// were.
TEST_F(EnrolmentRules, TheLastPlaceFillsTheShiftAndTheNextEnrolmentIsRefused) {
    const EsitoIscrizione primo = entra(rossi, 1, 3);
    EXPECT_FALSE(primo.pieno);
    const EsitoIscrizione ultimo = entra(bianchi, 1, 3);
    EXPECT_TRUE(ultimo.messaggio.isEmpty());
    EXPECT_TRUE(ultimo.pieno);
    EXPECT_EQ(iscritti(false, 1, 3), 2);
    const QStringList prima = pianificazioni();
    EXPECT_EQ(entra(verdi, 1, 3).messaggio, kTurnoPieno);
    EXPECT_EQ(pianificazioni(), prima);
}

// Rossi is written into shift 5 with a count of 1. Every refusal below has to leave the tables
// unchanged: a duplicate enrolment, leaving a shift the member is not in, and deleting an
// enrolment that does not exist, which returns false.
TEST_F(EnrolmentRules, RefusalsChangeNothing) {
    iscrivi(false, rossi, 1, QStringLiteral("-05-"));
    contaIscritti(false, 1, 5, 1);
    const QStringList prima = pianificazioni();
    EXPECT_EQ(entra(rossi, 1, 5).messaggio, kGiàIscritto);
    EXPECT_EQ(esce(rossi, 1, 7).messaggio, kNonIscrittoTurno) << "a row without the shift";
    EXPECT_EQ(esce(bianchi, 1, 5).messaggio, kNonIscrittoTurno) << "no row at all";
    EXPECT_FALSE(cancellaIscrizioniSocio(db(), false, bianchi, 1));
    EXPECT_EQ(pianificazioni(), prima);
    // contaIscritti wrote 1 to the table after the planning was loaded, so the loaded count is
    // still 0; the refusals neither write it nor reload it.
    EXPECT_EQ(pianificazione().turno(1, 5).Iscritti, 0) << "the planning tables are left alone";
}

TEST_F(EnrolmentRules, TheSubscriptionChosenOnTheCardDecidesTheActivities) {
    Pianificazione& p = pianificazione();
    struct Caso {
        int attivita;
        qint16 abbonamenti;
        std::optional<QString> lista;
        QString messaggio;
    };
    // With the list "3-15-", only whole numbers match. Activity 3 and activity 15 pass. Activity 1
    // is refused although "1" occurs inside "15", activity 5 is refused although "5-" occurs
    // inside "15-", and activity 13 is refused as well. A list of "0", a missing list, and zero
    // subscriptions are refused too, the last one with its own message.
    const Caso casi[] = {
        {3, 1, QStringLiteral("3-15-"), {}},
        {15, 1, QStringLiteral("3-15-"), {}},
        {1, 1, QStringLiteral("3-15-"), kAttivitàNonCompatibile},
        {5, 1, QStringLiteral("3-15-"), kAttivitàNonCompatibile},
        {13, 1, QStringLiteral("3-15-"), kAttivitàNonCompatibile},
        {3, 1, QStringLiteral("0"), kAttivitàNonCompatibile},
        {3, 1, std::nullopt, kAttivitàNonCompatibile},
        {3, 0, QStringLiteral("3-15-"), kSocioSenzaAbbonamento},
    };
    // Every activity in the cases gets a shift 20, so a refusal can only come from the
    // subscription check.
    for (const int a : {1, 3, 5, 13, 15})
        turno("Turni", a, 20, 6, "20:00", "21:00", 10);
    for (const Caso& c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(c.attivita)
                         .arg(c.lista.value_or(QStringLiteral("(none)")))
                         .toStdString());
        // Taken again for each case, so a case that was refused is compared with the state the
        // earlier accepted cases left behind.
        const QStringList prima = pianificazioni();
        EXPECT_EQ(iscriviAlTurno(p, db(), false, verdi, c.attivita, 20, {c.abbonamenti, c.lista}).messaggio,
                  c.messaggio);
        if (c.messaggio.isEmpty())
            EXPECT_EQ(turniDi(false, verdi, c.attivita), QStringLiteral("-20-"));
        else
            EXPECT_EQ(pianificazioni(), prima);
    }
}

// A future enrolment writes only the future tables, with Conferma at 0, and leaves the current
// shifts and enrolments as they were.
TEST_F(EnrolmentRules, TheFuturePlanningWritesOnlyItsOwnTables) {
    const QStringList corrente =
        righe(QStringLiteral("Turni")) + righe(QString::fromUtf8("IscrizioniAttività"));
    EXPECT_TRUE(entra(rossi, 1, 7, true).messaggio.isEmpty());
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")),
              QStringList{QStringLiteral("%1|1|-07-|0").arg(rossi)});
    EXPECT_EQ(iscritti(true, 1, 7), 1);
    EXPECT_EQ(righe(QStringLiteral("Turni")) + righe(QString::fromUtf8("IscrizioniAttività")), corrente);
}

// The counts are rebuilt from the enrolment rows, not decreased: the stale 9 on shift 5 becomes 1,
// for Bianchi, and the stale 4 on shift 12 becomes 0. Shift 7 becomes 0 once its only member is
// gone, and Zumba still counts Bianchi.
TEST_F(EnrolmentRules, DeletingAMembersEnrolmentRecountsEveryShiftFromZero) {
    iscrivi(false, rossi, 1, QStringLiteral("-07-05-"));
    iscrivi(false, bianchi, 1, QStringLiteral("-05-"));
    iscrivi(false, bianchi, 2, QStringLiteral("-01-"));
    contaIscritti(false, 1, 7, 1);
    contaIscritti(false, 1, 5, 9);  // stale
    contaIscritti(false, 1, 12, 4); // stale, with no enrolment
    EXPECT_TRUE(cancellaIscrizioniSocio(db(), false, rossi, 1));
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("none"));
    EXPECT_EQ(iscritti(false, 1, 7), 0) << "its only member left";
    EXPECT_EQ(iscritti(false, 1, 5), 1);
    EXPECT_EQ(iscritti(false, 1, 12), 0);
    EXPECT_EQ(iscritti(false, 2, 1), 1);
}

// One row per member and shift, with shift details from Turni and Conferma NULL in the current
// planning. Rossi's empty text adds no rows, and Bianchi's row comes first although Verdi's
// enrolments were written earlier.
TEST_F(EnrolmentRules, TheWorkTableHoldsOneRowPerMemberAndShift) {
    iscrivi(false, verdi, 1, QStringLiteral("-03-05-07-"));
    iscrivi(false, verdi, 2, QStringLiteral("-01-"));
    iscrivi(false, rossi, 1, QString());
    iscrivi(false, bianchi, 1, QStringLiteral("-05-"));
    estrai(false);
    EXPECT_EQ(lavoro(),
              (QStringList{
                  QStringLiteral("%1|1|5|Turno 5|09:00|10:00|Mercoledì|null|Yoga|Bianchi").arg(bianchi),
                  QStringLiteral("%1|1|3|Turno 3|09:00|10:00|Martedì|null|Yoga|Verdi").arg(verdi),
                  QStringLiteral("%1|1|5|Turno 5|09:00|10:00|Mercoledì|null|Yoga|Verdi").arg(verdi),
                  QStringLiteral("%1|1|7|Turno 7|18:00|19:00|Giovedì|null|Yoga|Verdi").arg(verdi),
                  QStringLiteral("%1|2|1|Turno 1|08:00|09:30|Lunedì|null|Zumba|Verdi").arg(verdi),
              }));
    // Rebuilt from scratch, also when nothing is left.
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"IscrizioniAttività\""));
    estrai(false);
    EXPECT_TRUE(lavoro().isEmpty());
}

TEST_F(EnrolmentRules, TheShiftsTextSplitsAtItsDashesLeavingOutTheLastPiece) {
    struct Caso {
        const char* turni;
        QStringList numeri;
    };
    // Only pieces followed by a dash count, and leading zeros are dropped. "05-12" and "-05-12"
    // both give only 5, because 12 has no closing dash. "-05--12-" skips its empty piece, and both
    // "" and "-" give nothing.
    const Caso casi[] = {
        {"-05-12-", {"5", "12"}},  {"", {}},          {"-", {}}, {"05-12", {"5"}},
        {"-05--12-", {"5", "12"}}, {"-05-12", {"5"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.turni);
        // Emptied on each pass, so each case's text is the only enrolment the extraction sees.
        platform::exec(db(), QString::fromUtf8("DELETE FROM \"IscrizioniAttività\""));
        iscrivi(false, rossi, 1, QString::fromUtf8(c.turni));
        estrai(false);
        QStringList numeri;
        QSqlQuery q = platform::exec(
            report(), QStringLiteral("SELECT NumeroTurno FROM IscrizioniTurni ORDER BY rowid"));
        while (q.next())
            numeri << q.value(0).toString();
        EXPECT_EQ(numeri, c.numeri);
    }
}

// The future work table carries Conferma as 1 or 0. Shift 44 has no row in TurniNew, yet it still
// gets its own row, keeping member, activity and shift, with NULL name, times and day.
TEST_F(EnrolmentRules, TheFutureWorkTableCarriesTheConfirmationAndAnOrphanShiftKeepsItsNumbers) {
    iscrivi(true, rossi, 1, QStringLiteral("-03-"), true);
    iscrivi(true, bianchi, 1, QStringLiteral("-05-44-"), false);
    estrai(true);
    EXPECT_EQ(lavoro(),
              (QStringList{
                  QStringLiteral("%1|1|5|Turno 5|09:00|10:00|Mercoledì|0|Yoga|Bianchi").arg(bianchi),
                  QStringLiteral("%1|1|44|null|null|null|null|0|Yoga|Bianchi").arg(bianchi),
                  QStringLiteral("%1|1|3|Turno 3|09:00|10:00|Martedì|1|Yoga|Rossi").arg(rossi),
              }));
}

// The default locale is switched to one whose week starts on Sunday, yet day 0 still comes out as
// Lunedì and the times as 08:00 and 09:30. The old default is restored before the check, so the
// following tests run under it.
TEST_F(EnrolmentRules, TimesAndWeekdayNamesIgnoreTheMachinesLocale) {
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the week starts on Sunday
    iscrivi(false, rossi, 2, QStringLiteral("-01-"));
    estrai(false);
    QLocale::setDefault(prima);
    EXPECT_EQ(lavoro(),
              QStringList{QStringLiteral("%1|2|1|Turno 1|08:00|09:30|Lunedì|null|Zumba|Rossi").arg(rossi)});
}

// ---- The future planning

class FuturePlanning : public EnrolmentFixture {
protected:
    // In the current planning, Rossi is in Yoga shifts 3 and 5 and Bianchi in Zumba shift 1, each
    // counted as 1. In the future planning, Verdi is confirmed in Yoga shift 7 and Bianchi is
    // unconfirmed in Yoga shifts 7 and 12, so those counts are 2 and 1.
    void SetUp() override {
        EnrolmentFixture::SetUp();
        iscrivi(false, rossi, 1, QStringLiteral("-03-05-"));
        iscrivi(false, bianchi, 2, QStringLiteral("-01-"));
        contaIscritti(false, 1, 3, 1);
        contaIscritti(false, 1, 5, 1);
        contaIscritti(false, 2, 1, 1);
        iscrivi(true, verdi, 1, QStringLiteral("-07-"), true);
        iscrivi(true, bianchi, 1, QStringLiteral("-07-12-"), false);
        contaIscritti(true, 1, 7, 2);
        contaIscritti(true, 1, 12, 1);
    }
    static int conferma(qint32 socio, int a) {
        return value(
                   QString::fromUtf8("SELECT Conferma FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ? AND "
                                     "\"NumeroAttività\" = ?"),
                   {socio, a})
            .toInt();
    }
    // A database failure on the first row written into `tabella`.
    static void guasto(const char* tabella) {
        // The trigger's name is fixed, so only one such trigger can exist at a time; a test has to
        // drop it before placing it on another table.
        platform::exec(db(), QStringLiteral("CREATE TRIGGER guasto BEFORE INSERT ON \"%1\" BEGIN "
                                            "SELECT RAISE(ABORT, 'guasto'); END")
                                 .arg(QString::fromUtf8(tabella)));
    }
};

TEST_F(FuturePlanning, CopyingTwiceLeavesAnUnconfirmedCopyOfTheCurrentPlanning) {
    // Running the copy twice leaves a single copy: the future rows set up before are replaced, not
    // added to, and every copied enrolment starts with Conferma 0.
    copiaInPianificazioneFutura(db());
    copiaInPianificazioneFutura(db());
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")),
              (QStringList{QStringLiteral("%1|1|-03-05-|0").arg(rossi),
                           QStringLiteral("%1|2|-01-|0").arg(bianchi)}));
    // In the order the board reads the shifts, counts included.
    QSqlQuery q = platform::exec(
        db(), QStringLiteral("SELECT * FROM Turni ORDER BY \"NumeroAttività\", Giorno, InizioTurno"));
    QStringList turni;
    while (q.next()) {
        QStringList campi;
        for (int i = 0; i < q.record().count(); ++i)
            campi << q.value(i).toString();
        turni << campi.join(QLatin1Char('|'));
    }
    QStringList futuri = righe(QStringLiteral("TurniNew"));
    EXPECT_EQ(futuri, turni);
}

TEST_F(FuturePlanning, AnEmptyCurrentPlanningCopiesToAnEmptyFuture) {
    platform::exec(db(), QStringLiteral("DELETE FROM Turni"));
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"IscrizioniAttività\""));
    copiaInPianificazioneFutura(db());
    EXPECT_TRUE(righe(QStringLiteral("TurniNew")).isEmpty());
    EXPECT_TRUE(righe(QString::fromUtf8("IscrizioniAttivitàNew")).isEmpty());
}

// Confirming returns true even when the row is already confirmed. It returns false, touching
// nothing, when there is no future row. confermaIscrizioniAttività then confirms all of activity
// 1's rows and leaves activity 2's alone.
TEST_F(FuturePlanning, Confirmations) {
    EXPECT_TRUE(confermaIscrizioneSocio(db(), bianchi, 1));
    EXPECT_EQ(conferma(bianchi, 1), 1);
    EXPECT_TRUE(confermaIscrizioneSocio(db(), verdi, 1)) << "already confirmed";
    EXPECT_EQ(conferma(verdi, 1), 1);
    const QStringList prima = pianificazioni();
    EXPECT_FALSE(confermaIscrizioneSocio(db(), rossi, 1)) << "no future row";
    EXPECT_EQ(pianificazioni(), prima);

    iscrivi(true, rossi, 2, QStringLiteral("-01-"));
    iscrivi(true, rossi, 1, QStringLiteral("-03-"));
    confermaIscrizioniAttività(db(), 1);
    EXPECT_EQ(conferma(rossi, 1), 1);
    EXPECT_EQ(conferma(rossi, 2), 0) << "another activity";
}

// Only activity 1's unconfirmed row, Bianchi's, is deleted; Rossi's unconfirmed Zumba row stays.
// Recounting takes shift 7 from 2 to 1 and shift 12 from 1 to 0. With nullopt, every activity's
// unconfirmed rows go.
TEST_F(FuturePlanning, DeletingTheUnconfirmedOfOneActivityKeepsTheOthersAndRecounts) {
    iscrivi(true, rossi, 2, QStringLiteral("-01-"));
    eliminaNonConfermate(db(), 1);
    EXPECT_EQ(
        righe(QString::fromUtf8("IscrizioniAttivitàNew")),
        (QStringList{QStringLiteral("%1|1|-07-|1").arg(verdi), QStringLiteral("%1|2|-01-|0").arg(rossi)}));
    EXPECT_EQ(iscritti(true, 1, 7), 1);
    EXPECT_EQ(iscritti(true, 1, 12), 0);
    eliminaNonConfermate(db(), std::nullopt);
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")),
              QStringList{QStringLiteral("%1|1|-07-|1").arg(verdi)});
}

// Activating Yoga replaces its current enrolments with the future ones, unconfirmed included, and
// current rows have no Conferma field. Rossi's shifts 3 and 5 therefore go, and the Zumba row
// stays first. Every count is rebuilt: shift 7 becomes 2, shift 12 becomes 1, shift 3 becomes 0,
// and Zumba's stale 5 becomes 1.
TEST_F(FuturePlanning, ActivatingOneActivityReplacesItsRowsAndRecountsEveryActivity) {
    contaIscritti(false, 2, 1, 5); // stale count of an activity left alone
    const QStringList futura =
        righe(QStringLiteral("TurniNew")) + righe(QString::fromUtf8("IscrizioniAttivitàNew"));
    attivaPianificazioneFutura(db(), 1);
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttività")),
              (QStringList{QStringLiteral("%1|2|-01-").arg(bianchi), QStringLiteral("%1|1|-07-").arg(verdi),
                           QStringLiteral("%1|1|-07-12-").arg(bianchi)}))
        << "unconfirmed enrolments too";
    EXPECT_EQ(iscritti(false, 1, 7), 2);
    EXPECT_EQ(iscritti(false, 1, 12), 1);
    EXPECT_EQ(iscritti(false, 1, 3), 0) << "a shift without enrolments";
    EXPECT_EQ(iscritti(false, 2, 1), 1) << "another activity recounted";
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Turni WHERE \"NumeroAttività\" = 2")).toInt(), 1);
    EXPECT_EQ(righe(QStringLiteral("TurniNew")) + righe(QString::fromUtf8("IscrizioniAttivitàNew")), futura)
        << "the future planning is only read";
}

// Activity 0 has no rows, so nothing is replaced, but the stale 7 on shift 3 is still recounted to
// 1. With nullopt, Turni becomes a copy of TurniNew, so Zumba loses its only shift, and the
// current enrolments become the two future Yoga rows.
TEST_F(FuturePlanning, ActivatingEveryActivityAndActivatingNone) {
    contaIscritti(false, 1, 3, 7);
    attivaPianificazioneFutura(db(), 0);
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttività")).size(), 2) << "activity 0 replaces nothing";
    EXPECT_EQ(iscritti(false, 1, 3), 1) << "but still recounts";

    attivaPianificazioneFutura(db(), std::nullopt);
    EXPECT_EQ(righe(QStringLiteral("Turni")), righe(QStringLiteral("TurniNew")));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Turni WHERE \"NumeroAttività\" = 2")).toInt(), 0)
        << "an activity with no future shifts has no current ones";
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttività")).size(), 2);
}

// The trigger makes the first insert into Turni fail, and then the first insert into TurniNew. In
// both cases all four tables stay as they were, so each operation's deletes and inserts are undone
// together.
TEST_F(FuturePlanning, AFailureMidwayLeavesBothPlanningsAsTheyWere) {
    const QStringList prima = pianificazioni();
    guasto("Turni");
    EXPECT_THROW(attivaPianificazioneFutura(db(), std::nullopt), platform::DatabaseError);
    EXPECT_EQ(pianificazioni(), prima);
    platform::exec(db(), QStringLiteral("DROP TRIGGER guasto"));
    guasto("TurniNew");
    EXPECT_THROW(copiaInPianificazioneFutura(db()), platform::DatabaseError);
    EXPECT_EQ(pianificazioni(), prima);
}

} // namespace
