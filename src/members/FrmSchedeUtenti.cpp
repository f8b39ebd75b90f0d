/*
 * The member card "Gestione Soci" builds the member's frame, a grid of commands, a photo and a
 * hidden subscription panel with its fee frames. It then moves all of these through screen modes:
 * browse, empty, new member and edit. Every move of the member control goes through riposizionato,
 * which loads the member into the boxes (CaricaSchedaSocio) and then recomputes the lights
 * (Set_Semafori). The panel reads the member's rows from AdoAbbonamentiUtenti into tabs, and a tab
 * click walks the control to the matching row. Read failures are queued in m_riletturaFallita,
 * checked against m_motivoDetto, and told once, after the operation's own boxes have closed.
 */
#include "FrmSchedeUtenti.h"

#include "BadgeCatalogue.h"
#include "CardMenuBar.h"
#include "CardRules.h"
#include "Form24.h"
#include "MemberRecord.h"
#include "MemberSearch.h"
#include "common/DatabaseDamage.h"
#include "common/Helpers.h"
#include "common/MainWindow.h"
#include "common/MemberState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/DataNavigator.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"
#include "platform/Values.h"
#include "subscriptions/AbbonamentiSoci.h"
#include "subscriptions/TipiAbbonamento.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSqlField>
#include <QSqlRecord>
#include <QStyleHints>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace members {

namespace {

// Red is the colour of cleared and freshly prepared lights; yellow marks the status light of a new
// card. Both equal what coloreLuce gives for Rossa and Gialla.
const QColor kRosso(255, 0, 0);
const QColor kGiallo(255, 255, 0);

// The title of every warning box on the card.
const QString kAttenzione = QStringLiteral("Attenzione");

// The fee frames' boxes and the columns of the member's subscription they show.
struct CasellaQuota {
    // The object name of the box. Widgets are looked up by this name everywhere else in the card.
    const char* nome;
    // The column of the member's subscription row (and of a subscription type row) whose value the
    // box shows and saves.
    const char* colonna;
    // The caption in the frame's grid. It is converted with fromUtf8 when the label is built.
    const char* etichetta;
};
// The array order is the row order of the Quote frame. It is also walked by
// CaricaQuoteAbbonamento, SalvaDatiAbbonamento, CmdAggiornaQuote_Click and the amount filters, so
// each of those loops picks up any entry added here.
constexpr CasellaQuota kCaselleQuote[] = {
    {"TxtQuotaMensile", "QuotaMensile", "Quota Mensile"},
    {"TxtQuotaBimestrale", "QuotaBimestrale", "Quota Bimestrale"},
    {"TxtQuotaTrimestrale", "QuotaTrimestrale", "Quota Trimestrale"},
    {"TxtQuotaQuadrimestrale", "QuotaQuadrimestrale", "Quota Quadrimestrale"},
    {"TxtQuotaSemestrale", "QuotaSemestrale", "Quota Semestrale"},
    {"TxtQuotaNoveMesi", "Quotanovemesi", "Quota Nove Mesi"},
    {"TxtQuotaAnnuale", "QuotaAnnuale", "Quota Annuale"},
    {"TxtIngressoGiornaliero", "giornaliero", "Ingresso Giornaliero"},
};
// These are the Rate frame's rows. They are built here with "0" as their text;
// CaricaQuoteAbbonamento and SalvaDatiAbbonamento read and write them by their literal names.
constexpr CasellaQuota kCaselleRate[] = {
    {"TxtQuotaTotale", "quotatotale", "Quota Totale"},
    {"TxtNumeroRate", "Numerorate", "Numero Rate"},
    {"TxtCadenzaRate", "cadenzarate", "Cadenza Rate (mesi)"},
    {"TxtPrimaRata", "primarata", "Prima Rata"},
};

// The text, multi-line and combo boxes inside `contenitore` (at any depth), bound or not.
QList<QWidget*> caselle(const QWidget* contenitore) {
    // Callers lock or clear the widgets in this list. Tick boxes are left out, and bloccaSpunte
    // and PulisciScheda handle them separately.
    QList<QWidget*> trovate;
    // findChildren searches recursively. Given the whole card (as PulisciScheda does), the list
    // therefore also holds the hidden panel's boxes.
    for (QWidget* w : contenitore->findChildren<QWidget*>()) {
        // An editable combo owns a child QLineEdit. Skipping it means the combo is locked or
        // cleared once, as a combo.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue; // the edit line inside a combo is the combo's own
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w))
            trovate << w;
    }
    return trovate;
}

} // namespace

// ---- Semaforo -------------------------------------------------------------------------------------

Semaforo::Semaforo(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    // The fixed 14×14 size keeps each light from stretching with the rows it sits in.
    setFixedSize(14, 14);
}

void Semaforo::setColore(const QColor& colore) {
    // Set_Semafori sets every light on each reposition; an unchanged colour causes no repaint.
    if (colore == m_colore)
        return;
    m_colore = colore;
    update();
}

void Semaforo::paintEvent(QPaintEvent*) {
    platform::guarded(this, [this] {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(m_colore);
        // The ellipse is inset by one pixel: on the 14×14 widget it becomes a 12×12 circle at
        // (1,1), so the 1-pixel black outline is not clipped.
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    });
}

// ---- Construction -------------------------------------------------------------------------------

FrmSchedeUtenti::FrmSchedeUtenti() : platform::Form(QLatin1String(kName)) {
    setWindowTitle(QStringLiteral("Gestione Soci"));
    // Only the title bar is shown: no system buttons. A close requested from outside still reaches
    // closeEvent.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // m_dati holds every data control the card reads. Registering it as the current card lets the
    // other windows reach it until onUnload clears it.
    m_dati = new SchedaSoci(*this, this);
    impostaSchedaCorrente(m_dati);
    m_report1 = new platform::ReportControl(this);
    m_report1->setObjectName(QStringLiteral("Report1"));

    auto* principale = new QVBoxLayout(this);
    principale->setContentsMargins(6, 4, 6, 6);
    // costruisciMenu must run before setMenuBar, because it is what assigns m_menu.
    costruisciMenu();
    principale->setMenuBar(m_menu);

    auto* corpo = new QHBoxLayout;
    principale->addLayout(corpo);
    auto* sinistra = new QVBoxLayout;
    auto* destra = new QVBoxLayout;
    // The left column (the member and the panel) takes three parts of the width, the right column
    // (photo and fee frames) one.
    corpo->addLayout(sinistra, 3);
    corpo->addLayout(destra, 1);
    // This must come before the panel is built. It leaves a trailing stretch in sinistra, and
    // costruisciPannelloAbbonamenti inserts itself just above that stretch.
    costruisciSchedaSocio(sinistra);

    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("Picture1"));
    m_foto->setFixedSize(180, 220);
    m_foto->setFrameShape(QFrame::StyledPanel);
    m_foto->setAlignment(Qt::AlignCenter);
    destra->addWidget(m_foto, 0, Qt::AlignHCenter);
    // The panel lies in the lower half of the card, where the card's command frame is; the fee
    // frames at the right under the picture.
    costruisciPannelloAbbonamenti(sinistra, destra);
    destra->addStretch(1);

    // Navigator arrows, refresh and setBookmark all move the control, and each move lands in
    // riposizionato.
    connect(&m_dati->DataAnagrafica(), &platform::DataControl::repositioned, this,
            [this] { riposizionato(); });
    // Ticking or unticking the certificate, by hand or from code, recolours the lights at once.
    platform::connectGuarded(spunta(QStringLiteral("CheOkCert")), &QCheckBox::toggled, this,
                             [this] { Set_Semafori(); });
    // What the other windows announce, the card shows: a payment enables it again (its dialog
    // disabled it) and reloads the subscription panel when asked; a closed type catalogue rebuilds
    // the type lists; a change of the member's subscriptions reloads an open panel.
    connect(m_dati, &SchedaSoci::pagamentoRegistrato, this,
            [this](bool ricaricaAbbonamenti, const QString& rilettura) {
                // The card is enabled again before any message, so the operator can act on the box
                // that follows.
                setEnabled(true);
                // A non-empty reason means a reread in the payment window failed. It goes through
                // the same once-only telling as the card's own rereads.
                if (!rilettura.isEmpty())
                    riletturaFallita(rilettura);
                if (ricaricaAbbonamenti)
                    CmdMostraAbbonamenti_Click();
            });
    connect(m_dati, &SchedaSoci::tipiAbbonamentoCambiati, this, [this] { AggiornaListeAbbonamenti(); });
    // A closed panel is not reloaded here; it reads the subscriptions afresh when it is next
    // opened.
    connect(m_dati, &SchedaSoci::abbonamentiCambiati, this, [this] {
        if (m_pannelloAperto)
            CmdMostraAbbonamenti_Click();
    });

    setFixedSize(1010, 700);
}

FrmSchedeUtenti::~FrmSchedeUtenti() = default;

void FrmSchedeUtenti::costruisciSchedaSocio(QVBoxLayout* colonna) {
    m_frameAnagrafica = new QGroupBox(QStringLiteral("Dati Anagrafici"), this);
    m_frameAnagrafica->setObjectName(QStringLiteral("FrameAnagrafica"));
    colonna->addWidget(m_frameAnagrafica);
    colonna->addStretch(1);
    auto* griglia = new QGridLayout;
    auto* layout = new QVBoxLayout(m_frameAnagrafica);
    layout->addLayout(griglia);

    QWidget* f = m_frameAnagrafica;
    // Builds a line edit bound to column campo with the given kind. A massimo of 0 or less leaves
    // QLineEdit's own length limit.
    const auto testo = [f](const char* name, const char* campo, int massimo,
                           platform::FieldKind tipo = platform::FieldKind::Text) {
        auto* e = new QLineEdit(f);
        e->setObjectName(QLatin1String(name));
        platform::bindField(e, QLatin1String(campo), tipo);
        if (massimo > 0)
            e->setMaxLength(massimo);
        return e;
    };
    // The combos are editable but NoInsert, so a typed text never becomes an item. An index of -1
    // leaves them empty until a member is loaded, and the length limit applies to the combo's edit
    // line.
    const auto combo = [f](const char* name, const char* campo, int massimo, const QStringList& voci) {
        auto* c = new QComboBox(f);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(voci);
        c->setCurrentIndex(-1);
        c->lineEdit()->setMaxLength(massimo);
        platform::setDataField(c, QLatin1String(campo));
        return c;
    };
    const auto check = [f](const char* name, const char* campo, const QString& caption) {
        auto* c = new QCheckBox(caption, f);
        c->setObjectName(QLatin1String(name));
        platform::bindField(c, QLatin1String(campo), platform::FieldKind::Boolean);
        return c;
    };
    constexpr auto data = platform::FieldKind::Date;
    // A box between its two lights.
    const auto conLuci = [f](QWidget* box, const char* prima, const char* seconda) {
        auto* riga = new QHBoxLayout;
        riga->setSpacing(4);
        riga->addWidget(new Semaforo(QLatin1String(prima), f));
        riga->addWidget(box, 1);
        riga->addWidget(new Semaforo(QLatin1String(seconda), f));
        return riga;
    };
    // The row counter. The r++ on each row's last widget moves to the next grid row.
    int r = 0;
    const auto etichetta = [f, griglia](int riga, int colonna, const QString& caption) {
        griglia->addWidget(new QLabel(caption, f), riga, colonna);
    };

    // The visible code is never typed. nuovoIscritto computes it as the last code plus one, and
    // the box stays disabled in every mode.
    auto* codice = testo("TxtCodiceVisivo", "CodiceVisivo", 10);
    codice->setEnabled(false);
    etichetta(r, 0, QStringLiteral("Codice :"));
    griglia->addWidget(codice, r, 1);
    // The badge takes at most four characters, and the digit filter keeps them digits. A value of
    // 0 means no card: TrovaPrimoBadgeLibero gives 0000 when every number is taken.
    auto* badge = testo("TxtNumeroBadge", "NumeroBadge", 4);
    common::installFiltroCifre(badge);
    etichetta(r, 2, QStringLiteral("Numero Badge :"));
    auto* rigaBadge = new QHBoxLayout;
    rigaBadge->addWidget(badge, 1);
    rigaBadge->addWidget(check("ChkBadgeAbilitato", "Abilitato", QStringLiteral("   Badge abilitato")));
    griglia->addLayout(rigaBadge, r++, 3);

    etichetta(r, 0, QStringLiteral("Cognome :"));
    griglia->addWidget(testo("TxtCognome", "Cognome", 35), r, 1);
    etichetta(r, 2, QStringLiteral("Nome :"));
    griglia->addWidget(testo("TxtNome", "Nome", 35), r++, 3);

    etichetta(r, 0, QStringLiteral("Data di nascita :"));
    griglia->addWidget(testo("TxtDataNascita", "DataNascita", 10, data), r, 1);
    etichetta(r, 2, QStringLiteral("Luogo di nascita :"));
    griglia->addWidget(testo("TxtCittaNascita", "CittaNascita", 50), r++, 3);

    etichetta(r, 0, QStringLiteral("Sesso :"));
    griglia->addWidget(combo("CmbSesso", "Sesso", 1, {QStringLiteral("M"), QStringLiteral("F")}), r, 1);
    etichetta(r, 2, QStringLiteral("Codice fiscale :"));
    // The name "Text1" is used as it stands; the box is bound to CF.
    griglia->addWidget(testo("Text1", "CF", 16), r++, 3);

    etichetta(r, 0, QStringLiteral("Indirizzo :"));
    griglia->addWidget(testo("TxtIndirizzo", "Indirizzo", 35), r, 1);
    etichetta(r, 2, QStringLiteral("CAP :"));
    griglia->addWidget(testo("TxtCap", "Cap", 5), r++, 3);

    etichetta(r, 0, QStringLiteral("Città :"));
    griglia->addWidget(testo("TxtCitta", "Citta", 50), r, 1);
    etichetta(r, 2, QStringLiteral("Telefono :"));
    griglia->addWidget(testo("TxtTelefono", "Telefono", 22), r++, 3);

    etichetta(r, 0, QStringLiteral("Professione :"));
    griglia->addWidget(
        combo("CmbProfessione", "Professione", 50,
              {QStringLiteral("Altro"), QStringLiteral("Casalinga"), QStringLiteral("Disoccupato/a"),
               QStringLiteral("Lavoro Dipendente"), QStringLiteral("Pensionato/a"),
               QStringLiteral("Professionista"), QStringLiteral("Studente")}),
        r, 1);
    etichetta(r, 2, QStringLiteral("Tesseramento :"));
    auto* rigaTessera = new QHBoxLayout;
    rigaTessera->addWidget(testo("TxtTesseramento", "Tesseramento", 50), 1);
    rigaTessera->addWidget(check("ChkTesseramento", "Flag_tesseramento", QString()));
    griglia->addLayout(rigaTessera, r++, 3);

    etichetta(r, 0, QStringLiteral("Certificato :"));
    auto* rigaCertificato = new QHBoxLayout;
    rigaCertificato->addWidget(combo("CmbCertificato", "DesCertificato", 50,
                                     {QStringLiteral("Idoneità non agonistica"),
                                      QStringLiteral("Idoneità agonistica"), QStringLiteral("Altro")}),
                               1);
    // This is the tick box whose toggle the constructor wires to Set_Semafori.
    rigaCertificato->addWidget(check("CheOkCert", "OkCertificato", QStringLiteral("Presente")));
    griglia->addLayout(rigaCertificato, r, 1);
    etichetta(r, 2, QStringLiteral("Scadenza certificato :"));
    // Shape5 and Shape6 are the certificate lights. PulisciScheda hides them, and Set_Semafori
    // shows them again unless the state is Nascosta.
    griglia->addLayout(conLuci(testo("TxtDataFineCer", "DataFineCer", 10, data), "Shape5", "Shape6"), r++, 3);

    etichetta(r, 0, QStringLiteral("Socio da :"));
    griglia->addWidget(testo("TxtDataInizioIscrizione", "DataInizioIscrizione", 10, data), r, 1);
    etichetta(r, 2, QStringLiteral("Fine iscrizione :"));
    griglia->addLayout(conLuci(testo("TxtDataFineIscrizione", "DataFineIscrizione", 10, data),
                               "ShapeFineiscr1", "ShapeFineiscr2"),
                       r++, 3);

    griglia->addWidget(check("ChkPersonalePalestra", "Is_personale", QStringLiteral("Personale ")), r, 1);
    etichetta(r, 2, QStringLiteral("Stato Abbonamenti"));
    auto* rigaStato = new QHBoxLayout;
    // A single light. Set_Semafori drives it with no second light.
    rigaStato->addWidget(new Semaforo(QStringLiteral("ShapeStatoAbbonamenti"), f));
    rigaStato->addStretch(1);
    griglia->addLayout(rigaStato, r++, 3);

    etichetta(r, 0, QStringLiteral("Note :"));
    auto* note = new QPlainTextEdit(f);
    note->setObjectName(QStringLiteral("TxtNote"));
    platform::setDataField(note, QStringLiteral("NoteParticolari"));
    note->setFixedHeight(70);
    // The notes box spans columns 1 to 3 of its row.
    griglia->addWidget(note, r++, 1, 1, 3);
    // Only the box columns stretch; the caption columns keep their width.
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(3, 1);

    // The command frame sits inside the member frame. CmdMostraAbbonamenti_Click hides it while
    // the panel is open, and CmdTornaASchedeUtenti_Click shows it again.
    m_frameComandi = new QGroupBox(QStringLiteral("Comandi"), f);
    m_frameComandi->setObjectName(QStringLiteral("FrameComandiAnagrafica"));
    layout->addWidget(m_frameComandi);
    costruisciComandi(m_frameComandi);
}

void FrmSchedeUtenti::costruisciComandi(QGroupBox* frame) {
    auto* layout = new QVBoxLayout(frame);
    auto* griglia = new QGridLayout;
    layout->addLayout(griglia);
    struct Voce {
        const char* name;
        const char* caption;
    };
    // The array order fixes the grid cells, five to a row (i / 5, i % 5). For example, entry 7,
    // "CmdMostraAbbonamenti", lands at row 1, column 2. Eleven entries make three rows, and the
    // last row holds only CmdPagamento.
    const Voce voci[] = {{"CmdIscrizione", "Nuovo Iscritto"},
                         {"CmdSalvaNuovo", "Salva Nuovo"},
                         {"CmdModificaDati", "Modifica Dati"},
                         {"Command3", "Elimina  Record"},
                         {"CmdEsci", "Esci"},
                         {"CmdRicercaIscritto", "Ricerca Iscritto"},
                         {"CmdRicercaParametrica", "Ricerca Parametrica"},
                         {"CmdMostraAbbonamenti", "Situazione Abbonamenti"},
                         {"CmdLeggiBadgedachip", "Leggi carta"},
                         {"CmdStampaIscritti", "Situazione soci"},
                         {"CmdPagamento", "Pagamento Quota"}};
    int i = 0;
    for (const Voce& v : voci) {
        auto* b = new QPushButton(QString::fromUtf8(v.caption), frame);
        b->setObjectName(QLatin1String(v.name));
        b->setMinimumHeight(30);
        griglia->addWidget(b, i / 5, i % 5);
        ++i;
    }
    // CmdPagamento stays hidden. Its click, wired in collegaPannelloAbbonamenti, only says the
    // button is disabled.
    pulsante(QStringLiteral("CmdPagamento"))->setVisible(false);

    // These buttons run methods of the card. CmdMostraAbbonamenti is wired with the panel's
    // commands instead.
    const std::pair<const char*, void (FrmSchedeUtenti::*)()> comandi[] = {
        {"CmdIscrizione", &FrmSchedeUtenti::CmdIscrizione_Click},
        {"CmdSalvaNuovo", &FrmSchedeUtenti::CmdSalvaNuovo_Click},
        {"CmdModificaDati", &FrmSchedeUtenti::CmdModificaDati_Click},
        {"Command3", &FrmSchedeUtenti::Command3_Click},
        {"CmdRicercaIscritto", &FrmSchedeUtenti::CmdRicercaIscritto_Click},
        {"CmdEsci", &FrmSchedeUtenti::CmdEsci_Click}};
    for (const auto& [nome, click] : comandi)
        platform::connectGuarded(pulsante(QLatin1String(nome)), &QPushButton::clicked, this, click);
    // These three buttons run whatever command was installed under their object name
    // (eseguiVoceScheda). The name is captured so that each click looks its command up.
    for (const char* porta : {"CmdRicercaParametrica", "CmdStampaIscritti", "CmdLeggiBadgedachip"})
        platform::connectGuarded(pulsante(QLatin1String(porta)), &QPushButton::clicked, this,
                                 [this, porta] { eseguiVoceScheda(*this, QLatin1String(porta)); });

    // The navigation arrows of the member control; they stop at either end of the register.
    QWidget* navigazione = platform::dataNavigator(
        frame, &m_dati->DataAnagrafica(), QStringLiteral("DataAnagrafica"), QStringLiteral("DataAnagrafica"),
        QStringLiteral("  Scorri Soci"), [](const std::exception& e, bool) {
            platform::showFailure(QStringLiteral("lo spostamento tra i soci"), e);
        });

    auto* basso = new QHBoxLayout;
    basso->addWidget(navigazione, 1);
    auto* prepagato = new QGroupBox(frame);
    prepagato->setObjectName(QStringLiteral("FramePrepagato"));
    auto* rigaPrepagato = new QHBoxLayout(prepagato);
    rigaPrepagato->addWidget(new QLabel(QStringLiteral("Valore prepagato"), prepagato));
    auto* valore = new QLabel(prepagato);
    valore->setObjectName(QStringLiteral("LblValorePrepagato"));
    rigaPrepagato->addWidget(valore);
    // The prepaid frame starts hidden. mostraValorePrepagato shows it, and every reposition hides
    // it again.
    prepagato->setVisible(false);
    basso->addWidget(prepagato);
    layout->addLayout(basso);
}

void FrmSchedeUtenti::costruisciPannelloAbbonamenti(QVBoxLayout* sotto, QVBoxLayout* destra) {
    // The subscription panel and the fee frames stay hidden until the panel's commands show them.
    auto* blocco = new QHBoxLayout;
    auto* colonna = new QVBoxLayout;
    auto* comandi = new QVBoxLayout;
    blocco->addLayout(colonna, 3);
    blocco->addLayout(comandi, 1);
    // Inserting at count() - 1 puts the panel before the trailing stretch added by
    // costruisciSchedaSocio, so the panel sits right under the member frame.
    sotto->insertLayout(sotto->count() - 1, blocco);
    auto* schede = new QTabBar(this);
    schede->setObjectName(QStringLiteral("TabAbbonamenti"));
    schede->setVisible(false);
    colonna->addWidget(schede);

    // The layout that cornice fills. The lambda captures it by reference, so reassigning dove
    // further down sends the next frames to the command column and then to the right column.
    QVBoxLayout* dove = colonna;
    const auto cornice = [this, &dove](const char* name, const QString& caption) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QLatin1String(name));
        g->setVisible(false);
        dove->addWidget(g);
        return g;
    };
    const auto testo = [](QWidget* parent, QGridLayout* griglia, int riga, const QString& caption,
                          const char* name, const char* campo,
                          platform::FieldKind tipo = platform::FieldKind::Text) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        // An empty column name leaves the box unbound. The code then fills it itself, from the
        // shown row or from the settings.
        if (*campo)
            platform::bindField(e, QLatin1String(campo), tipo);
        // An empty caption adds no label, and the caller places its own label in column 0.
        if (!caption.isEmpty())
            griglia->addWidget(new QLabel(caption, parent), riga, 0);
        griglia->addWidget(e, riga, 1);
        return e;
    };

    QGroupBox* abbonamenti = cornice("FrameAbbonamenti", QStringLiteral("Situazione Abbonamento"));
    auto* g = new QGridLayout(abbonamenti);
    int r = 0;
    testo(abbonamenti, g, r++, QStringLiteral("Abbonamento"), "TxtNomeAbbonamento", "NomeAbbonamento");
    testo(abbonamenti, g, r++, QStringLiteral("Data Inizio Abbonamento :"), "TxtDataInizioAbb",
          "DataInizioAbbonamento", platform::FieldKind::Date);
    testo(abbonamenti, g, r++, QStringLiteral("Data Fine Abbonamento :"), "TxtDataFineAbb",
          "DataFineAbbonamento", platform::FieldKind::Date);
    testo(abbonamenti, g, r++, QStringLiteral("Data Ultimo Ingresso :"), "TxtDataUltimoIngresso",
          "DataUltimoIngresso", platform::FieldKind::Date);
    // The allowance box gets no caption from the helper. Its label is added just below with an
    // object name, so MostraAbbonamentoSelezionato can rewrite the caption.
    auto* permessi = testo(abbonamenti, g, r, QString(), "TxtIngressiPermessi", "IngressiConsentitiPeriodo");
    auto* lbl = new QLabel(QStringLiteral("Ingressi Permessi :"), abbonamenti);
    lbl->setObjectName(QStringLiteral("LblIngressiPermessi"));
    g->addWidget(lbl, r++, 0);
    auto* illimitati = new QLineEdit(abbonamenti);
    illimitati->setObjectName(QStringLiteral("TxtIllimitati"));
    illimitati->setReadOnly(true);
    illimitati->setVisible(false);
    // The unlimited caption lies exactly over the allowance box.
    g->addWidget(illimitati, r - 1, 1);
    Q_UNUSED(permessi);
    testo(abbonamenti, g, r++, QStringLiteral("Ingressi Utilizzatii :"), "TxtIngressiEffettuatiPeriodo",
          "IngressiEffettuatiPeriodo");
    auto* tolleranza =
        testo(abbonamenti, g, r++, QStringLiteral("Giorni Tolleranza Normali"), "TxtGiorniTolleranza", "");
    tolleranza->setMaxLength(4);
    auto* aggiuntivi = testo(abbonamenti, g, r++, QStringLiteral("Giorni Tolleranza Aggiuntivi"),
                             "TxtGiorniTolleranzaAggiuntivi", "giornitolleranza");
    aggiuntivi->setMaxLength(4);
    // The residue box is not bound either. applicaModo locks it again whenever the member boxes
    // are unlocked.
    testo(abbonamenti, g, r++, QStringLiteral("Residuo da pagare"), "TxtImportoResiduo", "");
    auto* sospeso = new QCheckBox(QStringLiteral("Abbonamento Sospeso"), abbonamenti);
    sospeso->setObjectName(QStringLiteral("ChkAbbonaMentoSospeso"));
    g->addWidget(sospeso, r++, 0, 1, 2);
    auto* quote = new QCheckBox(QStringLiteral("Visualizza quote"), abbonamenti);
    quote->setObjectName(QStringLiteral("ChkVisualizzaquote"));
    g->addWidget(quote, r++, 0, 1, 2);
    auto* luci = new QHBoxLayout;
    // Eight lights, which Set_Semafori drives in pairs: Shape1 with Shape4 (entries), Shape2 with
    // Shape3 (end date), Shape7 with Shape8 (start date), and the two residue lights.
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape7", "Shape8", "ShpImportoResiduo1",
                             "ShpImportoResiduo2"})
        luci->addWidget(new Semaforo(QLatin1String(name), abbonamenti));
    g->addLayout(luci, r++, 0, 1, 2);

    QGroupBox* nuovo = cornice("FrameNuovoAbbonamento", QStringLiteral("Scegli nuovo abbonamento"));
    auto* n = new QGridLayout(nuovo);
    n->addWidget(new QLabel(QStringLiteral("Abbonamento/Attività:"), nuovo), 0, 0);
    // AggiornaListeAbbonamenti fills this combo and the hidden numbers combo item for item, so an
    // index picks a type's name here and its code there.
    auto* nomi = new QComboBox(nuovo);
    nomi->setObjectName(QStringLiteral("CmbNomeAbbonamento"));
    nomi->setEditable(true);
    nomi->setInsertPolicy(QComboBox::NoInsert);
    n->addWidget(nomi, 0, 1);
    auto* numeri = new QComboBox(nuovo);
    numeri->setObjectName(QStringLiteral("CmbNumeroAbbonamento"));
    numeri->setVisible(false);
    auto* conferma = new QPushButton(QStringLiteral("Scegli Abbonamento "), nuovo);
    conferma->setObjectName(QStringLiteral("CmdConfermaSceltaAbbonamento"));
    n->addWidget(conferma, 1, 1);
    // Hidden buttons; the readers install their commands (the member's views, the entry alert).
    for (const auto& [name, caption] : {std::pair{"Command10", "Seleziona"}, std::pair{"Command11", "Fasce "},
                                        std::pair{"Command12", ""}}) {
        auto* b = new QPushButton(QLatin1String(caption), nuovo);
        b->setObjectName(QLatin1String(name));
        b->setVisible(false);
        platform::connectGuarded(b, &QPushButton::clicked, this,
                                 [this, name] { eseguiVoceScheda(*this, QLatin1String(name)); });
    }

    // From here on, cornice puts frames into the command column at the right of the panel.
    dove = comandi;
    QGroupBox* comandi2 = cornice("FrameComandiAbbonamenti2", QString());
    auto* c2 = new QVBoxLayout(comandi2);
    QGroupBox* comandi3 = cornice("FrameComandiAbbonamenti3", QString());
    auto* c3 = new QVBoxLayout(comandi3);
    const auto bottone = [](QGroupBox* frame, QVBoxLayout* layout, const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), frame);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        return b;
    };
    bottone(comandi2, c2, "CmdScegliAbbonamento", "Scegli Nuovo Abbonamento");
    bottone(comandi2, c2, "CmdTornaASchedeUtenti", "Torna a scheda anagrafica");
    bottone(comandi3, c3, "CmdPagaQuota", "Pagamento quote");
    bottone(comandi3, c3, "CmdRegitraIngresso", "Registra Ingresso");
    // "Annulla Modifica" takes the place of "Registra Ingresso" while editing.
    bottone(comandi3, c3, "CmdAnnullaModificaDatiAbbonamento", "Annulla Modifica")->setVisible(false);
    bottone(comandi3, c3, "CmdModificaDatiAbbonamento", "Modifica dati abbonamento");
    bottone(comandi3, c3, "CmdCancellaIscrizioneAbbonamento", "Cancella Abbonamento");

    comandi->addStretch(1);
    // From here on, cornice puts frames into the right column, under the photo.
    dove = destra;
    QGroupBox* frameQuote = cornice("FrameQuote", QStringLiteral("Quote"));
    auto* q = new QGridLayout(frameQuote);
    int riga = 0;
    for (const CasellaQuota& c : kCaselleQuote)
        testo(frameQuote, q, riga++, QString::fromUtf8(c.etichetta), c.nome, "");
    auto* standard = new QPushButton(QStringLiteral("Quote Standard"), frameQuote);
    standard->setObjectName(QStringLiteral("CmdAggiornaQuote"));
    q->addWidget(standard, riga, 0, 1, 2);
    QGroupBox* frameRate = cornice("FrameRate", QStringLiteral("Rate"));
    auto* rg = new QGridLayout(frameRate);
    riga = 0;
    for (const CasellaQuota& c : kCaselleRate)
        testo(frameRate, rg, riga++, QString::fromUtf8(c.etichetta), c.nome, "")
            ->setText(QStringLiteral("0"));
    auto* successive =
        testo(frameRate, rg, riga++, QStringLiteral("Rate Successive"), "TxtRateSuccessive", "");
    // The successive-instalments box is computed by aggiornaRateSuccessive and never typed.
    successive->setText(QStringLiteral("0"));
    successive->setReadOnly(true);
    // Both fee frames start disabled. Unlock_FramesCosti enables them only for a subscription
    // edit.
    for (QGroupBox* f : {frameQuote, frameRate})
        f->setEnabled(false);
    // Must run last, because it looks up by name the buttons and boxes built above.
    collegaPannelloAbbonamenti();
}

void FrmSchedeUtenti::costruisciMenu() {
    m_menu = creaMenuScheda(*this);
}

// ---- Small accessors ----------------------------------------------------------------------------

QPushButton* FrmSchedeUtenti::pulsante(const QString& name) const {
    // These lookups go by object name, and their callers use the result without a null check, so
    // each name passed must exist on the card.
    return cerca<QPushButton>(name);
}
QLineEdit* FrmSchedeUtenti::casella(const QString& name) const {
    return cerca<QLineEdit>(name);
}
QCheckBox* FrmSchedeUtenti::spunta(const QString& name) const {
    return cerca<QCheckBox>(name);
}
Semaforo* FrmSchedeUtenti::luce(const QString& name) const {
    return cerca<Semaforo>(name);
}

// ---- Load and activation ------------------------------------------------------------------------

void FrmSchedeUtenti::ApriDB() {
    // Only the connection and source are set here. CmdMostraAbbonamenti_Click later replaces the
    // source with one member's query.
    m_dati->AdoAbbonamentiUtenti().setConnection(QLatin1String(common::kMainConnection));
    m_dati->AdoAbbonamentiUtenti().setRecordSource(
        QStringLiteral("select * from Abbonamenticlienti  order by codicecliente, nomeabbonamento"));
    // Not read here: every member load points the control at that member's rows and reads them.
}

void FrmSchedeUtenti::AggiornaListeAbbonamenti() {
    // The subscription types, name and code item for item; no choice is kept.
    // Read whole before the lists change: a catalogue the register did not give leaves them as they
    // were, and says why once the operation is over.
    QStringList letti;
    QStringList codici;
    platform::DataControl& tipi = m_dati->DataAbbonamenti();
    try {
        // The loop walks the control from its first row after the refresh until no row is current.
        tipi.refresh();
        for (; tipi.hasCurrent(); tipi.moveNext()) {
            letti << tipi.value(QStringLiteral("NomeAbbonamento")).toString().trimmed();
            codici << tipi.value(QStringLiteral("CodiceAbbonamento")).toString();
        }
    } catch (const platform::DatabaseError& e) {
        // A missing table falls through, and the lists end up cleared and empty. Any other failure
        // returns before they change.
        if (!e.notThere()) {
            riletturaFallita(platform::errorText(e), QStringLiteral("la lettura dei tipi di abbonamento"));
            return;
        }
    }
    auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
    auto* numeri = cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"));
    nomi->clear();
    numeri->clear();
    nomi->addItems(letti);
    numeri->addItems(codici);
    // An index of -1 leaves no type chosen, in both lists.
    nomi->setCurrentIndex(-1);
    numeri->setCurrentIndex(-1);
}

void FrmSchedeUtenti::onLoad() {
    // A command installed under a name the card does not have would never run: a wiring fault of
    // the program, stopped at the card's first load in every build (the load is reached from
    // clicks, through which no exception may pass, and no failure handler can turn this into a
    // message the operator dismisses).
    if (const QStringList senzaVoce = comandiSenzaVoce(*this); !senzaVoce.isEmpty())
        qFatal("Card commands installed under no entry or control of the card: %s",
               qPrintable(senzaVoce.join(QStringLiteral(", "))));
    // The subscription control must be set up first: CaricaSchedaSocio, reached through the
    // register read below, passes it to caricaSocio.
    ApriDB();
    Lock_FrameAbbonamenti();

    const QString principale = QLatin1String(common::kMainConnection);
    const QString report = QLatin1String(common::kReportsConnection);
    // An empty source keeps the control's current record source. This holds for DataReport and
    // DataToReport, which only get a connection.
    const auto imposta = [](platform::DataControl* c, const QString& connessione, const QString& origine) {
        c->setConnection(connessione);
        if (!origine.isEmpty())
            c->setRecordSource(origine);
    };
    imposta(&m_dati->DataAnagrafica(), principale, QStringLiteral("Anagrafica"));
    imposta(&m_dati->DataAbbonamenti(), principale,
            QStringLiteral("SELECT * FROM Abbonamenti ORDER BY NOMEABBONAMENTO"));
    imposta(&m_dati->DataPagamenti_1(), principale,
            QStringLiteral(
                "select * from pagamenti_1 where Ricevutaannullata = false order by data, cognome,nome"));
    imposta(&m_dati->DataPagamenti_1Sel(), principale, QStringLiteral("pagamenti_1"));
    imposta(&m_dati->DataPagamenti2(), report, QStringLiteral("pagamenti2"));
    imposta(&m_dati->DataReport(), principale, QString());
    imposta(&m_dati->DataToReport(), report, QString());
    imposta(&m_dati->DataBadges(), principale,
            QStringLiteral("select * from catalogo_badge order by num_badge"));
    imposta(&m_dati->DataNumeroCodice(), principale, QStringLiteral("numero_codice"));
    imposta(&m_dati->DataPrepagato(), principale, QStringLiteral("prepagato"));
    imposta(&m_dati->DataAnaDefault(), principale, QStringLiteral("AnagDefault"));

    // The new-member defaults are read before anything else, with failures handled by
    // rinfrescaSenzaErrori; nuovoIscritto takes their current row when it has one.
    rinfrescaSenzaErrori(m_dati->DataAnaDefault());
    AggiornaListeAbbonamenti();
    // Any result other than Letto, including a busy register, leaves the first load showing an
    // empty card.
    if (leggiRegistro() != LetturaRegistro::Letto) {
        applicaModo(ModoScheda::Vuota);
        PulisciScheda();
    }
    common::CentraForm(*this);
}

void FrmSchedeUtenti::onActivate() {
    applicaRegoleAttivazione();
}

void FrmSchedeUtenti::onUnload() {
    // Unloaded, the card is no longer there for the other windows, though destroyed a moment later.
    if (schedaCorrente() == m_dati)
        impostaSchedaCorrente(nullptr);
}

// Menu entries are looked up by object name inside m_menu, so creaMenuScheda must create every
// name used here. The receipt entry is always disabled by this rule.
void FrmSchedeUtenti::applicaRegoleAttivazione() {
    const common::Impostazioni& s = common::ImpostazioniProgramma;
    const auto voce = [this](const char* name) {
        return m_menu->findChild<QAction*>(QString::fromUtf8(name));
    };
    // The inactive-members entry is shown or hidden according to the Inattivi setting, rather than
    // enabled or disabled.
    voce("mnusocinonattivi")->setVisible(s.Inattivi);
    for (const char* name : {"carta_chip", "visioneprepagato", "prepagato"})
        voce(name)->setEnabled(s.Chip);
    voce("strisciata")->setEnabled(s.MagneticaStrisciata);
    voce("imbocco")->setEnabled(s.MagneticaImbocco);
    voce("mnuPrintReceipt")->setEnabled(false);
}

// ---- Lock and enable family ---------------------------------------------------------------------

void FrmSchedeUtenti::DisabilitaMenù() {
    // Disables every action under the menu bar, at any depth.
    for (QAction* a : m_menu->findChildren<QAction*>())
        a->setEnabled(false);
}

void FrmSchedeUtenti::AbilitaMenù() {
    // Enables every action, then lets the settings disable again the entries they govern.
    for (QAction* a : m_menu->findChildren<QAction*>())
        a->setEnabled(true);
    // The settings still decide the chip, prepaid and magnetic-card entries.
    applicaRegoleAttivazione();
}

void FrmSchedeUtenti::DisabilitaComandiAnagrafica() {
    // Only buttons directly inside the frame are affected. The navigator's own controls, nested
    // one level deeper, follow the member control's enabled state instead.
    for (QPushButton* b : m_frameComandi->findChildren<QPushButton*>())
        if (b->parentWidget() == m_frameComandi)
            b->setEnabled(false);
}

void FrmSchedeUtenti::AbilitaComandiAnagrafica() {
    for (QPushButton* b : m_frameComandi->findChildren<QPushButton*>())
        if (b->parentWidget() == m_frameComandi)
            b->setEnabled(true);
}

namespace {

// Enables or disables every button of the subscription command frames.
void abilitaComandiAbbonamento(QWidget* scheda, bool abilitati) {
    // Both frames are searched recursively, so every push button inside them is set.
    for (const char* frame : {"FrameComandiAbbonamenti2", "FrameComandiAbbonamenti3"})
        for (QPushButton* b :
             scheda->findChild<QGroupBox*>(QLatin1String(frame))->findChildren<QPushButton*>())
            b->setEnabled(abilitati);
}

// Locks or unlocks every text box of a frame.
void bloccaTesti(QGroupBox* frame, bool bloccati) {
    // The box is locked through setLocked rather than disabled.
    for (QLineEdit* e : frame->findChildren<QLineEdit*>())
        platform::setLocked(e, bloccati);
}

void bloccaFramesCosti(QWidget* scheda, bool bloccati) {
    for (const char* name : {"FrameQuote", "FrameRate"}) {
        auto* frame = scheda->findChild<QGroupBox*>(QLatin1String(name));
        // The frame's enabled state mirrors the lock, so locking also greys the frame.
        frame->setEnabled(!bloccati);
        bloccaTesti(frame, bloccati);
    }
}

} // namespace

void FrmSchedeUtenti::DisabilitaComandiAbbonamento() {
    abilitaComandiAbbonamento(this, false);
}
void FrmSchedeUtenti::AbilitaComandiAbbonamento() {
    abilitaComandiAbbonamento(this, true);
}
void FrmSchedeUtenti::Lock_FramesCosti() {
    bloccaFramesCosti(this, true);
}
void FrmSchedeUtenti::Unlock_FramesCosti() {
    bloccaFramesCosti(this, false);
}

void FrmSchedeUtenti::Lock_FrameAbbonamenti() {
    bloccaTesti(cerca<QGroupBox>(QStringLiteral("FrameAbbonamenti")), true);
}

void FrmSchedeUtenti::Unlock_FrameAbbonamenti() {
    bloccaTesti(cerca<QGroupBox>(QStringLiteral("FrameAbbonamenti")), false);
}

void FrmSchedeUtenti::FrameAnagrafica_Locked() {
    bloccaAnagrafica(true);
}

void FrmSchedeUtenti::bloccaAnagrafica(bool bloccata) {
    // The combos and the notes box are locked together with the text boxes. The tick boxes follow
    // next.
    for (QWidget* w : caselle(m_frameAnagrafica))
        platform::setLocked(w, bloccata);
    bloccaSpunte(bloccata);
}

void FrmSchedeUtenti::bloccaSpunte(bool bloccate) {
    // The member frame's tick boxes are locked with its boxes: a click in browse mode changes nothing.
    for (QCheckBox* c : m_frameAnagrafica->findChildren<QCheckBox*>())
        platform::setLocked(c, bloccate);
}

// ---- Screen modes -------------------------------------------------------------------------------

void FrmSchedeUtenti::applicaModo(ModoScheda modo) {
    // The mode is stored first, because CmdIscrizione_Click and CmdModificaDati_Click branch on
    // it.
    m_modo = modo;
    const AspettoModo& a = aspettoModo(modo);
    QPushButton* iscrizione = pulsante(QStringLiteral("CmdIscrizione"));
    iscrizione->setText(a.didascaliaIscrizione);
    // CmdIscrizione is enabled in every mode: depending on the mode's caption it starts a new
    // member or cancels.
    iscrizione->setEnabled(true);
    QPushButton* modifica = pulsante(QStringLiteral("CmdModificaDati"));
    modifica->setText(a.didascaliaModifica);
    modifica->setEnabled(a.modificaAttivo);
    pulsante(QStringLiteral("CmdSalvaNuovo"))->setEnabled(a.salvaNuovoAttivo);
    for (const char* name : kComandiSocio)
        pulsante(QLatin1String(name))->setEnabled(a.comandiSocioAttivi);
    for (const char* name : kComandiGenerali)
        pulsante(QLatin1String(name))->setEnabled(a.comandiGeneraliAttivi);
    // Whether the operator may move between members follows the mode's flag.
    m_dati->DataAnagrafica().setEnabled(a.navigazioneAttiva);
    if (a.menuAttivo)
        AbilitaMenù();
    else
        DisabilitaMenù();
    bloccaAnagrafica(a.caselleBloccate);
    // The residue is never typed, even in the modes that unlock the member boxes.
    if (!a.caselleBloccate)
        platform::setLocked(casella(QStringLiteral("TxtImportoResiduo")), true);
    cerca<QGroupBox>(QStringLiteral("FrameQuote"))->setEnabled(a.quoteAttive);
    // FrameRate is only ever disabled here; enabling it is left to Unlock_FramesCosti.
    if (!a.quoteAttive)
        cerca<QGroupBox>(QStringLiteral("FrameRate"))->setEnabled(false);
    // The standard-fees button is visible only in the modes whose fees are active.
    pulsante(QStringLiteral("CmdAggiornaQuote"))->setVisible(a.quoteAttive);
    for (const char* name : {"Command10", "Command11"})
        pulsante(QLatin1String(name))->setEnabled(a.selezioneAttiva);
}

void FrmSchedeUtenti::consulta() {
    // A member shown is enough to know the register is not empty; counting it reads the whole index.
    const ModoScheda modo =
        modoConsultazione(m_dati->DataAnagrafica().hasCurrent() ? 1 : m_dati->DataAnagrafica().recordCount());
    applicaModo(modo);
    // An empty register also gets its boxes and lights cleared.
    if (modo == ModoScheda::Vuota)
        PulisciScheda();
}

// Returns Letto once the register is read and the mode applied, Occupato when another desk holds
// it (already reported), and NonLetto on any other failure.
FrmSchedeUtenti::LetturaRegistro FrmSchedeUtenti::leggiRegistro() {
    try {
        m_dati->DataAnagrafica().refresh(); // its reposition loads the first member
        consulta();
        return LetturaRegistro::Letto;
    } catch (const platform::DatabaseError& e) {
        // Damage the start's check did not reach (it reads one page of each table) is told, in the
        // operator's words (the engine's went to the log with the failure); any other failure is passed
        // over as the card's load passes over every failing step (a register the start refused has no
        // open connection, and the start has said why).
        if (!e.damage().isEmpty())
            common::reportDamagedDatabase(platform::dialogs(),
                                          common::ImpostazioniProgramma.PercorsoDBPrincipale,
                                          common::unreadablePartReason());
        else if (e.busy()) { // the card shows no member, never an empty register
            riportaErrore(QStringLiteral("la lettura dell'archivio dei soci"), platform::errorText(e));
            return LetturaRegistro::Occupato;
        }
    }
    // Reached after a damage report or after any other failure, which is passed over in silence.
    return LetturaRegistro::NonLetto;
}

// ---- The member record --------------------------------------------------------------------------

void FrmSchedeUtenti::riposizionato() {
    // While the card's update is suspended, the callers load the card themselves once they finish
    // moving, as Command3_Click's comment states.
    if (m_dati->DataAnagrafica().hasCurrent() && !common::AggiornamentoSchedaSospeso) {
        // An open panel follows the card to this member, once the member is loaded: its lights walk
        // the subscriptions of the member shown, never those of the member left. A member the
        // register did not give takes the panel away with the member left.
        if (!CaricaSchedaSocio())
            chiudiPannello();
        else if (m_pannelloAperto)
            CmdMostraAbbonamenti_Click();
        Set_Semafori();
    }
    // The prepaid value belongs to the member left behind, so the frame is hidden on every move,
    // even when no member is current.
    cerca<QGroupBox>(QStringLiteral("FramePrepagato"))->setVisible(false);
}

QString FrmSchedeUtenti::testoCognome() const {
    return casella(QStringLiteral("TxtCognome"))->text();
}

QString FrmSchedeUtenti::testoNome() const {
    return casella(QStringLiteral("TxtNome"))->text();
}

QString FrmSchedeUtenti::nomeAbbonamentoScelto() const {
    return cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"))->currentText();
}

void FrmSchedeUtenti::mostraValorePrepagato(const QString& valore) {
    cerca<QLabel>(QStringLiteral("LblValorePrepagato"))->setText(valore);
    cerca<QGroupBox>(QStringLiteral("FramePrepagato"))->setVisible(true);
}

// Returns false when no member is current or the member could not be read. In both cases the panel
// cannot follow.
bool FrmSchedeUtenti::CaricaSchedaSocio() {
    if (!m_dati->DataAnagrafica().hasCurrent())
        return false;
    // The set of bound boxes is created on the first load over the member frame, then reused for
    // every later member.
    if (!m_caselleSocio)
        m_caselleSocio.emplace(m_frameAnagrafica);
    SocioCaricato caricato;
    try {
        m_caselleSocio->load(m_dati->DataAnagrafica());
        // The boxes are filled first. caricaSocio then reads the member and the member's
        // subscriptions into one result.
        caricato = caricaSocio(m_dati->DataAnagrafica(), m_dati->AdoAbbonamentiUtenti());
    } catch (const platform::DatabaseError& e) {
        // The member the control stands on, which the register did not give: the card shows nobody
        // rather than the member it showed before, and says why once the operation is over.
        PulisciScheda();
        m_socioIgnoto = true;
        m_abbonamentiIgnoti = true;
        riletturaFallita(platform::errorText(e), QStringLiteral("la lettura del socio"));
        return false;
    }
    m_socioIgnoto = false;
    // Subscriptions that were not read make Set_Semafori show the status and entry lights as
    // unknown.
    m_abbonamentiIgnoti = !caricato.abbonamentiLetti;
    if (!caricato.errore.isEmpty())
        riletturaFallita(caricato.errore, QStringLiteral("la lettura degli abbonamenti del socio"));
    // The photo follows the code box just filled, so it matches the member shown.
    caricaFoto(casella(QStringLiteral("TxtCodiceVisivo"))->text());

    // These globals let the other windows see the member shown, the type name in the combo and the
    // selected subscription code.
    common::SocioAttività = caricato.socio.Codice;
    common::AbbonamentoAttività = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"))->currentText();
    common::SocioCorrente = caricato.socio;
    common::AbbonamentoSelezionato = caricato.abbonamentoSelezionato;
    return true;
}

// Clears first, so a member with no photo shows none. For example, a code of "0042" parses as 42
// and looks for foto42.jpg. An empty or non-numeric code shows no photo at all.
void FrmSchedeUtenti::caricaFoto(const QString& codiceVisivo) {
    m_foto->clear();
    bool ok = false;
    const qint64 numero = codiceVisivo.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    QString cartella = common::ImpostazioniProgramma.Foto;
    // With no photo folder set, the program's own folder is searched.
    if (cartella.isEmpty())
        cartella = platform::programFolder();
    // Most members have no photo: one look at the folder, rather than the image loader's several.
    const QString percorso = QDir(cartella).filePath(QStringLiteral("foto%1.jpg").arg(numero));
    QPixmap foto;
    if (QFileInfo::exists(percorso) && foto.load(percorso))
        m_foto->setPixmap(foto.scaled(m_foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmSchedeUtenti::PulisciScheda() {
    // The four entry and end-date lights go red. The start-date and residue lights keep their
    // colour.
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4"})
        luce(QLatin1String(name))->setColore(kRosso);
    for (const char* name : {"Shape5", "Shape6"}) {
        luce(QLatin1String(name))->setVisible(false);
        luce(QLatin1String(name))->setColore(kRosso);
    }
    // Every box on the card is emptied, including the hidden panel's boxes.
    for (QWidget* w : caselle(this))
        platform::setControlText(w, QString());
    // setChecked emits toggled but not clicked. CheOkCert therefore recolours the lights and
    // ChkVisualizzaquote hides the fee frames, while the suspension box stores nothing.
    for (QCheckBox* c : findChildren<QCheckBox*>())
        c->setChecked(false);
    m_foto->clear();
    // A cleared card shows nobody: the commands that read the current member find none.
    common::SocioCorrente = {};
    common::AbbonamentoSelezionato = -1;
}

void FrmSchedeUtenti::PreparaNuovaScheda(qint32 codiceVisivo, int numeroBadge,
                                         const QSqlRecord& predefiniti) {
    // The status light turns yellow for the card being prepared.
    luce(QStringLiteral("ShapeStatoAbbonamenti"))->setColore(kGiallo);
    // The fields are filled from the new code and badge, today's date and the defaults row (which
    // may be empty), then written to the matching bound controls.
    platform::setFields(this,
                        valoriNuovaScheda(codiceVisivo, numeroBadge, platform::clock().today(), predefiniti));
    // These three are emptied after the defaults are applied, so no fee or type carries over to
    // the new member.
    for (const char* name : {"TxtQuotaMensile", "TxtIngressoGiornaliero", "CmbNomeAbbonamento"})
        platform::setControlText(cerca<QWidget>(QLatin1String(name)), QString());
    // The suspension start is set to now, with the suspension box unticked.
    InizioSospensione = platform::clock().now();
    spunta(QStringLiteral("ChkAbbonaMentoSospeso"))->setChecked(false);
    m_foto->clear();
    // Lets the filled card paint before the caller moves the focus.
    platform::clock().processEvents();
}

// Returns true when controllaDati accepts the boxes. Otherwise a single generic message appears,
// naming no field.
bool FrmSchedeUtenti::ControllaDatiAnagrafici() {
    DatiDaControllare dati;
    dati.cognome = casella(QStringLiteral("TxtCognome"))->text();
    dati.nome = casella(QStringLiteral("TxtNome"))->text();
    dati.numeroBadge = casella(QStringLiteral("TxtNumeroBadge"))->text();
    dati.dataNascita = casella(QStringLiteral("TxtDataNascita"))->text();
    dati.dataInizioIscrizione = casella(QStringLiteral("TxtDataInizioIscrizione"))->text();
    dati.dataFineIscrizione = casella(QStringLiteral("TxtDataFineIscrizione"))->text();
    dati.dataFineCertificato = casella(QStringLiteral("TxtDataFineCer"))->text();
    dati.certificatoPresente = spunta(QStringLiteral("CheOkCert"))->isChecked();
    if (controllaDati(dati))
        return true;
    platform::msgBox(QStringLiteral("Dati Immessi Errati."), platform::Buttons::Ok,
                     platform::Icon::Exclamation, kAttenzione);
    return false;
}

// Returns whether a member with the trimmed surname, name and birth date exists. A birth date that
// dataPerArchivio cannot convert is passed as a null value.
bool FrmSchedeUtenti::controlla_socio(const QString& cognome, const QString& nome,
                                      const QString& dataNascita) {
    const std::optional<QString> data = dataPerArchivio(dataNascita);
    return cercaSocio(common::mainDatabase(), cognome.trimmed(), nome.trimmed(),
                      data ? QVariant(*data) : QVariant())
        .has_value();
}

// ---- Badge catalogue ----------------------------------------------------------------------------

int FrmSchedeUtenti::TrovaPrimoBadgeLibero() {
    // The wait window is shown before the search and closed on both paths.
    mostraAttesa(100);
    std::optional<int> libero;
    try {
        libero = primoBadgeLibero(common::mainDatabase());
    } catch (const platform::DatabaseError&) {
        chiudiAttesa();
        // nuovoIscritto catches this and reports it before the card changes.
        throw; // the command that asked stops and reports it
    }
    chiudiAttesa();
    if (!libero) {
        platform::msgBox(
            QStringLiteral(
                "Tutti i numeri di badge sono assegnati: il nuovo socio riceve 0000 (nessuna carta)."),
            platform::Buttons::Ok, platform::Icon::Information, kAttenzione);
        // Badge 0 is the number of a member with no card.
        return 0;
    }
    return *libero;
}

bool FrmSchedeUtenti::VerificaBadgeAssegnato() {
    const int numero = valoreBadge(casella(QStringLiteral("TxtNumeroBadge"))->text());
    // Badge 0 is never looked up, since 0 means no card.
    if (numero == 0 || !badgeAssegnato(common::mainDatabase(), numero))
        return false;
    // The wait window a saving caller may have open is closed first, so the warning is not hidden
    // behind it.
    chiudiAttesa();
    avvisaBadgeAssegnato();
    return true;
}

void FrmSchedeUtenti::avvisaBadgeAssegnato() {
    platform::msgBox(QStringLiteral("Il numero di badge è già stato assegnato."), platform::Buttons::Ok,
                     platform::Icon::Exclamation, kAttenzione);
}

void FrmSchedeUtenti::LiberaNumeroBadge(int numero) {
    liberaBadge(common::mainDatabase(), numero);
    // The catalogue control is reread so it shows the freed number.
    rinfrescaSenzaErrori(m_dati->DataBadges());
}

// ---- Commands -----------------------------------------------------------------------------------

void FrmSchedeUtenti::CmdIscrizione_Click() {
    QPushButton* b = pulsante(QStringLiteral("CmdIscrizione"));
    // The button stays disabled while its branch runs, so a second click cannot start another one.
    // It is re-enabled afterwards whatever the branch did.
    b->setEnabled(false);
    // The button's meaning follows the mode. For example, in NuovoIscritto it cancels the new
    // card, and in Modifica it drops the edit.
    switch (m_modo) {
    case ModoScheda::Consultazione:
    case ModoScheda::Vuota:
        nuovoIscritto();
        break;
    case ModoScheda::NuovoIscritto:
        annullaIscrizione();
        break;
    case ModoScheda::Modifica:
        annullaModifica();
        break;
    }
    b->setEnabled(true);
}

void FrmSchedeUtenti::nuovoIscritto() {
    {
        // The suspension covers reading the defaults, changing the mode and preparing the card. It
        // ends before the lights are reset and the focus is set.
        common::SospensioneAggiornamento sospeso;
        int badge = 0;
        qint32 codice = 0;
        QSqlRecord predefiniti;
        try {
            // Without a defaults row the record stays empty, and valoriNuovaScheda gets no
            // defaults.
            if (m_dati->DataAnaDefault().hasCurrent())
                predefiniti = m_dati->DataAnaDefault().record();
            // The new code is the last one plus one; for example, a last code of 157 gives 158.
            codice = ultimoCodiceVisivo(common::mainDatabase()) + 1;
            badge = TrovaPrimoBadgeLibero();
        } catch (const platform::DatabaseError& e) {
            riportaErrore(QStringLiteral("la preparazione della scheda del nuovo socio"),
                          platform::errorText(e));
            // Returning before applicaModo leaves the card in its previous mode, showing its
            // previous member.
            return;
        }
        ProssimoCodiceVisivo = codice;
        applicaModo(ModoScheda::NuovoIscritto);
        // The new card's member and subscriptions count as known, so its lights are not neutral.
        m_socioIgnoto = false;
        m_abbonamentiIgnoti = false;
        PreparaNuovaScheda(ProssimoCodiceVisivo, badge, predefiniti);
    }
    // The entry, end-date and certificate lights start red for the new member.
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6"})
        luce(QLatin1String(name))->setColore(kRosso);
    casella(QStringLiteral("TxtCognome"))->setFocus();
}

void FrmSchedeUtenti::annullaIscrizione() {
    // A register another desk holds keeps the new card as typed, to be cancelled (or saved) once the
    // other desk is done; one that cannot be read at all leaves the card cleared, as an empty one.
    if (leggiRegistro() == LetturaRegistro::NonLetto) {
        applicaModo(ModoScheda::Vuota);
        PulisciScheda();
    }
}

void FrmSchedeUtenti::annullaModifica() {
    // Closes a wait window that may still be open.
    chiudiAttesa();
    applicaModo(ModoScheda::Consultazione);
    // Reloading the member from the register discards whatever was typed during the edit.
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::CmdSalvaNuovo_Click() {
    if (!ControllaDatiAnagrafici())
        return;
    // Every exit path below closes this wait window.
    mostraAttesa(1000);
    // The suspension lasts until the function returns, so the move to the new member below does
    // not load the card. It is loaded explicitly at the end.
    common::SospensioneAggiornamento sospeso;
    const QSqlDatabase db = common::mainDatabase();
    const QVariantMap campi = campiDaSalvare();
    // The first save refuses a duplicate. After the operator's Yes, the second call forces it.
    Salvataggio salvato = salvaSchedaNuova(db, campi, false);
    if (salvato.esito == EsitoSalvataggio::Duplicato) {
        chiudiAttesa();
        if (platform::msgBox(QStringLiteral("Il socio è già presente nel database. Continuare ?"),
                             platform::Buttons::YesNo, platform::Icon::Question,
                             kAttenzione) != platform::Answer::Yes)
            return;
        mostraAttesa(100);
        salvato = salvaSchedaNuova(db, campi, true);
    }
    switch (salvato.esito) {
    // A duplicate that is still reported after the forced save is treated like a save.
    case EsitoSalvataggio::Duplicato:
    case EsitoSalvataggio::Salvato:
        break;
    case EsitoSalvataggio::BadgeAssegnato:
        chiudiAttesa();
        avvisaBadgeAssegnato();
        return;
    case EsitoSalvataggio::Fallito:
        chiudiAttesa();
        riportaErrore(QStringLiteral("il salvataggio del nuovo socio"), salvato.errore);
        return;
    }
    chiudiAttesa();
    applicaModo(ModoScheda::Consultazione);
    // The badge and code catalogues change with every new member, so both are reread.
    rinfrescaSenzaErrori(m_dati->DataBadges());
    rinfrescaSenzaErrori(m_dati->DataNumeroCodice());
    try {
        m_dati->DataAnagrafica().refresh();
        // The control moves to the code the save returned.
        m_dati->DataAnagrafica().setBookmark(salvato.codice);
    } catch (const std::exception& e) {
        riportaErrore(QStringLiteral("il salvataggio del nuovo socio"), platform::errorText(e));
        return;
    }
    CaricaSchedaSocio();
    Set_Semafori();
}

QVariantMap FrmSchedeUtenti::campiDaSalvare() const {
    return platform::collectFields(m_frameAnagrafica);
}

// Starts an edit while browsing and saves it while editing. In the other modes the click does
// nothing.
void FrmSchedeUtenti::CmdModificaDati_Click() {
    if (m_modo == ModoScheda::Consultazione)
        iniziaModifica();
    else if (m_modo == ModoScheda::Modifica)
        salvaDati();
}

void FrmSchedeUtenti::iniziaModifica() {
    if (!m_dati->DataAnagrafica().hasCurrent())
        return;
    try {
        // The code is read before the card reloads. The save writes back to this row and returns
        // to it afterwards.
        m_codiceInModifica = m_dati->DataAnagrafica().value(QStringLiteral("Codice")).toLongLong();
    } catch (const platform::DatabaseError& e) {
        // The card stays as it is, browsing: an edit begins on the member as the register gives it.
        riportaErrore(QStringLiteral("la lettura del socio"), platform::errorText(e));
        return;
    }
    const bool letto = CaricaSchedaSocio();
    Set_Semafori();
    if (!letto || m_abbonamentiIgnoti) // the operation's failure is told once it is over
        return;
    // The badge before the edit is kept, so the save can compare it with the new one.
    BadgePrecedente = valoreBadge(casella(QStringLiteral("TxtNumeroBadge"))->text());
    applicaModo(ModoScheda::Modifica);
}

void FrmSchedeUtenti::salvaDati() {
    if (!ControllaDatiAnagrafici())
        return;
    mostraAttesa(1000);
    auto* badge = casella(QStringLiteral("TxtNumeroBadge"));
    // The badge is formatted and written back to the box before the fields are collected, so the
    // stored value is the formatted one.
    badge->setText(formattaBadge(badge->text().trimmed()));
    const Salvataggio salvato =
        salvaSchedaModificata(common::mainDatabase(), m_codiceInModifica, campiDaSalvare(), BadgePrecedente);
    if (salvato.esito == EsitoSalvataggio::Fallito) {
        chiudiAttesa();
        riportaErrore(QStringLiteral("il salvataggio delle modifiche al socio"), salvato.errore);
        return;
    }
    // The badge catalogue is reread even when the badge was refused.
    rinfrescaSenzaErrori(m_dati->DataBadges());
    if (salvato.esito == EsitoSalvataggio::BadgeAssegnato) {
        chiudiAttesa();
        avvisaBadgeAssegnato();
        // A refused badge keeps the edit open, with the card as typed.
        return;
    }
    chiudiAttesa();
    applicaModo(ModoScheda::Consultazione);
    try {
        // This suspension covers only the refresh and the move; the card is loaded explicitly
        // below.
        common::SospensioneAggiornamento sospeso;
        m_dati->DataAnagrafica().refresh();
        m_dati->DataAnagrafica().setBookmark(m_codiceInModifica);
    } catch (const std::exception& e) {
        riportaErrore(QStringLiteral("il salvataggio delle modifiche al socio"), platform::errorText(e));
        return;
    }
    // Subscription types are reread after a member save.
    rinfrescaSenzaErrori(m_dati->DataAbbonamenti());
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::Command3_Click() {
    if (!m_dati->DataAnagrafica().hasCurrent())
        return;
    // The member boxes are locked before the question, so nothing can be typed while it is open.
    FrameAnagrafica_Locked();
    qint64 codice = 0;
    try {
        codice = m_dati->DataAnagrafica().value(QStringLiteral("Codice")).toLongLong();
    } catch (const platform::DatabaseError& e) {
        riportaErrore(QStringLiteral("la lettura del socio"), platform::errorText(e));
        return;
    }
    const QString domanda =
        QStringLiteral("Eliminare DEFINITIVAMENTE E TOTALMENTE il socio : ") +
        casella(QStringLiteral("TxtCognome"))->text() + u' ' + casella(QStringLiteral("TxtNome"))->text() +
        QStringLiteral(" ?") + u'\n' +
        QStringLiteral("N.B. Verranno cancellati anche tutti i pagamenti registrati per questo socio");
    const bool confermato = platform::msgBox(domanda, platform::Buttons::YesNo, platform::Icon::Critical,
                                             kAttenzione, 2) == platform::Answer::Yes;
    if (confermato) {
        mostraAttesa(1000);
        try {
            eliminaSocio(common::mainDatabase(), codice);
        } catch (const std::exception& e) {
            // Nothing was deleted: the card stays on the member, as it was.
            chiudiAttesa();
            riportaErrore(QStringLiteral("l'eliminazione del socio"), platform::errorText(e));
            return;
        }
        // The badge, prepaid and payment controls are reread because the deletion changed them.
        for (platform::DataControl* c :
             {&m_dati->DataBadges(), &m_dati->DataPrepagato(), &m_dati->DataPagamenti_1()})
            rinfrescaSenzaErrori(*c);
        {
            // The card is loaded once, below, on whichever member the control then stands.
            common::SospensioneAggiornamento sospeso;
            rinfrescaSenzaErrori(m_dati->DataAnagrafica());
        }
        chiudiAttesa();
    }
    // The main window keeps its own view of the transits and of the register.
    if (common::FinestraPrincipale* principale = common::principale()) {
        for (platform::DataControl* c : {principale->data2(), principale->dataAnagrafica()})
            if (c)
                rinfrescaSenzaErrori(*c);
    }
    // consulta picks an empty card when the register has no members left. The member is loaded
    // only when the mode is browsing.
    consulta();
    if (m_modo == ModoScheda::Consultazione) {
        CaricaSchedaSocio();
        Set_Semafori();
    }
}

void FrmSchedeUtenti::CmdRicercaIscritto_Click() {
    if (!m_dati->DataAnagrafica().hasCurrent())
        return;
    common::SospensioneAggiornamento sospeso;
    FrameAnagrafica_Locked();
    // The member shown before the search is kept, so the card can return to it when nothing
    // matches.
    const platform::DataControl::Bookmark prima = m_dati->DataAnagrafica().bookmark();

    const std::optional<QString> risposta = platform::inputBox(
        QStringLiteral("Inserire il cognome o il numero di carta del socio da ricercare :"),
        QStringLiteral("Ricerca"), QString());
    // A cancelled input, or one that interpretaRicerca does not accept, returns with the card as
    // it was.
    const std::optional<RicercaSocio> ricerca = risposta ? interpretaRicerca(*risposta) : std::nullopt;
    if (!ricerca)
        return;

    bool trovato = false;
    try {
        // The search returns the code of the first match, and setBookmark moves the control there.
        if (const std::optional<qint64> codice = cercaPrimoSocio(common::mainDatabase(), *ricerca)) {
            m_dati->DataAnagrafica().setBookmark(*codice);
            trovato = true;
        }
    } catch (const platform::DatabaseError& e) {
        // A register that did not answer (another desk's long write, a damaged file) found nothing:
        // the search is told as not done, and the card keeps the member it shows, fields and buttons
        // as they are. A member the control does not hold yet is not shown: no match.
        if (!e.notThere()) {
            riportaErrore(QStringLiteral("la ricerca del socio"), platform::errorText(e));
            return;
        }
    }
    if (!trovato) {
        platform::msgBox(ricerca->messaggioNessuno, platform::Buttons::Ok, platform::Icon::Critical,
                         kAttenzione);
        try {
            // Back on the member shown before. If that member can no longer be reached, the
            // control is simply reread.
            m_dati->DataAnagrafica().setBookmark(prima);
        } catch (const platform::DatabaseError&) {
            rinfrescaSenzaErrori(m_dati->DataAnagrafica());
        }
    }
    // The suspension still holds, so the card is loaded here rather than by riposizionato.
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::CmdEsci_Click() {
    // The card is destroyed on the way out, so the rest runs once this click has returned.
    platform::invokeGuarded(
        qApp,
        [] {
            const QString nomePrincipale = QLatin1String(common::kFinestraPrincipale);
            platform::Form* principale = platform::Forms::find(nomePrincipale);
            // The main window is enabled again before the card is unloaded.
            if (principale)
                principale->setEnabled(true);
            platform::Forms::unload(QLatin1String(FrmSchedeUtenti::kName));
            // Without a main window there is nothing to return to, so the application quits.
            if (!principale) {
                QCoreApplication::quit();
                return;
            }
            platform::Forms::show(nomePrincipale);
            // The window's last second, its bar taking the operator's clicks: the program ends from a
            // timer, never from a pause here.
            platform::clock().after(1000, principale, [nomePrincipale] {
                platform::Forms::unload(nomePrincipale); // its unload ends the program
            });
        },
        Qt::QueuedConnection);
}

void FrmSchedeUtenti::closeEvent(QCloseEvent* e) {
    // The program's own unload never comes through here; a close asked from outside is the exit.
    e->ignore();
    platform::guarded(this, [this] { CmdEsci_Click(); });
}

// ---- Failures -----------------------------------------------------------------------------------

void FrmSchedeUtenti::riportaErrore(const QString& operazione, const QString& motivo) {
    // One box per cause in an operation: a reread that failed for the same reason is not told again.
    if (m_riletturaFallita && m_riletturaFallita->second == motivo)
        m_riletturaFallita.reset();
    // m_motivoDetto holds the last reason told during the operation. Only the first report arms
    // the timer that forgets it, so there is one timer per operation.
    const bool primo = m_motivoDetto.isEmpty();
    m_motivoDetto = motivo;
    if (primo)
        platform::singleShotGuarded(0, this, &FrmSchedeUtenti::dimenticaMotivoDetto);
    // For example, if a reread that failed for reason X is still queued and this report also says
    // X, the queued one is dropped and X is told once.
    platform::showFailure(operazione, motivo);
}

void FrmSchedeUtenti::dimenticaMotivoDetto() {
    // It polls every 50 ms. The reason is kept while any box is open, so a failure arriving
    // meanwhile is recognised as already told.
    if (platform::boxOpen()) { // the operation is not over while its boxes are open
        platform::singleShotGuarded(50, this, &FrmSchedeUtenti::dimenticaMotivoDetto);
        return;
    }
    m_motivoDetto.clear();
}

void FrmSchedeUtenti::rinfrescaSenzaErrori(platform::DataControl& controllo) {
    try {
        controllo.refresh();
    } catch (const platform::DatabaseError& e) {
        // A table another part of the program has not created yet leaves its control empty. A register
        // that did not answer is told once the operation is over, once however many of its reads
        // failed.
        if (!e.notThere())
            riletturaFallita(platform::errorText(e));
    }
}

// Only the first failure of an operation is queued. A reason already told, or a main database that
// is not open, queues nothing.
void FrmSchedeUtenti::riletturaFallita(const QString& motivo, const QString& operazione) {
    // A register the start went on without was told then: the card's own rereads say it no more.
    if (m_riletturaFallita || motivo == m_motivoDetto || !common::mainDatabase(false).isOpen())
        return;
    m_riletturaFallita.emplace(
        operazione.isEmpty() ? QStringLiteral("la rilettura dei dati della scheda") : operazione, motivo);
    // It is told from the event loop, after the current operation has returned.
    platform::singleShotGuarded(0, this, &FrmSchedeUtenti::diciRiletturaFallita);
}

void FrmSchedeUtenti::diciRiletturaFallita() {
    if (!m_riletturaFallita)
        return;
    if (platform::boxOpen()) { // after the operation's own boxes
        platform::singleShotGuarded(50, this, &FrmSchedeUtenti::diciRiletturaFallita);
        return;
    }
    // The pending failure is cleared before the report, so riportaErrore finds nothing to drop and
    // a new failure can queue again.
    const auto [operazione, motivo] = *std::exchange(m_riletturaFallita, std::nullopt);
    riportaErrore(operazione, motivo);
}

// ---- The subscription panel ---------------------------------------------------------------------

namespace {

using subscriptions::Luce;

QColor coloreLuce(Luce luce) {
    switch (luce) {
    case Luce::Rossa:
        return QColor(255, 0, 0);
    case Luce::Verde:
        return QColor(0, 255, 0);
    case Luce::Arancione:
        return QColor(255, 128, 0);
    case Luce::Gialla:
        return QColor(255, 255, 0);
    case Luce::Neutra:
    case Luce::Nascosta:
        break;
    }
    // Neutra and Nascosta both map to grey. A hidden light shows no colour in any case.
    return QColor(192, 192, 192);
}

// A null light is skipped, which is how single lights are driven. Nascosta hides both lights and
// keeps their colour for when they are shown again.
void accendi(Semaforo* a, Semaforo* b, Luce luce) {
    for (Semaforo* s : {a, b}) {
        if (!s)
            continue;
        s->setVisible(luce != Luce::Nascosta);
        if (luce != Luce::Nascosta)
            s->setColore(coloreLuce(luce));
    }
}

QString importo(const QVariant& valore) {
    // A null or unreadable amount is shown as a zero Money formatted as a fee.
    return subscriptions::formatoQuota(platform::Money::fromDatabase(valore).value_or(platform::Money()));
}

QString intero(const QVariant& valore) {
    // A null count shows as "0"; any other value shows as an integer, for example 3 → "3".
    return platform::isNullValue(valore) ? QStringLiteral("0") : QString::number(valore.toLongLong());
}

} // namespace

void FrmSchedeUtenti::collegaPannelloAbbonamenti() {
    // Wires a button, found by name, to a member function of the card.
    const auto clic = [this](const char* nome, void (FrmSchedeUtenti::*azione)()) {
        platform::connectGuarded(pulsante(QLatin1String(nome)), &QPushButton::clicked, this,
                                 [this, azione] { (this->*azione)(); });
    };
    clic("CmdMostraAbbonamenti", &FrmSchedeUtenti::CmdMostraAbbonamenti_Click);
    clic("CmdScegliAbbonamento", &FrmSchedeUtenti::CmdScegliAbbonamento_Click);
    platform::connectGuarded(
        pulsante(QStringLiteral("CmdConfermaSceltaAbbonamento")), &QPushButton::clicked, this, [this] {
            // Clicks that arrive within the double-click interval after the choice opened by
            // itself (the member has no subscriptions) are ignored. For example, with a 400 ms
            // interval, a click at 250 ms does nothing.
            if (m_sceltaApertaAlle.isValid() && m_sceltaApertaAlle.msecsTo(platform::clock().now()) <
                                                    QGuiApplication::styleHints()->mouseDoubleClickInterval())
                return;
            CmdConfermaSceltaAbbonamento_Click();
        });
    clic("CmdModificaDatiAbbonamento", &FrmSchedeUtenti::CmdModificaDatiAbbonamento_Click);
    clic("CmdAnnullaModificaDatiAbbonamento", &FrmSchedeUtenti::CmdAnnullaModificaDatiAbbonamento_Click);
    clic("CmdCancellaIscrizioneAbbonamento", &FrmSchedeUtenti::CmdCancellaIscrizioneAbbonamento_Click);
    clic("CmdRegitraIngresso", &FrmSchedeUtenti::CmdRegitraIngresso_Click);
    clic("CmdTornaASchedeUtenti", &FrmSchedeUtenti::CmdTornaASchedeUtenti_Click);
    clic("CmdAggiornaQuote", &FrmSchedeUtenti::CmdAggiornaQuote_Click);
    platform::connectGuarded(pulsante(QStringLiteral("CmdPagamento")), &QPushButton::clicked, this,
                             [] { platform::msgBox(QStringLiteral("Pulsante disabilitato")); });
    // The payment dialogs hang their opening on the button's command.
    platform::connectGuarded(pulsante(QStringLiteral("CmdPagaQuota")), &QPushButton::clicked, this,
                             [this] { eseguiVoceScheda(*this, QStringLiteral("CmdPagaQuota")); });
    // Removing and adding tabs during a reload emits currentChanged. m_ricaricaInCorso stops those
    // signals from walking the control.
    platform::connectGuarded(cerca<QTabBar>(QStringLiteral("TabAbbonamenti")), &QTabBar::currentChanged, this,
                             [this] {
                                 if (!m_ricaricaInCorso)
                                     TabAbbonamenti_Click();
                             });
    // Only the operator's click stores a suspension: a box set from code writes nothing.
    platform::connectGuarded(spunta(QStringLiteral("ChkAbbonaMentoSospeso")), &QCheckBox::clicked, this,
                             [this](bool spuntato) { ChkAbbonaMentoSospeso_Click(spuntato); });
    // Unlike the suspension box, this one reacts to toggled, so code that ticks or unticks it also
    // shows or hides the fee frames.
    platform::connectGuarded(spunta(QStringLiteral("ChkVisualizzaquote")), &QCheckBox::toggled, this,
                             [this] { ChkVisualizzaquote_Click(); });
    auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
    // activated fires only on the operator's pick. The hidden codes combo follows the same index,
    // and confirming becomes possible.
    platform::connectGuarded(nomi, qOverload<int>(&QComboBox::activated), this, [this](int indice) {
        cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"))->setCurrentIndex(indice);
        pulsante(QStringLiteral("CmdConfermaSceltaAbbonamento"))->setEnabled(true);
        m_sceltaValida = true;
    });
    // textEdited fires only for typing, not for setText, so the completion in
    // CmbNomeAbbonamento_Change does not call itself again.
    platform::connectGuarded(nomi->lineEdit(), &QLineEdit::textEdited, this,
                             [this] { CmbNomeAbbonamento_Change(); });
    // textChanged also fires for setText, so the boxes filled by CaricaQuoteAbbonamento update
    // Rate Successive too.
    for (const char* nome : {"TxtQuotaTotale", "TxtNumeroRate", "TxtPrimaRata"})
        platform::connectGuarded(casella(QLatin1String(nome)), &QLineEdit::textChanged, this,
                                 [this] { aggiornaRateSuccessive(); });
    // The key filters: digits for day and instalment counts, the amount filter for the fees.
    for (const char* nome : {"TxtGiorniTolleranzaAggiuntivi", "TxtNumeroRate", "TxtCadenzaRate"})
        common::installFiltroCifre(casella(QLatin1String(nome)));
    for (const CasellaQuota& c : kCaselleQuote)
        common::installFiltroImporto(casella(QLatin1String(c.nome)));
    for (const char* nome : {"TxtQuotaTotale", "TxtPrimaRata"})
        common::installFiltroImporto(casella(QLatin1String(nome)));
}

// Returns 0 when no row is shown: the panel is closed, the panel is in choice mode, or no row is
// current. Every subscription command stops on 0.
qint64 FrmSchedeUtenti::rigaAbbonamento() const {
    if (!m_pannelloAperto || m_inScelta || !m_dati->AdoAbbonamentiUtenti().hasCurrent())
        return 0;
    return m_dati->AdoAbbonamentiUtenti().bookmark();
}

void FrmSchedeUtenti::CmdMostraAbbonamenti_Click() {
    if (!m_dati->DataAnagrafica().hasCurrent())
        return;
    // The member's subscriptions are read whole before the panel changes: a register that does not
    // answer leaves the card with its commands and no panel, never a panel saying the member has none.
    platform::DataControl& abbonamenti = m_dati->AdoAbbonamentiUtenti();
    QStringList nomiSchede;
    try {
        // The member's code is bound to the query's single placeholder.
        const qint32 codice = m_dati->DataAnagrafica().value(QStringLiteral("Codice")).toInt();
        abbonamenti.setRecordSource(
            QStringLiteral(
                "select * from AbbonamentiClienti where CodiceCliente = ? order by upper(NomeAbbonamento)"),
            {codice});
        try {
            abbonamenti.refresh();
        } catch (const platform::DatabaseError& e) {
            if (!e.notThere()) // a table not made yet holds no subscription
                throw;
        }
        for (; abbonamenti.hasCurrent(); abbonamenti.moveNext())
            nomiSchede << abbonamenti.value(QStringLiteral("NomeAbbonamento")).toString();
        // The counting walk ran off the end, so the control goes back to the first row, which
        // matches the first tab.
        if (!nomiSchede.isEmpty())
            abbonamenti.moveFirst();
    } catch (const platform::DatabaseError& e) {
        pannelloNonLetto(e);
        return;
    }
    // Remembers whether the lights showed unknown before this read, and marks the subscriptions as
    // known.
    const bool ignotiPrima = std::exchange(m_abbonamentiIgnoti, false);
    if (m_abbonamentoInModifica)
        chiudiModificaAbbonamento(); // a pending edit is dropped
    // Tab signals are ignored until this function returns. The first row is shown explicitly at
    // the end.
    const QScopedValueRollback<bool> guardia(m_ricaricaInCorso, true);
    m_pannelloAperto = true;
    m_inScelta = false;
    cerca<QGroupBox>(QStringLiteral("FrameAbbonamenti"))->setVisible(false);
    cerca<QGroupBox>(QStringLiteral("FrameNuovoAbbonamento"))->setVisible(false);
    QPushButton* scegli = pulsante(QStringLiteral("CmdScegliAbbonamento"));
    scegli->setText(QStringLiteral("Scegli Nuovo Abbonamento"));
    scegli->setEnabled(true);
    // The member's commands are hidden while the panel takes their place.
    m_frameComandi->setVisible(false);

    auto* schede = cerca<QTabBar>(QStringLiteral("TabAbbonamenti"));
    while (schede->count() > 0)
        schede->removeTab(0);
    // setChecked stores no suspension, because only clicked does.
    for (QCheckBox* c :
         {spunta(QStringLiteral("ChkAbbonaMentoSospeso")), spunta(QStringLiteral("ChkVisualizzaquote"))})
        c->setChecked(false);

    // A member with no subscriptions opens straight into the choice, with the first type
    // preselected when any exists. The choose button is disabled, since there is no list to go
    // back to.
    if (nomiSchede.isEmpty()) {
        m_inScelta = true;
        m_sceltaApertaAlle = platform::clock().now();
        cerca<QGroupBox>(QStringLiteral("FrameNuovoAbbonamento"))->setVisible(true);
        auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
        if (nomi->count() > 0) {
            nomi->setCurrentIndex(0);
            cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"))->setCurrentIndex(0);
            m_sceltaValida = true;
        }
        pulsante(QStringLiteral("CmdConfermaSceltaAbbonamento"))->setEnabled(nomi->count() > 0);
        cerca<QGroupBox>(QStringLiteral("FrameComandiAbbonamenti2"))->setVisible(true);
        cerca<QGroupBox>(QStringLiteral("FrameComandiAbbonamenti3"))->setVisible(false);
        scegli->setText(QStringLiteral("Torna A Lista Abbonamenti"));
        scegli->setEnabled(false);
        // Zero subscriptions make Set_Semafori skip the walk of the member's subscriptions.
        common::SocioCorrente.NumeroAbbonamenti = 0;
        common::AbbonamentoSelezionato = -1;
    } else {
        for (const QString& nome : nomiSchede)
            schede->addTab(nome);
        // The tab count is stored as the member's number of subscriptions.
        common::SocioCorrente.NumeroAbbonamenti = static_cast<qint16>(schede->count());
        schede->setCurrentIndex(0);
        for (const char* nome : {"FrameAbbonamenti", "FrameComandiAbbonamenti2", "FrameComandiAbbonamenti3"})
            cerca<QGroupBox>(QLatin1String(nome))->setVisible(true);
    }
    // The panel always opens read-only. Unlock_FrameAbbonamenti runs only for an edit.
    Lock_FrameAbbonamenti();
    schede->setVisible(true);
    if (!nomiSchede.isEmpty())
        MostraAbbonamentoSelezionato(); // may take the panel away again, the register not answering
    else if (ignotiPrima)
        Set_Semafori(); // the lights say now what the register said
}

void FrmSchedeUtenti::chiudiPannello() {
    // A pending subscription edit is dropped before the panel closes.
    if (m_abbonamentoInModifica)
        chiudiModificaAbbonamento();
    if (m_pannelloAperto)
        CmdTornaASchedeUtenti_Click();
}

void FrmSchedeUtenti::pannelloNonLetto(const platform::DatabaseError& e) {
    // The panel would show subscriptions the control no longer holds: it goes (or stays closed), and
    // the card keeps its member, its commands and its lights.
    chiudiPannello();
    if (!e.notThere())
        riletturaFallita(platform::errorText(e), QStringLiteral("la lettura degli abbonamenti del socio"));
}

void FrmSchedeUtenti::TabAbbonamenti_Click() {
    auto* schede = cerca<QTabBar>(QStringLiteral("TabAbbonamenti"));
    try {
        m_dati->AdoAbbonamentiUtenti().moveFirst();
        // Walks from the first row as many steps as the tab index; for example, tab 2 takes two
        // moveNext calls. Tabs and rows share the order of the same query.
        for (int i = 0; i < schede->currentIndex() && m_dati->AdoAbbonamentiUtenti().hasCurrent(); ++i)
            m_dati->AdoAbbonamentiUtenti().moveNext();
    } catch (const platform::DatabaseError& e) {
        pannelloNonLetto(e);
        return;
    }
    MostraAbbonamentoSelezionato();
}

// Returns no row when the panel is closed, no row is current, or the row cannot be read, and in
// that last case the panel closes.
std::optional<QSqlRecord> FrmSchedeUtenti::rigaMostrata() {
    if (!m_pannelloAperto || !m_dati->AdoAbbonamentiUtenti().hasCurrent())
        return std::nullopt;
    try {
        return m_dati->AdoAbbonamentiUtenti().record();
    } catch (const platform::DatabaseError& e) {
        pannelloNonLetto(e);
        return std::nullopt;
    }
}

void FrmSchedeUtenti::MostraAbbonamentoSelezionato() {
    const std::optional<QSqlRecord> letta = rigaMostrata();
    if (!letta)
        return;
    const QSqlRecord& riga = *letta;
    // The shown subscription's type code becomes the selected subscription the other windows read.
    common::AbbonamentoSelezionato = riga.value(QStringLiteral("CodiceAbbonamento")).toInt();
    const auto metti = [this](const char* nome, const QString& testo) {
        casella(QLatin1String(nome))->setText(testo);
    };
    metti("TxtNomeAbbonamento", riga.value(QStringLiteral("NomeAbbonamento")).toString());
    metti("TxtDataInizioAbb", platform::storedDateText(riga.value(QStringLiteral("DataInizioAbbonamento"))));
    metti("TxtDataFineAbb", platform::storedDateText(riga.value(QStringLiteral("DataFineAbbonamento"))));
    metti("TxtDataUltimoIngresso",
          subscriptions::mostraUltimoIngresso(riga.value(QStringLiteral("DataUltimoIngresso"))));
    const auto numero = [&riga](const char* colonna) {
        const QVariant v = riga.value(QLatin1String(colonna));
        return platform::isNullValue(v) ? QString() : QString::number(v.toLongLong());
    };
    metti("TxtIngressiPermessi", numero("IngressiConsentitiPeriodo"));
    metti("TxtIngressiEffettuatiPeriodo", numero("IngressiEffettuatiPeriodo"));
    metti("TxtIllimitati", QStringLiteral("illimitati"));
    QString didascalia = QStringLiteral("Ingressi permessi");
    const bool limitati = platform::truthOf(riga.value(QStringLiteral("ingressilimitati")));
    // With a limit, the caption becomes "Ingressi permessi/" followed by the row's limitation
    // period and ":   ".
    if (limitati) {
        didascalia += QLatin1Char('/') + riga.value(QStringLiteral("periodolimitazioneingressi")).toString() +
                      QStringLiteral(":   ");
    } else {
        didascalia += QStringLiteral(":    ");
        // Without a limit, the box reads 9999 under the "illimitati" box that covers it, and a
        // save reads 9999 from it.
        metti("TxtIngressiPermessi", QStringLiteral("9999"));
    }
    casella(QStringLiteral("TxtIllimitati"))->setVisible(!limitati);
    cerca<QLabel>(QStringLiteral("LblIngressiPermessi"))->setText(didascalia);
    // The normal tolerance always comes from the settings. CaricaQuoteAbbonamento writes it once
    // more.
    metti("TxtGiorniTolleranza", QString::number(common::ImpostazioniProgramma.GiorniTolleranza));

    // The suspension box shows the shown subscription's own state.
    const auto inizio = subscriptions::leggiData(riga.value(QStringLiteral("InizioSospensione")));
    // setChecked emits no clicked, so showing the stored state writes nothing.
    spunta(QStringLiteral("ChkAbbonaMentoSospeso"))->setChecked(inizio.has_value());
    // A stored start becomes midnight of that day. The unticking click counts the suspended days
    // from this date.
    InizioSospensione = inizio ? QDateTime(*inizio, QTime(0, 0)) : QDateTime();

    // The fees are loaded before the lights, because Set_Semafori reads the residue box.
    CaricaQuoteAbbonamento();
    Set_Semafori();
}

void FrmSchedeUtenti::CaricaQuoteAbbonamento() {
    const std::optional<QSqlRecord> letta = rigaMostrata();
    if (!letta)
        return;
    const QSqlRecord& riga = *letta;
    casella(QStringLiteral("TxtCadenzaRate"))->setText(intero(riga.value(QStringLiteral("cadenzarate"))));
    casella(QStringLiteral("TxtQuotaTotale"))->setText(importo(riga.value(QStringLiteral("quotatotale"))));
    casella(QStringLiteral("TxtPrimaRata"))->setText(importo(riga.value(QStringLiteral("primarata"))));
    casella(QStringLiteral("TxtNumeroRate"))->setText(intero(riga.value(QStringLiteral("Numerorate"))));
    // The successive instalments are recomputed once all three of their inputs hold this row's
    // values.
    aggiornaRateSuccessive();
    casella(QStringLiteral("TxtImportoResiduo"))
        ->setText(importo(riga.value(QStringLiteral("ImportoResiduo"))));
    for (const CasellaQuota& c : kCaselleQuote)
        casella(QLatin1String(c.nome))->setText(importo(riga.value(QLatin1String(c.colonna))));
    casella(QStringLiteral("TxtGiorniTolleranzaAggiuntivi"))
        ->setText(intero(riga.value(QStringLiteral("giornitolleranza"))));
    casella(QStringLiteral("TxtGiorniTolleranza"))
        ->setText(QString::number(common::ImpostazioniProgramma.GiorniTolleranza));
    // Reapplies which fee frame the tick box shows, using this row's instalment flag.
    ChkVisualizzaquote_Click();
}

void FrmSchedeUtenti::aggiornaRateSuccessive() {
    bool ok = false;
    // A count that does not parse is passed as 0.
    const int numero = casella(QStringLiteral("TxtNumeroRate"))->text().trimmed().toInt(&ok);
    casella(QStringLiteral("TxtRateSuccessive"))
        ->setText(subscriptions::testoRateSuccessive(
            subscriptions::leggiCasellaImporto(casella(QStringLiteral("TxtQuotaTotale"))->text()),
            subscriptions::leggiCasellaImporto(casella(QStringLiteral("TxtPrimaRata"))->text()),
            ok ? numero : 0));
}

void FrmSchedeUtenti::ChkVisualizzaquote_Click() {
    const bool spuntato = spunta(QStringLiteral("ChkVisualizzaquote"))->isChecked();
    std::optional<QSqlRecord> riga;
    // With a row shown, its instalment flag decides. If that row cannot be read, the frames stay
    // as they are. With no row shown, the flag counts as false.
    if (rigaAbbonamento() != 0 && !(riga = rigaMostrata()))
        return;
    // For example, ticked with quotarateizzata true shows only Rate; ticked with it false shows
    // only Quote; unticked shows neither.
    const bool rate = riga && platform::truthOf(riga->value(QStringLiteral("quotarateizzata")));
    cerca<QGroupBox>(QStringLiteral("FrameRate"))->setVisible(spuntato && rate);
    cerca<QGroupBox>(QStringLiteral("FrameQuote"))->setVisible(spuntato && !rate);
}

void FrmSchedeUtenti::CmdScegliAbbonamento_Click() {
    QPushButton* scegli = pulsante(QStringLiteral("CmdScegliAbbonamento"));
    auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
    // Switches between the subscription list and the choice of a new type.
    if (!m_inScelta) {
        if (nomi->count() == 0) {
            platform::msgBox(QStringLiteral("non ci sono abbonamenti definiti"));
            return;
        }
        m_inScelta = true;
        cerca<QGroupBox>(QStringLiteral("FrameAbbonamenti"))->setVisible(false);
        cerca<QGroupBox>(QStringLiteral("FrameNuovoAbbonamento"))->setVisible(true);
        // The choice starts with nothing picked and an empty text, so confirming stays disabled
        // until a type is chosen.
        nomi->setCurrentIndex(-1);
        cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"))->setCurrentIndex(-1);
        m_sceltaValida = false;
        nomi->setEditText(QString());
        pulsante(QStringLiteral("CmdConfermaSceltaAbbonamento"))->setEnabled(false);
        scegli->setText(QStringLiteral("Torna A Lista Abbonamenti"));
        cerca<QGroupBox>(QStringLiteral("FrameComandiAbbonamenti3"))->setVisible(false);
    } else {
        m_inScelta = false;
        cerca<QGroupBox>(QStringLiteral("FrameAbbonamenti"))->setVisible(true);
        cerca<QGroupBox>(QStringLiteral("FrameNuovoAbbonamento"))->setVisible(false);
        scegli->setText(QStringLiteral("Scegli Nuovo Abbonamento"));
        cerca<QGroupBox>(QStringLiteral("FrameComandiAbbonamenti3"))->setVisible(true);
    }
    // Unticking hides both fee frames through the toggled handler.
    spunta(QStringLiteral("ChkVisualizzaquote"))->setChecked(false);
}

void FrmSchedeUtenti::CmbNomeAbbonamento_Change() {
    auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
    QLineEdit* riga = nomi->lineEdit();
    QStringList voci;
    for (int i = 0; i < nomi->count(); ++i)
        voci << nomi->itemText(i);
    // cercaTipo works from the typed text and the caret position over the names combo's items.
    const subscriptions::RicercaTipo r = subscriptions::cercaTipo(voci, riga->text(), riga->cursorPosition());
    // The edit line's signals are blocked while its text, caret and selection are set.
    const QSignalBlocker blocco(riga);
    nomi->setCurrentIndex(r.indice);
    cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"))->setCurrentIndex(r.indice);
    riga->setText(r.testo);
    riga->setCursorPosition(r.cursore);
    if (r.indice >= 0)
        riga->setSelection(r.testo.size(), r.cursore - static_cast<int>(r.testo.size()));
    m_sceltaValida = r.indice >= 0;
    m_cursoreRicordato = 0;
    // What a key release does: the confirm follows whether a type is chosen.
    pulsante(QStringLiteral("CmdConfermaSceltaAbbonamento"))->setEnabled(m_sceltaValida);
}

void FrmSchedeUtenti::CmdConfermaSceltaAbbonamento_Click() {
    auto* nomi = cerca<QComboBox>(QStringLiteral("CmbNomeAbbonamento"));
    auto* numeri = cerca<QComboBox>(QStringLiteral("CmbNumeroAbbonamento"));
    if (nomi->count() == 0) {
        platform::msgBox(QStringLiteral("non ci sono abbonamenti definiti"));
        return;
    }
    // A text that names no entry never creates a row without a type.
    if (!m_sceltaValida || numeri->currentIndex() < 0 ||
        nomi->currentText() != nomi->itemText(numeri->currentIndex()))
        return;
    try {
        // The type code comes from the hidden codes combo. The member is the one shown, and the
        // new subscription starts today.
        const auto n =
            subscriptions::aggiungiAbbonamento(common::mainDatabase(), common::SocioCorrente.Codice,
                                               numeri->currentText().toLongLong(), platform::clock().today());
        if (n.esito == subscriptions::EsitoNuovoAbbonamento::GiaAttivo) {
            platform::msgBox(QStringLiteral("Abbonamento già attivo"));
            return;
        }
    } catch (const platform::DatabaseError& e) {
        riportaErrore(QStringLiteral("l'aggiunta del nuovo abbonamento"), platform::errorText(e));
        return;
    }
    // The panel is reloaded, so the new subscription appears among the tabs.
    CmdMostraAbbonamenti_Click();
}

void FrmSchedeUtenti::CmdModificaDatiAbbonamento_Click() {
    QPushButton* modifica = pulsante(QStringLiteral("CmdModificaDatiAbbonamento"));
    // The first click opens the edit; the second click saves it.
    if (!m_abbonamentoInModifica) {
        Unlock_FrameAbbonamenti();
        Unlock_FramesCosti();
        // The name and the successive instalments stay locked during the edit.
        platform::setLocked(casella(QStringLiteral("TxtNomeAbbonamento")), true);
        platform::setLocked(casella(QStringLiteral("TxtRateSuccessive")), true);
        modifica->setText(QStringLiteral("Salva dati abbonamento"));
        // Every panel button is disabled except this one, which now saves.
        DisabilitaComandiAbbonamento();
        modifica->setEnabled(true);
        QPushButton* annulla = pulsante(QStringLiteral("CmdAnnullaModificaDatiAbbonamento"));
        annulla->setVisible(true);
        annulla->setEnabled(true);
        pulsante(QStringLiteral("CmdRegitraIngresso"))->setVisible(false);
        m_abbonamentoInModifica = true;
        return;
    }
    // A failed save keeps the edit open, with the boxes as typed.
    if (SalvaDatiAbbonamento()) {
        chiudiModificaAbbonamento();
        MostraAbbonamentoSelezionato();
    }
}

void FrmSchedeUtenti::chiudiModificaAbbonamento() {
    m_abbonamentoInModifica = false;
    Lock_FrameAbbonamenti();
    Lock_FramesCosti();
    QPushButton* modifica = pulsante(QStringLiteral("CmdModificaDatiAbbonamento"));
    modifica->setText(QStringLiteral("Modifica dati abbonamento"));
    AbilitaComandiAbbonamento();
    pulsante(QStringLiteral("CmdAnnullaModificaDatiAbbonamento"))->setVisible(false);
    pulsante(QStringLiteral("CmdRegitraIngresso"))->setVisible(true);
}

void FrmSchedeUtenti::CmdAnnullaModificaDatiAbbonamento_Click() {
    chiudiModificaAbbonamento();
    MostraAbbonamentoSelezionato();
}

bool FrmSchedeUtenti::SalvaDatiAbbonamento() {
    const qint64 riga = rigaAbbonamento();
    if (riga == 0)
        return false;
    // Everything is read as the boxes' text, and leggiCaselleAbbonamento then checks and converts
    // it.
    const auto testo = [this](const char* nome) { return casella(QLatin1String(nome))->text(); };
    subscriptions::CaselleAbbonamento c;
    c.inizio = testo("TxtDataInizioAbb");
    c.fine = testo("TxtDataFineAbb");
    c.ultimoIngresso = testo("TxtDataUltimoIngresso");
    c.consentiti = testo("TxtIngressiPermessi");
    c.effettuati = testo("TxtIngressiEffettuatiPeriodo");
    c.tolleranza = testo("TxtGiorniTolleranzaAggiuntivi");
    const std::optional<QSqlRecord> mostrata = rigaMostrata();
    if (!mostrata)
        return false;
    // The instalment flag and the duration come from the stored row, not from the boxes.
    c.rateizzata = platform::truthOf(mostrata->value(QStringLiteral("quotarateizzata")));
    c.durataMesi = mostrata->value(QStringLiteral("durataabbonamento")).toInt();
    for (const CasellaQuota& q : kCaselleQuote)
        c.quote.insert(QLatin1String(q.colonna), testo(q.nome));
    c.quotaTotale = testo("TxtQuotaTotale");
    c.numeroRate = testo("TxtNumeroRate");
    c.cadenzaRate = testo("TxtCadenzaRate");
    c.primaRata = testo("TxtPrimaRata");
    const subscriptions::LetturaAbbonamento l = subscriptions::leggiCaselleAbbonamento(c);
    if (!l.errore.isEmpty()) {
        // A box that fails the check is told, and nothing is stored.
        platform::msgBox(l.errore);
        return false;
    }
    try {
        subscriptions::salvaAbbonamento(common::mainDatabase(), riga, l.valori);
    } catch (const platform::DatabaseError& e) {
        // Nothing stored: the edit stays open as typed.
        riportaErrore(QStringLiteral("il salvataggio dell'abbonamento"), platform::errorText(e));
        return false;
    }
    try {
        m_dati->AdoAbbonamentiUtenti().refresh();
        // After the reread, the control returns to the saved row.
        m_dati->AdoAbbonamentiUtenti().setBookmark(riga);
    } catch (const platform::DatabaseError& e) {
        // Stored, but not read back: the panel goes rather than show what was typed as stored.
        pannelloNonLetto(e);
        return false;
    }
    // Only the fees are reloaded here. The caller then reshows the whole row.
    CaricaQuoteAbbonamento();
    Set_Semafori();
    return true;
}

void FrmSchedeUtenti::CmdCancellaIscrizioneAbbonamento_Click() {
    const qint64 riga = rigaAbbonamento();
    if (riga == 0)
        return;
    const auto risposta = platform::msgBox(QStringLiteral("Richiesta cancellazione iscrizione abbonamento ") +
                                               casella(QStringLiteral("TxtNomeAbbonamento"))->text() +
                                               QStringLiteral(" Richiesta confermata ?"),
                                           platform::Buttons::YesNo);
    // Any answer other than Yes cancels and says so.
    if (risposta != platform::Answer::Yes) {
        platform::msgBox(QStringLiteral("Richiesta cancellazione annullata"));
        return;
    }
    try {
        subscriptions::eliminaAbbonamento(common::mainDatabase(), riga);
    } catch (const platform::DatabaseError& e) {
        riportaErrore(QStringLiteral("la cancellazione dell'abbonamento"), platform::errorText(e));
        return;
    }
    // The panel is reloaded without the deleted subscription.
    CmdMostraAbbonamenti_Click();
    spunta(QStringLiteral("ChkVisualizzaquote"))->setChecked(false);
    Set_Semafori();
}

void FrmSchedeUtenti::ChkAbbonaMentoSospeso_Click(bool spuntato) {
    const qint64 riga = rigaAbbonamento();
    if (riga == 0)
        return;
    const QDate oggi = platform::clock().today();
    try {
        // Ticking stores today as the start and keeps now as the local start.
        if (spuntato) {
            subscriptions::segnaSospensione(common::mainDatabase(), riga, oggi);
            InizioSospensione = platform::clock().now();
            return;
        }
        // The local start is read before it is cleared; its date counts the suspended days.
        const QDate inizio = InizioSospensione.date();
        subscriptions::segnaSospensione(common::mainDatabase(), riga, std::nullopt);
        InizioSospensione = QDateTime();
        // For example, a suspension started on the 10th and unticked on the 25th gives 15 days. An
        // unknown start gives 0.
        const qint64 giorni = inizio.isValid() ? inizio.daysTo(oggi) : 0;
        const QString domanda = subscriptions::domandaSospensione(giorni);
        // An empty question means there is nothing to ask about those days.
        if (domanda.isEmpty())
            return;
        if (platform::msgBox(domanda, platform::Buttons::YesNo) != platform::Answer::Yes)
            return;
        QLineEdit* fine = casella(QStringLiteral("TxtDataFineAbb"));
        if (const auto d = platform::readDayFirstDate(fine->text().trimmed()))
            fine->setText(platform::showDate(d->addDays(giorni)));
        else
            platform::msgBox(QStringLiteral("Data Fine Abbonamento non valida"));
    } catch (const platform::DatabaseError& e) {
        // Not stored: the box shows the subscription's state as the register keeps it.
        spunta(QStringLiteral("ChkAbbonaMentoSospeso"))->setChecked(!spuntato);
        riportaErrore(QStringLiteral("la sospensione dell'abbonamento"), platform::errorText(e));
    }
}

void FrmSchedeUtenti::CmdRegitraIngresso_Click() {
    const qint64 riga = rigaAbbonamento();
    if (riga == 0 || !m_dati->DataAnagrafica().hasCurrent())
        return;
    subscriptions::SocioIngresso socio;
    try {
        const platform::DataControl& anagrafica = m_dati->DataAnagrafica();
        socio.cognome = anagrafica.value(QStringLiteral("Cognome")).toString();
        socio.nome = anagrafica.value(QStringLiteral("Nome")).toString();
        socio.codiceVisivo = anagrafica.value(QStringLiteral("CodiceVisivo"));
        socio.numeroBadge = anagrafica.value(QStringLiteral("NumeroBadge")).toString();
        socio.personale = platform::truthOf(anagrafica.value(QStringLiteral("is_personale")));
    } catch (const platform::DatabaseError& e) {
        riportaErrore(QStringLiteral("la registrazione dell'ingresso"), platform::errorText(e));
        return;
    }
    bool recupero = false;
    // Staff skip the recovery question and register with recovery false.
    if (!socio.personale)
        recupero = platform::msgBox(subscriptions::kDomandaRecupero, platform::Buttons::YesNo) ==
                   platform::Answer::Yes;
    const subscriptions::Ingresso i = subscriptions::registraIngresso(common::mainDatabase(), riga, socio,
                                                                      recupero, platform::clock().now());
    // Any result other than Registrato is shown with the current time, the error number and the
    // description.
    if (i.esito != subscriptions::EsitoIngresso::Registrato) {
        platform::msgBox(platform::clock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                         QStringLiteral(" Errore ") + QString::number(i.numeroErrore) + QStringLiteral("  ") +
                         i.descrizione + QStringLiteral(" in registrazione ingresso "));
        return;
    }
    try {
        m_dati->AdoAbbonamentiUtenti().refresh();
        // After the reread, the control returns to the subscription just used.
        m_dati->AdoAbbonamentiUtenti().setBookmark(riga);
    } catch (const platform::DatabaseError& e) {
        // The entry is registered; its subscription not read back, the panel goes.
        pannelloNonLetto(e);
        return;
    }
    // The updated row (last entry, entries used) is shown again together with its lights.
    MostraAbbonamentoSelezionato();
}

void FrmSchedeUtenti::CmdTornaASchedeUtenti_Click() {
    for (const char* nome : {"FrameAbbonamenti", "FrameNuovoAbbonamento", "FrameComandiAbbonamenti2",
                             "FrameComandiAbbonamenti3"})
        cerca<QGroupBox>(QLatin1String(nome))->setVisible(false);
    // No subscription stays selected once the panel is gone.
    common::AbbonamentoSelezionato = -1;
    cerca<QTabBar>(QStringLiteral("TabAbbonamenti"))->setVisible(false);
    spunta(QStringLiteral("ChkVisualizzaquote"))->setChecked(false);
    m_pannelloAperto = false;
    m_inScelta = false;
    // The member's commands come back in place of the panel.
    m_frameComandi->setVisible(true);
}

void FrmSchedeUtenti::CmdAggiornaQuote_Click() {
    std::optional<QSqlRecord> tipo;
    try {
        // The shown subscription's own type, whatever the name combo says.
        const QVariant codice =
            m_dati->AdoAbbonamentiUtenti().hasCurrent()
                ? m_dati->AdoAbbonamentiUtenti().value(QStringLiteral("codiceabbonamento"))
                : QVariant();
        // With no current row, a null code is passed, and an empty result leads to the selection
        // message below.
        tipo = subscriptions::leggiTipo(common::mainDatabase(), codice);
    } catch (const platform::DatabaseError& e) {
        // A type that is not there is no type to take the fees from; a register that did not answer
        // leaves the fees as they are, and says why.
        if (!e.notThere()) {
            riportaErrore(QStringLiteral("l'aggiornamento delle quote"), platform::errorText(e));
            return;
        }
    }
    if (!tipo) {
        platform::msgBox(QStringLiteral("Selezionare Abbonamento"));
        return;
    }
    // Only the fee boxes change. Nothing is stored until the subscription edit is saved.
    for (const CasellaQuota& c : kCaselleQuote)
        casella(QLatin1String(c.nome))->setText(importo(tipo->value(QLatin1String(c.colonna))));
}

void FrmSchedeUtenti::Set_Semafori() {
    const QDate oggi = platform::clock().today();
    subscriptions::DatiSemafori d;
    d.fineIscrizione = casella(QStringLiteral("TxtDataFineIscrizione"))->text();
    d.certificato = spunta(QStringLiteral("CheOkCert"))->isChecked();
    d.fineCertificato = casella(QStringLiteral("TxtDataFineCer"))->text();
    d.numeroAbbonamenti = common::SocioCorrente.NumeroAbbonamenti;
    // The bookmark of the current row is taken even with the panel closed, because the walk's
    // results are matched against it.
    const qint64 mostrata =
        m_dati->AdoAbbonamentiUtenti().hasCurrent() ? m_dati->AdoAbbonamentiUtenti().bookmark() : 0;
    bool giroLetto = true;
    // The walk runs only for a known member with at least one subscription read.
    if (d.numeroAbbonamenti >= 1 && common::SocioCorrente.Codice != 0 && !m_abbonamentiIgnoti) {
        try {
            const subscriptions::GiroAbbonamenti giro = subscriptions::verificaAbbonamentiSocio(
                common::mainDatabase(), common::SocioCorrente.Codice, oggi);
            d.inRegola = giro.inRegola;
            // The entries are exhausted when the shown row is among the walk's exhausted
            // subscriptions.
            d.ingressiEsauriti =
                std::find(giro.esaurite.begin(), giro.esaurite.end(), mostrata) != giro.esaurite.end();
            // A walk that reset periods changed stored rows. With a row shown, the rows are reread
            // and the control returns to that row.
            if (!giro.azzerate.empty() && mostrata != 0) {
                // The walk wrote new periods: read them again and stand on the same subscription.
                try {
                    m_dati->AdoAbbonamentiUtenti().refresh();
                    m_dati->AdoAbbonamentiUtenti().setBookmark(mostrata);
                } catch (const platform::DatabaseError& e) {
                    pannelloNonLetto(e);
                }
            }
        } catch (const platform::DatabaseError& e) {
            // Lights over a register that did not answer say nothing of the subscriptions, and the
            // card says why once the operation is over.
            if (!e.notThere()) {
                giroLetto = false;
                riletturaFallita(platform::errorText(e),
                                 QStringLiteral("la lettura degli abbonamenti del socio"));
            }
        }
    }
    // The subscription dates count only while a row is shown. Otherwise they go in empty.
    const bool pannello = rigaAbbonamento() != 0;
    d.fineAbbonamento = pannello ? casella(QStringLiteral("TxtDataFineAbb"))->text() : QString();
    d.inizioAbbonamento = pannello ? casella(QStringLiteral("TxtDataInizioAbb"))->text() : QString();
    d.residuo = casella(QStringLiteral("TxtImportoResiduo"))->text();
    subscriptions::Semafori s = subscriptions::calcolaSemafori(d, oggi);
    // What the register did not say is shown as not known, never as none or as out of order.
    if (m_abbonamentiIgnoti || !giroLetto) {
        s.stato = Luce::Neutra;
        s.ingressi = Luce::Neutra;
    }
    // A member that was not read has no residue to show.
    if (m_socioIgnoto)
        s.residuo = Luce::Neutra;
    // A null second name drives a single light.
    const auto coppia = [this](const char* a, const char* b, Luce l) {
        accendi(luce(QLatin1String(a)), b ? luce(QLatin1String(b)) : nullptr, l);
    };
    coppia("ShapeFineiscr1", "ShapeFineiscr2", s.fineIscrizione);
    coppia("Shape5", "Shape6", s.certificato);
    coppia("ShapeStatoAbbonamenti", nullptr, s.stato);
    coppia("Shape1", "Shape4", s.ingressi);
    coppia("Shape2", "Shape3", s.fineAbbonamento);
    coppia("Shape7", "Shape8", s.inizioAbbonamento);
    coppia("ShpImportoResiduo1", "ShpImportoResiduo2", s.residuo);
}

} // namespace members
