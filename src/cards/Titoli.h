#pragma once
// The titles of the message boxes that the card commands and windows share.
#include <QString>

namespace cards {

inline const QString kErrore = QStringLiteral("Errore");
inline const QString kMessaggio = QStringLiteral("Messaggio");
inline const QString kAttenzione = QStringLiteral("Attenzione");

} // namespace cards
