#pragma once
// Receipts printed in a batch, outside the moment of payment, for every member: one year's receipts
// by a range of numbers, the payments of a range of dates, and the receipts waiting for deferred
// printing. The operator's answers are read here; the card's commands ask the questions.
#include "platform/Printer.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace payments {

// The year question of the batch by number, and what its answer leads to.
inline constexpr const char* kDomandaAnnoLotto = "Inserire le quattro cifre dell'anno (aaaa)  ";
inline constexpr const char* kDomandaPrimoNumero = "Inserire numero ricevuta iniziale  ";
inline constexpr const char* kDomandaUltimoNumero = "Inserire numero ricevuta finale  ";
inline constexpr const char* kDomandaDataIniziale = "Inserire data iniziale  ";
inline constexpr const char* kDomandaDataFinale = "Inserire data finale  ";

struct RispostaLotto {
    enum class Esito {
        Valore,  // `valore` holds the answer
        Fine,    // the command ends after `messaggio`
        DiNuovo, // `messaggio`, then the question again
    };
    Esito esito = Esito::Valore;
    int valore = 0;
    QString messaggio;
};
// The year: empty ends the command, a text that is no number or does not fit 16 bits is "Dato
// errato.", fewer than four characters "Inserire l'anno a 4 cifre."; the number rounded.
RispostaLotto rispostaAnno(const QString& risposta);
// A receipt number: anything but a number that fits 16 bits (empty included) is "Dato non
// numerico.", and the question comes back; the number rounded.
RispostaLotto rispostaNumero(const QString& risposta);
// A date: empty is "Dato richiesto non inserito. ", a refused date "Dato errato.", both asked again.
struct RispostaData {
    std::optional<QDate> data;
    QString messaggio;
};
RispostaData rispostaData(const QString& risposta);

// "Ricevute  stampate n".
QString messaggioRicevuteStampate(int stampate);

// A receipt to print: the payment's key and the kind its receipt is printed as ("Iscrizione" when
// tipo_rata in capitals is "ISCRIZIONE", else "Rata").
struct RicevutaInLotto {
    qint64 id = 0;
    QString tipo;
};
// The payments whose receipt number is n/`anno` for each n from `primo` to `ultimo` (none when the
// last is below the first), the first of each number in table order. Throws DatabaseError.
std::vector<RicevutaInLotto> ricevutePerNumero(const QSqlDatabase& db, int anno, int primo, int ultimo);
// Every payment dated from `dal` to `al`, both included, annulled or not, numbered or not: by the
// year of the number, then the number, the unnumbered first. Throws DatabaseError.
std::vector<RicevutaInLotto> ricevutePerData(const QSqlDatabase& db, const QDate& dal, const QDate& al);
// Every receipt waiting for deferred printing, in the same order. Throws DatabaseError.
std::vector<RicevutaInLotto> ricevuteDifferite(const QSqlDatabase& db);

// Prints the receipts in order on the device, each as one document, and writes each one's print
// flags (printed; neither produced nor deferred) as soon as it has printed, so a failure leaves the
// ones not printed waiting. Throws the first failure
// (DatabaseError, ErroreRicevuta, PrinterError). The number printed.
int stampaRicevuteLotto(const QSqlDatabase& db, const std::vector<RicevutaInLotto>& ricevute,
                        platform::PrintDevice& device);

} // namespace payments
