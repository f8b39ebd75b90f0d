#pragma once
// What the two shift windows share (the one-line lists, the shift boxes, the link to the board that
// opened them) and their openers, which the weekly board calls with what it hands over.
#include "GestioneTurni.h"
#include "platform/DataControl.h"
#include "platform/Forms.h"

#include <QListWidget>
#include <QPointer>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace activities {

// What the board lends a shift window: itself (enabled again when the window closes), its shift
// control DataTurni (bound to Turni or TurniNew), which planning that is, and its redraw after a
// save: false when the board could not be drawn again and closed, the failure told.
struct CollegamentoTabellone {
    QPointer<QWidget> finestra;
    QPointer<platform::DataControl> dataTurni;
    bool futura = false;
    std::function<bool()> ridisegna;
};

// A list one line high: the value is the line shown (its top index), whatever item is highlighted.
class ElencoUnaRiga : public QListWidget {
    Q_OBJECT
public:
    explicit ElencoUnaRiga(QWidget* parent = nullptr);
    int topIndex() const;
    void setTopIndex(int indice);
    // The highlighted item made the shown line, as the buttons do before they read it.
    void selezionaRigaMostrata();
};

// The base of FrmAddTurni and FrmModTurni: the boxes of a shift inside `frame`, the button, and
// the link to the board.
class FinestraTurno : public platform::Form {
    Q_OBJECT
public:
    FinestraTurno(const QString& nome, const QString& frame, const QString& risorse, const QString& pulsante,
                  const QString& didascaliaPulsante);

    ElencoUnaRiga* LstGiorno() const { return m_giorno; }
    ElencoUnaRiga* LstOraInizio() const { return m_inizio; }
    ElencoUnaRiga* LstOraFine() const { return m_fine; }

protected:
    void onUnload() override;

    // The boxes as the button reads them, the shown lines made the selected items first.
    TurnoScritto leggiCaselle();
    // The outcome's texts put back in the boxes (the trimmed name, the resources written back).
    void riscriviCaselle(const EsitoTurno& esito);
    void mostraTurno(int giorno, QTime inizio, QTime fine);
    // Asks the question of a Domanda outcome; true on Yes.
    static bool conferma(const EsitoTurno& esito);
    // The board drawn again after a save; false when it closed instead (the failure told).
    bool ridisegnaTabellone() const;
    // After a save: the board drawn again and, when the shifts stored were not read again, that told.
    // False when the window closes: it cannot check a further shift against what is stored.
    bool dopoIlSalvataggio(const EsitoTurno& esito);

    QWidget* m_frame = nullptr;
    QGridLayout* m_griglia = nullptr; // inside the frame; the shift's boxes from its second row
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_codice = nullptr;
    QLineEdit* m_posti = nullptr;
    QLineEdit* m_risorse = nullptr;
    ElencoUnaRiga* m_giorno = nullptr;
    ElencoUnaRiga* m_inizio = nullptr;
    ElencoUnaRiga* m_fine = nullptr;
    CollegamentoTabellone m_tabellone;
};

// Registers the two windows and installs the board's "Cambia Nome Attività", "Cancella Attività"
// and "Elimina Turno". The board opens the windows by name ("CreaTurno", both "Crea Turno",
// "ModificaTurno"); each window then takes what the board handed over and links to it.
void registraFinestreTurni();

// The link to the loaded board, with its redraw after a new shift (`creazione`) or after a change;
// nothing when the board is not loaded.
std::optional<CollegamentoTabellone> collegamentoTabellone(bool creazione);

} // namespace activities
