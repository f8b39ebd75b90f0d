#pragma once
// "Pagamenti": the payments of the member on the card for one season (September to August), as a
// summary by month or as a detail grid, with the annulment of a payment, the reprint of its
// receipt and the member's payments of the year printed as a report. Opened from the card's
// "Visione Versamenti"; the card stays disabled until "Esci".
#include "VersamentiSocio.h"
#include "platform/DataControl.h"
#include "platform/Forms.h"
#include "platform/ReportControl.h"

#include <QSqlRecord>
#include <array>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace payments {

class FrmViewPagamenti : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmViewPagamenti";
    FrmViewPagamenti();

    // Lists the chosen season's payments of the chosen kind and fills the summary. The rows are read
    // whole before anything shown changes: false, with the failure told and the window as it was,
    // when the register does not give them.
    bool Display_Dati();
    // The new names of the labels when the setting NomiNuovi is on.
    void ModificaLabels();
    // Refills pagamenti2 with the member's payments of the season's first calendar year; false
    // (the failure shown) when the copy failed.
    bool Prepara_Dati_Stampa();

    TipoVisione tipoVisione() const { return m_tipo; }
    int modoVisione() const { return m_modo; }
    platform::DataControl& DataPag() const { return *m_dataPag; }
    // The report control the print runs: the card's, or the window's own without a card.
    platform::ReportControl& report();

protected:
    void onLoad() override;
    void onActivate() override;

private:
    void scegliVisione(TipoVisione tipo);
    void CmdDettagli_Click();
    void CmdCancella_Click();
    void CmdRistampaRicevuta_Click();
    void stampa_Click();
    void rigaScelta();
    // The payment means and details of the row shown (none for an empty record).
    void mostraMezzi(const QSqlRecord& pagamento);
    void aggiungiRigaGriglia(const QSqlRecord& pagamento, platform::DataControl::Bookmark chiave);
    // The payment chosen in the grid, as listed (0 for none).
    qint64 idCorrente() const;
    void stagioneScelta(int indice);

    TipoVisione m_tipo = TipoVisione::Totale;
    int m_modo = 1;
    qint64 m_codiceVisivo = 0;

    // The rows shown, and the control the next listing is read into: it takes their place once read.
    platform::DataControl* m_dataPag = nullptr;
    platform::DataControl* m_dataPagLettura = nullptr;
    int m_stagioneMostrata = -1;
    int m_rigaMostrata = -1;
    platform::ReportControl* m_report = nullptr;
    QComboBox* m_stagioni = nullptr;
    QGroupBox* m_framePagamenti = nullptr;
    QGroupBox* m_frameDettagli = nullptr;
    QGroupBox* m_frameEstremi = nullptr;
    QLineEdit* m_iscrizione = nullptr;
    std::array<QLineEdit*, 13> m_mesi{};
    QLineEdit* m_numero = nullptr;
    QLineEdit* m_totale = nullptr;
    QTableWidget* m_griglia = nullptr;
    std::array<QRadioButton*, 5> m_mezzi{};
    QPushButton* m_dettagli = nullptr;
    QPushButton* m_cancella = nullptr;
};

// Registers the window and hangs it on the card's "Visione Versamenti".
void registraVisioneVersamenti();

} // namespace payments
