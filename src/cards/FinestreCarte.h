#pragma once
// The cards' windows in the program registered, the card operations' window hooks installed, and
// the members' card's chip, prepaid and magnetic entries wired to their commands.
namespace cards {

void registraFinestreCarte();

} // namespace cards
