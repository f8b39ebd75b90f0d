#pragma once
// The card's "Situazione soci", "&Libro Soci" and "Contatti Soci".
namespace reports {

// Installs the three commands on the card's button and menu entries.
void installaComandiListeSoci();

} // namespace reports
