#pragma once
// What the member's turnstile and time-band views show: the readers the member may pass (Form9) and
// the weekly bands (Form10), read from the member's Anagrafica row. Both only display.
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace readers {

inline constexpr int kCaselleZone = 32;
// Fewer readers than this show only the first two columns of boxes.
inline constexpr int kLettoriFinestraLarga = 16;

struct LettoreZona {
    int codice = 0;
    QString locazione;
};
// The readers of Lettori in table order (at most 32, the registry's limit). Throws DatabaseError.
std::vector<LettoreZona> lettoriZone(const QSqlDatabase& db);

struct CasellaZona {
    QString etichetta; // the first 12 characters of the place
    bool spuntata = false;
};
// One box per reader, in order, ticked from the member's "tornello_<Codice>" (an empty value is no);
// without a member no box is ticked.
std::vector<CasellaZona> caselleZone(const std::vector<LettoreZona>& lettori,
                                     const std::optional<QSqlRecord>& socio);

struct FasceSocio {
    bool abilitate = false;
    std::array<bool, 7> giorni{};   // Monday to Sunday
    std::array<QString, 6> orari{}; // 1_da, 1_a, 2_da, 2_a, 3_da, 3_a as "hh:mm", or empty
};
FasceSocio fasceSocio(const QSqlRecord& socio);

} // namespace readers
