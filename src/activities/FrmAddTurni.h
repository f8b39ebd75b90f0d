#pragma once
// "Nuovo Turno ": creates shifts of an activity of the group the board hands over, one after the
// other; the window stays open after a save, with its boxes as they were.
#include "FinestreTurni.h"

#include <vector>

class QComboBox;

namespace activities {

class FrmAddTurni : public FinestraTurno {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmAddTurni";
    FrmAddTurni();

    // The opening for what the board hands over; false when there is nothing to create (the
    // message has been shown and the window is to close).
    bool apri(const ConsegnaNuovoTurno& consegna, const CollegamentoTabellone& tabellone);

    const StatoNuovoTurno& stato() const { return m_stato; }
    bool NuovoTurnoPossibile() const { return m_possibile; }

protected:
    void onLoad() override;
    void onActivate() override;

private:
    void scegliAttivita(int posizione);
    void CmdCreaTurno_Click();
    void chiudi();

    QComboBox* m_attivita = nullptr;
    QLineEdit* m_gruppo = nullptr;
    std::vector<VoceAttività> m_voci; // AttivitàInElenco and ColonneInElenco
    StatoNuovoTurno m_stato;
    bool m_possibile = false;
};

} // namespace activities
