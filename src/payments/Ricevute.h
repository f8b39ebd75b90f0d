#pragma once
// Receipt numbering and preparation as plain functions: whether a payment gets a numbered receipt
// and whether it is printed now, the next number of the year from the receipt settings row Varie,
// and the writing of that number into Varie and the payment row.
#include "platform/NumberedError.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace payments {

// A run-time failure of the receipts, numbered as the operator has always seen them.
class ErroreRicevuta : public platform::NumberedError {
public:
    using NumberedError::NumberedError;
};
inline constexpr int kErroreOverflow = 6;               // "Overflow"
inline constexpr int kErroreIndice = 9;                 // "Indice non compreso nell'intervallo"
inline constexpr int kErroreTipoNonCorrispondente = 13; // "Tipo non corrispondente"
inline constexpr int kErroreUsoNull = 94;               // "Uso non valido di Null"

inline constexpr const char* kDomandaStampa = "Stampare ricevuta ?";
inline constexpr const char* kDomandaPrepara = "Preparare ricevuta  per stampa successiva?";

// What becomes of a payment's receipt: numbered (produced) or not, printed now or not, and the
// message that closes the preparation.
struct DecisioneRicevuta {
    bool produci = false;
    bool stampaOra = false;
    QString messaggio;
};

// The decision from the settings Stamparicevuta and Prepararicevuta (common::SceltaRicevuta) and
// deferred printing; `chiedi` puts a Yes/No question to the operator (true for Yes). With deferred
// printing a produced receipt is never printed here.
DecisioneRicevuta decidiRicevuta(qint16 stampa, qint16 prepara, bool differita,
                                 const std::function<bool(const QString&)>& chiedi);

// The number the next receipt takes, from the stored last one "n/yyyy".
struct ProssimoNumero {
    enum class Esito {
        Numero,     // `numero` is the next receipt number
        Errore,     // the stored value cannot be read: `passo`, `errore` and `descrizione` say why
        AnnoFuturo, // the stored year is later than today's: the computer's date is behind
    };
    Esito esito = Esito::Numero;
    QString numero;
    int passo = 0;
    int errore = 0;
    QString descrizione;
};
// A stored year earlier than `anno` (compared as four-digit texts) restarts at `inizioRicevute`;
// the year written is always `anno`.
ProssimoNumero prossimoNumeroRicevuta(const QString& ultimaRicevuta, int inizioRicevute, int anno);

// "Errore <n> <description>in predisponi ricevuta passo <step>".
QString messaggioErrorePredisponi(int errore, const QString& descrizione, int passo);
// The closing message when the stored year is later than today's.
QString messaggioAnnoFuturo(const QString& ultimaRicevuta);

// Varie.ultimaricevuta; throws DatabaseError when the row cannot be read (RowMissing when there is
// none). Read inside the unit that writes the next number, begun Immediate.
QString leggiUltimaRicevuta(const QSqlDatabase& db);

// Writes the number into Varie and into the payment row (by its key) with its flag: deferred
// printing sets stampadifferitaricevuta, else stamparicevuta. One unit of work that joins the
// payment's own transaction; throws DatabaseError when either row is not written.
void assegnaNumeroRicevuta(const QSqlDatabase& db, qint64 idPagamento, const QString& numero, bool differita);

} // namespace payments
