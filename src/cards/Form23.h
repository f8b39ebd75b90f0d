#pragma once
// The prepaid history of the member shown on the card, with the delete of all of it.
#include "platform/Forms.h"

namespace cards {

class Form23 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form23";
    Form23();

protected:
    void onLoad() override;

private:
    void opzioni();
    qint64 m_codiceVisivo = 0;
};

// "Visione prepagato".
void VisionePrepagato();

} // namespace cards
