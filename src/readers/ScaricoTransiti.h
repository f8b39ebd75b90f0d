#pragma once
// The transit download: the passages the readers keep in their memory fetched over the bus ("Q",
// then "S" until "F", then "E01") and stored as rows of Transiti. The window Form27 only chooses the
// readers; the run, its messages and its rows are here.
#include "BusLettori.h"
#include "common/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace readers {

inline constexpr const char* kComandoApertura = "Q";
inline constexpr const char* kComandoScaricaTransito = "S";
inline constexpr const char* kComandoChiusura = "E01";
inline const QString kErroreComunicazione = QStringLiteral("Errore di comunicazione.");
inline const QString kOperazioneCompletata = QStringLiteral("Operazione completata.");

// A passage as a reader sends it (status "Z"): badge, hour, minute, day and month, no year.
struct RecordTransito {
    QString badge; // as stored: "0" + 3 digits, or the 4 characters as they stand
    int ora = 0;
    int minuto = 0;
    int giorno = 0;
    int mese = 0;
};

// The record of an answer; nothing when the answer is no "Z" record or its time fields are not
// two digits each. With 4-digit badges every field after the badge sits one place to the right.
std::optional<RecordTransito> leggiRecordTransito(const QByteArray& risposta, bool badgeQuattroCifre);

// The year of a record: this year unless its month, day, hour and minute lie after now.
int annoTransito(int mese, int giorno, int ora, int minuto, const QDateTime& adesso);

// The reader's title in the download's messages: "Lettore n situato presso <place>".
QString titoloLettore(int numero, const common::Lettore& lettore);

// A line of the reader combo: "Lettore n - situato presso : <place>".
QString rigaComboLettore(int numero, const common::Lettore& lettore);
// The reader number a combo line names (its characters 9 and 10, read as a number and rounded);
// 0 when they hold none.
int lettoreDaRigaCombo(const QString& riga);

// The download from the readers given (1-based positions in ElencoLettori, in order): the opening
// pass, the fetch pass, the closing pass, each failure in its own message, then "Operazione
// completata.". Each row is committed before the next record is asked for, so what was received
// is kept whatever ends the run.
void ScaricaTransiti(const Impianto& impianto, const std::vector<int>& lettori);

} // namespace readers
