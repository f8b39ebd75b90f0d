/*
 * Builds on Fixture with two open databases: SetUp points the photo folder setting at the test's
 * folder, then opens the main and reports connections on files from path() with their migrations,
 * and TearDown closes both once the base teardown has run. Every helper goes through db(), the
 * main connection, so helpers can only be called between SetUp and TearDown. gruppo, attivita and
 * turno each insert one row with bound parameters. cataloghiTabellone combines the first two into
 * the catalogue that the board tests share.
 */
#pragma once
// A fresh main database with helpers to store groups, activities and shifts as the catalogues and
// the shift windows write them.
#include "Fixture.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"

#include <QSqlDatabase>

class ActivitiesFixture : public Fixture {
protected:
    // The base set-up runs first because folder and path() come from Fixture, and both are needed
    // before the photo setting and the database files can be set.
    void SetUp() override {
        Fixture::SetUp();
        common::ImpostazioniProgramma.Foto = folder.path();
        platform::openDatabase(QLatin1String(common::kMainConnection),
                               path(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
        platform::openDatabase(QLatin1String(common::kReportsConnection),
                               path(QStringLiteral("ReportsRidevoRereruza.mdb")),
                               common::reportsMigrations());
    }
    // The connections are closed by name after the base teardown, so a test that fails midway
    // still leaves neither connection open for the next test.
    void TearDown() override {
        Fixture::TearDown();
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        platform::closeDatabase(QLatin1String(common::kReportsConnection));
    }

    // Looks the main connection up by name on each call; once TearDown has closed it, Qt hands
    // back an invalid connection.
    static QSqlDatabase db() { return QSqlDatabase::database(QLatin1String(common::kMainConnection)); }
    static QVariant value(const QString& sql, const QVariantList& params = {}) {
        return platform::scalar(db(), sql, params);
    }
    // Resource and seat counts default to 1 and 10; the board tests pass their own, for example
    // Sala with 3 resources and 30 seats.
    static void gruppo(const QVariant& numero, const QString& nome, const QVariant& risorse = 1,
                       const QVariant& posti = 10) {
        platform::exec(db(),
                       QStringLiteral("INSERT INTO GruppiRisorse (NumeroGruppo, NomeGruppo, NumeroRisorse, "
                                      "NumeroPosti) VALUES (?, ?, ?, ?)"),
                       {numero, nome, risorse, posti});
    }
    // The activity code is "C" plus the first two letters of the name, so "Yoga" is stored as
    // "CYo"; NomeGruppoRisorse is always 'Sala' whatever group number is passed.
    static void attivita(const QVariant& numero, const QString& nome, int gruppo = 1, int colore = 1) {
        platform::exec(db(),
                       QString::fromUtf8("INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", "
                                         "\"CodiceAttività\", Colore, GruppoRisorse, NomeGruppoRisorse) "
                                         "VALUES (?, ?, ?, ?, ?, 'Sala')"),
                       {numero, nome, QStringLiteral("C") + nome.left(2), colore, gruppo});
    }
    // The board tests' catalogues: two groups (Sala first in number, Piscina first in the table) and
    // six activities, numbers with gaps, one of them in the pool.
    static void cataloghiTabellone() {
        gruppo(2, QStringLiteral("Piscina"), 2, 20);
        gruppo(1, QStringLiteral("Sala"), 3, 30);
        attivita(1, QStringLiteral("Yoga"), 1);
        attivita(2, QStringLiteral("Acqua"), 2);
        attivita(3, QStringLiteral("Pilates"), 1);
        attivita(7, QStringLiteral("Tennis"), 1);
        attivita(13, QStringLiteral("Zumba"), 1);
        attivita(17, QStringLiteral("Boxe"), 1);
    }
    // The table name is spliced into the SQL text, so the caller picks the planning ("Turni" or
    // "TurniNew"); NomeTurno is built from the number (shift 3 gives "Turno 3"), CodiceTurno is
    // empty and Iscritti is always 0.
    static void turno(const char* tabella, int a, int t, int giorno, const char* inizio, const char* fine,
                      const QVariant& posti = 0, int risorse = 1, int gruppo = 1) {
        platform::exec(
            db(),
            QString::fromUtf8("INSERT INTO %1 (\"NumeroAttività\", NumeroTurno, NomeTurno, CodiceTurno, "
                              "Giorno, InizioTurno, FineTurno, Posti, Iscritti, NumeroRisorse, "
                              "NumeroGruppoRisorse) VALUES (?, ?, ?, '', ?, ?, ?, ?, 0, ?, ?)")
                .arg(QLatin1String(tabella)),
            {a, t, QStringLiteral("Turno %1").arg(t), giorno, QLatin1String(inizio), QLatin1String(fine),
             posti, risorse, gruppo});
    }
};
