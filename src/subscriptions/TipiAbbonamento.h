#pragma once
// The catalogue of subscription types: what the type window decides without asking the operator.
// Amounts are platform::Money; the reader mask is a quint32 (bit n-1 for reader n), stored as the
// signed 32-bit value the column holds, so reader 32 is the sign bit.
#include "platform/Money.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace subscriptions {

// The length of every stored activity list (its dashes): the planning's highest activity number.
inline constexpr int NumeroMaxAttività = 20;

// ---- Amount boxes ---------------------------------------------------------------------------------

// The number the text's leading characters make ("1.234,5x" reads 1234,50); 0 when it begins with
// no number, an empty text among them.
platform::Money leggiCasellaImporto(const QString& testo);
// A fee box: the whole text converted, an empty box being 0. Nothing when the text is no amount
// ("12a").
std::optional<platform::Money> convertiCasellaQuota(const QString& testo);
// A total or first-instalment box as the save takes it: the whole text must be an amount; an empty
// box is 0.
std::optional<platform::Money> leggiImportoIntero(const QString& testo);

// "1.234,50": the fees when a type is shown, and the daily price rewritten while browsing.
QString formatoQuota(platform::Money importo);
// "1234,50": the instalment boxes and every computed value.
QString formatoRata(platform::Money importo);

// The instalments after the first: (total - first) / (n - 1) in cents, halves away from zero. With
// one instalment (or fewer) there are none: 0.
platform::Money rateSuccessive(platform::Money totale, platform::Money prima, int numeroRate);

struct RateUguali {
    platform::Money prima;
    platform::Money successive;
};
// "Rate Uguali": the following instalments are total/n cents rounded down and the first takes the
// remainder, so the instalments add up to the total (100,00 in 3: 33,34 + 33,33 + 33,33).
RateUguali rateUguali(platform::Money totale, int numeroRate);

// The number the text's leading digits make; 0 when it begins with none. Nothing when it does not
// fit a 16-bit value.
std::optional<int> numeroIniziale(const QString& testo);

// ---- Readers and activities ------------------------------------------------------------------------

// The readers behind a mask, by code in rising order (codes 1 to 32).
QList<int> lettoriDaMaschera(quint32 maschera);
// The mask of the readers; codes outside 1 to 32 add nothing, a repeated code sets its bit once.
quint32 mascheraDaLettori(const QList<int>& codici);
// The stored form and back: the same 32 bits as a signed value.
qint32 mascheraPerArchivio(quint32 maschera);
quint32 mascheraDaArchivio(const QVariant& valore);

// The stored activity list: "0" for any activity, else each number followed by a dash and dashes up
// to NumeroMaxAttività in all (3 and 7: "3-7" and 19 dashes; none: 20 dashes).
QString listaAttività(const QList<int>& numeri, bool libera);
// The numbers of a stored list: each piece between dashes gives the number of its leading digits
// (0 when none); pieces are kept in order, zeros included.
QList<int> numeriDaListaAttività(const QString& lista);

// ---- The screen modes ---------------------------------------------------------------------------------

enum class ModoAbbonamenti { Consultazione, Nuovo, Modifica };

// What a mode captions, enables and shows.
struct AspettoModo {
    bool datiAttivi;            // Frame1
    bool navigazioneAttiva;     // DataAbbonamenti
    QString didascaliaNuovo;    // Command1
    bool nuovoAttivo;           //
    QString didascaliaModifica; // CmdAggiornaAbbonamento
    bool modificaAttiva;        // (browsing: only while a type is shown)
    QString didascaliaElimina;  // Command3
    bool eliminaAttivo;         // (browsing: only while a type is shown)
    bool esciAttivo;            // Command2
    bool etichettaAreeVisibile; // Label3
    bool sceltaAreeVisibile;    // Combo1 and Check1
    bool quoteNormaliVisibile;  // CmdQuoteNormali
};
AspettoModo aspettoModo(ModoAbbonamenti modo, bool tipoMostrato);

// ---- Reading the catalogue ---------------------------------------------------------------------------

struct Lettore {
    int codice = 0;
    QString locazione;
};
// The readers in the table's stored order.
QList<Lettore> leggiLettori(const QSqlDatabase& db);

struct Attività {
    int numero = 0;
    QString nome;
};
// The activities in name order; none when the activity table is missing.
QList<Attività> leggiAttività(const QSqlDatabase& db);

// ---- Writing the catalogue ---------------------------------------------------------------------------

// A type as the window hands it to the save, every amount already read.
struct TipoAbbonamento {
    QString nome; // trimmed
    platform::Money quotaMensile, quotaBimestrale, quotaTrimestrale, quotaQuadrimestrale, quotaSemestrale,
        quotaNoveMesi, quotaAnnuale, giornaliero;
    quint32 tornelli = 0;
    QString attività;
    bool quotaRateizzata = false;
    int durataAbbonamento = 1, numeroRate = 1, cadenzaRate = 1;
    platform::Money quotaTotale, primaRata;
    bool ingressiLimitati = false;
    QString periodoLimitazioneIngressi = QStringLiteral(" ");
    int ingressiConsentitiPeriodo = 9999;
};

// The type window's boxes as typed, read before anything is stored.
struct CaselleTipo {
    QString nome;
    QString quote[8];           // the fees in the order of TipoAbbonamento, the daily price last
    QString didascalieQuote[8]; // their captions, named by the message of an unreadable fee
    QString quotaTotale, primaRata;
    bool quotaRateizzata = false;
    bool ingressiLimitati = false;
    QString ingressiConsentitiPeriodo;
    QString periodoLimitazioneIngressi; // the period in view of the list
    QList<int> lettori;                 // the readers of the chosen areas
    QList<int> attività;                // the chosen activities' numbers
    bool attivitàLibera = false;
    int durataAbbonamento = 1, numeroRate = 1, cadenzaRate = 1;
};
struct LetturaTipo {
    QString errore; // the message to show ("Attenzione"); empty when the type was read
    TipoAbbonamento tipo;
};
// The type the boxes make, or the message naming the first box that cannot be read: an empty name,
// an unreadable fee, total or first instalment, a first instalment above the total of an instalment
// type, a number of entries beyond 32767.
LetturaTipo leggiCaselleTipo(const CaselleTipo& caselle);

// The type with this code (a null code: none); nothing when there is no such type. Throws
// DatabaseError.
std::optional<QSqlRecord> leggiTipo(const QSqlDatabase& db, const QVariant& codice);

// Whether another type already has the name, compared without regard to case (accented letters
// included); the type being edited (`escluso`) does not count.
bool nomeGiàUsato(const QSqlDatabase& db, const QString& nome, std::optional<qint64> escluso);

struct EsitoSalvataggio {
    enum class Tipo { Salvato, Duplicato };
    Tipo tipo = Tipo::Salvato;
    qint64 codice = 0; // the saved type's code
};
// Writes a new type (no code) or the type with the code, in one transaction, after the name check.
// Throws DatabaseError when the write fails; nothing is then written.
EsitoSalvataggio salvaTipo(const QSqlDatabase& db, const TipoAbbonamento& tipo, std::optional<qint64> codice);

// The members' subscriptions of the type.
int sociConAbbonamento(const QSqlDatabase& db, qint64 codice);
// The type copied into every member's subscription of it: one UPDATE over the columns both tables
// have; the member's own columns (dates, counters, debt) are not touched. The number of rows.
int aggiornaAbbonamentiSoci(const QSqlDatabase& db, qint64 codice);
// The name alone carried into the members' subscriptions of the type. The number of rows.
int aggiornaNomiAbbonamenti(const QSqlDatabase& db, qint64 codice, const QString& nome);
// The type and its members' subscriptions removed, in one transaction; payments, enrolments and
// transits stay.
void eliminaTipo(const QSqlDatabase& db, qint64 codice);

} // namespace subscriptions
