#pragma once
// The card's receipt commands of the "&Quote" menu: the batches by number, by date and of the
// deferred receipts, and the hidden "Stampa Ricevuta in Bianco". They ask and tell; the selections
// and the printing are RicevuteLotto's.
namespace payments {

// Hangs the commands on the card's entries.
void installaComandiRicevute();

// The commands themselves, as the entries run them.
void StampaRicevutePerNumero();
void StampaRicevutePerData();
void StampaRicevuteDifferite();

} // namespace payments
