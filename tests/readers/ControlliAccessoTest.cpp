/*
 * Checks the access rules applied before a member passes a reader: entries left in the period, the
 * reader mask, whether the subscription is in course with its grace days, and whether an enrolled
 * shift is running. The rules that read only a subscription record get records built by
 * abbonamentoDi, with null fields for missing values. The shift rules read the Turni and
 * IscrizioniAttività tables of the main database, which TurniAccessoTest opens, migrates and seeds
 * before each test and closes after. The last test drops Turni to check that a query failure
 * becomes a shown message and a refusal.
 */
#include "readers/ControlliAccesso.h"
#include "Fixture.h"
#include "Rows.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QSqlField>

namespace {

// A subscription row of the fields given.
QSqlRecord abbonamentoDi(std::initializer_list<std::pair<const char*, QVariant>> campi) {
    QSqlRecord r;
    for (const auto& [nome, valore] : campi) {
        // The field takes its type from the value, so a null QVariant gives a null field of no
        // type, which is how an empty column is modelled.
        QSqlField f(QString::fromUtf8(nome), valore.metaType());
        f.setValue(valore);
        r.append(f);
    }
    return r;
}

// A null value, standing for a column left empty in the row.
const QVariant kVuotoAccesso{};

TEST(ControlliAccesso, EntriesLeft) {
    const struct {
        QVariant usati, consentiti;
        bool atteso;
    } casi[] = {{9, 10, true},
                {10, 10, false},
                {11, 10, false},
                {0, 0, false},
                {kVuotoAccesso, 10, false},
                {3, kVuotoAccesso, false}};
    for (const auto& c : casi)
        EXPECT_EQ(readers::VerificaIngressiDisponibili(abbonamentoDi(
                      {{"IngressiEffettuatiPeriodo", c.usati}, {"IngressiConsentitiPeriodo", c.consentiti}})),
                  c.atteso)
            << c.usati.toString().toStdString() << " of " << c.consentiti.toString().toStdString();
}

TEST(ControlliAccesso, ReaderAllowedByTheMask) {
    const struct {
        QVariant maschera;
        int lettore;
        bool atteso;
    } casi[] = {
        {5, 1, true},
        {5, 2, false},
        {5, 3, true},
        {5, 0, false},
        {5, 33, false},
        {std::numeric_limits<qint32>::min(), 32, true},
        {-1, 32, true},
        {std::numeric_limits<qint32>::min(), 31, false},
        {kVuotoAccesso, 1, false},
        {QStringLiteral("x"), 1, false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(readers::VerificaLettoreValido(abbonamentoDi({{"Tornelli", c.maschera}}), c.lettore),
                  c.atteso)
            << c.maschera.toString().toStdString() << " reader " << c.lettore;
}

class AbbonamentoInCorsoTest : public Fixture {};

TEST_F(AbbonamentoInCorsoTest, StartEndAndGrace) {
    const QDate oggi(2024, 3, 15);
    const struct {
        const char* caso;
        QVariant inizio, fine, graziaRiga;
        int graziaImpostazioni;
        QDate giorno;
        bool atteso;
    } casi[] = {
        {"starts tomorrow", "2024-03-16", "2025-01-01", 0, 0, oggi, false},
        {"started today", "2024-03-15", "2024-03-15", 0, 0, oggi, true},
        {"ended yesterday, no grace", "2024-01-01", "2024-03-14", 0, 0, oggi, false},
        {"ended yesterday, a day of grace", "2024-01-01", "2024-03-14", 1, 0, oggi, true},
        {"ended yesterday, the settings' day", "2024-01-01", "2024-03-14", 0, 1, oggi, true},
        {"end 10th, grace 3, on the 13th", "2024-03-01", "2024-03-10", 2, 1, QDate(2024, 3, 13), true},
        {"end 10th, grace 3, on the 14th", "2024-03-01", "2024-03-10", 2, 1, QDate(2024, 3, 14), false},
        {"empty grace counts 0", "2024-01-01", "2024-03-15", kVuotoAccesso, 0, oggi, true},
        {"empty start", kVuotoAccesso, "2025-01-01", 0, 0, oggi, false},
        {"empty end", "2024-01-01", QString(), 0, 0, oggi, false},
        {"unreadable end", "2024-01-01", "31/02/2024", 0, 0, oggi, false},
        {"day-first dates read too", "01/01/2024", "20/03/2024", 0, 0, oggi, true},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(readers::VerificaAbbonamentoInCorso(abbonamentoDi({{"DataInizioAbbonamento", c.inizio},
                                                                     {"DataFineAbbonamento", c.fine},
                                                                     {"giornitolleranza", c.graziaRiga}}),
                                                      c.giorno, c.graziaImpostazioni),
                  c.atteso)
            << c.caso;
    }
}

class TurniAccessoTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Each test gets a freshly migrated main database, registered under the main connection
        // name, so the rules can reach it through common::mainDatabase().
        db = platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                    path(QString::fromLatin1(common::kMainDatabaseFileName)),
                                    common::mainMigrations());
        // Shift 5 of activity 2 on Fridays 09:00-10:00; shift 1 of activity 3 on Sundays.
        turno(2, 5, 4, "09:00", "10:00");
        turno(3, 1, 6, "18:00", "19:30");
        // Member 7 is enrolled in shift 5 of activity 2, and in activity 3 with no shift listed.
        testsupport::insertRow(
            db, QString::fromUtf8("IscrizioniAttività"),
            {{"IdUtente", 7}, {QString::fromUtf8("NumeroAttività"), 2}, {"Turni", "-05-"}});
        testsupport::insertRow(db, QString::fromUtf8("IscrizioniAttività"),
                               {{"IdUtente", 7}, {QString::fromUtf8("NumeroAttività"), 3}, {"Turni", ""}});
    }
    void TearDown() override {
        Fixture::TearDown();
        // The handle is dropped before the connection is closed, since Qt warns when a connection
        // is removed while a handle to it is still held.
        db = QSqlDatabase();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    }
    void turno(int attività, int numero, int giorno, const char* inizio, const char* fine) {
        testsupport::insertRow(db, QStringLiteral("Turni"),
                               {{QString::fromUtf8("NumeroAttività"), attività},
                                {"NumeroTurno", numero},
                                {"Giorno", giorno},
                                {"InizioTurno", inizio},
                                {"FineTurno", fine}});
    }
    QSqlDatabase db;
};

// 15 March 2024 is a Friday.
QDateTime venerdi(int ora, int minuto, int secondo = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(ora, minuto, secondo));
}

TEST_F(TurniAccessoTest, ShiftInCourseToTheMinute) {
    const struct {
        int attività, turno;
        QDateTime istante;
        bool atteso;
    } casi[] = {
        {2, 5, venerdi(9, 0), true},
        {2, 5, venerdi(10, 0, 59), true},
        {2, 5, venerdi(10, 1), false},
        {2, 5, venerdi(8, 59, 59), false},
        {2, 5, venerdi(9, 30).addDays(-1), false},
        {2, 6, venerdi(9, 30), false},
        {3, 1, QDateTime(QDate(2024, 3, 17), QTime(18, 30)), true},
        {3, 1, QDateTime(QDate(2024, 3, 16), QTime(18, 30)), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(readers::TurnoInCorso(dialogs, common::mainDatabase(), c.attività, c.turno, c.istante),
                  c.atteso)
            << c.attività << "/" << c.turno << " " << c.istante.toString(Qt::ISODate).toStdString();
    // With this data both checks answer false.
    EXPECT_FALSE(readers::Turnoold(2, 5));
    EXPECT_FALSE(readers::VerificaNumeroIngressi());
}

TEST_F(TurniAccessoTest, EnrolledShiftInCourse) {
    const struct {
        QVariant attività;
        qint64 socio;
        QDateTime adesso;
        bool atteso;
    } casi[] = {
        {"0", 8, venerdi(12, 0), true},
        {"0-", 8, venerdi(12, 0), false},
        {"0-", 7, venerdi(9, 30), false},
        {"1-2-", 7, venerdi(9, 30), true},
        {"1-2-", 7, venerdi(10, 1), false},
        {"1-", 7, venerdi(9, 30), false},
        {"1-2-", 8, venerdi(9, 30), false},
        {"3-", 7, QDateTime(QDate(2024, 3, 17), QTime(18, 30)), false},
        {kVuotoAccesso, 7, venerdi(9, 30), false},
        {"", 7, venerdi(9, 30), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(readers::VerificaTurnoCorretto(dialogs, common::mainDatabase(),
                                                 abbonamentoDi({{"attività", c.attività}}), c.socio,
                                                 c.adesso),
                  c.atteso)
            << c.attività.toString().toStdString() << " member " << c.socio << " "
            << c.adesso.toString(Qt::ISODate).toStdString();
}

} // namespace

namespace {

TEST_F(TurniAccessoTest, DatabaseFailuresAreShown) {
    // With Turni dropped, the expected text is taken from the error the same query raises, so the
    // test does not depend on the database's wording.
    platform::exec(db, QStringLiteral("DROP TABLE Turni"));
    QString motivo;
    try {
        platform::exec(db, QStringLiteral("SELECT Giorno FROM Turni"));
    } catch (const platform::DatabaseError& e) {
        motivo = QStringLiteral("Errore %1 %2").arg(e.number()).arg(e.description());
    }
    ASSERT_FALSE(motivo.isEmpty());
    dialogs.expectMessage(motivo);
    EXPECT_FALSE(readers::TurnoInCorso(dialogs, common::mainDatabase(), 2, 5, venerdi(9, 30)));
    // The enrolment check shows the same reason wrapped with its own context, and refuses too.
    dialogs.expectMessage(
        platform::failureMessage(QStringLiteral("la verifica dei turni del socio"), motivo));
    EXPECT_FALSE(readers::VerificaTurnoCorretto(dialogs, common::mainDatabase(),
                                                abbonamentoDi({{"attività", "2-"}}), 7, venerdi(9, 30)));
}

} // namespace
