#pragma once
// The chip-card commands of the members' card: write, reset, the reading view and "Leggi carta",
// and the card side of the prepaid recharge. Each runs the common frame (members' card disabled,
// progress window, line opened, card queried) and every way out gives the members' card back,
// except where the result says a window of the command stays open. The operator and the windows are
// reached only through the desk (Banco) and the arguments; an interrupted operation (already told to
// the operator) is caught here.
#include "OperazioniChip.h"
#include "Prepagato.h"
#include "platform/Money.h"

#include <QSqlDatabase>
#include <array>
#include <functional>
#include <optional>

namespace cards {

// "Scrittura" for the member shown; nothing when the register is empty ("L'archivio è vuoto").
// A blank card gets every field while it still tests blank, then the check value, the derived
// password and the initialised mark last; a written card is taken back to blank first, so that a
// card stopped at any step is either blank or a valid written card.
void ScritturaChip(const Banco& banco, const std::optional<SocioCarta>& socio);
void ResetChip(const Banco& banco);

// What the reading view shows.
struct VistaCartaChip {
    CampoVista numero;
    CampoVista dataAbbonamento;
    CampoVista dataCertificato;
    CampoVista passaggi;
    std::array<bool, 7> giorni{};
    std::array<CampoVista, 6> fasce;
    CampoVista credito;
};
// "Lettura": `mostra` shows the view filled, and says whether it could; the command then waits, with
// the view's events running, until SessioneCarta is cleared (the view's "Ok", or the view closed),
// and `chiudi` closes the view.
void LetturaChip(const Banco& banco, const std::function<bool(const VistaCartaChip&)>& mostra,
                 const std::function<void()>& chiudi);

// "Leggi carta": the card number (each number byte's hex text read as decimal) and the credit,
// with the progress window closed and the members' card still disabled; nothing when the command
// has ended on a message of its own (the members' card then given back).
struct LetturaBadge {
    int numero = 0;
    platform::Money credito;
};
std::optional<LetturaBadge> LeggiCartaChip(const Banco& banco);

// "Carica prepagato": the card checked against the member, the card's recharges left in suspense
// settled by its credit (RicaricheSospese.h); the ModoPrepagato for the PIN window (also kept in the
// card state), or nothing when the command has ended.
std::optional<int> CaricaPrepagatoChip(const Banco& banco, const std::optional<SocioCarta>& socio,
                                       const QSqlDatabase& db);

// The PIN window's "Ok" and what the window does next.
enum class EsitoPin {
    Resta,      // stays open as it is
    RestaVuota, // stays open with the box emptied (a wrong PIN, tries left)
    Chiudi,     // closes; the members' card is given back
    Ricarica,   // closes and the recharge form opens
};
EsitoPin ConfermaPinChip(const Banco& banco, const QString& pin, int modo);

// The card's credit for the recharge form (FF FF FF reads 0); nothing when the read failed (told).
std::optional<platform::Money> CreditoCarta(const Banco& banco);

// The recharge form's "Ok" after its boxes were checked: the card checked again, the recharge
// recorded in suspense, then the new credit and the row, in agreement whatever fails while the
// program runs; a program ending in between leaves the record.
enum class EsitoRicarica {
    Resta,  // nothing written; the form stays open
    Chiudi, // the form closes; the members' card is given back
};
EsitoRicarica RicaricaChip(const Banco& banco, const Ricarica& ricarica, const QSqlDatabase& db);

} // namespace cards
