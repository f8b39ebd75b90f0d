/*
 * Builds the data the enrolment tests share and the helpers they use on it. SetUp inserts one
 * group with Yoga and Zumba, four Yoga shifts written identically into Turni and TurniNew, one
 * Zumba shift in Turni only, and three register members, all in one transaction, and then loads
 * the planning from the committed rows. Tests add their own enrolment rows with iscrivi and their
 * own counts with contaIscritti, both of which bypass the enrolment rules. They read the results
 * back with iscritti, turniDi and righe. pianificazioni captures all four planning tables in one
 * list, so a test can compare the state before and after an operation. apriTabelloneDaScheda
 * drives the member card to open the activities board as the desk does.
 */
#pragma once
// Three members of the register and two activities of one group, with shifts in both plannings:
//   Yoga (1):  shifts 3, 5, 7 and 12, current and future; shift 3 has 2 places;
//   Zumba (2): shift 1, current only.
// No enrolment: each test writes its own.
#include "ActivitiesFixture.h"
#include "Rows.h"
#include "activities/FrmAttivita.h"
#include "activities/ModAttivita.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <QSqlQuery>
#include <QSqlRecord>

// Shows the card on the member and chooses "Attuali" or "Future" (`pianificazione`), then the pop-up's
// item (`voce`): the board as the desk opens it, or nullptr.
inline activities::FrmAttivita* apriTabelloneDaScheda(members::FrmSchedeUtenti*& scheda, qint64 chi,
                                                      const char* pianificazione, const char* voce) {
    // The card is handed back through the reference before anything else runs, so the caller keeps
    // it even when no board opens.
    scheda =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    if (!scheda)
        return nullptr;
    scheda->activate();
    scheda->moveTwips(600, 450);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void; this moves the card onto the member whose Codice is chi.
    EXPECT_TRUE(scheda->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), chi));
    auto* barra = scheda->findChild<QMenuBar*>();
    barra->findChild<QAction*>(QString::fromUtf8(pianificazione))->trigger();
    auto* sotto = scheda->findChild<QMenu*>(QString::fromUtf8("mnuSottomenù"));
    EXPECT_TRUE(sotto->isVisible()) << "the pop-up opens at the mouse";
    sotto->hide();
    sotto->findChild<QAction*>(QString::fromUtf8(voce))->trigger();
    // Returns whatever board the pop-up's item opened, which is nullptr when the item opens none.
    return activities::tabellone();
}

class EnrolmentFixture : public ActivitiesFixture {
protected:
    void SetUp() override {
        ActivitiesFixture::SetUp();
        // Every insert below commits together at commit(), and the planning is loaded only after
        // that, so it reads the finished rows.
        platform::Transaction unita(db());
        gruppo(1, QStringLiteral("Sala"), 2, 40);
        attivita(1, QStringLiteral("Yoga"));
        attivita(2, QStringLiteral("Zumba"));
        for (const char* t : {"Turni", "TurniNew"}) {
            // The arguments are the table, activity, shift, weekday from 0 for Monday (the
            // work-table checks expect 1 to give Martedì), start, end and places, so Yoga's shift
            // 3 has two places on Tuesday.
            turno(t, 1, 3, 1, "09:00", "10:00", 2);
            turno(t, 1, 5, 2, "09:00", "10:00", 10);
            turno(t, 1, 7, 3, "18:00", "19:00", 10);
            turno(t, 1, 12, 4, "18:00", "19:00", 10);
        }
        // Zumba exists only in the current planning; the activation tests rely on an activity that
        // has no future shifts.
        turno("Turni", 2, 1, 0, "08:00", "09:30", 10);
        rossi = socioRegistro("Rossi", "Mario", "1980-05-02");
        bianchi = socioRegistro("Bianchi", "Anna", "1975-11-30");
        verdi = socioRegistro("Verdi", "Luca", "1990-01-15");
        unita.commit();
        activities::InizializzaDatiAttività(activities::pianificazione());
    }

    // Inserts a register row and returns insertRow's result narrowed to qint32; tests use that
    // value as the member's IdUtente.
    static qint32 socioRegistro(const char* cognome, const char* nome, const char* nascita) {
        // The counter is function-static, so it keeps counting across every test in the process:
        // the first member gets CodiceVisivo 101 and badge "0101", the next 102 and "0102", and so
        // on.
        static int numero = 100;
        ++numero;
        return static_cast<qint32>(testsupport::insertRow(
            db(), QStringLiteral("Anagrafica"),
            {{QStringLiteral("CodiceVisivo"), numero},
             {QStringLiteral("Cognome"), QString::fromUtf8(cognome)},
             {QStringLiteral("Nome"), QString::fromUtf8(nome)},
             {QStringLiteral("DataNascita"), QString::fromUtf8(nascita)},
             {QStringLiteral("NumeroBadge"), QStringLiteral("%1").arg(numero, 4, 10, QLatin1Char('0'))}}));
    }
    // A subscription of the member allowing the activities of the list.
    static void abbonamentoSocio(qint64 chi, const QString& lista) {
        testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"),
                               {{QStringLiteral("CodiceCliente"), chi},
                                {QStringLiteral("codiceabbonamento"), 1},
                                {QStringLiteral("NomeAbbonamento"), QStringLiteral("Corsi")},
                                {QString::fromUtf8("attività"), lista},
                                {QStringLiteral("DataInizioAbbonamento"), QStringLiteral("2024-01-01")},
                                {QStringLiteral("DataFineAbbonamento"), QStringLiteral("2024-12-31")}});
    }
    // Only the future table gets a Conferma value (1 or 0); current rows are written without one.
    // An empty QString for turni is allowed and stands for a row left empty.
    static void iscrivi(bool futura, qint32 socio, int a, const QString& turni, bool conferma = false) {
        QVariantMap riga{{QStringLiteral("IdUtente"), socio},
                         {QString::fromUtf8("NumeroAttività"), a},
                         {QStringLiteral("Turni"), turni}};
        if (futura)
            riga[QStringLiteral("Conferma")] = conferma ? 1 : 0;
        testsupport::insertRow(db(),
                               futura ? QString::fromUtf8("IscrizioniAttivitàNew")
                                      : QString::fromUtf8("IscrizioniAttività"),
                               riga);
    }
    // Writes Iscritti directly, with no check, so tests can set starting counts or stale ones that
    // a later recount has to correct.
    static void contaIscritti(bool futura, int a, int t, int iscritti) {
        platform::exec(db(),
                       QString::fromUtf8("UPDATE %1 SET Iscritti = ? WHERE \"NumeroAttività\" = ? AND "
                                         "NumeroTurno = ?")
                           .arg(futura ? QStringLiteral("TurniNew") : QStringLiteral("Turni")),
                       {iscritti, a, t});
    }
    static int iscritti(bool futura, int a, int t) {
        return value(QString::fromUtf8(
                         "SELECT Iscritti FROM %1 WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
                         .arg(futura ? QStringLiteral("TurniNew") : QStringLiteral("Turni")),
                     {a, t})
            .toInt();
    }
    // The member's shifts text in the activity, or "none" without a row.
    static QString turniDi(bool futura, qint32 socio, int a) {
        const QVariant v =
            value(QString::fromUtf8("SELECT Turni FROM %1 WHERE IdUtente = ? AND \"NumeroAttività\" = ?")
                      .arg(futura ? QString::fromUtf8("\"IscrizioniAttivitàNew\"")
                                  : QString::fromUtf8("\"IscrizioniAttività\"")),
                  {socio, a});
        // An invalid QVariant means no row was found, which is reported as "none", distinct from a
        // row whose text is empty.
        return v.isValid() ? v.toString() : QStringLiteral("none");
    }
    // Every row of a table as text, in stored order.
    static QStringList righe(const QString& tabella, const QSqlDatabase& d = db()) {
        // Ordering by rowid keeps insertion order, so two lists compare equal only when the same
        // rows were written in the same order.
        QSqlQuery q = platform::exec(d, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tabella));
        QStringList tutte;
        while (q.next()) {
            QStringList campi;
            for (int i = 0; i < q.record().count(); ++i)
                campi << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
            tutte << campi.join(QLatin1Char('|'));
        }
        return tutte;
    }
    static QStringList pianificazioni() {
        QStringList tutte;
        // Each table's name goes in ahead of its rows, so a row that moved from one table to
        // another still changes the list.
        for (const char* t : {"Turni", "TurniNew", "IscrizioniAttività", "IscrizioniAttivitàNew"})
            tutte << QString::fromUtf8(t) << righe(QString::fromUtf8(t));
        return tutte;
    }
    // The connection the enrolment reports read, where the work table IscrizioniTurni is built.
    static QSqlDatabase report() { return QSqlDatabase::database(QLatin1String(common::kReportsConnection)); }

    qint32 rossi = 0, bianchi = 0, verdi = 0;
};
