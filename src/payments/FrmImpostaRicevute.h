#pragma once
// "Imposta Stampa Ricevute": where each item of the receipt is printed on the pre-printed form, in
// whole millimetres, kept in the receipt settings row. A test page prints the typed values, saved
// or not. Opened from the members' card as an ordinary window; the card stays enabled.
#include "platform/Forms.h"

#include <QVariantMap>

class QLineEdit;

namespace payments {

class FrmImpostaRicevute : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmImpostaRicevute";
    FrmImpostaRicevute();

    void CaricaDati();
    void SalvaDati();
    // The numbers of the boxes tagged `campo`_X and `campo`_Y; 0 for a missing box.
    void TrovaPosizioni(const QString& campo, double& x, double& y) const;

protected:
    void onLoad() override;

private:
    QList<QLineEdit*> caselle() const;
    // The number of the box whose tag is `tag` in any case; 0 when there is none.
    double numeroDi(const QString& tag) const;
    void CmdStampaProva_Click();
    void CmdSalva_Click();
};

// Registers the window and hangs it on the card's "Impostazione Modulo Ricevute".
void registraFinestreRicevute();

} // namespace payments
