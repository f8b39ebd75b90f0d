#pragma once
// "report periodo": the period dialog of the card's period reports, the chart and the cash sheet.
// It presets the two dates by the report kind the card's command chose (common::programma()
// .TipoReport) and at "Ok" produces the report (ProduciReportPeriodo).
#include "PagamentiReport.h"
#include "platform/Forms.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace reports {

class Form15 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form15";

    Form15();

    // The load step: the dates, the caption and the height by the report kind, then the window
    // centred. Run again when a report command is chosen while the dialog is still open.
    void preimposta();
    // Checks the dates, rebuilds pagamenti2 and prints the kind's report through the card's report
    // control; at the end the card is enabled and the dialog unloaded.
    void ProduciReportPeriodo(int tipo);

    RighePeriodo righe() const;
    DettaglioCassa dettaglio() const;

protected:
    void onLoad() override { preimposta(); }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Command2_Click();
    // The cash sheet's run with its own failure messages; true when it printed.
    bool stampaFoglioCassa(const QString& modello);

    QLineEdit* m_da = nullptr;
    QLineEdit* m_a = nullptr;
    QGroupBox* m_opzioni = nullptr;
    QRadioButton* m_tutto = nullptr;
    QRadioButton* m_noPrepagato = nullptr;
    QRadioButton* m_soloPrepagato = nullptr;
    QRadioButton* m_dettagliato = nullptr;
    QRadioButton* m_sintetico1 = nullptr;
    QRadioButton* m_sintetico2 = nullptr;
};

} // namespace reports
