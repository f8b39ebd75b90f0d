#pragma once
// What the planning's windows share: the browse bar of a data control, the palette colour as the
// screen shows it and the card's entries that open the windows.
#include "ModAttivita.h"
#include "platform/DataControl.h"
#include "platform/DataNavigator.h"
#include "platform/Forms.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace activities {

// A row of arrows (first, previous, next, last) around the caption, named `nome` (its arrows
// nome + "Primo", "Precedente", "Successivo", "Ultimo"), moving `dati`; the arrows stop at the ends.
// A move the register does not answer goes to `fallito` (platform::moveAsAsked).
QWidget* creaBarraScorri(QWidget* padre, const QString& nome, const QString& didascalia,
                         platform::DataControl* dati, platform::FailedMove fallito = {});

// A failure of the register told under `operazione`, the window closing after it: what it would show
// is not what the register holds.
void chiudiConErrore(platform::Form& finestra, const QString& operazione, const std::exception& e);
// Runs `passo`; a failure is told under `operazione` and the window closes (chiudiConErrore). False
// when it closed.
bool eseguiOChiudi(platform::Form& finestra, const QString& operazione, const std::function<void()>& passo);
// The catalogue windows' arrows: a move told under `operazione`, the window closing when it would
// show a row the control no longer stands on.
platform::FailedMove scorrimentoFallito(platform::Form& finestra, const QString& operazione);

// A palette value (lowest byte red, then green, then blue) as a colour.
QColor coloreTavolozza(qint32 valore);

// Fills a resource board as CaricaOccupazioneTabelloneRisorse does and, when a stored shift finds no
// block, shows the modal message; the caller goes on with the board as far as it was filled.
void caricaOccupazioneConAvviso(const Pianificazione& p, Tabellone& b, int gruppo, int colonnePerGiorno,
                                const std::vector<RigaTurno>& righe);

// The card's "CreaAttività" and "Crea Gruppo Risorse": registers the two catalogue windows and
// installs the entries' commands, which open them modelessly with the card disabled; and the weekly
// board with its three ways in from the card (FrmAttivita.h).
void registraFinestreAttività();

} // namespace activities
