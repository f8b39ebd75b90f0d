#pragma once
// The prepaid credit's rules without the card: what the operator types (PIN, amount, site number),
// the attempts mask, the credit as the members' card shows it, and the table of recharges.
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace cards {

// A PIN as typed: digits only, at least one, a value of at most 65535 (leading zeros allowed).
bool pinValido(const QString& testo);

// The recharge amount box: what its key filter writes, "1.000,00" or "12,05"; nothing for any
// other text (empty, negative, malformed).
std::optional<platform::Money> importoRicarica(const QString& testo);
// The most a card may hold.
inline constexpr platform::Money kCreditoMassimo = platform::Money::fromUnits(99999);

// After a wrong PIN: the card's new attempts mask and the text that follows "Password sbagliata !!!".
struct TentativoSbagliato {
    int nuovaMaschera = 0;
    QString testo;
};
TentativoSbagliato dopoPinSbagliato(int maschera);

// "Leggi carta": a number byte's hex text read as a decimal number (a zero byte reads 0, reading
// stops at the first character that is no digit).
int valoreByteNumero(int valore);
// The credit as the members' card shows it: at least two whole digits, "05,00".
QString testoCredito(platform::Money credito);
// The credit as the recharge form and the reading view show it: "0,00".
QString testoImporto(platform::Money importo);

// The site-identifier dialog's check of its box.
struct EsitoNumeroId {
    std::optional<quint16> numero; // accepted
    QString messaggio;             // refused: the text, its icon is critical unless `informazione`
    bool informazione = false;
};
EsitoNumeroId verificaNumeroId(const QString& testo);

// A recharge as the table keeps it.
struct Ricarica {
    QString Nome;
    QString Cognome;
    qint64 CodiceVisivo = 0;
    QString NumeroCarta;
    QDate Data;
    platform::Money Importo;
};
// Adds the row (inside the caller's transaction).
void registraRicarica(const QSqlDatabase& db, const Ricarica& r);
// Whether the table holds any row at all.
bool prepagatoVuoto(const QSqlDatabase& db);
// The member's recharges in insertion order, as the history lists them.
QStringList righeStorico(const QSqlDatabase& db, qint64 codiceVisivo);
// A date as shown ("05/03/2024") and the amount: "   05/03/2024   |   150,00 euro".
QString rigaStorico(const QString& data, platform::Money importo);
QString testoConteggio(int righe);
// Deletes the member's recharges in one transaction; the rows deleted.
int cancellaStorico(const QSqlDatabase& db, qint64 codiceVisivo);

} // namespace cards
