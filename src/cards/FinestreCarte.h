#pragma once
// The cards' windows in the program: Form22 and Form25 registered, the card operations' window hooks
// installed, and the members' card's magnetic entries wired to their commands.
namespace cards {

void registraFinestreCarte();

} // namespace cards
