#pragma once
// What the housekeeping windows' lists and date boxes share: a grid's rows read from a statement
// with each column shown in its format, and a masked date box that reports the operator entering
// and leaving it.
#include "platform/RowsModel.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <vector>

namespace queries {

enum class FormatoColonna { Testo, Data, Importo, VeroFalso };

// The rows of a statement, each column shown in its format: ISO dates day first, amounts
// "1.234,56", truth values "True"/"False". Columns beyond the formats given show as text.
class ModelloElenco : public platform::RowsModel {
public:
    ModelloElenco(std::vector<FormatoColonna> formati, QObject* parent);
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;

private:
    std::vector<FormatoColonna> m_formati;
};

// The bold, centred heading of a list window (Label1), added to `layout`.
void aggiungiTitolo(QWidget* padre, QBoxLayout* layout, const QString& testo);
// A push button named `nome` showing `testo` that runs `azione` when clicked.
QPushButton* creaPulsante(QWidget* padre, const char* nome, const char* testo, std::function<void()> azione);
// A date box masked "dd/mm/yyyy" with "_" for the places left, whose whole text is selected when the
// operator enters it. `entrata` runs when the operator enters it, `uscita` when the operator leaves
// it; the focus moving to another application or to a message box is neither.
QLineEdit* creaCasellaData(QWidget* padre, const char* nome, std::function<void()> entrata,
                           std::function<void()> uscita);
// The same watch on any box: entering it also selects its whole text.
void sorvegliaFocus(QLineEdit* casella, std::function<void()> entrata, std::function<void()> uscita);

// The date box's text checked as the operator leaves it: a text that is neither empty nor a whole
// date shows `messaggio`. True when refused.
bool rifiutaCasellaData(const QLineEdit& casella, const char* messaggio);

// A hidden read-only grid of whole rows over `modello`.
QTableView* creaGriglia(QWidget* padre, const char* nome, QAbstractItemModel* modello);

// The position of a grid's column among the columns it shows (0 first), from the model's column.
int posizioneColonna(const QTableView& griglia, int colonnaModello);

} // namespace queries
