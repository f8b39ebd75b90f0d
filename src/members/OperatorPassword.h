#pragma once
// The operator password that keeps the payment reports, the chart and the cash sheet from whoever
// stands at the desk: its set, change and delete, the check of a typed answer and the gate before a
// protected command. No window here: the password window and the prompt only ask and show.
#include <QString>
#include <functional>

namespace members {

// The stored form that means "no password".
inline constexpr const char* kNessunaPassword = "********";

// The form a typed password is compared in: the last eight characters of "********" followed by the
// text without surrounding blanks. Case and inner blanks count; a leading "*" does not.
QString formaMemorizzata(const QString& testo);

// True when the typed text is the operator password (the record's PasswordOperatore). A password
// kept in clear by an older settings file is then replaced by its hash, in the file and the record.
bool passwordGiusta(const QString& testo);

enum class EsitoPassword {
    Fatto,              // the settings file and the record now hold the change
    Ignorato,           // nothing to do (a delete with no password set)
    NessunaPassword,    // "Nessuna password inserita"
    PasswordSbagliata,  // "La password è sbagliata"
    RipetizioneDiversa, // "La password reinserita non è corretta"
    ScritturaFallita,   // the settings file could not be written: nothing changed
};

// "Ok" of the password window. `nuova` is the first box; `seconda` is the old password when one is
// set, else the repetition of the new one (compared exactly as typed). The file is written first;
// the record changes only when the write succeeded.
EsitoPassword impostaPassword(const QString& nuova, const QString& seconda);
// "Elimina password", with the old password typed in the second box.
EsitoPassword eliminaPassword(const QString& vecchia);

// The prompt's "Ok": PasswordAccettata becomes whether the answer is right; returns it.
bool rispostaPrompt(const QString& testo);

// Shows the prompt and calls `chiuso` once it has gone, however it was closed.
using MostraPrompt = std::function<void(std::function<void()> chiuso)>;
// The gate before a protected command: with a password set, PasswordAccettata is cleared, the
// prompt shown, and the command runs only when the prompt's "Ok" accepted the answer; with none set
// the command runs at once.
void cancelloPassword(const MostraPrompt& mostraPrompt, std::function<void()> comando);

} // namespace members
