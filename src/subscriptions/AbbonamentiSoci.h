#pragma once
// The members' own subscriptions (AbbonamentiClienti) without a window: the entry allowance of a
// period, the status lights, the desk entry, a new subscription, the panel's save and the
// suspension. The card's panel asks, shows and applies what these return.
#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace subscriptions {

// ---- Dates as the subscriptions hold them -------------------------------------------------------

// A stored date (ISO, with or without a time after it) or a typed day-first one; nothing for an
// empty or unreadable value. "05/13/2024" is no date.
std::optional<QDate> leggiData(const QVariant& valore);
// A stored last entry as the panel shows it: "dd/mm/yyyy hh:mm", or the date alone.
QString mostraUltimoIngresso(const QVariant& valore);
// The stored form of the last entry: ISO date and time.
QString ultimoIngressoDaSalvare(const QDateTime& quando);

// ---- Entry allowance ----------------------------------------------------------------------------

// Whether the limit period has turned between the last entry and today: "MESE" a new month,
// "SETTIMANA" a later week (weeks start on Monday), "GIORNO" and "TURNO" a later day; any other
// period (the whole paid period, a blank) never turns. Compared trimmed and without case.
bool nuovoPeriodo(const QString& periodo, const QDate& ultimoIngresso, const QDate& oggi);

// The allowance's columns of one subscription.
struct RigaIngressi {
    QVariant ultimoIngresso; // DataUltimoIngresso
    QVariant limitati;       // ingressilimitati
    QVariant periodo;        // periodolimitazioneingressi
    QVariant effettuati;     // IngressiEffettuatiPeriodo
    QVariant consentiti;     // IngressiConsentitiPeriodo
};

struct VerificaIngressi {
    bool esauriti = false; // the entries of the current period are used up
    bool azzera = false;   // a new period began: the counter goes back to 0
};

// The allowance of a subscription today. A never-entered subscription counts its last entry as
// 1 January 2000; an empty counter or allowance counts as used up.
VerificaIngressi verificaLimiteIngressi(const RigaIngressi& riga, const QDate& oggi);

// ---- Status lights ------------------------------------------------------------------------------

enum class Luce { Nascosta, Neutra, Rossa, Verde, Arancione, Gialla };

// Whether a subscription counts as in order: entries left, not ended, already begun. A date box
// that cannot be read does not count against it.
bool abbonamentoInRegola(bool ingressiEsauriti, const QVariant& fine, const QVariant& inizio,
                         const QDate& oggi);

// What the lights judge, as the card shows it.
struct DatiSemafori {
    QString fineIscrizione;        // TxtDataFineIscrizione
    bool certificato = false;      // CheOkCert
    QString fineCertificato;       // TxtDataFineCer
    int numeroAbbonamenti = 0;     // the member's subscriptions
    int inRegola = 0;              // of which in order
    bool ingressiEsauriti = false; // the shown subscription's allowance
    QString fineAbbonamento;       // TxtDataFineAbb
    QString inizioAbbonamento;     // TxtDataInizioAbb
    QString residuo;               // TxtImportoResiduo
};

struct Semafori {
    Luce fineIscrizione = Luce::Nascosta;
    Luce certificato = Luce::Nascosta;
    Luce stato = Luce::Gialla;
    Luce ingressi = Luce::Rossa;
    Luce fineAbbonamento = Luce::Neutra;
    Luce inizioAbbonamento = Luce::Neutra;
    Luce residuo = Luce::Verde;
};

Semafori calcolaSemafori(const DatiSemafori& dati, const QDate& oggi);

// The member's subscriptions walked for the state light: the rows whose period turned (their
// counter not yet 0) are put back to 0 in one transaction, so showing a member writes once.
struct GiroAbbonamenti {
    int inRegola = 0;
    std::vector<qint64> azzerate; // keys written
    std::vector<qint64> esaurite; // keys whose entries are used up (after the reset)
};
GiroAbbonamenti verificaAbbonamentiSocio(const QSqlDatabase& db, qint64 codiceCliente, const QDate& oggi);

// ---- A new subscription -------------------------------------------------------------------------

enum class EsitoNuovoAbbonamento { TipoMancante, GiaAttivo, Creato };
struct NuovoAbbonamento {
    EsitoNuovoAbbonamento esito = EsitoNuovoAbbonamento::TipoMancante;
    qint64 riga = 0; // the new row's key
};
// Gives member `codiceCliente` a copy of type `codiceTipo`, dated today, its counters, tolerance
// and debt at 0 and its flags false. Throws DatabaseError when the database refuses.
NuovoAbbonamento aggiungiAbbonamento(const QSqlDatabase& db, qint64 codiceCliente, qint64 codiceTipo,
                                     const QDate& oggi);

// The type-ahead of the name combo: the first name, in list order, beginning with the text before
// the caret (without case). Not found: the typed prefix stays and no entry is chosen.
struct RicercaTipo {
    int indice = -1;
    QString testo;
    int cursore = 0;
};
RicercaTipo cercaTipo(const QStringList& nomi, const QString& testo, int cursore);

// ---- The panel's save ---------------------------------------------------------------------------

// The panel's boxes as typed.
struct CaselleAbbonamento {
    QString inizio, fine, ultimoIngresso;
    QString consentiti, effettuati, tolleranza;
    bool rateizzata = false;
    int durataMesi = 0;
    QVariantMap quote; // fee column -> box text (the fee frame's eight boxes)
    QString quotaTotale, numeroRate, cadenzaRate, primaRata;
};

struct LetturaAbbonamento {
    QString errore;     // the message naming the unreadable box; empty when all were read
    QVariantMap valori; // column -> stored value
};
// Reads every box before anything is stored.
LetturaAbbonamento leggiCaselleAbbonamento(const CaselleAbbonamento& caselle);
// Stores the values into row `riga` in one transaction. Throws DatabaseError.
void salvaAbbonamento(const QSqlDatabase& db, qint64 riga, const QVariantMap& valori);
// Removes the member's subscription row `riga` in one transaction; its payments and transits stay.
// Throws DatabaseError.
void eliminaAbbonamento(const QSqlDatabase& db, qint64 riga);

// The following instalments shown beside the plan; "0" for fewer than two instalments.
QString testoRateSuccessive(platform::Money totale, platform::Money prima, int numeroRate);

// ---- Suspension ---------------------------------------------------------------------------------

// Stores (or clears, with nothing) the day the suspension of row `riga` began.
void segnaSospensione(const QSqlDatabase& db, qint64 riga, const std::optional<QDate>& inizio);
// The question on unticking after `giorni` days; empty when nothing is to be asked.
QString domandaSospensione(qint64 giorni);

// ---- Desk entry ---------------------------------------------------------------------------------

struct SocioIngresso {
    QString cognome, nome, numeroBadge;
    QVariant codiceVisivo;
    bool personale = false;
};

enum class EsitoIngresso { Registrato, ContatoreVuoto, DataNonValida, Fallito };
struct Ingresso {
    EsitoIngresso esito = EsitoIngresso::Fallito;
    QString nota;
    QVariant effettuati; // the counter after the entry
    int numeroErrore = 0;
    QString descrizione;
};

inline const QString kDomandaRecupero =
    QStringLiteral("Ingresso per recupero? (registrato solo nello storico)");

// Registers a desk entry on row `riga` (recupero: the operator's Yes, history only). Everything is
// read and checked first; the counter and the history row are written in one transaction.
Ingresso registraIngresso(const QSqlDatabase& db, qint64 riga, const SocioIngresso& socio, bool recupero,
                          const QDateTime& adesso);

} // namespace subscriptions
