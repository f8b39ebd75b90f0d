/*
 * Builds the reader payloads and runs two programming sequences over the bus. programmaLettore
 * handles one reader: an optional reset, then the code command with the reader's current code,
 * then the options, then the P and M parameters, each step stopping at the first failed status. A
 * 'D' status on a command sends its second form. ProgrammaLettori makes three passes over
 * ElencoLettori (options, clock, badges). It takes each reader's badges from Anagrafica, and a
 * single failure ends the whole run with a message naming the reader's location. Commands are
 * paced by the platform clock's 100 ms pause.
 */
#include "ProgrammazioneLettori.h"

#include "BusLettori.h"
#include "ProtocolloLettori.h"
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlRecord>

namespace readers {

namespace {

constexpr int kPausaMs = 100;

// The badge as it travels: its last 3 digits, or 4.
QByteArray cifreBadge(const QString& badge, bool quattroCifre) {
    // Example: badge "12345" travels as "345", or as "2345" with four digits; badge "7" travels as
    // "007" or "0007".
    return (QStringLiteral("0000") + badge).right(quattroCifre ? 4 : 3).toLatin1();
}

QByteArray a2(int n) {
    // Two-digit field: 7 gives "07". Larger values keep only their last two digits.
    return allineato(QString::number(n), 2);
}

void pausa() {
    platform::clock().pause(kPausaMs);
}

bool fallita(const Impianto& impianto, const QByteArray& risposta) {
    // Any nonzero result of the status check counts as a failure. No message is shown here: the
    // callers just stop.
    return VerificaRispostaLettore(impianto, risposta) != 0;
}

// After a reset the reader takes a while to come back: the command goes again while no answer
// comes, for as long as the repetition lasts, on a monotonic clock.
QByteArray ripetiFinoARisposta(const QByteArray& payload) {
    QElapsedTimer trascorso;
    trascorso.start();
    // The length is read from statoLettori() on each call. The command goes at least once even
    // when the length is 0; with 3000 it is sent again while the answer stays empty, until 3 s
    // have passed.
    const qint64 durata = statoLettori().tempi.ripetizioneDopoReset;
    QByteArray risposta = InviaComandoLettore(payload);
    while (risposta.isEmpty() && trascorso.elapsed() < durata)
        risposta = InviaComandoLettore(payload);
    return risposta;
}

} // namespace

QByteArray ComandoReset(const RigaLettore& riga) {
    // Sent without the usual prefix: address "3" gives "W0300".
    return "W" + allineato(riga.indirizzo, 2) + "00";
}

QByteArray ComandoImpostaCodice(const RigaLettore& riga, const QString& codiceAttuale, bool secondaForma) {
    // Example: address "3", current code "000000", code "12", opening "5" give
    // "03000000A00001200105". The second form appends "01".
    QByteArray p = PrefissoLettore(riga.indirizzo, codiceAttuale) + "A" + allineato(riga.codice, 6) + "001" +
                   allineato(riga.apertura, 2);
    if (secondaForma)
        p += "01";
    return p;
}

QByteArray ComandoOpzioniLettore(const QByteArray& prefisso, const char* lettere, const QString& tipo) {
    // Only a type equal to exactly "Small" gives "1". For example, prefix + "N10" + "1" + "000".
    return prefisso + lettere + (tipo == QLatin1String("Small") ? "1" : "0") + "000";
}

QByteArray ComandoParametriP(const QByteArray& prefisso, bool secondaForma) {
    QByteArray p = prefisso + "P";
    // The first form carries ten bytes, from 0x80 to 0x89; the second starts at 0x81 and carries
    // nine.
    for (int c = secondaForma ? 0x81 : 0x80; c <= 0x89; ++c)
        p += static_cast<char>(c);
    return p;
}

QByteArray ComandoParametriM(const QByteArray& prefisso, bool secondaForma) {
    // The first form carries ten '9' characters, the second nine.
    return prefisso + "M" + QByteArray(secondaForma ? 9 : 10, '9');
}

QByteArray ComandoOrologio(const QByteArray& prefisso, const QDateTime& adesso) {
    const QDate d = adesso.date();
    const QTime t = adesso.time();
    // Fields go as minute, hour, day, month, then the year modulo 100, each as two digits. At
    // 14:05 the payload begins "T0514".
    return prefisso + "T" + a2(t.minute()) + a2(t.hour()) + a2(d.day()) + a2(d.month()) + a2(d.year() % 100);
}

QByteArray ComandoCaricaBadge(const QByteArray& prefisso, const QString& badge, bool quattroCifre) {
    // "B", the badge's last three or four digits, then the fixed "0000010".
    return prefisso + "B" + cifreBadge(badge, quattroCifre) + "0000010";
}

void programmaLettore(const Impianto& impianto, const RigaLettore& riga, bool reset) {
    const SchermoLettori& schermo = impianto.schermo;
    // Without a reset, the reader is addressed under its registry code, padded to six digits.
    const QString codice = QString::fromLatin1(allineato(riga.codice, 6));
    // Later commands use the registry code as the application code, because by then the code
    // command has set it on the reader.
    const QByteArray prefisso = PrefissoLettore(riga.indirizzo, riga.codice);
    QByteArray risposta;
    if (reset) {
        chiama(schermo.mostraBanner, QStringLiteral("Reset del lettore in  corso"));
        // A failed reset closes the banner and stops the run before any code command.
        if (fallita(impianto, InviaComandoLettore(ComandoReset(riga)))) {
            chiama(schermo.chiudiBanner);
            return;
        }
        // After a reset the reader answers to "000000", so the code command goes under that code
        // and is repeated while no answer comes.
        const QString dopoReset = QStringLiteral("000000");
        risposta = ripetiFinoARisposta(ComandoImpostaCodice(riga, dopoReset, false));
        if (statoRisposta(risposta) == 'D')
            risposta = ripetiFinoARisposta(ComandoImpostaCodice(riga, dopoReset, true));
    } else {
        chiama(schermo.mostraBanner, QStringLiteral("Trasferimento dati in  corso"));
        pausa();
        risposta = InviaComandoLettore(ComandoImpostaCodice(riga, codice, false));
        if (statoRisposta(risposta) == 'D') {
            pausa();
            risposta = InviaComandoLettore(ComandoImpostaCodice(riga, codice, true));
        }
    }
    // A failure in the code step ends the run here; options and parameters are not sent.
    if (fallita(impianto, risposta))
        return;

    chiama(schermo.mostraBanner, QStringLiteral("Trasferimento dati in  corso"));
    pausa();
    if (fallita(impianto, InviaComandoLettore(ComandoOpzioniLettore(prefisso, "N10", riga.tipo))))
        return;
    pausa();
    risposta = InviaComandoLettore(ComandoParametriP(prefisso, false));
    if (statoRisposta(risposta) == 'D') {
        pausa();
        risposta = InviaComandoLettore(ComandoParametriP(prefisso, true));
    }
    if (fallita(impianto, risposta))
        return;
    // The M command's answer is awaited before the pause; the pause then separates it from a
    // second form that a 'D' status calls for.
    risposta = InviaComandoLettore(ComandoParametriM(prefisso, false));
    pausa();
    if (statoRisposta(risposta) == 'D') {
        pausa();
        risposta = InviaComandoLettore(ComandoParametriM(prefisso, true));
    }
    if (fallita(impianto, risposta))
        return;
    // Reached only when every step passed.
    chiama(schermo.chiudiBanner);
}

void ProgrammaLettori(const Impianto& impianto) {
    const auto& impostazioni = impianto.impostazioni;
    const SchermoLettori& schermo = impianto.schermo;
    // The wait window and the disabled console last for the whole run. fallimento undoes both on
    // any failure.
    chiama(schermo.mostraAttesa, 100);
    chiama(schermo.abilitaConsole, false);

    // Closes the wait window, enables the console and names the reader's location. It does not
    // show the console again; the callers do that.
    const auto fallimento = [&](const QString& luogo) {
        chiama(schermo.chiudiAttesa);
        chiama(schermo.abilitaConsole, true);
        platform::msgBox(impianto.operatore,
                         QStringLiteral("Problemi di programmazione con il lettore situato presso ") + luogo +
                             QStringLiteral(". La procedura è stata interrotta."),
                         platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    };
    const auto lettore = [&](int i) -> const common::Lettore& { return impostazioni.ElencoLettori[i]; };

    // Each pass covers every reader before the next pass starts. A failure in any pass leaves the
    // later readers and the later passes undone.
    for (int i = 1; i <= impostazioni.NumeroLettori; ++i) {
        // Lets the window handle pending events between readers while the run goes on.
        platform::clock().processEvents();
        pausa();
        if (fallita(impianto, InviaComandoLettore(ComandoOpzioniLettore(PrefissoLettore(lettore(i)), "N01",
                                                                        lettore(i).Tipo))))
            return fallimento(lettore(i).Locazione.trimmed());
    }
    for (int i = 1; i <= impostazioni.NumeroLettori; ++i) {
        platform::clock().processEvents();
        // The clock is read again for each reader, at the moment its command is built.
        if (fallita(impianto, InviaComandoLettore(
                                  ComandoOrologio(PrefissoLettore(lettore(i)), platform::clock().now()))))
            return fallimento(lettore(i).Locazione.trimmed());
    }

    const QDate oggi = platform::clock().today();
    const QSqlDatabase& db = impianto.db;
    for (int i = 1; i <= impostazioni.NumeroLettori; ++i) {
        const common::Lettore& l = lettore(i);
        // Members hold a permission column for readers 1 to 32 only: another number admits nobody.
        if (l.Codice < 1 || l.Codice > common::kMaxLettori)
            continue;
        // The badges are read whole before the first goes to the reader: no read stays open on the
        // register while the reader is answered or the operator reads a failure.
        QStringList ammessi;
        try {
            QSqlQuery q = platform::execForwardOnly(
                db, QStringLiteral(
                        "SELECT NumeroBadge, Abilitato, DataFine, Tornello_%1 FROM Anagrafica ORDER BY rowid")
                        .arg(l.Codice));
            while (q.next()) {
                // A member is allowed on this reader only when the reader's column and Abilitato
                // are both true and DataFine is today or later.
                const QDate fine = QDate::fromString(q.value(2).toString(), Qt::ISODate);
                // A member without a readable end date is left out.
                if (q.value(3).toBool() && q.value(1).toBool() && fine.isValid() && fine >= oggi)
                    ammessi << q.value(0).toString();
            }
            // An error that ends the reading is raised as a statement failure and handled by the
            // same catch as the other read errors.
            if (q.lastError().isValid())
                throw platform::statementFailure(q.lastError(), q.lastQuery(), true);
        } catch (const platform::DatabaseError& e) {
            // The database failure is shown first; fallimento then adds the message that the run
            // was stopped at this reader.
            platform::showFailure(impianto.operatore, QStringLiteral("la lettura dei soci"), e);
            return fallimento(l.Locazione);
        }
        for (const QString& badge : ammessi) {
            // Example: reader 2 and badge "12345" with three digits show " Tornello 2     BADGE
            // 345".
            chiama(schermo.testoAttesa,
                   QStringLiteral(" Tornello %1     BADGE %2")
                       .arg(l.Codice)
                       .arg(QString::fromLatin1(cifreBadge(badge, impostazioni.BadgeQuattroCifre))));
            platform::clock().processEvents();
            // Badges go in rowid order, and the first refused badge stops the whole run.
            if (fallita(impianto, InviaComandoLettore(ComandoCaricaBadge(PrefissoLettore(l), badge,
                                                                         impostazioni.BadgeQuattroCifre))))
                return fallimento(l.Locazione);
        }
    }

    // Reached only when all three passes finished for every reader.
    chiama(schermo.chiudiAttesa);
    chiama(schermo.abilitaConsole, true);
    chiama(schermo.mostraConsole);
    platform::msgBox(impianto.operatore, QStringLiteral("Programmazione effettuata."), platform::Buttons::Ok,
                     platform::Icon::Information, QStringLiteral("Messaggio"));
}

} // namespace readers
