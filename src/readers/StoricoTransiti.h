#pragma once
// The transit history's rules, without a window: which passages a listing takes, the work table
// `temp` refilled from Transiti, the title, the deletion of a period, and the staff presence times
// worked out from the listing into the work table `presenze`.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace readers {

// The kinds of passage ticked in the history window.
struct TipiPassaggio {
    bool soci = true;
    bool personale = true;
    bool ingressi = true;
    bool rifiuti = true;
};

// 1 for staff, 10 for members, 100 for refusals, 1000 for entries.
int codiceSelezione(const TipiPassaggio& tipi);

// What a selection code lists: a refused combination carries its message; otherwise the condition
// on the note (empty: every passage) and whether the presence times may be computed afterwards.
struct SelezioneStoria {
    QString messaggio;
    QString criterio;
    bool presenze = false;
};
SelezioneStoria selezioneStoria(int codice, int versioneMaggiore);

// The badge looked for: the last four characters of "0000" followed by the typed text.
QString badgeCercato(const QString& testo);

// The period a listing or a deletion covers: the whole history, or the days from `primo` to
// `ultimo` included.
struct Periodo {
    bool completo = false;
    QDate primo;
    QDate ultimo;
};

// The two date boxes read: the period, or the message refusing them.
struct LetturaPeriodo {
    QString messaggio;
    Periodo periodo;
};
LetturaPeriodo leggiPeriodo(const QString& iniziale, const QString& finale);

struct FiltroStoria {
    Periodo periodo;
    std::optional<QString> badge; // one badge (four characters), or every badge
    QString criterio;             // from selezioneStoria
};

// "Storico totale", or "Storico del periodo " + first + " - " + last, then " Badge " + badge.
QString titoloStoria(const Periodo& periodo, const std::optional<QString>& badge);
// The question asked before a deletion.
QString domandaCancellazione(const Periodo& periodo);

// Empties `temp` and fills it with the passages the filter names, ordered by date, time and
// indice, in one transaction on the reports database with the main database attached. Returns the
// number of rows listed. Throws DatabaseError; `temp` is then left as it was.
int presentaStoria(const QSqlDatabase& report, const QSqlDatabase& principale, const FiltroStoria& filtro);

// Deletes the passages of the period (every badge and kind; the whole table for the whole
// history) and empties `temp`, in one transaction on the main database. Returns the number of
// passages deleted. Throws DatabaseError and then deletes nothing.
int cancellaStoria(const QSqlDatabase& principale, const QSqlDatabase& report, const Periodo& periodo);

// ---- Staff presence times

// A stamp of the listing, in the order of the walk (surname, name, badge, date, time).
struct Timbratura {
    QString badge;
    QString cognome;
    QString nome;
    QString data;
    QString ora; // "hh:mm"
};

// One badge on one day: the time spent inside, or -1 and -1 when its stamps do not pair up.
struct PresenzaGiorno {
    QString badge;
    QString cognome;
    QString nome;
    QString data;
    int ore = 0;
    int minuti = 0;
    bool operator==(const PresenzaGiorno&) const = default;
};

// The badge-days of the ordered stamps: stamps 1-2, 3-4 ... of a day are its presence periods. A
// stamp without badge, date or readable time belongs to no badge-day.
std::vector<PresenzaGiorno> calcolaPresenze(const std::vector<Timbratura>& timbrature);

// Reads `temp` in the walk's order, works out the badge-days and refills `presenze` with them in one
// transaction. Returns the number of rows written. Throws DatabaseError.
int ricalcolaPresenze(const QSqlDatabase& report);

// The presence report's formula for the history window's title.
QString formulaPresenze(const QString& titolo);

} // namespace readers
