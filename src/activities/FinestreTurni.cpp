/*
 * Provides the building blocks of the two shift windows and their link to the weekly board.
 * ElencoUnaRiga is a list one row high whose value is the row scrolled to the top; FinestraTurno
 * lays out the shift's boxes, keeps the end-time list scrolling with the start-time list and,
 * after a save, redraws the board or closes through a CollegamentoTabellone. The helpers in the
 * anonymous namespace build that link and the TabelloneAttività bundle from a loaded FrmAttivita,
 * each callback holding the board through a QPointer so it does nothing once the board is gone.
 * registraFinestreTurni registers the two windows and binds three board commands.
 */
#include "FinestreTurni.h"

#include "ComandiAttivita.h"
#include "FrmAddTurni.h"
#include "FrmAttivita.h"
#include "FrmModTurni.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QComboBox>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace activities {

ElencoUnaRiga::ElencoUnaRiga(QWidget* parent) : QListWidget(parent) {
    // Scrolling by item with the bar always on makes the scroll bar's value the index of the top
    // row, which is what topIndex reads.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addItem(QStringLiteral("00.00")); // the height of one line, before the items come
    // Two frame widths are added so exactly one row fits inside the border; clear then drops the
    // sizing item while the fixed height stays.
    setFixedHeight(sizeHintForRow(0) + 2 * frameWidth());
    clear();
}

int ElencoUnaRiga::topIndex() const {
    return verticalScrollBar()->value();
}

void ElencoUnaRiga::setTopIndex(int indice) {
    // The scroll range is laid out lazily; before the first show it would still be empty.
    doItemsLayout();
    verticalScrollBar()->setValue(indice);
}

void ElencoUnaRiga::selezionaRigaMostrata() {
    const int cima = topIndex();
    // An empty list fails the check (top 0, count 0) and keeps no selection; setTopIndex is called
    // again so selecting cannot shift the shown line.
    if (cima >= 0 && cima < count()) {
        setCurrentRow(cima);
        setTopIndex(cima);
    }
}

FinestraTurno::FinestraTurno(const QString& nome, const QString& frame, const QString& risorse,
                             const QString& pulsante, const QString& didascaliaPulsante)
    : platform::Form(nome) {
    auto* layout = new QVBoxLayout(this);
    auto* cornice = new QFrame(this);
    cornice->setObjectName(frame);
    cornice->setFrameShape(QFrame::StyledPanel);
    m_frame = cornice;
    m_griglia = new QGridLayout(cornice);
    layout->addWidget(cornice);

    // Each box under its centred caption; row 0 is left to the window's own boxes.
    const auto posto = [this, cornice](int riga, int colonna, const QString& didascalia, QWidget* w) {
        auto* etichetta = new QLabel(didascalia, cornice);
        etichetta->setAlignment(Qt::AlignCenter);
        // Caption and box take two grid rows, so logical row r uses grid rows 2r and 2r+1: row 1
        // uses rows 2 and 3, row 3 uses rows 6 and 7.
        m_griglia->addWidget(etichetta, 2 * riga, colonna);
        m_griglia->addWidget(w, 2 * riga + 1, colonna);
    };
    const auto casella = [cornice](const QString& nomeCasella) {
        auto* box = new QLineEdit(cornice);
        box->setObjectName(nomeCasella);
        return box;
    };
    const auto elenco = [cornice](const QString& nomeElenco) {
        auto* e = new ElencoUnaRiga(cornice);
        e->setObjectName(nomeElenco);
        return e;
    };
    m_nome = casella(QStringLiteral("TxtNomeTurno"));
    m_codice = casella(QStringLiteral("TxtCodiceTurno"));
    posto(1, 0, QStringLiteral("Nome Turno"), m_nome);
    posto(1, 1, QStringLiteral("Codice Turno"), m_codice);
    m_giorno = elenco(QStringLiteral("LstGiorno"));
    m_inizio = elenco(QStringLiteral("LstOraInizio"));
    m_fine = elenco(QStringLiteral("LstOraFine"));
    posto(2, 0, QStringLiteral("Giorno"), m_giorno);
    auto* orari = new QWidget(cornice);
    auto* rigaOrari = new QGridLayout(orari);
    rigaOrari->setContentsMargins(0, 0, 0, 0);
    const auto orario = [orari, rigaOrari](int colonna, const QString& didascalia, QWidget* w) {
        auto* etichetta = new QLabel(didascalia, orari);
        etichetta->setAlignment(Qt::AlignCenter);
        rigaOrari->addWidget(etichetta, 0, colonna);
        rigaOrari->addWidget(w, 1, colonna);
    };
    orario(0, QStringLiteral("Ora Inizio"), m_inizio);
    orario(1, QStringLiteral("Ora Fine"), m_fine);
    // The start and end lists share one cell spanning grid rows 4 and 5, the place of logical row
    // 2 in column 1, beside the day list.
    m_griglia->addWidget(orari, 4, 1, 2, 1);
    m_posti = casella(QStringLiteral("TxtPosti"));
    m_posti->setText(QStringLiteral("0"));
    m_risorse = casella(risorse);
    posto(3, 0, QStringLiteral("Posti"), m_posti);
    posto(3, 1, QStringLiteral("Numero Risorse Richieste"), m_risorse);
    m_griglia->setColumnStretch(0, 1);
    m_griglia->setColumnStretch(1, 1);

    // Both time lists get the same entries, so one row index names the same time in either list.
    const QStringList voci = vociOrari();
    m_inizio->addItems(voci);
    m_fine->addItems(voci);
    // The end follows the start: scrolling the start scrolls the end to the same line, and a click
    // on a start item selects the end item at the same place.
    platform::connectGuarded(m_inizio->verticalScrollBar(), &QScrollBar::valueChanged, this,
                             [this](int cima) { m_fine->setTopIndex(cima); });
    platform::connectGuarded(m_inizio, &QListWidget::itemClicked, this, [this](QListWidgetItem* voce) {
        const int riga = m_inizio->row(voce);
        m_fine->setCurrentRow(riga);
        // PositionAtTop makes the clicked row the end list's shown line, which is the value
        // leggiCaselle reads, not just the highlight.
        m_fine->scrollToItem(m_fine->item(riga), QAbstractItemView::PositionAtTop);
    });

    auto* bottone = new QPushButton(didascaliaPulsante, this);
    bottone->setObjectName(pulsante);
    layout->addWidget(bottone);
}

void FinestraTurno::onUnload() {
    // The board is enabled again only if it still exists; the QPointer turns null when it is
    // destroyed.
    if (m_tabellone.finestra)
        m_tabellone.finestra->setEnabled(true);
}

TurnoScritto FinestraTurno::leggiCaselle() {
    m_inizio->selezionaRigaMostrata();
    m_fine->selezionaRigaMostrata();
    // The name is trimmed in the box itself, so what is saved matches what stays on screen.
    platform::setControlText(m_nome, m_nome->text().trimmed());
    TurnoScritto scritto;
    scritto.nome = m_nome->text();
    scritto.codice = m_codice->text();
    // Day, start and end are row positions in their lists, not times; start and end index the
    // vociOrari entries.
    scritto.giorno = m_giorno->topIndex();
    scritto.posizioneInizio = m_inizio->topIndex();
    scritto.posizioneFine = m_fine->topIndex();
    scritto.posti = m_posti->text();
    scritto.risorse = m_risorse->text();
    return scritto;
}

void FinestraTurno::riscriviCaselle(const EsitoTurno& esito) {
    platform::setControlText(m_nome, esito.nome);
    // An empty resources text leaves what the operator typed in place.
    if (!esito.risorse.isEmpty())
        platform::setControlText(m_risorse, esito.risorse);
}

void FinestraTurno::mostraTurno(int giorno, QTime inizio, QTime fine) {
    // Day names are added on the first call only, so a later call does not list each day twice.
    if (m_giorno->count() == 0)
        for (const QString& nomeGiorno : pianificazione().NomiGiorni)
            m_giorno->addItem(nomeGiorno);
    m_giorno->setCurrentRow(giorno);
    m_giorno->setTopIndex(giorno);
    // The start first: its scrolling moves the end along.
    m_inizio->setTopIndex(posizioneOra(inizio));
    m_fine->setTopIndex(posizioneOra(fine));
}

bool FinestraTurno::conferma(const EsitoTurno& esito) {
    return platform::msgBox(esito.messaggio, platform::Buttons::YesNo, platform::Icon::Question) ==
           platform::Answer::Yes;
}

bool FinestraTurno::ridisegnaTabellone() const {
    // An empty callback counts as a successful redraw, so a window with no board link stays open
    // after a save.
    return !m_tabellone.ridisegna || m_tabellone.ridisegna();
}

bool FinestraTurno::dopoIlSalvataggio(const EsitoTurno& esito) {
    if (!esito.riletturaFallita.isEmpty()) {
        // The board cannot show what was saved: it closes with this window, rather than ask the
        // register that did not answer once more.
        platform::showFailure(QStringLiteral("la rilettura dei turni"), esito.riletturaFallita);
        if (m_tabellone.finestra)
            platform::Forms::unload(m_tabellone.finestra->objectName());
        platform::Forms::unload(objectName());
        return false;
    }
    // A false redraw has already been reported, so only this window is unloaded.
    if (!ridisegnaTabellone()) {
        platform::Forms::unload(objectName());
        return false;
    }
    return true;
}

// ---- The board's side: what it lends the shift windows and its three commands.

namespace {

bool pianificazioneFutura() {
    // Only the value 1 selects the future planning; any other value means the current one.
    return common::programma().PianificazioneFutura == 1;
}

// The board's redraw after a save: a new shift shows the whole view again, a change redraws the
// resource view or the activity shown.
CollegamentoTabellone collegamentoDi(FrmAttivita& t, bool creazione) {
    CollegamentoTabellone c;
    c.finestra = &t;
    // The board's shift control is also where FrmAddTurni takes the database connection for
    // reading stored shifts.
    c.dataTurni = &t.DataTurni();
    c.futura = pianificazioneFutura();
    // Held through a QPointer so a redraw asked after the board closed returns false instead of
    // touching a destroyed form.
    const QPointer<FrmAttivita> io(&t);
    c.ridisegna = [io, creazione] {
        if (!io)
            return false;
        // ridisegnato is set only as the step's last act, so it stays false unless every redraw
        // call before it returned.
        bool ridisegnato = false;
        io->esegui(QStringLiteral("il ridisegno del tabellone"), [&] {
            const bool risorse = pianificazione().consegne.VistaRisorse;
            if (creazione) {
                if (risorse)
                    io->PassaAPresentaStatoRisorse();
                else
                    io->PassaAPresentaStatoAttività();
            } else if (risorse) {
                io->ImpostaTabelloneRisorse();
                io->PresentaStatoRisorse();
            } else {
                io->CmdPresentaTurni_Click();
            }
            ridisegnato = true;
        });
        return ridisegnato;
    };
    return c;
}

TabelloneAttività comandiDi(FrmAttivita& t) {
    TabelloneAttività c;
    c.db = common::mainDatabase();
    c.futura = pianificazioneFutura();
    // The current activity and shift are copied when the bundle is built, as they stand at the
    // moment the command runs.
    c.attivitaCorrente = t.AttivitàCorrente();
    c.turnoCorrente = t.TurnoCorrente();
    const QPointer<FrmAttivita> io(&t);
    c.testoElenco = [io] { return io ? io->CmbAttività()->currentText() : QString(); };
    c.ricarica = [io] {
        if (!io)
            return;
        io->CmbAttività()->clear();
        io->CaricaDaDB();
    };
    c.selezionaAttività = [io](qint16 numero) {
        if (!io)
            return;
        const std::vector<qint16>& numeri = io->NumeriAttivitàElenco();
        // The combo's rows and NumeriAttivitàElenco are walked together up to the shorter of the
        // two; the first matching number is chosen, and no match changes nothing.
        for (int i = 0; i < io->CmbAttività()->count() && static_cast<size_t>(i) < numeri.size(); ++i)
            if (numeri[static_cast<size_t>(i)] == numero) {
                io->scegli(io->CmbAttività(), i);
                return;
            }
    };
    c.selezionaPrima = [io] {
        if (!io || io->CmbAttività()->count() == 0)
            return false;
        io->scegli(io->CmbAttività(), 0);
        return true;
    };
    // Closes the board by its registered name, so it needs no pointer to it.
    c.chiudi = [] { platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)); };
    c.aggiornaDati = [io] {
        if (!io)
            return;
        io->DataTurni().refresh();
        io->DataAggiornaIscrizioniAttività().refresh();
        io->DataIscrizioniAttività().refresh();
    };
    c.ridisegna = [io] {
        if (!io)
            return;
        if (pianificazione().consegne.VistaRisorse)
            io->PassaAPresentaStatoRisorse();
        else
            io->PassaAPresentaStatoAttività();
    };
    return c;
}

} // namespace

void registraFinestreTurni() {
    using platform::Forms;
    Forms::registerForm(QString::fromUtf8(FrmAddTurni::kName), [] { return new FrmAddTurni; });
    Forms::registerForm(QString::fromUtf8(FrmModTurni::kName), [] { return new FrmModTurni; });
    // Each click builds a fresh TabelloneAttività from the board loaded at that moment and does
    // nothing when no board is loaded.
    const auto comando = [](void (*esegui)(const TabelloneAttività&)) {
        return [esegui] {
            if (FrmAttivita* t = tabellone())
                esegui(comandiDi(*t));
        };
    };
    impostaComandoTabellone(QString::fromUtf8("mnuCambiaNomeAttività"), comando(&CambiaNomeAttività));
    impostaComandoTabellone(QString::fromUtf8("mnuCancellaAttività"), comando(&CancellaAttività));
    impostaComandoTabellone(QStringLiteral("mnuEliminaTurno"), comando(&EliminaTurno));
}

std::optional<CollegamentoTabellone> collegamentoTabellone(bool creazione) {
    FrmAttivita* t = tabellone();
    if (!t)
        return std::nullopt;
    return collegamentoDi(*t, creazione);
}

} // namespace activities
