/*
 * A readers programming window: a DataControl on the main connection's Lettori table is moved by a
 * navigator, and on each reposition mostraRiga fills two read-only boxes with the reader's number
 * and location. "Programma" asks whether to reset, reads the current row's address, application,
 * opening time and type, and passes them to programmaLettore with impianto(). During the run
 * m_inCorso and the disabled control keep the row fixed and block both "Esci" and a second run.
 * The window unloads when the registry cannot be opened at load, or when a navigation failure
 * leaves the control off the reader shown.
 */
#include "Form8.h"

#include "FinestreLettori.h"
#include "ProgrammazioneLettori.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Boundary.h"
#include "platform/DataControl.h"
#include "platform/DataNavigator.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace readers {

Form8::Form8() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Programmazione"));
    m_data = new platform::DataControl(this);
    m_data->setObjectName(QStringLiteral("DataLettori"));
    auto* layout = new QVBoxLayout(this);
    auto* campi = new QFormLayout;
    // Display-only, frameless boxes, so the two fields read as labels.
    const auto casella = [this](const char* nome) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setReadOnly(true);
        b->setFrame(false);
        return b;
    };
    m_numero = casella("TxtNumero");
    m_luogo = casella("TxtLocazione");
    campi->addRow(QStringLiteral("Nr. lettore"), m_numero);
    campi->addRow(QStringLiteral("situato presso"), m_luogo);
    layout->addLayout(campi);
    layout->addWidget(platform::dataNavigator(
        this, m_data, QStringLiteral("BarraLettori"), QStringLiteral("DataLettori"),
        QStringLiteral("Lettori"), [this](const std::exception& e, bool sulLettoreMostrato) {
            // True when the failure left the control on the reader still shown; the window then
            // stays open and usable.
            if (sulLettoreMostrato) {
                platform::showFailure(QStringLiteral("la lettura del lettore"), e);
                return;
            }
            // A reader shown that the control no longer stands on must not be programmed.
            hide();
            platform::showFailure(QStringLiteral("la lettura del lettore"), e);
            platform::Forms::unload(QString::fromLatin1(kName));
        }));
    auto* pulsanti = new QHBoxLayout;
    m_programma = new QPushButton(QStringLiteral("Programma"), this);
    m_programma->setObjectName(QStringLiteral("Command2"));
    auto* esci = new QPushButton(QStringLiteral("Esci"), this);
    esci->setObjectName(QStringLiteral("Command1"));
    pulsanti->addWidget(m_programma);
    pulsanti->addWidget(esci);
    layout->addLayout(pulsanti);
    platform::connectGuarded(m_programma, &QPushButton::clicked, this, &Form8::programma);
    platform::connectGuarded(esci, &QPushButton::clicked, this, &Form8::esci);
    // Every move of the control refreshes both boxes, blanking them when no row is current.
    connect(m_data, &platform::DataControl::repositioned, this, &Form8::mostraRiga);
    setMinimumWidth(360);
}

void Form8::onLoad() {
    m_data->setConnection(QString::fromLatin1(common::kMainConnection));
    m_data->setRecordSource(QStringLiteral("Lettori"));
    try {
        m_data->refresh(); // the first reader shown
        // Set only here, so "Programma" is enabled from the registry as read at load.
        m_ciSonoLettori = m_data->recordCount() > 0;
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("l'apertura dei lettori"), e);
        platform::Forms::unload(QString::fromLatin1(kName));
        return;
    }
    // The window is fixed to its laid-out size and then centred.
    adjustSize();
    setFixedSize(size());
    common::CentraForm(*this);
}

void Form8::onActivate() {
    m_programma->setEnabled(m_ciSonoLettori);
}

void Form8::mostraRiga() {
    const bool riga = m_data->hasCurrent();
    if (riga)
        m_data->values(); // the row read whole before any box changes
    m_numero->setText(riga ? m_data->value(QStringLiteral("Codice")).toString() : QString());
    m_luogo->setText(riga ? m_data->value(QStringLiteral("Locazione")).toString() : QString());
}

void Form8::programma() {
    // A second press during a run, or a press with no current row (an empty registry), does
    // nothing.
    if (m_inCorso || !m_data->hasCurrent())
        return;
    if (!common::ImpostazioniProgramma.PortaLettoriFunzionante) {
        platform::msgBox(QStringLiteral("Impossibile programmare il lettore. Porta seriale non funzionante."),
                         platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        return;
    }
    // A blank title: an empty one would take the program's.
    const platform::Answer risposta =
        platform::msgBox(QStringLiteral("Vuoi resettare il lettore ?"), platform::Buttons::YesNoCancel,
                         platform::Icon::Question, QStringLiteral(" "));
    // Yes programs with a reset, No programs without one, Cancel stops here.
    if (risposta == platform::Answer::Cancel)
        return;
    const RigaLettore riga{m_data->value(QStringLiteral("Indirizzo")).toString(),
                           m_data->value(QStringLiteral("Applicazione")).toString(),
                           m_data->value(QStringLiteral("Tempo_apertura")).toString(),
                           m_data->value(QStringLiteral("Tipo")).toString()};
    // The flag and the disabled control hold the row and block "Esci" for the whole call. Both are
    // cleared, and the cursor restored, once programmaLettore returns.
    m_inCorso = true;
    m_data->setEnabled(false);
    setCursor(Qt::WaitCursor);
    programmaLettore(impianto(), riga, risposta == platform::Answer::Yes);
    unsetCursor();
    m_data->setEnabled(true);
    m_inCorso = false;
}

void Form8::esci() {
    if (m_inCorso)
        return;
    platform::Forms::unload(QString::fromLatin1(kName));
}

} // namespace readers
