#pragma once
// The magnetic read-out: the whole track 2, the card number and the application code, read-only;
// "Ok" gives the members' card back.
#include "platform/Forms.h"

namespace cards {

class Form25 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form25";
    Form25();

    void mostraDati(const QString& traccia, const QString& numeroCarta, const QString& applicazione);

protected:
    void onLoad() override;
    void onActivate() override;
};

} // namespace cards
