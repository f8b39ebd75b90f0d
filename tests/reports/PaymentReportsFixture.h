/*
 * Builds, on top of ListsFixture, the data and helpers that the payment-report tests share.
 * payment and recharge insert single rows into the main database's Pagamenti_1 and prepagato
 * tables, and seedPayments and seedRecharges lay down the fixed book that the expected rows and
 * reference dumps are written against. After a report build, paymentRows and headings read what it
 * left in pagamenti2 in the reports database. trigger fires a menu command by object name, settle
 * flushes pending and deferred-delete events, and breakFillOn and mendFill add and remove a
 * temporary trigger that makes that fill abort. m_payer numbers payments in call order, so codes,
 * badges and receipt numbers depend on the order of payment calls.
 */
#pragma once
// The card over a small book of payments and recharges for the payment reports: 2005's payments
// on 2 January, 15 February, 1 and 31 March (one of March annulled, cash and not, an empty
// instalment type), the ends of February 2024 and 2023, and two recharges of March 2005.
#include "ListsFixture.h"
#include "common/PorteScheda.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>

class PaymentReportsFixture : public ListsFixture {
protected:
    void payment(const char* data, const char* cognome, const char* importo, const char* abbonamento,
                 const char* tipoRata, bool contanti, bool annullata = false) {
        const int codice = ++m_payer;
        testsupport::insertRow(
            main(), QStringLiteral("Pagamenti_1"),
            {{QStringLiteral("Codice"), codice},
             {QStringLiteral("Cognome"), QString::fromUtf8(cognome)},
             {QStringLiteral("Nome"), QStringLiteral("N%1").arg(codice)},
             {QStringLiteral("NumeroBadge"), QStringLiteral("%1").arg(codice, 4, 10, QLatin1Char('0'))},
             {QStringLiteral("Data"), QString::fromUtf8(data)},
             {QStringLiteral("Importo"), QString::fromUtf8(importo).toDouble()},
             {QStringLiteral("rata"), QStringLiteral("1")},
             {QStringLiteral("tipo_rata"), QString::fromUtf8(tipoRata)},
             {QStringLiteral("tipo_abbonamento"), QString::fromUtf8(abbonamento)},
             {QStringLiteral("numeroricevuta"), QStringLiteral("%1/2005").arg(codice)},
             {QStringLiteral("Contanti"), contanti ? 1 : 0},
             {QStringLiteral("Ricevutaannullata"), annullata ? 1 : 0}});
    }
    // Recharges do not use m_payer. The card number stays text, so "0042" keeps its leading zeros
    // and is what paymentRows shows in the badge column for a recharge.
    void recharge(const char* data, const char* cognome, const char* carta, const char* importo) {
        testsupport::insertRow(main(), QStringLiteral("prepagato"),
                               {{QStringLiteral("NumeroCarta"), QString::fromUtf8(carta)},
                                {QStringLiteral("Data"), QString::fromUtf8(data)},
                                {QStringLiteral("Importo"), QString::fromUtf8(importo).toDouble()},
                                {QStringLiteral("Cognome"), QString::fromUtf8(cognome)},
                                {QStringLiteral("Nome"), QStringLiteral("Carta")},
                                {QStringLiteral("CodiceVisivo"), 90}});
    }
    // Call order fixes the codes: Marzi is third (badge 0003) and Ultimi fifth (0005), as the
    // expected rows assume. Only five rows fall in 2005, and one of them, Annullati, is annulled.
    void seedPayments() {
        payment("2005-01-02", "Gennari", "100.00", "Sala", "Mensile", true);
        payment("2005-02-15", "Febi", "50.00", "Nuoto", "Mensile", false);
        payment("2005-03-01", "Marzi", "1234.56", "Sala", "Annuale", true);
        payment("2005-03-15", "Annullati", "999.00", "Sala", "Mensile", true, true);
        // An empty tipo_rata is not NULL, so paymentRows shows it as nothing after the last bar,
        // not as "-".
        payment("2005-03-31", "Ultimi", "80.10", "Corso - Yoga", "", false);
        payment("2024-02-28", "Bisesti", "30.00", "Sala", "Mensile", true);
        payment("2024-02-29", "Bisesti", "31.00", "Sala", "Mensile", true);
        payment("2023-02-28", "Comuni", "28.00", "Sala", "Mensile", true);
    }
    void seedRecharges() {
        // Both recharges are on card 0042 in March 2005 and total 20.00 + 15.50 = 35.50.
        recharge("2005-03-01", "Ricariche", "0042", "20.00");
        recharge("2005-03-20", "Ricariche", "0042", "15.50");
    }

    // The rows of pagamenti2 as "Data Cognome | tipo_abbonamento | NumeroBadge | tipo_rata", in stored
    // order (a null shows as "-").
    static QStringList paymentRows() {
        QStringList out;
        // ORDER BY rowid gives the order in which the build inserted the rows. coalesce replaces
        // only NULL, so empty strings stay empty.
        QSqlQuery q = platform::exec(
            reports(), QStringLiteral("SELECT Data, Cognome, coalesce(tipo_abbonamento, '-'), "
                                      "coalesce(NumeroBadge, '-'), coalesce(tipo_rata, '-') FROM pagamenti2 "
                                      "ORDER BY rowid"));
        while (q.next())
            out << QStringLiteral("%1 %2 | %3 | %4 | %5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString());
        return out;
    }
    static QStringList headings() {
        QStringList out;
        // DISTINCT collapses a heading repeated on every row into one entry. With no ORDER BY, the
        // order of several different headings is not fixed.
        QSqlQuery q =
            platform::exec(reports(), QStringLiteral("SELECT DISTINCT titolo_report FROM pagamenti2"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    void trigger(const char* name) {
        // Looks only among the card's menu bar's children, by the action's object name.
        QAction* a = card->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8(name));
        // A failed assertion here leaves only this helper, so the calling test goes on after the
        // failure is recorded.
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // processEvents runs pending work, and the DeferredDelete pass destroys objects scheduled for
    // deletion. Without it a closed dialog would still be found by the lookups that follow.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A row that the reports database refuses while pagamenti2 is filled.
    static void breakFillOn(const char* cognome) {
        // The trigger is temporary, lives only on the reports connection and has a fixed name, so
        // one can be in place at a time and mendFill must remove it before later builds can store
        // that surname. The surname is placed inside single quotes in the SQL, so it must not
        // contain one.
        platform::exec(reports(), QStringLiteral("CREATE TEMP TRIGGER guasto_pagamenti2 BEFORE INSERT ON "
                                                 "pagamenti2 WHEN NEW.Cognome = '%1' BEGIN "
                                                 "SELECT RAISE(ABORT, 'guasto'); END")
                                      .arg(QString::fromUtf8(cognome)));
    }
    static void mendFill() {
        // Dropped by its schema-qualified name, since it was created as a temporary trigger.
        platform::exec(reports(), QStringLiteral("DROP TRIGGER temp.guasto_pagamenti2"));
    }

    // The number of payments inserted so far by this fixture. The next payment's code is one more.
    int m_payer = 0;
};
