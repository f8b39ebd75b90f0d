#pragma once
// The member's payment view without its window: the seasons (September to August), the query of a
// season's payments by view kind, the summary boxes computed from those rows, the annulment, the
// reprint by the payment's key and the refill of the report's work table pagamenti2.
#include "platform/Money.h"
#include "platform/Printer.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <span>
#include <vector>

namespace payments {

// ---- Seasons ------------------------------------------------------------------------------------

// The first year of the season today falls in: from 31 August on, the season starting that year.
int primoAnnoStagione(const QDate& oggi);
// "1999-2000" up to the current season and the one after it.
QStringList elencoStagioni(const QDate& oggi);
// The first year of a season's text ("2004-2005" -> 2004); 0 when it names none.
int primoAnnoDi(const QString& stagione);

// ---- What the view lists ------------------------------------------------------------------------

enum class TipoVisione { Totale = 1, Quote = 2, Giornalieri = 3 };

// The captions a kind gives the two frames.
struct DidascalieVisione {
    QString sintesi;
    QString dettaglio;
};
DidascalieVisione didascalieVisione(TipoVisione tipo);

// A condition on Pagamenti_1 with its bound values.
struct CriterioPagamenti {
    QString condizione;
    QVariantList valori;
};
// The member's payments of the season starting in September of `primoAnno`, of the kind, without
// the annulled ones.
CriterioPagamenti criterioStagione(qint64 codiceVisivo, int primoAnno, TipoVisione tipo);
// The member's payments dated in the calendar year `anno`, of the kind, without the annulled ones
// (what the report prints).
CriterioPagamenti criterioAnnoSolare(qint64 codiceVisivo, int anno, TipoVisione tipo);
// "SELECT * FROM Pagamenti_1 WHERE …" in date order (the view's grid and summary).
QString queryVersamenti(const CriterioPagamenti& criterio);

// ---- The summary --------------------------------------------------------------------------------

// What the summary reads of a payment row.
struct RigaVersamento {
    QDate data;
    QString rata;     // the month paid, in any case
    QString tipoRata; // "iscrizione", "ingresso giornaliero", the fee type
    platform::Money importo;
};

// The summary boxes' texts.
struct Riepilogo {
    std::array<QString, 13> mesi; // by month number 1..12; [0] unused
    QString iscrizione;
    QString totale;
    QString numeroVersamenti;
};
// The rows in date order. Months and enrolment are recognised trimmed and in any case; a row naming
// no month adds to the count only. The "Quote" kind shows each month's last payment as text, the
// others its sum ("#,#.00": ",00" for none).
Riepilogo riepilogoVersamenti(const std::vector<RigaVersamento>& righe, TipoVisione tipo);

// The month number of a month's name, trimmed and in any case; 0 for none.
int numeroMese(const QString& nome);

// The labels the setting NomiNuovi renames: the old caption and the new one.
struct NomeNuovo {
    const char* vecchio;
    const char* nuovo;
};
std::span<const NomeNuovo> nomiNuovi();

// ---- Changes ------------------------------------------------------------------------------------

// Marks the payment annulled; the row and every other value stay. Throws DatabaseError (also when
// the row is gone).
void annullaVersamento(const QSqlDatabase& db, qint64 idPagamento);

// The kind the receipt printing is given for a payment: "iscrizione" when tipo_rata in capitals is
// "ISCRIZIONE", else "rata".
QString tipoRicevuta(const QString& tipoRata);

enum class EsitoRistampa { SenzaNumero, Stampata };
// Reprints the receipt of the payment with this key: nothing when it has no receipt number; else
// stamparicevuta set, the receipt printed, then stamparicevuta cleared and ricevutastampata set.
// A printing failure throws and leaves stamparicevuta set.
EsitoRistampa ristampaRicevuta(const QSqlDatabase& db, qint64 idPagamento, platform::PrintDevice& device);

// Empties pagamenti2 of the reports database and copies into it, with one statement in one unit of
// work, the payments the criterion selects from the main database (the columns both tables have,
// in date order). Throws DatabaseError; the table then keeps what it held. The rows copied.
int riempiPagamenti2(const QSqlDatabase& report, const QSqlDatabase& principale,
                     const CriterioPagamenti& criterio);
// Empties pagamenti2. Throws DatabaseError.
void svuotaPagamenti2(const QSqlDatabase& report);

} // namespace payments
