/*
 * Browses and edits the Lettori table through a DataControl and its navigator bar. m_contatore is
 * the displayed record number and is kept apart from the control. Each arrow's pressed handler
 * moves m_contatore and saves the old value in m_contatorePrima, so the navigator's error callback
 * can restore it. The control's repositioned signal drives mostraRiga, which fills the boxes.
 * Modifica switches edit mode, which enables the data group and Salva and locks navigation. Salva
 * and Elimina write by bookmark, reread the table and reset the counter to 1. A read failure
 * closes the form through chiudiConErrore.
 */
#include "Form6.h"

#include "CaselleLettore.h"
#include "RegistroLettori.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/Form24.h"
#include "platform/Boundary.h"
#include "platform/DataControl.h"
#include "platform/DataNavigator.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace readers {

namespace {
QPushButton* pulsante(QWidget* padre, const char* nome, const char* testo) {
    auto* b = new QPushButton(QString::fromUtf8(testo), padre);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}
// Two paddings: 24 spaces when the table is empty at load, 12 when the row count reaches zero
// later.
const QString kNessunoAlCaricamento =
    QString(24, QLatin1Char(' ')) + QStringLiteral("Nessun record presente.");
const QString kNessuno = QString(12, QLatin1Char(' ')) + QStringLiteral("Nessun record presente.");
} // namespace

Form6::Form6() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Modifica configurazione lettori"));
    m_data = new platform::DataControl(this);
    m_data->setObjectName(QStringLiteral("DataLettori"));

    auto* layout = new QVBoxLayout(this);
    m_dati = new QGroupBox(QStringLiteral("Dati"), this);
    m_dati->setObjectName(QStringLiteral("FrameDati"));
    auto* dati = new QFormLayout(m_dati);
    m_caselle.numero = casellaLettore(m_dati, "TxtNumero", 2, true);
    dati->addRow(QStringLiteral("Nr. lettore"), m_caselle.numero);
    m_caselle.codice = casellaLettore(m_dati, "TxtCodice", 6);
    m_etichettaCodice = new QLabel(QStringLiteral("Codice"), m_dati);
    m_etichettaCodice->setObjectName(QStringLiteral("LblCodice"));
    dati->addRow(m_etichettaCodice, m_caselle.codice);
    m_caselle.indirizzo = casellaLettore(m_dati, "TxtIndirizzo", 2, true);
    dati->addRow(QStringLiteral("Indirizzo di rete"), m_caselle.indirizzo);
    m_caselle.apertura = casellaLettore(m_dati, "TxtApertura", 2);
    dati->addRow(QStringLiteral("Tempo di apertura"), m_caselle.apertura);
    m_caselle.luogo = casellaLettore(m_dati, "TxtLocazione", 12);
    dati->addRow(QStringLiteral("Identificativo/Posizione"), m_caselle.luogo);
    // Hidden, but its current text drives seguiTipo and the chip branch of salva. A type not in
    // the list gives findText -1, so nothing is selected and the current text is empty.
    m_tipo = new QComboBox(m_dati);
    m_tipo->setObjectName(QStringLiteral("CmbTipo"));
    m_tipo->addItems({QStringLiteral("Orion"), QStringLiteral("Swipe"), QStringLiteral("Proxima"),
                      QStringLiteral("Small"), QStringLiteral("Chip")});
    m_tipo->setVisible(false);
    auto* etichettaTipo = new QLabel(QStringLiteral("Tipo"), m_dati);
    etichettaTipo->setObjectName(QStringLiteral("LblTipo"));
    etichettaTipo->setVisible(false);
    layout->addWidget(m_dati);

    auto* opzioni = new QGroupBox(QStringLiteral("Opzioni"), this);
    opzioni->setObjectName(QStringLiteral("FrameOpzioni"));
    auto* opzioniLayout = new QVBoxLayout(opzioni);
    m_caselle.memoria = spuntaLettore(opzioni, "ChkMemoria", "abilita tornello");
    m_caselle.input = spuntaLettore(opzioni, "ChkInput", "abilita conteggio ingr.");
    m_caselle.fasce = spuntaLettore(opzioni, "ChkFasce", "escludi ingr.utenti non in regola");
    opzioniLayout->addWidget(m_caselle.memoria);
    opzioniLayout->addWidget(m_caselle.input);
    opzioniLayout->addWidget(m_caselle.fasce);
    layout->addWidget(opzioni);

    m_barra =
        platform::dataNavigator(this, m_data, QStringLiteral("BarraLettori"), QStringLiteral("DataLettori"),
                                QString(), [this](const std::exception& e, bool sulLettoreMostrato) {
                                    // The counter goes back with the control.
                                    m_contatore = m_contatorePrima;
                                    aggiornaDidascalia();
                                    if (sulLettoreMostrato)
                                        platform::showFailure(QStringLiteral("la lettura del lettore"), e);
                                    else
                                        chiudiConErrore(QStringLiteral("la lettura del lettore"), e);
                                });
    // The caption is the label inside the navigator bar, and it is used without a null check.
    m_didascalia = m_barra->findChild<QLabel*>();
    layout->addWidget(m_barra);

    auto* pulsanti = new QHBoxLayout;
    m_elimina = pulsante(this, "CmdElimina", "Elimina");
    m_salva = pulsante(this, "CmdSalva", "Salva");
    m_modifica = pulsante(this, "CmdModifica", "Modifica");
    auto* esci = pulsante(this, "CmdEsci", "Esci");
    for (QPushButton* b : {m_elimina, m_salva, m_modifica, esci})
        pulsanti->addWidget(b);
    layout->addLayout(pulsanti);
    platform::connectGuarded(m_elimina, &QPushButton::clicked, this, &Form6::elimina);
    platform::connectGuarded(m_salva, &QPushButton::clicked, this, &Form6::salva);
    platform::connectGuarded(m_modifica, &QPushButton::clicked, this, &Form6::modifica);
    platform::connectGuarded(esci, &QPushButton::clicked, this,
                             [] { platform::Forms::unload(QString::fromLatin1(kName)); });

    // The counter moves before the control does, as the arrows say.
    const auto freccia = [this](const char* nome, auto passo) {
        platform::connectGuarded(findChild<QPushButton*>(QStringLiteral("DataLettori") + QLatin1String(nome)),
                                 &QPushButton::pressed, this, [this, passo] {
                                     m_contatorePrima = m_contatore;
                                     passo();
                                     aggiornaDidascalia();
                                 });
    };
    freccia("Primo", [this] { m_contatore = 1; });
    freccia("Precedente", [this] {
        // At record 1 the counter stays at 1. Successivo below likewise stops at m_righe: with 5
        // rows and the counter at 5, it stays at 5.
        if (m_contatore > 1)
            --m_contatore;
    });
    freccia("Successivo", [this] {
        if (m_contatore < m_righe)
            ++m_contatore;
    });
    // With no rows this sets the counter to 0.
    freccia("Ultimo", [this] { m_contatore = m_righe; });
    // A plain connect: exceptions from mostraRiga are not guarded here.
    connect(m_data, &platform::DataControl::repositioned, this, &Form6::mostraRiga);
    // A change of type by the user shows or hides the code box.
    platform::connectGuarded(m_tipo, &QComboBox::currentTextChanged, this, &Form6::seguiTipo);
}

void Form6::onLoad() {
    m_contatore = 1;
    m_data->setConnection(QString::fromLatin1(common::kMainConnection));
    m_data->setRecordSource(QStringLiteral("Lettori"));
    // On failure the form has already been unloaded, so nothing more may be done.
    if (!rileggi(QStringLiteral("l'apertura dei lettori")))
        return;
    // The form starts out of edit mode: the data group and Salva are disabled and navigation is
    // enabled.
    impostaModifica(false);
    if (m_righe == 0) {
        m_modifica->setEnabled(false);
        m_salva->setEnabled(false);
        m_elimina->setEnabled(false);
        m_didascalia->setText(kNessunoAlCaricamento);
    } else {
        aggiornaDidascalia();
    }
}

// Returns false only after chiudiConErrore has unloaded the form; callers must then stop. Any
// std::exception is caught, not only database errors.
bool Form6::rileggi(const QString& operazione) {
    try {
        m_data->refresh(); // the first reader shown
        m_righe = m_data->recordCount();
    } catch (const std::exception& e) {
        chiudiConErrore(operazione, e);
        return false;
    }
    return true;
}

void Form6::chiudiConErrore(const QString& operazione, const std::exception& e) {
    // What the window would show is not what the register holds.
    hide();
    platform::showFailure(operazione, e);
    platform::Forms::unload(QString::fromLatin1(kName));
}

QString Form6::didascalia() const {
    return m_didascalia->text();
}

// With no current row, every box is emptied, every check cleared and the type set to empty, which
// counts as not chip.
void Form6::mostraRiga() {
    const bool riga = m_data->hasCurrent();
    if (riga)
        m_data->values(); // the row read whole before any box changes
    const auto testo = [&](const char* campo) {
        return riga ? m_data->value(QString::fromLatin1(campo)).toString() : QString();
    };
    m_caselle.numero->setText(testo("Codice"));
    m_caselle.codice->setText(testo("Applicazione"));
    m_caselle.indirizzo->setText(testo("Indirizzo"));
    m_caselle.apertura->setText(testo("Tempo_apertura"));
    m_caselle.luogo->setText(testo("Locazione"));
    m_caselle.memoria->setChecked(riga && m_data->value(QStringLiteral("Controllo_memoria")).toBool());
    m_caselle.input->setChecked(riga && m_data->value(QStringLiteral("Controllo_input")).toBool());
    m_caselle.fasce->setChecked(riga && m_data->value(QStringLiteral("Controllo_fasce")).toBool());
    const QString tipo = testo("Tipo");
    // The blocker stops currentTextChanged from calling seguiTipo a second time. The explicit call
    // runs it even when the text has not changed.
    const QSignalBlocker blocco(m_tipo);
    m_tipo->setCurrentIndex(m_tipo->findText(tipo));
    seguiTipo(tipo);
}

// A chip reader's code follows the site code: its box is hidden.
void Form6::seguiTipo(const QString& tipo) {
    const bool chip = tipo == QLatin1String("Chip");
    m_caselle.codice->setVisible(!chip);
    // The label stays visible and its text explains why the box is hidden.
    m_etichettaCodice->setText(chip ? QStringLiteral("Codice non richiesto") : QStringLiteral("Codice"));
}

void Form6::aggiornaDidascalia() {
    // Example: 3 rows with the counter at 2 gives "record presenti: 3          record attuale: 2".
    const int righe = m_righe;
    if (righe == 0) {
        m_modifica->setEnabled(false);
        m_salva->setEnabled(false);
        m_elimina->setEnabled(false);
        m_didascalia->setText(kNessuno);
        return;
    }
    m_didascalia->setText(
        QStringLiteral("record presenti: %1          record attuale: %2").arg(righe).arg(m_contatore));
}

void Form6::impostaModifica(bool modifica) {
    m_inModifica = modifica;
    m_modifica->setText(modifica ? QStringLiteral("Annulla") : QStringLiteral("Modifica"));
    m_dati->setEnabled(modifica);
    m_salva->setEnabled(modifica);
    // Navigation is locked while editing, so the row cannot change under an unsaved edit.
    m_data->setEnabled(!modifica);
}

void Form6::modifica() {
    // While in edit mode this button reads "Annulla". Rereading the current row discards whatever
    // was typed.
    if (m_inModifica) {
        try {
            mostraRiga(); // the edit is dropped
        } catch (const std::exception& e) {
            chiudiConErrore(QStringLiteral("la lettura del lettore"), e);
            return;
        }
        impostaModifica(false);
        return;
    }
    // Edit mode needs a current row.
    if (!m_data->hasCurrent())
        return;
    impostaModifica(true);
}

void Form6::salva() {
    auto controllati = m_caselle.controlla();
    if (!controllati)
        return;
    DatiLettore& dati = *controllati;
    // A chip reader takes the site code; without a readable site code it keeps the one it has.
    if (m_tipo->currentText() == QLatin1String("Chip")) {
        // An empty result leaves both the box and dati.codice unchanged.
        if (const auto codice = codiceLettoreChip(common::ImpostazioniProgramma.CodiceChip)) {
            m_caselle.codice->setText(*codice);
            dati.codice = *codice;
        }
    }
    try {
        // The bookmark selects the row shown at the time of the save.
        salvaLettoreModificato(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)),
                               m_data->bookmark(), dati);
    } catch (const platform::DatabaseError& e) {
        // Nothing was written: the change stays as typed, to be saved again.
        platform::showFailure(QStringLiteral("il salvataggio del lettore"), e);
        return;
    }
    impostaModifica(false);
    // The reread moves the control to the first reader, so the counter is reset to 1 to match.
    if (!rileggi(QStringLiteral("la rilettura dei lettori")))
        return;
    m_contatore = 1;
    aggiornaDidascalia();
    rileggiImpostazioni();
}

void Form6::elimina() {
    // This message is shown on every click, before the question.
    platform::msgBox(QStringLiteral("Routine da modificare"));
    // The question's title is blank: an empty one would take the program's.
    if (platform::msgBox(QStringLiteral("Sei sicuro di voler eliminare il record corrente ?"),
                         platform::Buttons::YesNo, platform::Icon::None,
                         QStringLiteral(" ")) == platform::Answer::Yes &&
        m_data->hasCurrent()) {
        // The waiting indicator is closed on every exit path below.
        members::mostraAttesa(1000);
        try {
            eliminaLettore(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)),
                           m_data->bookmark());
        } catch (const platform::DatabaseError& e) {
            // Nothing was deleted: the reader stays shown.
            members::chiudiAttesa();
            platform::showFailure(QStringLiteral("l'eliminazione del lettore"), e);
            return;
        }
        if (!rileggi(QStringLiteral("la rilettura dei lettori"))) {
            members::chiudiAttesa();
            return;
        }
        m_contatore = 1;
        aggiornaDidascalia();
    }
    // Also reached when the answer is No or there is no current row, so the settings are reread
    // even when nothing was deleted.
    members::chiudiAttesa();
    rileggiImpostazioni();
}

} // namespace readers
