#pragma once
// "Modifica Turno ": changes the shift last clicked on the board; the window stays open after a
// save.
#include "FinestreTurni.h"

namespace activities {

class FrmModTurni : public FinestraTurno {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmModTurni";
    FrmModTurni();

    // False when the shifts stored could not be read (told): the change could not be checked.
    bool apri(const SelezioneTurno& selezione, const CollegamentoTabellone& tabellone);

    // The shift as handed over, and after a change its new values.
    const SelezioneTurno& selezione() const { return m_stato.selezione; }
    const Tabellone& occupazione() const { return m_stato.occupazione; }

protected:
    void onLoad() override;

private:
    void CmdModificaTurno_Click();

    StatoModificaTurno m_stato;
};

} // namespace activities
