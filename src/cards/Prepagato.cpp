/*
 * Checks and formats what the operator types and sees for the prepaid credit, and keeps the
 * prepagato table of recharges. pinValido, importoRicarica and verificaNumeroId judge typed text,
 * and dopoPinSbagliato steps the attempts mask. testoImporto is the amount format that
 * testoCredito and rigaStorico build on. The database functions each run their statements through
 * platform::exec, and only cancellaStorico opens a transaction of its own.
 */
#include "Prepagato.h"

#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Values.h"

#include <QSqlQuery>

namespace cards {

bool pinValido(const QString& testo) {
    if (testo.isEmpty() || !platform::allDigits(testo))
        return false;
    // Leading zeros count for nothing; what remains must fit 16 bits.
    QStringView cifre(testo);
    // Stops at one digit, so "0000" keeps "0" and stays valid, and "00065535" becomes "65535".
    while (cifre.size() > 1 && cifre.front() == QLatin1Char('0'))
        cifre = cifre.mid(1);
    // The length test runs first, so a long digit string is refused before toInt. Five digits can
    // still exceed 16 bits, so "65536" fails on the value.
    return cifre.size() <= 5 && cifre.toInt() <= 65535;
}

std::optional<platform::Money> importoRicarica(const QString& testo) {
    // Any minus sign refuses the text before parsing, wherever it stands, so no negative amount
    // reaches Money::parse.
    if (testo.contains(QLatin1Char('-')))
        return std::nullopt;
    return platform::Money::parse(testo);
}

TentativoSbagliato dopoPinSbagliato(int maschera) {
    // Each wrong PIN clears the highest set bit of the mask, and the text counts the bits left:
    // 0xFF gives 0x7F and "7 tentativi". A mask not in the list gives 0 and an empty text.
    switch (maschera) {
    case 0xFF:
        return {0x7F, QStringLiteral("Sono rimasti 7 tentativi.")};
    case 0x7F:
        return {0x3F, QStringLiteral("Sono rimasti 6 tentativi.")};
    case 0x3F:
        return {0x1F, QStringLiteral("Sono rimasti 5 tentativi.")};
    case 0x1F:
        return {0x0F, QStringLiteral("Sono rimasti 4 tentativi.")};
    case 0x0F:
        return {0x07, QStringLiteral("Sono rimasti 3 tentativi.")};
    case 0x07:
        return {0x03, QStringLiteral("Sono rimasti 2 tentativi.")};
    case 0x03:
        return {0x01, QStringLiteral("E' rimasto un solo tentativo.")};
    case 0x01:
        return {0x00, QStringLiteral(
                          "Non ha più nessun tentativo !\rPer usare il prepagato devi resettare la carta.")};
    default:
        return {0x00, QString()};
    }
}

int valoreByteNumero(int valore) {
    if (valore == 0)
        return 0;
    // The byte is printed in hex and its leading digits are read as decimal. 0x25 gives "25" and
    // so 25; 0x3A gives "3A" and so 3; 0xA5 gives 0, because its first character is a letter.
    const QString testo = QString::number(valore, 16).toUpper();
    int numero = 0;
    for (const QChar c : testo) {
        if (!platform::isDigit(c))
            break;
        numero = numero * 10 + (c.unicode() - '0');
    }
    return numero;
}

QString testoCredito(platform::Money credito) {
    const QString testo = testoImporto(credito);
    // A comma at index 0 or 1 means fewer than two whole digits, so "5,00" becomes "05,00" and
    // "12,05" stays as it is. A leading minus sign counts as a character here.
    return testo.indexOf(QLatin1Char(',')) < 2 ? QLatin1Char('0') + testo : testo;
}

QString testoImporto(platform::Money importo) {
    const qint64 c = importo.cents();
    // Sign and magnitude are formatted apart so the cents keep two digits: -1205 cents gives
    // "-12,05", and -5 gives "-0,05".
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2,%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

EsitoNumeroId verificaNumeroId(const QString& testo) {
    const QString t = testo.trimmed();
    EsitoNumeroId e;
    if (t.isEmpty()) {
        e.messaggio = QStringLiteral("Numero ID non inserito.");
        e.informazione = true;
    } else if (t.size() >= 6 || !platform::allDigits(t)) {
        e.messaggio = QStringLiteral("Numero ID non corretto.");
    } else if (const int valore = t.toInt(); valore > 65535) {
        e.messaggio = QStringLiteral("Numero ID fuori range.");
    } else {
        e.numero = static_cast<quint16>(valore);
    }
    return e;
}

void registraRicarica(const QSqlDatabase& db, const Ricarica& r) {
    // The insert runs under the caller's transaction when there is one. The date goes in as ISO
    // text (yyyy-MM-dd).
    platform::exec(db,
                   QStringLiteral("INSERT INTO prepagato (NumeroCarta, Data, Importo, Nome, Cognome, "
                                  "CodiceVisivo) VALUES (?, ?, ?, ?, ?, ?)"),
                   {r.NumeroCarta, r.Data.toString(Qt::ISODate), r.Importo.toDatabase(), r.Nome, r.Cognome,
                    r.CodiceVisivo});
}

bool prepagatoVuoto(const QSqlDatabase& db) {
    // LIMIT 1 stops at the first row, and no row means the table is empty.
    QSqlQuery q = platform::exec(db, QStringLiteral("SELECT 1 FROM prepagato LIMIT 1"));
    return !q.next();
}

QString rigaStorico(const QString& data, platform::Money importo) {
    // The amount column is always eight characters wide. Shorter text is padded on the left
    // ("150,00" becomes "  150,00"); longer text keeps only its last eight characters.
    return QStringLiteral("   ") + data + QStringLiteral("   | ") +
           testoImporto(importo).rightJustified(8, QLatin1Char(' ')).right(8) + QStringLiteral(" euro");
}

QStringList righeStorico(const QSqlDatabase& db, qint64 codiceVisivo) {
    QStringList righe;
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT Data, Importo FROM prepagato WHERE CodiceVisivo = ? ORDER BY Id"),
        {codiceVisivo});
    while (q.next()) {
        // ORDER BY Id lists the rows in insertion order. An amount the table can't read shows as a
        // default Money, and the row is still listed.
        righe << rigaStorico(platform::storedDateText(q.value(0)),
                             platform::Money::fromDatabase(q.value(1)).value_or(platform::Money()));
    }
    return righe;
}

QString testoConteggio(int righe) {
    // Zero and negative counts both give the no-recharge text.
    if (righe <= 0)
        return QStringLiteral("Nessuna operazione di ricarica effettuata.");
    return QStringLiteral("Numero di operazioni di ricarica effettuate: %1").arg(righe);
}

int cancellaStorico(const QSqlDatabase& db, qint64 codiceVisivo) {
    platform::Transaction t(db);
    QSqlQuery q =
        platform::exec(db, QStringLiteral("DELETE FROM prepagato WHERE CodiceVisivo = ?"), {codiceVisivo});
    // The affected-row count is read before the commit and returned as the number deleted, which
    // is 0 when the member had no recharges.
    const int righe = q.numRowsAffected();
    t.commit();
    return righe;
}

} // namespace cards
