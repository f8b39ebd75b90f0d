/*
 * Builds the planning benchmarks' database from fixed formulas, so every run sees the same week.
 * generatePlanning writes the groups, the activities and their shifts, and generateEnrolments
 * writes the members and their one-shift enrolments. Both run inside a transaction that the caller
 * holds. runOnPlanning makes the application if none exists yet, opens a fresh main database in a
 * temporary folder, runs the caller's `generate`, runs the benchmarks and then closes the
 * database.
 */
#include "BenchPlanning.h"

#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <optional>

namespace bench {

namespace {

QString hhmm(int minutes) {
    // Turns minutes from midnight into "HH:MM"; for example, 545 gives "09:05".
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void generatePlanning(const QSqlDatabase& d) {
    for (int g = 1; g <= kPlanningGroups; ++g)
        platform::exec(d,
                       QStringLiteral("INSERT INTO GruppiRisorse (NumeroGruppo, NomeGruppo, NumeroRisorse, "
                                      "NumeroPosti) VALUES (?, ?, 4, 60)"),
                       {g, QStringLiteral("Gruppo %1").arg(g)});
    QSqlQuery shift(d);
    shift.prepare(
        QStringLiteral("INSERT INTO Turni (\"NumeroAttività\", NumeroTurno, NomeTurno, CodiceTurno, "
                       "Giorno, InizioTurno, FineTurno, Posti, Iscritti, NumeroRisorse, "
                       "NumeroGruppoRisorse) VALUES (?, ?, ?, '', ?, ?, ?, ?, 0, ?, ?)"));
    for (int a = 1; a <= kPlanningActivities; ++a) {
        // Activities go two per group: activities 1 and 2 belong to group 1, and 19 and 20 to
        // group 10.
        const int group = (a - 1) / 2 + 1;
        // Colours cycle from 1 to 16 by activity number.
        platform::exec(d,
                       QStringLiteral("INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", "
                                      "\"CodiceAttività\", Colore, GruppoRisorse, NomeGruppoRisorse) "
                                      "VALUES (?, ?, '', ?, ?, ?)"),
                       {a, QStringLiteral("Attività %1").arg(a), (a - 1) % 16 + 1, group,
                        QStringLiteral("Gruppo %1").arg(group)});
        for (int t = 1; t <= kShiftsPerActivity; ++t) {
            // Shift starts fall between 08:00 and 20:55, rounded down to five minutes. For
            // example, activity 1, shift 1 gives (95 + 35) % 780 = 130, so the shift runs from
            // 10:10 to 11:10.
            const int start = 8 * 60 + ((t * 95 + a * 35) % (13 * 60)) / 5 * 5;
            // Values are bound in placeholder order. The day is (t + a) % 7, the places are 10 +
            // t, and the resources alternate between one and two by shift.
            for (const QVariant& v : QVariantList{a, t, QStringLiteral("Turno %1").arg(t), (t + a) % 7,
                                                  hhmm(start), hhmm(start + 60), 10 + t, 1 + t % 2, group})
                shift.addBindValue(v);
            shift.exec();
        }
    }
}

void generateEnrolments(const QSqlDatabase& d) {
    QSqlQuery member(d);
    member.prepare(
        QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge, DataNascita) "
                       "VALUES (?, ?, ?, ?, '1980-01-01')"));
    for (int m = 1; m <= kPlanningMembers; ++m) {
        // Surname numbers are m * 7919 modulo the member count, so surname order differs from code
        // order: member 1 is "Cognome1919" and member 2 is "Cognome838".
        for (const QVariant& v : QVariantList{m, QStringLiteral("Cognome%1").arg(m * 7919 % kPlanningMembers),
                                              QStringLiteral("Nome%1").arg(m),
                                              QStringLiteral("%1").arg(m, 4, 10, QLatin1Char('0'))})
            member.addBindValue(v);
        member.exec();
    }
    QSqlQuery enrolment(d);
    enrolment.prepare(QString::fromUtf8(
        "INSERT INTO \"IscrizioniAttività\" (IdUtente, \"NumeroAttività\", Turni) VALUES (?, ?, ?)"));
    for (int i = 0; i < kPlanningEnrolments; ++i) {
        // The first 3000 enrolments give each member one activity. The next 2000 give members 1 to
        // 2000 a second activity, ten numbers on, so it never equals the first. For example, i = 5
        // and i = 3005 both enrol member 6, in activities 6 and 16.
        const int activity = i < kPlanningMembers ? i % kPlanningActivities + 1
                                                  : (i % kPlanningActivities + 10) % kPlanningActivities + 1;
        // Each enrolment holds one shift as "-NN-", namely shift i % 10 + 1; for example, i = 5
        // gives "-06-".
        for (const QVariant& v :
             QVariantList{i % kPlanningMembers + 1, activity,
                          QStringLiteral("-%1-").arg(i % kShiftsPerActivity + 1, 2, 10, QLatin1Char('0'))})
            enrolment.addBindValue(v);
        enrolment.exec();
    }
}

int runOnPlanning(int argc, char** argv, const std::function<void()>& generate) {
    platform::keepFreedMemory(); // as the program starts
    // A caller that shows windows has made its QApplication already.
    std::optional<QCoreApplication> application;
    // The application is made here only when none exists yet; the optional destroys it as the
    // function returns.
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);
    QTemporaryDir dir;
    // Each run starts from an empty database in the temporary folder, and the database is closed
    // before that folder is removed.
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           dir.filePath(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
    // Generation runs once, before any benchmark.
    generate();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    return 0;
}

void generatePlanningWithEnrolments(const QSqlDatabase& d) {
    platform::Transaction work(d);
    generatePlanning(d);
    generateEnrolments(d);
    work.commit();
    // Statistics are gathered after the commit, so they reflect the written rows.
    platform::exec(d, QStringLiteral("ANALYZE"));
}

} // namespace bench
