#pragma once
// "Disabilita Utenti Non Frequentanti": disables every member, staff excluded, none of whose
// subscriptions still runs at the date typed, after telling how many and asking. Opened from the
// card's "Disabilita non frequentanti" with the card disabled; "Esci" gives the card back.
#include "platform/Forms.h"

class QLineEdit;

namespace queries {

class FrmDisabilitaUtenti : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmDisabilitaUtenti";
    FrmDisabilitaUtenti();

protected:
    void onLoad() override;
    bool onQueryUnload() override { return m_uscitaConsentita; }

private:
    void CmdDisabilitaScaduti_Click();

    QLineEdit* m_data = nullptr;
    bool m_uscitaConsentita = false;
};

// Registers the subscribers-per-day, inactive-members and disabling windows and installs the
// card's "&Numero Frequentatori" and "Disabilita non frequentanti".
void registraFinestreFrequenza();

} // namespace queries
