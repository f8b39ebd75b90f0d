#pragma once
// The card progress window: red, one line of large yellow text, no close box; an "Annulla" button
// appears only while a swipe is waited for.
#include "platform/Forms.h"

class QLabel;
class QPushButton;

namespace cards {

class Form22 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form22";
    Form22();

    void impostaTesto(const QString& testo);
    QString testo() const;
    void mostraAnnulla(bool visibile);
    bool annullato() const { return m_annullato; }

protected:
    void onLoad() override;

private:
    QLabel* m_label;
    QPushButton* m_annulla;
    bool m_annullato = false;
};

} // namespace cards
