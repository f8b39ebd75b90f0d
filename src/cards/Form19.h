#pragma once
// The chip card's reading view: every field of the card, locked; "Ok" (or closing the view) ends
// the command's wait.
#include "platform/Forms.h"

namespace cards {

struct VistaCartaChip;

class Form19 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form19";
    Form19();

    void mostra(const VistaCartaChip& vista);

protected:
    void onLoad() override;
    void onUnload() override;
};

} // namespace cards
