#pragma once
// "Frequentatori per abbonamento": for every day of a range, the payments covering it, as totals
// by subscription or as the detail of who paid, listed in a grid re-sorted by its headings and
// printed through the template of the list and its order. Shown modal from the card's hidden
// "&Numero Frequentatori"; closed by "Fine" only.
#include "Frequentatori.h"
#include "platform/Forms.h"
#include "platform/ReportControl.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace queries {

class ModelloElenco;

class FrmNumAbbonamenti : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmNumAbbonamenti";
    FrmNumAbbonamenti();

    // Build the totals or the detail into frequentatori and show them; false (the message shown)
    // when the dates are refused or the build failed.
    bool CostruisciTabellaTot();
    bool CostruisciTabellaDett();
    void StampaNum();
    void StampaDett();

    platform::ReportControl& report1() { return *m_report1; }
    ListaFrequentatori listaMostrata() const { return m_lista; }
    OrdineFrequentatori ordine() const { return m_ordine; }

protected:
    void onLoad() override;
    bool onQueryUnload() override { return m_uscitaConsentita; }

private:
    void entraData();
    bool mostra(ListaFrequentatori lista);
    void stampa(ListaFrequentatori lista);
    void intestazione(ListaFrequentatori lista, int colonna);
    void ricarica();
    QTableView* griglia(ListaFrequentatori lista) const;
    ModelloElenco* modello(ListaFrequentatori lista) const;

    QLineEdit* m_dataIn = nullptr;
    QLineEdit* m_dataFin = nullptr;
    QLabel* m_attesa = nullptr;
    QTableView* m_grigliaTot = nullptr;
    QTableView* m_grigliaDett = nullptr;
    ModelloElenco* m_modelloTot = nullptr;
    ModelloElenco* m_modelloDett = nullptr;
    platform::ReportControl* m_report1 = nullptr;

    ListaFrequentatori m_lista = ListaFrequentatori::Nessuna;
    OrdineFrequentatori m_ordine = OrdineFrequentatori::Giorno;
    bool m_inizioRifiutato = false;
    bool m_fineRifiutata = false;
    bool m_uscitaConsentita = false;
};

} // namespace queries
