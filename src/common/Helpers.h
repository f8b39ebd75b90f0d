#pragma once
// Small procedures shared by the windows of every area: key filters for digit and amount boxes,
// dates and amounts in the Italian format, apostrophes in query texts, numbers in bases 2 to 36,
// the copy of a row into another by field name, window placement and the speaker tone.
// They keep no state.
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/Money.h"

#include <QDate>
#include <QLineEdit>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace common {

// A run-time error with its number and description, as the procedures that fail on a bad
// argument raise it. Callers catch it and show the number and the description.
class ErroreEsecuzione : public platform::NumberedError {
public:
    using NumberedError::NumberedError;
};

inline constexpr int kErroreArgomentoNonValido = 5; // "Chiamata di routine o argomento non validi"
inline constexpr int kErroreOverflow = 6;           // "Overflow"

// ---- Key filters --------------------------------------------------------------------------------

inline constexpr int kTastoBackspace = 8;

// Keeps the typed key when it is one of the allowed characters (compared without regard to case) or
// a backspace that is allowed; otherwise beeps and cancels it (silently when the key waited while a
// beep sounded: platform::keyTypedDuringBeep). Returns the key to keep (0 cancels) and also stores it
// in keyAscii, so the filter can serve directly as a key-press handler.
int FiltraTasto(int& keyAscii, const QString& consentiti, bool backspaceConsentito);

// The key filter of an amount box ("." groups the thousands, "," separates the decimals). The box's
// text is rebuilt from the typed key and the key itself is always cancelled: digits are appended
// and the integer part re-grouped, one "," may be typed, backspace removes the last character, any
// other key is ignored. Nothing is appended once the text has `larghezza` characters (0: no limit)
// or `decimali` decimals. Zeros typed after the comma stay, so 12,05 can be typed digit by digit.
// With a width the text is right-aligned with blanks. The caret ends at the end of the text.
void FiltraTastoImporto(QLineEdit* box, int& keyAscii, int larghezza, int decimali);

// Hook a box to the filters through its key-press handler (typed and pasted characters alike).
void installFiltroCifre(QLineEdit* box);
void installFiltroImporto(QLineEdit* box, int larghezza = 0, int decimali = 2);

// ---- Amounts ------------------------------------------------------------------------------------

// An amount with two decimals, "." grouping the thousands and "," before the decimals: 1.234,56.
QString formattaImporto(platform::Money importo);
// Reads an amount typed or shown in that format ("1.234,56", "1234,5", "12", "-3,00"); the groups,
// when present, must be of three digits; decimals beyond the cent round halves away from zero.
// Nothing for an empty or malformed text.
std::optional<platform::Money> leggiImporto(const QString& testo);

// ---- Dates --------------------------------------------------------------------------------------

// Whether a typed text is an acceptable day-first date (an empty text is acceptable: callers check
// separately whether a date was typed). The month must be 1 to 12, so 05/13/2024 is refused rather
// than read month-first.
bool VerificaData(const QString& testo);
// The date of a day-first text "d/m/yyyy", "d/m/yy" (years 30-99 are 1930-1999, 00-29 are 2000-2029)
// or "d/m" (this year); nothing for a text VerificaData refuses and for an empty text.
std::optional<QDate> leggiData(const QString& testo);
// A date as shown: "dd/mm/yyyy" (an invalid date gives an empty text).
QString mostraData(const QDate& data);
// The box's text becomes today's date "dd/mm/yyyy".
void InserisciDataOdierna(QLineEdit* box);
// For a window's event filter: F1 pressed in one of `boxes` puts today's date into it; true when it
// did (the key is then taken).
bool DataOdiernaConF1(QObject* watched, QEvent* e, std::initializer_list<QLineEdit*> boxes);
// A database date literal, month first with a two-digit year: #mm/dd/yy#.
QString FormattaDataSql(const QDate& data);

// Every apostrophe doubled, nothing else changed.
QString RaddoppiaApici(const QString& testo);

// ---- Bases 2 to 36 ------------------------------------------------------------------------------

// Reads digits 0-9, A-Z (either case) of the base, most significant first; an empty text gives 0.
// Throws ErroreEsecuzione 5 for a base outside 2-36 or a character that is no digit of the base,
// 6 when the value does not fit a signed 32-bit integer.
qint32 ConvertiDaBase(const QString& cifre, int base);
// The value's digits in the base, upper case, no leading zeros; 0 gives an empty text. Throws
// ErroreEsecuzione 5 for a base outside 2-36 or a negative value.
QString ConvertiInBase(qint32 valore, int base);

// ---- Record copies ------------------------------------------------------------------------------

// Copies each field of `origine`, in its order, into the field of the same name of the destination
// (described by `destinazione`, written through `imposta`). Fields the destination lacks and its
// auto-number and read-only fields are skipped; destination fields the source lacks keep their
// values. A value the destination refuses for any other reason does not stop the copy: the other
// fields are still copied and then DatabaseError is thrown naming every refused field.
void copiaRecord(const QSqlRecord& origine, const QSqlRecord& destinazione,
                 const std::function<void(const QString& campo, const QVariant& valore)>& imposta);

// The current row of `origine` copied into the pending row of `destinazione`, which the caller has
// put into add or edit mode and saves afterwards. A field that is its table's auto-number (an
// INTEGER PRIMARY KEY) counts as one the destination cannot take. The three names are the one copy.
void CopiaRecordDaoDao(const platform::DataControl& origine, platform::DataControl& destinazione);
void CopiaRecordAdoDao(const platform::DataControl& origine, platform::DataControl& destinazione);
void CopiaRecordDaoAdo(const platform::DataControl& origine, platform::DataControl& destinazione);

// ---- Windows ------------------------------------------------------------------------------------

// The coordinate that centres a window of size `finestra` on a screen of size `schermo` starting at
// `origine` (twips): the difference halved with the fraction dropped, negative when the window is
// larger than the screen.
constexpr int coordinataCentrata(int origine, int schermo, int finestra) {
    return origine + (schermo - finestra) / 2;
}
// Moves the window to the centre of the available area of its screen.
void CentraForm(platform::Form& form);

// Mode -1 keeps the window always on top, 0 ends that, any other value just raises it. The window
// keeps its place, its size and its visibility.
void ImpostaPrimoPiano(QWidget* window, int modo);

// A tone of the given frequency and duration; waits the duration, keeping the windows painted (the
// operator's keys and clicks wait for its end, as in every pause). Frequencies below 37 Hz (the
// speaker's lowest) play nothing but the wait still happens.
void EmettiTono(int frequenza, float durataMs);

} // namespace common
