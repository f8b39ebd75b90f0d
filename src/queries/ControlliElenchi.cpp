/*
 * Supplies the pieces the list windows are built from. ModelloElenco reads a statement's rows in
 * full and renders each column by its format. A focus watcher turns a box's entering and leaving
 * into callbacks. Helpers create titles, buttons, masked date boxes and hidden read-only grids. A
 * date box gets its watcher when it is created, and sorvegliaFocus gives one to any other box.
 * rifiutaCasellaData joins the date checks of CaselleDate to a message.
 */
#include "ControlliElenchi.h"

#include "CaselleDate.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/MaskedBox.h"
#include "platform/Money.h"
#include "platform/Values.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

namespace queries {

ModelloElenco::ModelloElenco(std::vector<FormatoColonna> formati, QObject* parent)
    : QSqlQueryModel(parent), m_formati(std::move(formati)) {}

// Every path runs inside platform::guarded. Alignment is answered before the stored value is read,
// so amount columns are right-aligned in every row. Only the display role is reformatted. Null
// values, and columns past the end of the formats list, come back as stored.
QVariant ModelloElenco::data(const QModelIndex& item, int role) const {
    return platform::guarded(this, [&]() -> QVariant {
        if (role == Qt::TextAlignmentRole && item.column() < static_cast<int>(m_formati.size()) &&
            m_formati[static_cast<size_t>(item.column())] == FormatoColonna::Importo)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        const QVariant valore = QSqlQueryModel::data(item, role);
        if (role != Qt::DisplayRole || item.column() >= static_cast<int>(m_formati.size()) ||
            platform::isNullValue(valore))
            return valore;
        switch (m_formati[static_cast<size_t>(item.column())]) {
        case FormatoColonna::Data:
            return platform::storedDateText(valore);
        case FormatoColonna::Importo: {
            const std::optional<platform::Money> importo = platform::Money::fromDatabase(valore);
            // A value that Money cannot read is shown as stored rather than left blank.
            return importo ? importo->toString() : valore;
        }
        case FormatoColonna::VeroFalso:
            return platform::truthOf(valore) ? QStringLiteral("True") : QStringLiteral("False");
        case FormatoColonna::Testo:
            break;
        }
        return valore;
    });
}

// Reads every row at once. After setQuery, fetchMore repeats until nothing is left, so rowCount is
// the true total. An error met while fetching clears the model before the throw, so a failed read
// leaves no partial rows behind.
void ModelloElenco::leggi(const QString& sql, const QSqlDatabase& db) {
    QSqlQuery righe(db);
    if (!righe.exec(sql))
        throw platform::statementFailure(righe.lastError(), sql, true);
    setQuery(std::move(righe));
    while (canFetchMore())
        fetchMore();
    if (lastError().isValid()) {
        const QSqlError errore = lastError();
        clear();
        throw platform::statementFailure(errore, sql, true);
    }
}

namespace {

// Parented to the box it watches, so it is destroyed together with that box.
class SentinellaCasellaData : public QObject {
public:
    SentinellaCasellaData(QLineEdit* casella, std::function<void()> entrata, std::function<void()> uscita,
                          bool selezionaTutto)
        : QObject(casella), m_entrata(std::move(entrata)), m_uscita(std::move(uscita)),
          m_selezionaTutto(selezionaTutto) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return QObject::eventFilter(watched, e);
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        // Focus that changes because another window was activated or a popup opened is passed on
        // untouched. This way a dialog shown from uscita does not run the callbacks again.
        if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason)
            return QObject::eventFilter(watched, e);
        if (e->type() == QEvent::FocusIn) {
            platform::guarded(this, m_entrata);
            // The whole text selected, once the click that brought the focus has placed the caret.
            auto* casella = static_cast<QLineEdit*>(watched);
            if (m_selezionaTutto)
                platform::singleShotGuarded(0, casella, [casella] { casella->selectAll(); });
        } else {
            platform::guarded(this, m_uscita);
        }
        // The event is never consumed, so the box still handles its own focus change.
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_entrata;
    std::function<void()> m_uscita;
    bool m_selezionaTutto;
};

} // namespace

void aggiungiTitolo(QWidget* padre, QBoxLayout* layout, const QString& testo) {
    auto* titolo = new QLabel(testo, padre);
    titolo->setObjectName(QStringLiteral("Label1"));
    titolo->setAlignment(Qt::AlignCenter);
    titolo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
    layout->addWidget(titolo);
}

QPushButton* creaPulsante(QWidget* padre, const char* nome, const char* testo, std::function<void()> azione) {
    auto* p = new QPushButton(QString::fromUtf8(testo), padre);
    p->setObjectName(QLatin1String(nome));
    platform::connectGuarded(p, &QPushButton::clicked, padre, std::move(azione));
    return p;
}

QLineEdit* creaCasellaData(QWidget* padre, const char* nome, std::function<void()> entrata,
                           std::function<void()> uscita) {
    // The box selects its whole text itself on entering.
    auto* casella =
        new platform::MaskedBox(QStringLiteral("99/99/9999;_"), padre, platform::MaskedBox::Entry::SelectAll);
    casella->setObjectName(QLatin1String(nome));
    // False here keeps the watcher from queuing a second selectAll on top of the one the box
    // already does itself.
    casella->installEventFilter(
        new SentinellaCasellaData(casella, std::move(entrata), std::move(uscita), false));
    return casella;
}

// True, because a plain QLineEdit does not select its text on entering by itself.
void sorvegliaFocus(QLineEdit* casella, std::function<void()> entrata, std::function<void()> uscita) {
    casella->installEventFilter(
        new SentinellaCasellaData(casella, std::move(entrata), std::move(uscita), true));
}

// A box left as "__/__/____" passes as empty. A partly typed "12/__/2024" is refused and shows the
// message.
bool rifiutaCasellaData(const QLineEdit& casella, const char* messaggio) {
    const bool rifiutata = !casellaDataAccettabile(casella.text());
    if (rifiutata)
        platform::msgBox(QString::fromUtf8(messaggio));
    return rifiutata;
}

// Rows are selected whole, one at a time, and never edited; the row height is fixed at 18. The
// grid starts hidden, so the caller has to show it.
QTableView* creaGriglia(QWidget* padre, const char* nome, QAbstractItemModel* modello) {
    auto* g = new QTableView(padre);
    g->setObjectName(QLatin1String(nome));
    g->setModel(modello);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(18);
    g->hide();
    return g;
}

// Counts the shown columns before the model column. For example, with column 1 hidden, model
// column 3 sits at position 2. The column itself is not checked, so a hidden column gets the
// position the next shown one would have.
int posizioneColonna(const QTableView& griglia, int colonnaModello) {
    int posizione = 0;
    for (int i = 0; i < colonnaModello; ++i)
        if (!griglia.isColumnHidden(i))
            ++posizione;
    return posizione;
}

} // namespace queries
