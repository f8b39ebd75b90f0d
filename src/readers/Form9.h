#pragma once
// "Zone consentite" and "Gestione fasce": the member's allowed readers and weekly time bands, shown
// from the card's current member. Both only display: a click on a reader box and "Esci" say the
// routine is disabled, and nothing is stored. "Esci" closes the window; while it is open the card
// is not reloaded by moves of its member control (the card's door gives the card back on closing).
#include "common/MemberState.h"
#include "platform/Forms.h"

#include <QList>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace readers {

class Form9 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form9";
    Form9();

    QCheckBox* casella(int i) const { return m_caselle.at(i); }
    QLabel* etichetta(int i) const { return m_etichette.at(i); }
    void esci();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    QList<QCheckBox*> m_caselle;
    QList<QLabel*> m_etichette;
    QPushButton* m_esci;
    std::unique_ptr<common::SospensioneAggiornamento> m_sospensione;
};

class Form10 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form10";
    Form10();

    QCheckBox* giorno(int i) const { return m_giorni.at(i); }
    QCheckBox* abilita() const { return m_abilita; }
    // The time box i (0 to 5) as it reads: "hh:mm", or empty.
    QString orario(int i) const;
    void esci();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    QList<QCheckBox*> m_giorni;
    QList<QLineEdit*> m_orari;
    QCheckBox* m_abilita;
    std::unique_ptr<common::SospensioneAggiornamento> m_sospensione;
};

} // namespace readers
