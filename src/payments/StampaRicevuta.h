#pragma once
// The printed receipt on the pre-printed form: the layout (millimetres, kept in the receipt
// settings row Varie), the placing rule, the receipt of one payment and the layout's test page.
#include "platform/Printer.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>

namespace payments {

// The 23 layout fields of Varie, in the order of the layout dialog's boxes.
inline constexpr std::array<const char*, 23> kCampiLayout = {
    "TipoDocumento_x",  "TipoDocumento_y", "DataRicevuta_x",   "DataRicevuta_y", "NumeroRicevuta_x",
    "NumeroRicevuta_y", "Emittente_x",     "Emittente_y",      "Intestatario_x", "Intestatario_y",
    "Servizio_x",       "Servizio_y",      "Importo_x",        "Importo_y",      "Dovuto_x",
    "Dovuto_y",         "NonPagato_x",     "NonPagato_y",      "Pagato_x",       "Pagato_y",
    "MargineStampa_x",  "MargineStampa_y", "SecondaRicevuta_y"};

struct Posizione {
    int x = 0;
    int y = 0;
    // An item is printed only when one of its distances is above 0.
    bool stampata() const { return x > 0 || y > 0; }
};

// Where each item goes, in whole millimetres; the two margins (where the printer's printable area
// begins) may hold fractions.
struct LayoutRicevuta {
    Posizione tipoDocumento, dataRicevuta, numeroRicevuta, emittente, intestatario, servizio, importo, dovuto,
        nonPagato, pagato;
    double margineX = 0;
    double margineY = 0;
    int secondaRicevutaY = 0; // 0: one copy
};

// A layout from the numbers of its fields: `valore` gives a field's value (nullopt: empty). A
// position is rounded to a whole number, halves to the even one; an empty or unreadable position
// throws ErroreRicevuta (94 and 13), one that does not fit 16 bits Overflow (6). An empty or
// unreadable margin is 0.
LayoutRicevuta layoutDaValori(const std::function<QVariant(const QString& campo)>& valore);
// The layout stored in Varie. Throws DatabaseError or ErroreRicevuta.
LayoutRicevuta leggiLayoutRicevuta(const QSqlDatabase& db);

// The receipt of one payment row (fields of Pagamenti_1), drawn as one document on the printer and
// ended; kind "ISCRIZIONE" in any case is an enrolment. Throws on a value that cannot be read,
// before anything is sent.
void disegnaRicevuta(platform::Printer& printer, const LayoutRicevuta& layout, const QSqlRecord& pagamento,
                     const QString& tipo);
// The receipt of the payment with this key, on the device. Throws DatabaseError (no such payment),
// ErroreRicevuta or PrinterError; nothing is printed then.
void StampaRicevutaPagamento(const QSqlDatabase& db, qint64 idPagamento, const QString& tipo,
                             platform::PrintDevice& device);

// The layout dialog's boxes. A box shows a blank and then the stored value (a lone blank for an
// empty field); it is read as the number its text makes: blanks in front skipped, then digits with
// an optional "," or "." and decimals; 0 when it starts with none.
QString testoCasella(const QVariant& stored);
double numeroCasella(const QString& testo);
// The stored values of the 23 layout fields, by field name.
QVariantMap leggiValoriLayout(const QSqlDatabase& db);
// Stores the boxes' texts (by field name) as the numbers they make, an empty box as 0, in one
// statement. Throws DatabaseError.
void salvaLayoutRicevuta(const QSqlDatabase& db, const QVariantMap& testi);

// The test page of the layout dialog: sample texts at the layout's positions, one or two copies.
void disegnaPaginaProva(platform::Printer& printer, const LayoutRicevuta& layout);

} // namespace payments
