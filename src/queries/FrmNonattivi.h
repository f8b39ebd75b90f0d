#pragma once
// "Soci non attivi": finds the members who stopped paying, lists them for the operator to confirm
// or withdraw each one, prints the list with the search data and removes the confirmed members.
// Opened by no command of the program; closed by "Fine" only.
#include "platform/Forms.h"
#include "platform/ReportControl.h"

#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace queries {

class ModelloElenco;

class FrmNonattivi : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmNonattivi";
    FrmNonattivi();

    // The extraction into sociinattivi, with its closing message; false when it failed (told).
    bool CostruisciTabellaDett();
    void StampaDett();

    platform::ReportControl& report1() { return *m_report1; }
    QTableView* griglia() const { return m_griglia; }

protected:
    void onLoad() override;
    bool onQueryUnload() override { return m_uscitaConsentita; }

private:
    void entraData();
    bool mostra();
    void stampa();
    void rimuovi();
    void cambiaRiga(int riga);
    void intestazione(int colonnaModello);
    // Reads the list shown (m_sorgente) whole; throws DatabaseError, the list left as it was.
    void ricarica();
    // ricarica; a list the register does not give is neither shown nor left to remove: the reason in
    // words then (platform::errorText).
    std::optional<QString> rileggiLista();
    // rileggiLista, its failure told under `operazione`. False then.
    bool rileggi(const QString& operazione);
    void occupa(bool occupata);

    QLineEdit* m_riferimento = nullptr;
    QLineEdit* m_recupero = nullptr;
    QLineEdit* m_minimo = nullptr;
    QLabel* m_attesa = nullptr;
    QTableView* m_griglia = nullptr;
    ModelloElenco* m_modello = nullptr;
    platform::ReportControl* m_report1 = nullptr;

    QString m_sorgente;
    bool m_estratta = false;
    bool m_listaLetta = false; // the list shown is the one stored, read whole
    bool m_riferimentoRifiutato = false;
    bool m_recuperoRifiutato = false;
    bool m_uscitaConsentita = false;
};

} // namespace queries
