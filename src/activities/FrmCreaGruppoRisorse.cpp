/*
 * Shows the resource groups one at a time from the GruppiRisorse table and lets the operator type
 * and save a new one. The form switches between two modes. In consultation the three boxes are
 * read-only and follow the data control's current row through mostraGruppo. In creation, entered
 * by the create button, the boxes are cleared and editable, and Annulla and Salva take the create
 * button's place. onLoad opens the table and loads the group names into the planning before any
 * mode is shown, and every return to consultation goes through consultaOChiudi, which closes the
 * window when the row cannot be read.
 */
#include "FrmCreaGruppoRisorse.h"

#include "CaricaPianificazione.h"
#include "Cataloghi.h"
#include "FinestreComuni.h"
#include "ModAttivita.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace activities {

namespace {

// Object names of the three boxes: the handlers and mostraGruppo find the boxes again through
// control() by these names, so they must match what the constructor sets.
const QString kNomeGruppo = QStringLiteral("TxtNomeGruppoRisorse");
const QString kRisorse = QStringLiteral("TxtNumeroRisorse");
const QString kPosti = QStringLiteral("TxtNumeroPosti");

} // namespace

FrmCreaGruppoRisorse::FrmCreaGruppoRisorse() : platform::Form(QString::fromUtf8(kName)) {
    setWindowTitle(QStringLiteral("Crea Gruppo Risorse"));
    m_dati = new platform::DataControl(this);
    m_dati->setObjectName(QStringLiteral("DataGruppiRisorseDati"));

    auto* layout = new QVBoxLayout(this);
    auto* caselle = new QGridLayout;
    // Puts a centred caption in row 0 and its box in row 1 of the given column, and returns the
    // box so the two count boxes can get the digit filter.
    const auto casella = [this, caselle](int colonna, const QString& nome, const QString& didascalia) {
        auto* etichetta = new QLabel(didascalia, this);
        etichetta->setAlignment(Qt::AlignCenter);
        auto* box = new QLineEdit(this);
        box->setObjectName(nome);
        caselle->addWidget(etichetta, 0, colonna);
        caselle->addWidget(box, 1, colonna);
        return box;
    };
    casella(0, kNomeGruppo, QStringLiteral("Nome Gruppo Risorse"));
    common::installFiltroCifre(casella(1, kRisorse, QStringLiteral("Numero Risorse")));
    common::installFiltroCifre(casella(2, kPosti, QStringLiteral("Numero Posti Totale")));
    // With stretches 2, 1 and 1 the name column takes half the row and each count column a
    // quarter.
    caselle->setColumnStretch(0, 2);
    caselle->setColumnStretch(1, 1);
    caselle->setColumnStretch(2, 1);
    layout->addLayout(caselle);

    layout->addWidget(
        creaBarraScorri(this, QStringLiteral("DataGruppiRisorse"), QStringLiteral("   Scorri"), m_dati,
                        scorrimentoFallito(*this, QStringLiteral("la lettura del gruppo risorse"))));

    // The create button stands where "Annulla" and "Salva" are; only one of the two sets shows.
    auto* pulsanti = new QGridLayout;
    // Builds a named button whose click runs the given member handler through connectGuarded
    // rather than a plain connect.
    const auto pulsante = [this](const char* nome, const QString& testo,
                                 void (FrmCreaGruppoRisorse::*click)()) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        platform::connectGuarded(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    pulsanti->addWidget(pulsante("CmdCreaGruppoRisorse", QStringLiteral("Crea Gruppo Risorse"),
                                 &FrmCreaGruppoRisorse::CmdCreaGruppoRisorse_Click),
                        0, 0, 1, 2);
    pulsanti->addWidget(pulsante("CmdNoCreaGruppoRisorse", QStringLiteral("Annulla"),
                                 &FrmCreaGruppoRisorse::CmdNoCreaGruppoRisorse_Click),
                        0, 0);
    pulsanti->addWidget(pulsante("CmdOKCreaGruppoRisorse", QStringLiteral("Salva"),
                                 &FrmCreaGruppoRisorse::CmdOKCreaGruppoRisorse_Click),
                        0, 1);
    layout->addLayout(pulsanti);

    // Every move of the data control, from the scroll bar or a refresh, refills the boxes; this is
    // what keeps the consultation view on the current row.
    connect(m_dati, &platform::DataControl::repositioned, this, &FrmCreaGruppoRisorse::mostraGruppo);
    resize(520, 150);
}

void FrmCreaGruppoRisorse::onLoad() {
    // The activity data and the planning must be ready before the group names are loaded into it
    // and a free group number is sought.
    InizializzaDatiAttività();
    Pianificazione& p = pianificazione();
    QString scartate;
    try {
        m_dati->setConnection(QLatin1String(common::kMainConnection));
        m_dati->setRecordSource(
            QStringLiteral("SELECT * FROM GruppiRisorse ORDER BY NomeGruppo COLLATE NOCASE"));
        m_dati->refresh();
        // Groups the loader did not take are gathered into one message and shown after the table
        // is open, not treated as a failure.
        scartate = messaggioScartate(caricaNomiGruppi(p, common::mainDatabase()));
    } catch (const std::exception& e) {
        // The groups are not known: nothing could be shown, nor a number given to a new one.
        chiudiConErrore(*this, QStringLiteral("l'apertura dei gruppi risorse"), e);
        return;
    }
    if (!scartate.isEmpty())
        platform::msgBox(scartate);
    // A zero number means no new group can be made: the window still goes to consultation and is
    // centred, and onActivate closes it once it is activated.
    if (NumeroNuovoGruppo(p) == 0) {
        platform::msgBox(kMaxGruppiApertura);
        m_chiudiFinestra = true;
    }
    // False means the window has already closed, so it is not centred.
    if (!consultaOChiudi(QStringLiteral("l'apertura dei gruppi risorse")))
        return;
    common::CentraForm(*this);
}

bool FrmCreaGruppoRisorse::consultaOChiudi(const QString& operazione) {
    // False when eseguiOChiudi closed the form after modoConsultazione failed; callers stop there.
    return eseguiOChiudi(*this, operazione, [this] { modoConsultazione(); });
}

void FrmCreaGruppoRisorse::onActivate() {
    // With every number taken the window cannot be used, not even to browse.
    if (m_chiudiFinestra)
        platform::Forms::unload(objectName());
}

void FrmCreaGruppoRisorse::mostraGruppo() {
    // Without a current row, as with an empty table, the boxes keep whatever they already hold.
    if (!m_dati->hasCurrent())
        return;
    m_dati->values(); // the row read whole before any box changes
    platform::setControlText(control(kNomeGruppo), m_dati->value(QStringLiteral("NomeGruppo")).toString());
    platform::setControlText(control(kPosti), m_dati->value(QStringLiteral("NumeroPosti")).toString());
    platform::setControlText(control(kRisorse), m_dati->value(QStringLiteral("NumeroRisorse")).toString());
}

void FrmCreaGruppoRisorse::modoConsultazione() {
    for (const QString& nome : {kNomeGruppo, kRisorse, kPosti})
        control<QLineEdit>(nome)->setReadOnly(true);
    // The create button alone shows; the final mostraGruppo also overwrites any text typed in
    // creation mode with the current row.
    control(QStringLiteral("CmdCreaGruppoRisorse"))->setVisible(true);
    control(QStringLiteral("CmdNoCreaGruppoRisorse"))->setVisible(false);
    control(QStringLiteral("CmdOKCreaGruppoRisorse"))->setVisible(false);
    mostraGruppo();
}

void FrmCreaGruppoRisorse::CmdCreaGruppoRisorse_Click() {
    for (const QString& nome : {kNomeGruppo, kRisorse, kPosti}) {
        auto* box = control<QLineEdit>(nome);
        // Only the boxes change here; the data control is not moved or edited until Salva.
        box->clear();
        box->setReadOnly(false);
    }
    control(QStringLiteral("CmdCreaGruppoRisorse"))->setVisible(false);
    control(QStringLiteral("CmdNoCreaGruppoRisorse"))->setVisible(true);
    control(QStringLiteral("CmdOKCreaGruppoRisorse"))->setVisible(true);
    control(kNomeGruppo)->setFocus();
}

void FrmCreaGruppoRisorse::CmdNoCreaGruppoRisorse_Click() {
    // Cancelling needs no data step: going back to consultation refills the boxes from the current
    // row and drops what was typed.
    consultaOChiudi(QStringLiteral("la lettura del gruppo risorse"));
}

void FrmCreaGruppoRisorse::CmdOKCreaGruppoRisorse_Click() {
    EsitoCatalogo esito;
    try {
        // Only a non-zero esito.numero makes the table be read again below; the messages in
        // esito.messaggi are shown in either case.
        esito = salvaGruppoRisorse(
            pianificazione(), common::mainDatabase(), platform::controlText(control(kNomeGruppo)),
            platform::controlText(control(kRisorse)), platform::controlText(control(kPosti)));
    } catch (const std::exception& e) {
        // Nothing was written: the new group stays as typed, to be saved again.
        platform::showFailure(QStringLiteral("il salvataggio del gruppo risorse"), e);
        return;
    }
    if (esito.numero != 0) {
        try {
            // The new group joins the browse; the control stays on the group it stood on.
            const QVariant corrente = m_dati->value(QStringLiteral("NumeroGruppo"));
            // Blocks repositioned during the refresh and the search, so mostraGruppo does not run
            // for the rows passed on the way; modoConsultazione at the end shows the final row
            // once.
            const QSignalBlocker fermo(m_dati);
            m_dati->refresh();
            // An invalid value means there was no current row before the refresh, so the control
            // stays wherever the refresh left it.
            if (corrente.isValid())
                m_dati->findFirst(QStringLiteral("NumeroGruppo"), corrente);
        } catch (const std::exception& e) {
            chiudiConErrore(*this, QStringLiteral("la rilettura dei gruppi risorse"), e);
            return;
        }
    }
    // Shown after the re-read, so the browse already holds the new group when the operator reads
    // them.
    for (const QString& messaggio : esito.messaggi)
        platform::msgBox(messaggio);
    consultaOChiudi(QStringLiteral("la rilettura dei gruppi risorse"));
}

} // namespace activities
