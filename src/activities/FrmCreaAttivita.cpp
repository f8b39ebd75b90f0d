/*
 * The "Crea Attività" window steps through the main database's activities and creates new ones.
 * The constructor builds the boxes, a group list lying under the group box, a one-entry colour
 * list whose scroll position picks the colour, a browse bar and the buttons; each reposition of
 * m_dati fills the boxes through mostraAttivita. onLoad reads the activities and the groups, then
 * either flags the window to close (done in onActivate) or enters browsing through
 * consultaOChiudi. "Crea Attività" switches to creation mode, and "Salva" saves with
 * salvaAttività, reads the activities again when a number came back, shows the messages and
 * returns to browsing.
 */
#include "FrmCreaAttivita.h"

#include "CaricaPianificazione.h"
#include "Cataloghi.h"
#include "FinestreComuni.h"
#include "ModAttivita.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace activities {

namespace {

// Object names of the controls, used with control() to reach each widget after construction.
const QString kNomeAttivita = QString::fromUtf8("TxtNomeAttività");
const QString kCodice = QString::fromUtf8("TxtCodiceAttività");
const QString kGruppo = QStringLiteral("TxtGruppoRisorse");
const QString kElencoGruppi = QStringLiteral("CmbGruppoRisorse");
const QString kColori = QStringLiteral("LstColore");
const QString kCampione = QStringLiteral("PictColore");
const QString kCrea = QString::fromUtf8("CmdCreaAttività");
const QString kAnnulla = QString::fromUtf8("CmdNoCreaAttività");
const QString kSalva = QString::fromUtf8("CmdOKCreaAttività");

} // namespace

FrmCreaAttivita::FrmCreaAttivita() : platform::Form(QString::fromUtf8(kName)) {
    setWindowTitle(QString::fromUtf8("Crea Attività"));
    m_dati = new platform::DataControl(this);
    m_gruppi = new platform::DataControl(this);
    m_gruppi->setObjectName(QStringLiteral("DataGruppiRisorse"));

    auto* layout = new QVBoxLayout(this);
    auto* griglia = new QGridLayout;
    // Labels go in row 0 and boxes in row 1 of the given column.
    const auto etichetta = [this, griglia](int colonna, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setAlignment(Qt::AlignCenter);
        griglia->addWidget(l, 0, colonna);
    };
    const auto casella = [this, griglia](int colonna, const QString& nome) {
        auto* box = new QLineEdit(this);
        box->setObjectName(nome);
        griglia->addWidget(box, 1, colonna);
        return box;
    };
    etichetta(0, QString::fromUtf8("Nome Attività"));
    casella(0, kNomeAttivita);
    etichetta(1, QString::fromUtf8("Codice Attività"));
    casella(1, kCodice);
    etichetta(2, QStringLiteral("Gruppo Risorse"));
    // The group box lies over the group list: browsing shows the box, creating the list.
    auto* elenco = new QComboBox(this);
    elenco->setObjectName(kElencoGruppi);
    elenco->setEditable(false);
    griglia->addWidget(elenco, 1, 2);
    // Added after the list into the same cell, so it lies over it; modoConsultazione and
    // CmdCreaAttivita_Click show one of the two and hide the other.
    casella(2, kGruppo);
    etichetta(3, QStringLiteral("Colore"));

    // One entry high: the colour is the entry at the top after scrolling.
    auto* colori = new QListWidget(this);
    colori->setObjectName(kColori);
    colori->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    colori->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    colori->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sixteen entries, colour i at row i - 1.
    for (int i = 1; i <= 16; ++i)
        colori->addItem(QString::number(i));
    // One row's height plus the frame on both sides, so exactly one entry is visible.
    colori->setFixedHeight(colori->sizeHintForRow(0) + 2 * colori->frameWidth());
    colori->setFixedWidth(70);
    // Hidden while browsing, the list keeps its place, so the window does not shift between modes.
    QSizePolicy posto = colori->sizePolicy();
    posto.setRetainSizeWhenHidden(true);
    colori->setSizePolicy(posto);
    griglia->addWidget(colori, 1, 3, Qt::AlignHCenter);
    auto* campione = new QLabel(this);
    campione->setObjectName(kCampione);
    campione->setFixedSize(70, 24);
    campione->setAutoFillBackground(true);
    campione->setFrameShape(QFrame::Box);
    griglia->addWidget(campione, 2, 3, Qt::AlignHCenter);
    // The scroll bar's value is the index of the top row, so the colour number is value + 1: a
    // value of 4 shows colour 5.
    platform::connectGuarded(colori->verticalScrollBar(), &QScrollBar::valueChanged, this,
                             [this](int cima) { mostraColore(cima + 1); });
    griglia->setColumnStretch(0, 3);
    griglia->setColumnStretch(1, 2);
    griglia->setColumnStretch(2, 3);
    layout->addLayout(griglia);

    // Failures while stepping through m_dati are told under "la lettura dell'attività" by the
    // handler from scorrimentoFallito.
    layout->addWidget(
        creaBarraScorri(this, QString::fromUtf8("DataAttività"), QStringLiteral("Scorri"), m_dati,
                        scorrimentoFallito(*this, QString::fromUtf8("la lettura dell'attività"))));

    auto* pulsanti = new QGridLayout;
    const auto pulsante = [this](const QString& nome, const QString& testo,
                                 void (FrmCreaAttivita::*click)()) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(nome);
        platform::connectGuarded(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    // "Crea" spans both columns of row 0 while "Annulla" and "Salva" share that row's two cells;
    // the modes show either "Crea" or the other two.
    pulsanti->addWidget(
        pulsante(kCrea, QString::fromUtf8("Crea Attività"), &FrmCreaAttivita::CmdCreaAttivita_Click), 0, 0, 1,
        2);
    pulsanti->addWidget(
        pulsante(kAnnulla, QStringLiteral("Annulla"), &FrmCreaAttivita::CmdNoCreaAttivita_Click), 0, 0);
    pulsanti->addWidget(pulsante(kSalva, QStringLiteral("Salva"), &FrmCreaAttivita::CmdOKCreaAttivita_Click),
                        0, 1);
    layout->addLayout(pulsanti);

    connect(m_dati, &platform::DataControl::repositioned, this, &FrmCreaAttivita::mostraAttivita);
    resize(620, 190);
}

// The same rule as the scroll bar's connection: the top row's index plus one.
int FrmCreaAttivita::coloreScelto() const {
    return control<QListWidget>(kColori)->verticalScrollBar()->value() + 1;
}

void FrmCreaAttivita::onLoad() {
    InizializzaDatiAttività();
    Pianificazione& p = pianificazione();
    // Cleared on each load so that a previous opening's close flag and group numbers do not carry
    // over.
    m_chiudiFinestra = false;
    m_numeriGruppiElenco.clear();

    auto* colori = control<QListWidget>(kColori);
    // The scroll value may already be 0 and then emits nothing, so the sample is set to colour 1
    // explicitly.
    colori->setCurrentRow(0);
    colori->verticalScrollBar()->setValue(0);
    mostraColore(1);

    auto* elenco = control<QComboBox>(kElencoGruppi);
    QString messaggio; // the rows left out
    try {
        m_dati->setConnection(QLatin1String(common::kMainConnection));
        m_dati->setRecordSource(
            QString::fromUtf8("SELECT * FROM \"Attività\" ORDER BY \"NomeAttività\" COLLATE NOCASE"));
        // Blocks the repositioned signal that refresh would send; the blocker ends with the try
        // block, and modoConsultazione later shows the current row.
        const QSignalBlocker fermo(m_dati); // the first activity shows once the checks are done
        m_dati->refresh();
        // Holds the rows left out while reading the activities; the groups rejected below are
        // appended to it.
        QStringList scartate = caricaNomiAttività(p, common::mainDatabase());

        m_gruppi->setConnection(QLatin1String(common::kMainConnection));
        m_gruppi->setRecordSource(
            QStringLiteral("SELECT * FROM GruppiRisorse ORDER BY NomeGruppo COLLATE NOCASE"));
        m_gruppi->refresh();
        for (; !m_gruppi->eof(); m_gruppi->moveNext()) {
            const qint64 numero = m_gruppi->value(QStringLiteral("NumeroGruppo")).toLongLong();
            const QString nome = m_gruppi->value(QStringLiteral("NomeGruppo")).toString();
            // A group numbered outside 1..NumeroMaxGruppiRisorse is not offered: with a maximum of
            // 10, group 12 is reported as "Gruppo risorse "X" (numero 12)" and skipped.
            if (numero < 1 || numero > p.NumeroMaxGruppiRisorse) {
                scartate << QStringLiteral("Gruppo risorse \"%1\" (numero %2)").arg(nome).arg(numero);
                continue;
            }
            elenco->addItem(nome);
            // Kept parallel to the list: entry i of the combo box is the group numbered
            // m_numeriGruppiElenco[i].
            m_numeriGruppiElenco.push_back(static_cast<qint16>(numero));
        }
        messaggio = messaggioScartate(scartate);
    } catch (const std::exception& e) {
        // Neither the activities nor the groups are known: nothing could be shown, nor a number given.
        chiudiConErrore(*this, QString::fromUtf8("l'apertura delle attività"), e);
        return;
    }
    // Shown only after both reads succeeded; a failure closed the window above without it.
    if (!messaggio.isEmpty())
        platform::msgBox(messaggio);

    // With no group nothing can be created; onActivate unloads the window once it shows.
    if (elenco->count() == 0) {
        platform::msgBox(kNessunGruppo);
        m_chiudiFinestra = true;
    } else {
        elenco->setCurrentIndex(0);
    }
    // When NumeroNuovaAttività gives 0 the window stays open for browsing only, with every button
    // hidden.
    if (NumeroNuovaAttività(p) == 0) {
        platform::msgBox(kMaxAttivitàApertura);
        m_soloConsultazione = true;
    }
    // False means the window closed while reading the row, so it is not centred.
    if (!consultaOChiudi(QString::fromUtf8("l'apertura delle attività")))
        return;
    common::CentraForm(*this);
}

void FrmCreaAttivita::onActivate() {
    // Without a resource group no activity can be made: the window does not stay.
    if (m_chiudiFinestra)
        platform::Forms::unload(objectName());
}

void FrmCreaAttivita::mostraColore(int numero) {
    const Pianificazione& p = pianificazione();
    // Out-of-range numbers leave the sample as it was; index 0 of TavolozzaColori is never used
    // here.
    if (numero < 1 || numero >= static_cast<int>(p.TavolozzaColori.size()))
        return;
    auto* campione = control(kCampione);
    QPalette tavolozza = campione->palette();
    tavolozza.setColor(QPalette::Window, coloreTavolozza(p.TavolozzaColori[static_cast<size_t>(numero)]));
    campione->setPalette(tavolozza);
    // The shown colour number is also kept as the sample's "colore" property.
    campione->setProperty("colore", numero);
}

void FrmCreaAttivita::mostraAttivita() {
    if (!m_dati->hasCurrent())
        return;
    m_dati->values(); // the row read whole before any box changes
    // Each value on its own: one missing leaves its box as it was.
    const auto mostra = [this](const QString& box, const char* campo) {
        const QVariant v = m_dati->value(QString::fromUtf8(campo));
        if (!v.isNull())
            platform::setControlText(control(box), v.toString());
    };
    mostra(kGruppo, "NomeGruppoRisorse");
    mostra(kCodice, "CodiceAttività");
    mostra(kNomeAttivita, "NomeAttività");
    // Only the sample follows the stored colour; the colour list keeps its scroll position.
    const QVariant colore = m_dati->value(QStringLiteral("Colore"));
    if (!colore.isNull())
        mostraColore(colore.toInt());
}

void FrmCreaAttivita::nascondiPulsanti() {
    for (const QString& nome : {kCrea, kAnnulla, kSalva})
        control(nome)->setVisible(false);
}

// Browsing: the boxes are emptied first, so with no current row they stay empty, since
// mostraAttivita then returns at once.
void FrmCreaAttivita::modoConsultazione() {
    platform::setControlText(control(kNomeAttivita), QString());
    platform::setControlText(control(kCodice), QString());
    control(kGruppo)->setVisible(true);
    control(kElencoGruppi)->setVisible(false);
    control(kColori)->setVisible(false);
    // In read-only mode all three buttons are hidden; otherwise only "Crea" is shown.
    if (m_soloConsultazione) {
        nascondiPulsanti();
    } else {
        control(kCrea)->setVisible(true);
        control(kAnnulla)->setVisible(false);
        control(kSalva)->setVisible(false);
    }
    mostraAttivita();
}

// Creation mode: empty boxes, the group list and colour list in place of the group box, and
// "Annulla" and "Salva" in place of "Crea".
void FrmCreaAttivita::CmdCreaAttivita_Click() {
    platform::setControlText(control(kNomeAttivita), QString());
    platform::setControlText(control(kCodice), QString());
    control(kGruppo)->setVisible(false);
    control(kElencoGruppi)->setVisible(true);
    control(kColori)->setVisible(true);
    control(kCrea)->setVisible(false);
    control(kAnnulla)->setVisible(true);
    control(kSalva)->setVisible(true);
}

bool FrmCreaAttivita::consultaOChiudi(const QString& operazione) {
    return eseguiOChiudi(*this, operazione, [this] { modoConsultazione(); });
}

void FrmCreaAttivita::CmdNoCreaAttivita_Click() {
    consultaOChiudi(QString::fromUtf8("la lettura dell'attività"));
}

// The activity is built from what was typed; the group is set only when the list's index has a
// matching number, otherwise NuovaAttività's own default stays.
void FrmCreaAttivita::CmdOKCreaAttivita_Click() {
    auto* elenco = control<QComboBox>(kElencoGruppi);
    NuovaAttività nuova;
    nuova.nome = platform::controlText(control(kNomeAttivita));
    nuova.codice = platform::controlText(control(kCodice));
    nuova.colore = coloreScelto();
    const int scelto = elenco->currentIndex();
    if (scelto >= 0 && static_cast<size_t>(scelto) < m_numeriGruppiElenco.size()) {
        nuova.gruppo = m_numeriGruppiElenco[static_cast<size_t>(scelto)];
        nuova.nomeGruppo = elenco->currentText();
    }
    EsitoCatalogo esito;
    try {
        esito = salvaAttività(pianificazione(), common::mainDatabase(), nuova);
    } catch (const std::exception& e) {
        // Nothing was written: the new activity stays as typed, to be saved again.
        platform::showFailure(QString::fromUtf8("il salvataggio dell'attività"), e);
        return;
    }
    // Only with a non-zero esito.numero are the activities read again; the browse then returns to
    // the row it was on, found by its NumeroAttività.
    if (esito.numero != 0) {
        try {
            const QVariant corrente = m_dati->value(QString::fromUtf8("NumeroAttività"));
            // Blocked so that refresh does not show the first row before findFirst moves back.
            const QSignalBlocker fermo(m_dati);
            m_dati->refresh();
            if (corrente.isValid())
                m_dati->findFirst(QString::fromUtf8("NumeroAttività"), corrente);
        } catch (const std::exception& e) {
            // Saved, but the activities are not read again: the browse would miss the new one.
            chiudiConErrore(*this, QString::fromUtf8("la rilettura delle attività"), e);
            return;
        }
    }
    for (const QString& messaggio : esito.messaggi)
        platform::msgBox(messaggio);
    // Once the limit is reached the window stays read-only, so the browsing below hides every
    // button.
    if (esito.limiteRaggiunto)
        m_soloConsultazione = true;
    // Back to browsing in every case that did not close the window above, whatever salvaAttività
    // reported.
    consultaOChiudi(QString::fromUtf8("la rilettura delle attività"));
}

} // namespace activities
