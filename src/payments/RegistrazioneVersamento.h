#pragma once
// Recording a payment without a window: what the dialogs read of the member and the subscription,
// the checks of the boxes, the look-ups in Pagamenti_1 (the duplicate, the debt's type), the
// questions a save may ask, and the writes of one payment in one transaction.
#include "ConsegnaRicevuta.h"
#include "RegolePagamento.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace payments {

// ---- The member and the subscription ------------------------------------------------------------

struct SocioPagante {
    qint64 codice = 0; // Anagrafica.Codice
    qint64 codiceVisivo = 0;
    QString cognome, nome, numeroBadge, indirizzo, cf, cap, citta;
    std::optional<QDate> fineIscrizione; // DataFineIscrizione
};

struct AbbonamentoPagato {
    qint64 riga = 0;              // the row's key
    qint64 codiceAbbonamento = 0; // the type's code
    QString nome;
    std::optional<QDate> fine;               // DataFineAbbonamento
    std::optional<bool> pagamentoIncompleto; // nothing when the column is empty
    platform::Money importoResiduo;          // the debt
    std::optional<QDate> fineNormale;        // finenormaleabbonamento
    int ingressiNormali = 0;                 // numeroNormaleIngressi
    bool ingressiLimitati = false;
    QString periodoLimitazione;
    bool maiEntrato = true; // no DataUltimoIngresso
    int ingressiEffettuati = 0, ingressiConsentiti = 0;
    QVariantMap quote; // the amount columns by name
    bool inDebito() const { return pagamentoIncompleto.value_or(false); }
};

// Read fresh from the database. Throw DatabaseError (RowMissing when the row is gone).
SocioPagante leggiSocio(const QSqlDatabase& db, qint64 codice);
AbbonamentoPagato leggiAbbonamento(const QSqlDatabase& db, qint64 riga);

// ---- Pagamenti_1 look-ups -----------------------------------------------------------------------

// Type and month of the latest payment of this member's subscription that is not annulled, newest
// row first on equal dates; nothing when there is none.
struct UltimoVersamento {
    QString tipo;
    QString mese;
};
std::optional<UltimoVersamento> ultimoVersamento(const QSqlDatabase& db, qint64 codiceVisivo,
                                                 qint64 codiceAbbonamento);

// Whether the member already paid this month of this subscription in the payment date's year,
// annulled payments and all; daily entries do not count.
bool versamentoGiaPresente(const QSqlDatabase& db, qint64 codiceVisivo, qint64 codiceAbbonamento,
                           const QString& mese, int anno);
// "Versamento quota Marzo 2010  gia' presente in archivio. Confermi nuovo pagamento ?"
QString domandaDuplicato(const QString& mese, int anno);
inline const QString kVersamentoAnnullato = QStringLiteral("Registrazione versamento annullata");

// ---- The boxes at "Salva" -----------------------------------------------------------------------

// The texts of the frame's boxes as the operator left them.
struct CaselleVersamento {
    QString data, inizio, fine;
    QString dovuto, versato, residuo;
};
struct ValoriVersamento {
    QDate data, inizio, fine;
    platform::Money dovuto, versato, residuo;
};
// The first failed check's message (shown "Attenzione"), or the values read.
struct LetturaVersamento {
    QString errore;
    ValoriVersamento valori;
};
LetturaVersamento leggiCaselle(const CaselleVersamento& caselle);

// ---- The questions ------------------------------------------------------------------------------

// The entries are limited over the whole paid period ("Durata Abbonamento"): the only limit whose
// counter a payment sets.
bool limiteSuDurata(const AbbonamentoPagato& abbonamento);
inline const QString kDomandaPrimoPagamento = QStringLiteral("Primo pagamento per questo abbonamento ?");
// The entries allowed and not used, once the first payment's answer is known.
int ingressiNonUtilizzati(const AbbonamentoPagato& abbonamento, bool primoPagamento);
QString domandaRiporto(int nonUtilizzati);
QString messaggioRiporto(int nonUtilizzati);

// Clearing a debt asks whether the subscription's end goes back to its normal end: only when the
// subscription is in debt and the normal end lies after the period's end.
bool chiedeRipristino(const AbbonamentoPagato& abbonamento, platform::Money residuo,
                      const std::optional<QDate>& fineNormale, const QDate& finePeriodo);
inline const QString kDomandaRipristino =
    QStringLiteral("Debito annullato. Si vuole ripristinare il valore normale per fine abbonamento ?");

// ---- The writes ---------------------------------------------------------------------------------

// The payment means by their Boolean column (Assegno, Bancomat, Cartacredito, Contanti, Finanziaria).
inline const QString kContanti = QStringLiteral("Contanti");

// What the fee dialog hands over to be recorded.
struct Versamento {
    QString tipo;            // CmbTipoQuota's text
    QString mese;            // CmbRata's text
    ValoriVersamento valori; // for an enrolment the end is the new membership end
    QString mezzo;           // the means' column
    QString banca, assegno;  // the details as typed
    std::optional<QDate> fineNormale;
    int ingressiNormali = 0;
    QString cognome, nome, numeroBadge; // as the member boxes show them
};

// The operator's answers to the questions asked before the writes.
struct Risposte {
    bool primoPagamento = false;
    bool riporto = false;
    bool ripristino = false;
};

// The debt of a subscription after a payment: a residual above 0 is the new debt; otherwise the
// debt is cleared, and with `ripristino` the end goes back to `fineNormale`.
void registraDebito(const QSqlDatabase& db, qint64 rigaAbbonamento, platform::Money residuo, bool ripristino,
                    const std::optional<QDate>& fineNormale);

// Records the fee dialog's payment: the Pagamenti_1 row, the subscription (period fees) or the
// member (daily entry, enrolment) and the debt, in one transaction (joining the caller's). Returns
// the new row's key; throws DatabaseError with nothing written.
qint64 registraVersamento(const QSqlDatabase& db, const Versamento& versamento, const SocioPagante& socio,
                          const AbbonamentoPagato& abbonamento, const Risposte& risposte);

// One payment's transaction, begun holding the file's write lock (a lock another desk keeps past
// the busy timeout fails it before anything is written): the writes of `scrivi` (returning the new
// row's key), then the receipt's number for that row. Throws what either throws, with nothing
// written.
qint64 registraConRicevuta(const QSqlDatabase& db, const QString& tipo,
                           const std::function<qint64(const QSqlDatabase&)>& scrivi,
                           ConsegnaRicevuta& ricevuta);

} // namespace payments
