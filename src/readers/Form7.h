#pragma once
// The transit history: lists the passages of a period by badge and kind, prints the listing,
// deletes the history of a period and computes the staff presence times. Opened from the console
// (readers::apriStorico, FinestreLettori.h), which is given back when it closes.
#include "StoricoTransiti.h"
#include "platform/Forms.h"
#include "platform/ReportControl.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QGroupBox;

namespace platform {
class DatabaseError;
class RowsModel;
} // namespace platform

namespace readers {

class Form7 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form7";
    Form7();

    // Lists the passages of the window's period, badge and kinds into `temp` and the grid.
    void PresentaStoria();
    // Deletes the passages of the window's period after asking.
    void CancellaStoria();

    platform::ReportControl& report1() { return *m_report1; }
    QTableView* griglia() const { return m_griglia; }

protected:
    void onLoad() override;

private:
    void opzionePeriodo(int indice);
    void cambiaPeriodo();
    void opzioneBadge(int indice);
    void cerca();
    // The boxes' period when the date frame shows; false (the message shown) when refused.
    bool leggiDate();
    void esci();
    void stampa();
    void calcolaTempiPresenze();
    // Runs the report on the reports database; a failure of any step is told once at the end.
    void stampaReport(const QString& modello, const QString& formula);
    void ricaricaGriglia(); // throws DatabaseError
    void ricaricaGrigliaSeSiPuo();
    void righeIlleggibili(const platform::DatabaseError& e);
    void occupa(bool occupato);
    std::optional<QString> badge() const;

    Periodo m_periodo;
    bool m_badgeSingolo = false;
    bool m_occupato = false;
    bool m_apertura = false;        // the first listing, at the load
    bool m_aperturaFallita = false; // the register did not give it: the window closes

    QTableView* m_griglia = nullptr;
    platform::RowsModel* m_modello = nullptr;
    QRadioButton* m_periodi[3] = {};
    QRadioButton* m_selSocio[2] = {};
    QPushButton* m_cambiaPeriodo = nullptr;
    QGroupBox* m_frameDate = nullptr;
    QLineEdit* m_dataIniziale = nullptr;
    QLineEdit* m_dataFinale = nullptr;
    QCheckBox* m_soci = nullptr;
    QCheckBox* m_personale = nullptr;
    QCheckBox* m_ingressi = nullptr;
    QCheckBox* m_rifiuti = nullptr;
    QLabel* m_etichettaBadge = nullptr;
    QLineEdit* m_numeroBadge = nullptr;
    QPushButton* m_presenze = nullptr;
    QLabel* m_conteggio = nullptr;
    platform::ReportControl* m_report1 = nullptr;
};

} // namespace readers
