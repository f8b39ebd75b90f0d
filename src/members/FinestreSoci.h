#pragma once
// The members' windows, registered under their names: the card, the card-number and password
// dialogs. The other folders open the card by its name and reach it through schedaCorrente().
namespace members {

inline constexpr const char* kNomeScheda = "FrmSchedeUtenti";

void registraFinestreSoci();

} // namespace members
