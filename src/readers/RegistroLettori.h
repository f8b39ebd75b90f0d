#pragma once
// The reader registry's rules: the checks of a reader's boxes, the chip readers' application code,
// and the new reader's, the edited reader's and the deletion's writes on the table Lettori, each in
// one transaction. The windows ask, show the messages and reload the settings.
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace readers {

// Not empty, and every character a digit 0-9.
bool VerificaCodiceNumerico(const QString& testo);

// The chip cards' site number from CodiceChip: characters 2, 1, 4 and 3 (upper-cased) are its
// hexadecimal digits from the most significant down. Nothing when the setting is not 4 hexadecimal
// digits.
std::optional<int> numeroSitoChip(const QString& codiceChip);
// The application code of a "Chip" reader: the site number as 6 digits.
std::optional<QString> codiceLettoreChip(const QString& codiceChip);

// The boxes of a reader, as typed.
struct DatiLettore {
    QString numero;    // "Nr. lettore"
    QString codice;    // the application code
    QString indirizzo; // the bus address
    QString apertura;  // opening time, seconds
    QString luogo;     // "Situato presso" / "Identificativo/Posizione"
    bool memoria = false;
    bool input = false;
    bool fasce = false;
};

inline const QString kControllareDati = QStringLiteral("Controllare i dati immessi !!!");

// The box tests, in order; the message of the first that fails ("Errore", stop icon). Readers and
// addresses run from 1 to 32.
std::optional<QString> controllaDatiLettore(const DatiLettore& dati);

struct EsitoRegistro {
    bool salvato = false;
    QString messaggio; // information icon, "Messaggio"
};

// A new reader (its boxes already checked, the place in lower case): refused when its number or
// its address is taken, else stored as an "Orion" reader.
EsitoRegistro salvaNuovoLettore(const QSqlDatabase& db, const DatiLettore& dati);
// The reader of row `rowid` takes the boxes' values; the number and the address stay as stored.
void salvaLettoreModificato(const QSqlDatabase& db, qint64 rowid, const DatiLettore& dati);
void eliminaLettore(const QSqlDatabase& db, qint64 rowid);

} // namespace readers
