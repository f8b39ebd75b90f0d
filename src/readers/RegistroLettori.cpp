/*
 * Validates and saves the reader registry. controllaDatiLettore checks the form's text fields, and
 * the save functions write them to Lettori. The new-reader insert rechecks number and address
 * uniqueness under an immediate transaction. The chip helpers turn a four-hex-digit chip code into
 * a six-digit reader code.
 */
#include "RegistroLettori.h"

#include "platform/Database.h"

#include <algorithm>

namespace readers {

namespace {
// The upper bound for both a reader's number and its network address.
constexpr int kMassimo = 32;

bool fuoriIntervallo(const QString& cifre) {
    // Text that is not a number gives 0 from toInt, so it falls outside the range.
    const int n = cifre.toInt();
    return n < 1 || n > kMassimo;
}

int cifraHex(QChar c) {
    // Upper-case hex digits only; numeroSitoChip uppercases before looking them up.
    return QStringLiteral("0123456789ABCDEF").indexOf(c);
}
} // namespace

bool VerificaCodiceNumerico(const QString& testo) {
    // Empty text is refused. Signs, blanks and non-ASCII digits fail too.
    return !testo.isEmpty() && std::all_of(testo.begin(), testo.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

std::optional<int> numeroSitoChip(const QString& codiceChip) {
    const QString c = codiceChip.toUpper();
    if (c.size() != 4)
        return std::nullopt;
    int numero = 0;
    // Digits are read in the order 1, 0, 3, 2: "1234" gives 0x2143 = 8515.
    for (const int i : {1, 0, 3, 2}) {
        const int cifra = cifraHex(c.at(i));
        if (cifra < 0)
            return std::nullopt;
        numero = numero * 16 + cifra;
    }
    return numero;
}

std::optional<QString> codiceLettoreChip(const QString& codiceChip) {
    const auto numero = numeroSitoChip(codiceChip);
    if (!numero)
        return std::nullopt;
    // Zero-padded to six digits: 8515 gives "008515". The largest value, 65535, still fits.
    return QStringLiteral("%1").arg(*numero, 6, 10, QLatin1Char('0'));
}

std::optional<QString> controllaDatiLettore(const DatiLettore& d) {
    if (!VerificaCodiceNumerico(d.numero))
        return kControllareDati;
    // A number above 32 gets its own message; "0" passes the digit check and is refused by the
    // next test.
    if (d.numero.toInt() > kMassimo)
        return QStringLiteral("L'indentificativo del lettore è superiore a 32.");
    // Readers are numbered from 1: bit n-1 of a subscription's mask, the member's Tornello_<n>.
    if (d.numero.toInt() < 1)
        return kControllareDati;
    if (!VerificaCodiceNumerico(d.codice) || !VerificaCodiceNumerico(d.indirizzo) ||
        !VerificaCodiceNumerico(d.apertura))
        return kControllareDati;
    // The address must be 1 to 32, and the location must not be empty.
    if (fuoriIntervallo(d.indirizzo) || d.luogo.isEmpty())
        return kControllareDati;
    return std::nullopt;
}

EsitoRegistro salvaNuovoLettore(const QSqlDatabase& db, const DatiLettore& d) {
    // The checks of the number and the address and the insert under one write lock.
    platform::Transaction t(db, platform::Transaction::Immediate);
    const int numero = d.numero.toInt();
    const int indirizzo = d.indirizzo.toInt();
    // An existing number or address returns false with its message, and nothing is inserted.
    if (platform::scalar(db, QStringLiteral("SELECT 1 FROM Lettori WHERE Codice = ?"), {numero}).isValid())
        return {false, QStringLiteral("L'identificativo del lettore è stato già assegnato.")};
    if (platform::scalar(db, QStringLiteral("SELECT 1 FROM Lettori WHERE Indirizzo = ?"), {indirizzo})
            .isValid())
        return {false, QStringLiteral("L'indirizzo di rete è stato già assegnato.")};
    // n_byte 9, Tipo 'Orion' and polling 0 are fixed. The code is stored as an integer, so
    // "000012" is saved as 12.
    platform::exec(
        db,
        QStringLiteral("INSERT INTO Lettori (Codice, Applicazione, Tempo_apertura, Indirizzo, n_byte, "
                       "Controllo_memoria, Controllo_input, Controllo_fasce, Locazione, Tipo, polling) "
                       "VALUES (?, ?, ?, ?, 9, ?, ?, ?, ?, 'Orion', 0)"),
        {numero, d.codice.toLongLong(), d.apertura.toInt(), indirizzo, d.memoria ? 1 : 0, d.input ? 1 : 0,
         d.fasce ? 1 : 0, d.luogo});
    t.commit();
    return {true, QStringLiteral("I dati sono stati salvati.")};
}

void salvaLettoreModificato(const QSqlDatabase& db, qint64 rowid, const DatiLettore& d) {
    // Number and address are not among the columns set, so they keep the values checked on insert.
    platform::Transaction t(db);
    platform::exec(
        db,
        QStringLiteral("UPDATE Lettori SET Applicazione = ?, Tempo_apertura = ?, Controllo_memoria = ?, "
                       "Controllo_input = ?, Controllo_fasce = ?, Locazione = ? WHERE rowid = ?"),
        {d.codice.toLongLong(), d.apertura.toInt(), d.memoria ? 1 : 0, d.input ? 1 : 0, d.fasce ? 1 : 0,
         d.luogo, rowid});
    t.commit();
}

void eliminaLettore(const QSqlDatabase& db, qint64 rowid) {
    platform::Transaction t(db);
    platform::exec(db, QStringLiteral("DELETE FROM Lettori WHERE rowid = ?"), {rowid});
    t.commit();
}

} // namespace readers
