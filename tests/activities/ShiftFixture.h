#pragma once
// Two activities of one 12-place group of two resources (four columns a day), with shifts and
// enrolments in both plannings and subscriptions whose activity lists name them:
//   Yoga (1):   shift 3 "Mattino" Tuesday 9.00-10.00, 10 places, 2 enrolled;
//               shift 7 "Sera" Wednesday 18.00-19.00, 5 places, 3 enrolled;
//   Zumba (3):  shift 1 "Pieno" Thursday 10.00-11.00, 8 places, 1 enrolled, all four columns.
// The future planning holds Yoga's shift 7 and Zumba's shift 2 with enrolments of their own.
#include "ActivitiesFixture.h"
#include "Rows.h"
#include "activities/CaricaPianificazione.h"
#include "activities/ModAttivita.h"

#include <QSqlQuery>
#include <QSqlRecord>

class ShiftFixture : public ActivitiesFixture {
protected:
    void SetUp() override {
        ActivitiesFixture::SetUp();
        platform::Transaction unita(db()); // one write of the file, not one per row
        gruppo(1, QStringLiteral("Sala"), 2, 12);
        attivita(1, QStringLiteral("Yoga"));
        attivita(3, QStringLiteral("Zumba"));
        riga("Turni", 1, 3, "Mattino", 1, "09:00", "10:00", 10, 2, 1);
        riga("Turni", 1, 7, "Sera", 2, "18:00", "19:00", 5, 3, 1);
        riga("Turni", 3, 1, "Pieno", 3, "10:00", "11:00", 8, 1, 4);
        riga("TurniNew", 1, 7, "Sera", 2, "18:00", "19:00", 5, 1, 1);
        riga("TurniNew", 3, 2, "Nuovo", 4, "10:00", "11:00", 6, 1, 1);
        iscrizione("IscrizioniAttività", 11, 1, "-07-03-");
        iscrizione("IscrizioniAttività", 12, 1, "-03-07-");
        iscrizione("IscrizioniAttività", 13, 1, "-07-");
        iscrizione("IscrizioniAttività", 14, 3, "-01-");
        iscrizione("IscrizioniAttivitàNew", 11, 1, "-07-");
        iscrizione("IscrizioniAttivitàNew", 14, 3, "-02-");
        for (const char* elenco : {"1-3-5-", "3-5-", "13-", "0"}) {
            testsupport::insertRow(db(), QStringLiteral("Abbonamenti"),
                                   {{QStringLiteral("NomeAbbonamento"), QString::fromUtf8(elenco)},
                                    {QString::fromUtf8("attività"), QString::fromUtf8(elenco)}});
            testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"),
                                   {{QStringLiteral("CodiceCliente"), 11},
                                    {QString::fromUtf8("attività"), QString::fromUtf8(elenco)}});
        }
        unita.commit();
    }

    // The program's planning loaded as the board loads it.
    static activities::Pianificazione& carica(bool futura = false) {
        activities::Pianificazione& p = activities::pianificazione();
        activities::InizializzaDatiAttività(p);
        activities::caricaPianificazione(p, db(), futura);
        return p;
    }

    static void riga(const char* tabella, int a, int t, const char* nome, int giorno, const char* inizio,
                     const char* fine, int posti, int iscritti, int risorse) {
        testsupport::insertRow(db(), QString::fromUtf8(tabella),
                               {{QString::fromUtf8("NumeroAttività"), a},
                                {QStringLiteral("NumeroTurno"), t},
                                {QStringLiteral("NomeTurno"), QString::fromUtf8(nome)},
                                {QStringLiteral("CodiceTurno"), QString()},
                                {QStringLiteral("Giorno"), giorno},
                                {QStringLiteral("InizioTurno"), QString::fromUtf8(inizio)},
                                {QStringLiteral("FineTurno"), QString::fromUtf8(fine)},
                                {QStringLiteral("Posti"), posti},
                                {QStringLiteral("Iscritti"), iscritti},
                                {QStringLiteral("NumeroRisorse"), risorse},
                                {QStringLiteral("NumeroGruppoRisorse"), 1}});
    }
    static void iscrizione(const char* tabella, int socio, int a, const char* turni) {
        testsupport::insertRow(db(), QString::fromUtf8(tabella),
                               {{QStringLiteral("IdUtente"), socio},
                                {QString::fromUtf8("NumeroAttività"), a},
                                {QStringLiteral("Turni"), QString::fromUtf8(turni)}});
    }

    // Every row of a table as text, in stored order, to compare before and after.
    static QStringList righe(const QString& tabella) {
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tabella));
        QStringList tutte;
        while (q.next()) {
            QStringList campi;
            for (int i = 0; i < q.record().count(); ++i)
                campi << q.value(i).toString();
            tutte << campi.join(QLatin1Char('|'));
        }
        return tutte;
    }
    static QStringList tutteLeRighe() {
        QStringList tutte;
        for (const char* t : {"Attività", "Turni", "TurniNew", "IscrizioniAttività", "IscrizioniAttivitàNew",
                              "Abbonamenti", "AbbonamentiClienti"})
            tutte << QString::fromUtf8(t) << righe(QString::fromUtf8(t));
        return tutte;
    }
};
