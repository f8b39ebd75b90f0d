/*
 * Plays the desk's entry alert and times it. EmettiAvvisoSonoro picks a sound file by outcome and,
 * for outcome 0, a beep pattern. provaAvvisoSonoro wraps one outcome-0 alert between two clock
 * readings and shows the elapsed seconds.
 */
#include "AvvisoSonoro.h"

#include "common/Helpers.h"
#include "common/ProgramContext.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"

namespace readers {

void EmettiAvvisoSonoro(qint16 esito) {
    if (common::SuonoAttivo) {
        // Outcome 3, for instance, plays "ringwarning3.wav".
        const QString file =
            esito == 0 ? QStringLiteral("ringnoin.wav") : QStringLiteral("ringwarning%1.wav").arg(esito);
        platform::sound::playWav(platform::programPath(file));
    }
    if (esito != 0 || !common::BeepAttivo)
        return;
    if (common::VersioneSistema.platformId == 2) {
        platform::sound::beep(2216, 200);
        platform::sound::beep(0, 200);
        platform::sound::beep(2216, 200);
    } else {
        common::EmettiTono(1000, 500);
    }
}

void provaAvvisoSonoro() {
    const QDateTime inizio = platform::clock().now();
    EmettiAvvisoSonoro(0);
    // The file keeps playing without being waited for, so the seconds mostly measure the beep: 600
    // ms elapsed shows "0,6".
    const double secondi = static_cast<double>(inizio.msecsTo(platform::clock().now())) / 1000.0;
    // Written with the decimal comma, whatever the machine's locale.
    platform::msgBox(QString::number(secondi, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(',')));
}

} // namespace readers
