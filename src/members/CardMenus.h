#pragma once
// The menu tree of the members' card: names, captions (blanks and "&" included) and what is
// created invisible or disabled, in the order of the bar. No widgets here: the bar is built from
// this table (CardMenuBar.h).
#include <QString>
#include <span>

namespace members {

struct VoceMenuScheda {
    const char* nome;       // the control's name
    const char* padre;      // the menu it sits in; nullptr: on the bar
    const char* didascalia; // the caption
    bool apreVoci = false;  // a menu that opens entries
    bool visibile = true;
    bool abilitato = true;
};

// Every entry, each after the menu it sits in.
std::span<const VoceMenuScheda> vociMenuScheda();

// The fourteen report commands that ask for the operator password when one is set.
std::span<const char* const> vociProtette();
bool protettaDaPassword(const QString& voce);

} // namespace members
