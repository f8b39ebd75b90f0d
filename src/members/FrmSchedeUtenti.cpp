#include "FrmSchedeUtenti.h"

#include "BadgeCatalogue.h"
#include "CardMenuBar.h"
#include "CardRules.h"
#include "Form24.h"
#include "MemberRecord.h"
#include "MemberSearch.h"
#include "common/Helpers.h"
#include "common/MainWindow.h"
#include "common/MemberState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"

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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlField>
#include <QTabBar>
#include <QVBoxLayout>

namespace members {

namespace {

const QColor kRosso(255, 0, 0);
const QColor kGiallo(255, 255, 0);

const QString kAttenzione = QStringLiteral("Attenzione");

QSqlDatabase databasePrincipale() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

// The text, multi-line and combo boxes inside `contenitore` (at any depth), bound or not.
QList<QWidget*> caselle(const QWidget* contenitore) {
    QList<QWidget*> trovate;
    for (QWidget* w : contenitore->findChildren<QWidget*>()) {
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
    setFixedSize(14, 14);
}

void Semaforo::setColore(const QColor& colore) {
    if (colore == m_colore)
        return;
    m_colore = colore;
    update();
}

void Semaforo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_colore);
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

// ---- Construction -------------------------------------------------------------------------------

FrmSchedeUtenti* schedaSoci() {
    return platform::Forms::find<FrmSchedeUtenti>(QLatin1String(FrmSchedeUtenti::kName));
}

FrmSchedeUtenti::FrmSchedeUtenti() : platform::Form(QLatin1String(kName)) {
    setWindowTitle(QStringLiteral("Gestione Soci"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const auto nuovoControllo = [this](const char* name) {
        auto* c = new platform::DataControl(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_dataAnagrafica = nuovoControllo("DataAnagrafica");
    m_adoAbbonamentiUtenti = nuovoControllo("AdoAbbonamentiUtenti");
    m_dataAbbonamenti = nuovoControllo("DataAbbonamenti");
    m_dataPagamenti_1 = nuovoControllo("DataPagamenti_1");
    m_dataPagamenti_1Sel = nuovoControllo("DataPagamenti_1Sel");
    m_dataPagamenti2 = nuovoControllo("DataPagamenti2");
    m_dataReport = nuovoControllo("DataReport");
    m_dataToReport = nuovoControllo("DataToReport");
    m_dataBadges = nuovoControllo("DataBadges");
    m_dataNumeroCodice = nuovoControllo("DataNumeroCodice");
    m_dataPrepagato = nuovoControllo("DataPrepagato");
    m_dataAnaDefault = nuovoControllo("DataAnaDefault");
    m_report1 = new platform::ReportControl(this);
    m_report1->setObjectName(QStringLiteral("Report1"));

    auto* principale = new QVBoxLayout(this);
    principale->setContentsMargins(6, 4, 6, 6);
    costruisciMenu();
    principale->setMenuBar(m_menu);

    auto* corpo = new QHBoxLayout;
    principale->addLayout(corpo);
    auto* sinistra = new QVBoxLayout;
    auto* destra = new QVBoxLayout;
    corpo->addLayout(sinistra, 3);
    corpo->addLayout(destra, 1);
    costruisciSchedaSocio(sinistra);

    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("Picture1"));
    m_foto->setFixedSize(180, 220);
    m_foto->setFrameShape(QFrame::StyledPanel);
    m_foto->setAlignment(Qt::AlignCenter);
    destra->addWidget(m_foto, 0, Qt::AlignHCenter);
    costruisciPannelloAbbonamenti(destra);
    destra->addStretch(1);

    connect(m_dataAnagrafica, &platform::DataControl::repositioned, this, [this] { riposizionato(); });
    connect(spunta(QStringLiteral("CheOkCert")), &QCheckBox::toggled, this, [this] { Set_Semafori(); });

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
    const auto testo = [f](const char* name, const char* campo, int massimo,
                           platform::FieldKind tipo = platform::FieldKind::Text) {
        auto* e = new QLineEdit(f);
        e->setObjectName(QLatin1String(name));
        platform::bindField(e, QLatin1String(campo), tipo);
        if (massimo > 0)
            e->setMaxLength(massimo);
        return e;
    };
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
    int r = 0;
    const auto etichetta = [f, griglia](int riga, int colonna, const QString& caption) {
        griglia->addWidget(new QLabel(caption, f), riga, colonna);
    };

    auto* codice = testo("TxtCodiceVisivo", "CodiceVisivo", 10);
    codice->setEnabled(false);
    etichetta(r, 0, QStringLiteral("Codice :"));
    griglia->addWidget(codice, r, 1);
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
    rigaCertificato->addWidget(check("CheOkCert", "OkCertificato", QStringLiteral("Presente")));
    griglia->addLayout(rigaCertificato, r, 1);
    etichetta(r, 2, QStringLiteral("Scadenza certificato :"));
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
    rigaStato->addWidget(new Semaforo(QStringLiteral("ShapeStatoAbbonamenti"), f));
    rigaStato->addStretch(1);
    griglia->addLayout(rigaStato, r++, 3);

    etichetta(r, 0, QStringLiteral("Note :"));
    auto* note = new QPlainTextEdit(f);
    note->setObjectName(QStringLiteral("TxtNote"));
    platform::setDataField(note, QStringLiteral("NoteParticolari"));
    note->setFixedHeight(70);
    griglia->addWidget(note, r++, 1, 1, 3);
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(3, 1);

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
    pulsante(QStringLiteral("CmdPagamento"))->setVisible(false);

    connect(pulsante(QStringLiteral("CmdIscrizione")), &QPushButton::clicked, this,
            [this] { CmdIscrizione_Click(); });
    connect(pulsante(QStringLiteral("CmdSalvaNuovo")), &QPushButton::clicked, this,
            [this] { CmdSalvaNuovo_Click(); });
    connect(pulsante(QStringLiteral("CmdModificaDati")), &QPushButton::clicked, this,
            [this] { CmdModificaDati_Click(); });
    connect(pulsante(QStringLiteral("Command3")), &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(pulsante(QStringLiteral("CmdRicercaIscritto")), &QPushButton::clicked, this,
            [this] { CmdRicercaIscritto_Click(); });
    connect(pulsante(QStringLiteral("CmdEsci")), &QPushButton::clicked, this, [this] { CmdEsci_Click(); });
    for (const char* porta : {"CmdRicercaParametrica", "CmdStampaIscritti"})
        connect(pulsante(QLatin1String(porta)), &QPushButton::clicked, this,
                [this, porta] { eseguiVoceScheda(*this, QLatin1String(porta)); });

    // The navigation arrows of the member control.
    auto* navigazione = new QWidget(frame);
    navigazione->setObjectName(QStringLiteral("DataAnagrafica"));
    auto* riga = new QHBoxLayout(navigazione);
    riga->setContentsMargins(0, 0, 0, 0);
    const auto freccia = [navigazione, riga](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, navigazione);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(36);
        riga->addWidget(b);
        return b;
    };
    auto* primo = freccia("DataAnagraficaPrimo", QStringLiteral("|<"));
    auto* precedente = freccia("DataAnagraficaPrecedente", QStringLiteral("<"));
    auto* didascalia = new QLabel(QStringLiteral("  Scorri Soci"), navigazione);
    didascalia->setAlignment(Qt::AlignCenter);
    riga->addWidget(didascalia, 1);
    auto* successivo = freccia("DataAnagraficaSuccessivo", QStringLiteral(">"));
    auto* ultimo = freccia("DataAnagraficaUltimo", QStringLiteral(">|"));
    connect(primo, &QPushButton::clicked, this, [this] { m_dataAnagrafica->moveFirst(); });
    connect(ultimo, &QPushButton::clicked, this, [this] { m_dataAnagrafica->moveLast(); });
    // The arrows stop at either end of the register.
    connect(precedente, &QPushButton::clicked, this, [this] {
        if (m_dataAnagrafica->position() > 0)
            m_dataAnagrafica->movePrevious();
    });
    connect(successivo, &QPushButton::clicked, this, [this] {
        if (m_dataAnagrafica->position() < m_dataAnagrafica->recordCount() - 1)
            m_dataAnagrafica->moveNext();
    });
    connect(m_dataAnagrafica, &platform::DataControl::enabledChanged, navigazione, &QWidget::setEnabled);

    auto* basso = new QHBoxLayout;
    basso->addWidget(navigazione, 1);
    auto* prepagato = new QGroupBox(frame);
    prepagato->setObjectName(QStringLiteral("FramePrepagato"));
    auto* rigaPrepagato = new QHBoxLayout(prepagato);
    rigaPrepagato->addWidget(new QLabel(QStringLiteral("Valore prepagato"), prepagato));
    auto* valore = new QLabel(prepagato);
    valore->setObjectName(QStringLiteral("LblValorePrepagato"));
    rigaPrepagato->addWidget(valore);
    prepagato->setVisible(false);
    basso->addWidget(prepagato);
    layout->addLayout(basso);
}

void FrmSchedeUtenti::costruisciPannelloAbbonamenti(QVBoxLayout* colonna) {
    // The subscription panel and the fee frames stay hidden until the panel's commands show them.
    auto* schede = new QTabBar(this);
    schede->setObjectName(QStringLiteral("TabAbbonamenti"));
    schede->setVisible(false);
    colonna->addWidget(schede);

    const auto cornice = [this, colonna](const char* name, const QString& caption) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QLatin1String(name));
        g->setVisible(false);
        colonna->addWidget(g);
        return g;
    };
    const auto testo = [](QWidget* parent, QGridLayout* griglia, int riga, const QString& caption,
                          const char* name, const char* campo,
                          platform::FieldKind tipo = platform::FieldKind::Text) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        if (*campo)
            platform::bindField(e, QLatin1String(campo), tipo);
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
    auto* permessi = testo(abbonamenti, g, r, QString(), "TxtIngressiPermessi", "IngressiConsentitiPeriodo");
    auto* lbl = new QLabel(QStringLiteral("Ingressi Permessi :"), abbonamenti);
    lbl->setObjectName(QStringLiteral("LblIngressiPermessi"));
    g->addWidget(lbl, r++, 0);
    auto* illimitati = new QLineEdit(abbonamenti);
    illimitati->setObjectName(QStringLiteral("TxtIllimitati"));
    illimitati->setVisible(false);
    Q_UNUSED(permessi);
    testo(abbonamenti, g, r++, QStringLiteral("Ingressi Utilizzatii :"), "TxtIngressiEffettuatiPeriodo",
          "IngressiEffettuatiPeriodo");
    auto* tolleranza =
        testo(abbonamenti, g, r++, QStringLiteral("Giorni Tolleranza Normali"), "TxtGiorniTolleranza", "");
    tolleranza->setMaxLength(4);
    auto* aggiuntivi = testo(abbonamenti, g, r++, QStringLiteral("Giorni Tolleranza Aggiuntivi"),
                             "TxtGiorniTolleranzaAggiuntivi", "giornitolleranza");
    aggiuntivi->setMaxLength(4);
    testo(abbonamenti, g, r++, QStringLiteral("Residuo da pagare"), "TxtImportoResiduo", "");
    auto* sospeso = new QCheckBox(QStringLiteral("Abbonamento Sospeso"), abbonamenti);
    sospeso->setObjectName(QStringLiteral("ChkAbbonaMentoSospeso"));
    g->addWidget(sospeso, r++, 0, 1, 2);
    auto* quote = new QCheckBox(QStringLiteral("Visualizza quote"), abbonamenti);
    quote->setObjectName(QStringLiteral("ChkVisualizzaquote"));
    g->addWidget(quote, r++, 0, 1, 2);
    auto* luci = new QHBoxLayout;
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape7", "Shape8", "ShpImportoResiduo1",
                             "ShpImportoResiduo2"})
        luci->addWidget(new Semaforo(QLatin1String(name), abbonamenti));
    g->addLayout(luci, r++, 0, 1, 2);

    QGroupBox* nuovo = cornice("FrameNuovoAbbonamento", QStringLiteral("Scegli nuovo abbonamento"));
    auto* n = new QGridLayout(nuovo);
    n->addWidget(new QLabel(QStringLiteral("Abbonamento/Attività:"), nuovo), 0, 0);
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
    for (const auto& [name, caption] :
         {std::pair{"Command10", "Seleziona"}, std::pair{"Command11", "Fasce "}}) {
        auto* b = new QPushButton(QLatin1String(caption), nuovo);
        b->setObjectName(QLatin1String(name));
        b->setVisible(false);
    }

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
    bottone(comandi3, c3, "CmdModificaDatiAbbonamento", "Modifica dati abbonamento");
    bottone(comandi3, c3, "CmdCancellaIscrizioneAbbonamento", "Cancella Abbonamento");
    bottone(comandi3, c3, "CmdAnnullaModificaDatiAbbonamento", "Annulla Modifica")->setVisible(false);

    QGroupBox* frameQuote = cornice("FrameQuote", QStringLiteral("Quote"));
    auto* q = new QGridLayout(frameQuote);
    testo(frameQuote, q, 0, QStringLiteral("Quota mensile"), "TxtQuotaMensile", "");
    testo(frameQuote, q, 1, QStringLiteral("Ingresso giornaliero"), "TxtIngressoGiornaliero", "");
    auto* standard = new QPushButton(QStringLiteral("Quote Standard"), frameQuote);
    standard->setObjectName(QStringLiteral("CmdAggiornaQuote"));
    q->addWidget(standard, 2, 0, 1, 2);
    cornice("FrameRate", QStringLiteral("Rate"));
}

void FrmSchedeUtenti::costruisciMenu() {
    m_menu = creaMenuScheda(*this);
}

// ---- Small accessors ----------------------------------------------------------------------------

QPushButton* FrmSchedeUtenti::pulsante(const QString& name) const {
    return findChild<QPushButton*>(name);
}
QLineEdit* FrmSchedeUtenti::casella(const QString& name) const {
    return findChild<QLineEdit*>(name);
}
QCheckBox* FrmSchedeUtenti::spunta(const QString& name) const {
    return findChild<QCheckBox*>(name);
}
Semaforo* FrmSchedeUtenti::luce(const QString& name) const {
    return findChild<Semaforo*>(name);
}

// ---- Load and activation ------------------------------------------------------------------------

void FrmSchedeUtenti::ApriDB() {
    m_adoAbbonamentiUtenti->setConnection(QLatin1String(common::kMainConnection));
    m_adoAbbonamentiUtenti->setRecordSource(
        QStringLiteral("select * from Abbonamenticlienti  order by codicecliente, nomeabbonamento"));
    // Not read here: every member load points the control at that member's rows and reads them.
}

void FrmSchedeUtenti::onLoad() {
    ApriDB();
    Lock_FrameAbbonamenti();

    const QString principale = QLatin1String(common::kMainConnection);
    const QString report = QLatin1String(common::kReportsConnection);
    const auto imposta = [](platform::DataControl* c, const QString& connessione, const QString& origine) {
        c->setConnection(connessione);
        if (!origine.isEmpty())
            c->setRecordSource(origine);
    };
    imposta(m_dataAnagrafica, principale, QStringLiteral("Anagrafica"));
    imposta(m_dataAbbonamenti, principale,
            QStringLiteral("SELECT * FROM Abbonamenti ORDER BY NOMEABBONAMENTO"));
    imposta(m_dataPagamenti_1, principale,
            QStringLiteral(
                "select * from pagamenti_1 where Ricevutaannullata = false order by data, cognome,nome"));
    imposta(m_dataPagamenti_1Sel, principale, QStringLiteral("pagamenti_1"));
    imposta(m_dataPagamenti2, report, QStringLiteral("pagamenti2"));
    imposta(m_dataReport, principale, QString());
    imposta(m_dataToReport, report, QString());
    imposta(m_dataBadges, principale, QStringLiteral("select * from catalogo_badge order by num_badge"));
    imposta(m_dataNumeroCodice, principale, QStringLiteral("numero_codice"));
    imposta(m_dataPrepagato, principale, QStringLiteral("prepagato"));
    imposta(m_dataAnaDefault, principale, QStringLiteral("AnagDefault"));

    rinfrescaSenzaErrori(*m_dataAnaDefault);

    // The subscription types, name and code item for item.
    auto* nomi = findChild<QComboBox*>(QStringLiteral("CmbNomeAbbonamento"));
    auto* numeri = findChild<QComboBox*>(QStringLiteral("CmbNumeroAbbonamento"));
    rinfrescaSenzaErrori(*m_dataAbbonamenti);
    while (m_dataAbbonamenti->hasCurrent()) {
        nomi->addItem(m_dataAbbonamenti->value(QStringLiteral("NomeAbbonamento")).toString().trimmed());
        numeri->addItem(m_dataAbbonamenti->value(QStringLiteral("CodiceAbbonamento")).toString());
        m_dataAbbonamenti->moveNext();
    }
    nomi->setCurrentIndex(-1);
    numeri->setCurrentIndex(-1);

    rinfrescaSenzaErrori(*m_dataAnagrafica); // its reposition loads the first member
    consulta();
    common::CentraForm(*this);
}

void FrmSchedeUtenti::onActivate() {
    applicaRegoleAttivazione();
}

void FrmSchedeUtenti::applicaRegoleAttivazione() {
    const common::Impostazioni& s = common::ImpostazioniProgramma;
    const auto voce = [this](const char* name) {
        return m_menu->findChild<QAction*>(QString::fromUtf8(name));
    };
    voce("mnusocinonattivi")->setVisible(s.Inattivi);
    for (const char* name : {"carta_chip", "visioneprepagato", "prepagato"})
        voce(name)->setEnabled(s.Chip);
    voce("strisciata")->setEnabled(s.MagneticaStrisciata);
    voce("imbocco")->setEnabled(s.MagneticaImbocco);
    voce("mnuPrintReceipt")->setEnabled(false);
}

// ---- Lock and enable family ---------------------------------------------------------------------

void FrmSchedeUtenti::DisabilitaMenù() {
    for (QAction* a : m_menu->findChildren<QAction*>())
        a->setEnabled(false);
}

void FrmSchedeUtenti::AbilitaMenù() {
    for (QAction* a : m_menu->findChildren<QAction*>())
        a->setEnabled(true);
    // The settings still decide the chip, prepaid and magnetic-card entries.
    applicaRegoleAttivazione();
}

void FrmSchedeUtenti::Set_Semafori() {
    // The lights' colours follow the member's dates and subscriptions; the rules that judge them
    // are kept with the status lights.
}

void FrmSchedeUtenti::DisabilitaComandiAnagrafica() {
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
    for (const char* frame : {"FrameComandiAbbonamenti2", "FrameComandiAbbonamenti3"})
        for (QPushButton* b :
             scheda->findChild<QGroupBox*>(QLatin1String(frame))->findChildren<QPushButton*>())
            b->setEnabled(abilitati);
}

// Locks or unlocks every text box of a frame.
void bloccaTesti(QGroupBox* frame, bool bloccati) {
    for (QLineEdit* e : frame->findChildren<QLineEdit*>())
        platform::setLocked(e, bloccati);
}

void bloccaFramesCosti(QWidget* scheda, bool bloccati) {
    for (const char* name : {"FrameQuote", "FrameRate"}) {
        auto* frame = scheda->findChild<QGroupBox*>(QLatin1String(name));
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
    bloccaTesti(findChild<QGroupBox*>(QStringLiteral("FrameAbbonamenti")), true);
}

void FrmSchedeUtenti::Unlock_FrameAbbonamenti() {
    bloccaTesti(findChild<QGroupBox*>(QStringLiteral("FrameAbbonamenti")), false);
}

void FrmSchedeUtenti::FrameAnagrafica_Locked() {
    bloccaAnagrafica(true);
}

void FrmSchedeUtenti::bloccaAnagrafica(bool bloccata) {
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
    m_modo = modo;
    const AspettoModo& a = aspettoModo(modo);
    QPushButton* iscrizione = pulsante(QStringLiteral("CmdIscrizione"));
    iscrizione->setText(a.didascaliaIscrizione);
    iscrizione->setEnabled(true);
    QPushButton* modifica = pulsante(QStringLiteral("CmdModificaDati"));
    modifica->setText(a.didascaliaModifica);
    modifica->setEnabled(a.modificaAttivo);
    pulsante(QStringLiteral("CmdSalvaNuovo"))->setEnabled(a.salvaNuovoAttivo);
    for (const char* name : kComandiSocio)
        pulsante(QLatin1String(name))->setEnabled(a.comandiSocioAttivi);
    for (const char* name : kComandiGenerali)
        pulsante(QLatin1String(name))->setEnabled(a.comandiGeneraliAttivi);
    m_dataAnagrafica->setEnabled(a.navigazioneAttiva);
    if (a.menuAttivo)
        AbilitaMenù();
    else
        DisabilitaMenù();
    bloccaAnagrafica(a.caselleBloccate);
    if (!a.caselleBloccate)
        platform::setLocked(casella(QStringLiteral("TxtImportoResiduo")), true);
    findChild<QGroupBox*>(QStringLiteral("FrameQuote"))->setEnabled(a.quoteAttive);
    if (!a.quoteAttive)
        findChild<QGroupBox*>(QStringLiteral("FrameRate"))->setEnabled(false);
    pulsante(QStringLiteral("CmdAggiornaQuote"))->setVisible(a.quoteAttive);
    for (const char* name : {"Command10", "Command11"})
        pulsante(QLatin1String(name))->setEnabled(a.selezioneAttiva);
}

void FrmSchedeUtenti::consulta() {
    const ModoScheda modo = modoConsultazione(m_dataAnagrafica->recordCount());
    applicaModo(modo);
    if (modo == ModoScheda::Vuota)
        PulisciScheda();
}

// ---- The member record --------------------------------------------------------------------------

void FrmSchedeUtenti::riposizionato() {
    if (m_dataAnagrafica->hasCurrent() && !common::AggiornamentoSchedaSospeso) {
        CaricaSchedaSocio();
        Set_Semafori();
    }
    findChild<QGroupBox*>(QStringLiteral("FramePrepagato"))->setVisible(false);
}

void FrmSchedeUtenti::CaricaSchedaSocio() {
    if (!m_dataAnagrafica->hasCurrent())
        return;
    const QSqlRecord riga = m_dataAnagrafica->record();
    platform::loadFields(m_frameAnagrafica, riga);
    const SocioCaricato caricato = caricaSocio(riga, *m_adoAbbonamentiUtenti);
    caricaFoto(casella(QStringLiteral("TxtCodiceVisivo"))->text());

    common::SocioAttività = caricato.socio.Codice;
    common::AbbonamentoAttività = findChild<QComboBox*>(QStringLiteral("CmbNomeAbbonamento"))->currentText();
    common::SocioCorrente = caricato.socio;
    common::AbbonamentoSelezionato = caricato.abbonamentoSelezionato;
}

void FrmSchedeUtenti::caricaFoto(const QString& codiceVisivo) {
    m_foto->clear();
    bool ok = false;
    const qint64 numero = codiceVisivo.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    QString cartella = common::ImpostazioniProgramma.Foto;
    if (cartella.isEmpty())
        cartella = platform::programFolder();
    // Most members have no photo: one look at the folder, rather than the image loader's several.
    const QString percorso = QDir(cartella).filePath(QStringLiteral("foto%1.jpg").arg(numero));
    QPixmap foto;
    if (QFileInfo::exists(percorso) && foto.load(percorso))
        m_foto->setPixmap(foto.scaled(m_foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmSchedeUtenti::PulisciScheda() {
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4"})
        luce(QLatin1String(name))->setColore(kRosso);
    for (const char* name : {"Shape5", "Shape6"}) {
        luce(QLatin1String(name))->setVisible(false);
        luce(QLatin1String(name))->setColore(kRosso);
    }
    for (QWidget* w : caselle(this))
        platform::setControlText(w, QString());
    for (QCheckBox* c : findChildren<QCheckBox*>())
        c->setChecked(false);
    m_foto->clear();
    // A cleared card shows nobody: the commands that read the current member find none.
    common::SocioCorrente = {};
    common::AbbonamentoSelezionato = -1;
}

void FrmSchedeUtenti::PreparaNuovaScheda(qint32 codiceVisivo, int numeroBadge) {
    luce(QStringLiteral("ShapeStatoAbbonamenti"))->setColore(kGiallo);
    const QSqlRecord predefiniti = m_dataAnaDefault->hasCurrent() ? m_dataAnaDefault->record() : QSqlRecord();
    platform::setFields(this,
                        valoriNuovaScheda(codiceVisivo, numeroBadge, platform::clock().today(), predefiniti));
    for (const char* name : {"TxtQuotaMensile", "TxtIngressoGiornaliero", "CmbNomeAbbonamento"})
        platform::setControlText(findChild<QWidget*>(QLatin1String(name)), QString());
    InizioSospensione = platform::clock().now();
    spunta(QStringLiteral("ChkAbbonaMentoSospeso"))->setChecked(false);
    m_foto->clear();
    platform::clock().processEvents();
}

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

bool FrmSchedeUtenti::controlla_socio(const QString& cognome, const QString& nome,
                                      const QString& dataNascita) {
    const std::optional<QString> data = dataPerArchivio(dataNascita);
    return cercaSocio(databasePrincipale(), cognome.trimmed(), nome.trimmed(),
                      data ? QVariant(*data) : QVariant())
        .has_value();
}

// ---- Badge catalogue ----------------------------------------------------------------------------

int FrmSchedeUtenti::TrovaPrimoBadgeLibero() {
    mostraAttesa(100);
    std::optional<int> libero;
    try {
        libero = primoBadgeLibero(databasePrincipale());
    } catch (const platform::DatabaseError&) {
        chiudiAttesa();
        throw; // the command that asked stops and reports it
    }
    chiudiAttesa();
    if (!libero) {
        platform::msgBox(
            QStringLiteral(
                "Tutti i numeri di badge sono assegnati: il nuovo socio riceve 0000 (nessuna carta)."),
            platform::Buttons::Ok, platform::Icon::Information, kAttenzione);
        return 0;
    }
    return *libero;
}

bool FrmSchedeUtenti::VerificaBadgeAssegnato() {
    const int numero = valoreBadge(casella(QStringLiteral("TxtNumeroBadge"))->text());
    if (numero == 0 || !badgeAssegnato(databasePrincipale(), numero))
        return false;
    chiudiAttesa();
    avvisaBadgeAssegnato();
    return true;
}

void FrmSchedeUtenti::avvisaBadgeAssegnato() {
    platform::msgBox(QStringLiteral("Il numero di badge è già stato assegnato."), platform::Buttons::Ok,
                     platform::Icon::Exclamation, kAttenzione);
}

void FrmSchedeUtenti::LiberaNumeroBadge(int numero) {
    liberaBadge(databasePrincipale(), numero);
    rinfrescaSenzaErrori(*m_dataBadges);
}

// ---- Commands -----------------------------------------------------------------------------------

void FrmSchedeUtenti::CmdIscrizione_Click() {
    QPushButton* b = pulsante(QStringLiteral("CmdIscrizione"));
    b->setEnabled(false);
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
        common::SospensioneAggiornamento sospeso;
        int badge = 0;
        qint32 codice = 0;
        try {
            codice = ultimoCodiceVisivo(databasePrincipale()) + 1;
            badge = TrovaPrimoBadgeLibero();
        } catch (const platform::DatabaseError& e) {
            riportaErrore(QStringLiteral("la preparazione della scheda del nuovo socio"),
                          platform::errorText(e));
            return;
        }
        ProssimoCodiceVisivo = codice;
        applicaModo(ModoScheda::NuovoIscritto);
        PreparaNuovaScheda(ProssimoCodiceVisivo, badge);
    }
    for (const char* name : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6"})
        luce(QLatin1String(name))->setColore(kRosso);
    casella(QStringLiteral("TxtCognome"))->setFocus();
}

void FrmSchedeUtenti::annullaIscrizione() {
    rinfrescaSenzaErrori(*m_dataAnagrafica); // its reposition loads the first member
    consulta();
}

void FrmSchedeUtenti::annullaModifica() {
    chiudiAttesa();
    applicaModo(ModoScheda::Consultazione);
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::CmdSalvaNuovo_Click() {
    if (!ControllaDatiAnagrafici())
        return;
    mostraAttesa(1000);
    common::SospensioneAggiornamento sospeso;
    const QSqlDatabase db = databasePrincipale();
    const QVariantMap campi = campiDaSalvare();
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
    rinfrescaSenzaErrori(*m_dataBadges);
    rinfrescaSenzaErrori(*m_dataNumeroCodice);
    try {
        m_dataAnagrafica->refresh();
        m_dataAnagrafica->setBookmark(salvato.codice);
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

void FrmSchedeUtenti::CmdModificaDati_Click() {
    if (m_modo == ModoScheda::Consultazione)
        iniziaModifica();
    else if (m_modo == ModoScheda::Modifica)
        salvaDati();
}

void FrmSchedeUtenti::iniziaModifica() {
    if (!m_dataAnagrafica->hasCurrent())
        return;
    m_codiceInModifica = m_dataAnagrafica->value(QStringLiteral("Codice")).toLongLong();
    CaricaSchedaSocio();
    Set_Semafori();
    BadgePrecedente = valoreBadge(casella(QStringLiteral("TxtNumeroBadge"))->text());
    applicaModo(ModoScheda::Modifica);
}

void FrmSchedeUtenti::salvaDati() {
    if (!ControllaDatiAnagrafici())
        return;
    mostraAttesa(1000);
    auto* badge = casella(QStringLiteral("TxtNumeroBadge"));
    badge->setText(formattaBadge(badge->text().trimmed()));
    const Salvataggio salvato =
        salvaSchedaModificata(databasePrincipale(), m_codiceInModifica, campiDaSalvare(), BadgePrecedente);
    if (salvato.esito == EsitoSalvataggio::Fallito) {
        chiudiAttesa();
        riportaErrore(QStringLiteral("il salvataggio delle modifiche al socio"), salvato.errore);
        return;
    }
    rinfrescaSenzaErrori(*m_dataBadges);
    if (salvato.esito == EsitoSalvataggio::BadgeAssegnato) {
        chiudiAttesa();
        avvisaBadgeAssegnato();
        return;
    }
    chiudiAttesa();
    applicaModo(ModoScheda::Consultazione);
    try {
        common::SospensioneAggiornamento sospeso;
        m_dataAnagrafica->refresh();
        m_dataAnagrafica->setBookmark(m_codiceInModifica);
    } catch (const std::exception& e) {
        riportaErrore(QStringLiteral("il salvataggio delle modifiche al socio"), platform::errorText(e));
        return;
    }
    rinfrescaSenzaErrori(*m_dataAbbonamenti);
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::Command3_Click() {
    if (!m_dataAnagrafica->hasCurrent())
        return;
    FrameAnagrafica_Locked();
    const qint64 codice = m_dataAnagrafica->value(QStringLiteral("Codice")).toLongLong();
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
            eliminaSocio(databasePrincipale(), codice);
        } catch (const std::exception& e) {
            chiudiAttesa();
            riportaErrore(QStringLiteral("l'eliminazione del socio"), platform::errorText(e));
        }
        for (platform::DataControl* c : {m_dataBadges, m_dataPrepagato, m_dataPagamenti_1})
            rinfrescaSenzaErrori(*c);
        {
            // The card is loaded once, below, on whichever member the control then stands.
            common::SospensioneAggiornamento sospeso;
            const platform::DataControl::Bookmark prima = codice;
            rinfrescaSenzaErrori(*m_dataAnagrafica);
            try {
                m_dataAnagrafica->setBookmark(prima); // still there when the delete failed
            } catch (const platform::DatabaseError&) {
                rinfrescaSenzaErrori(*m_dataAnagrafica);
            }
        }
        chiudiAttesa();
    }
    // The main window keeps its own view of the transits and of the register.
    if (common::FinestraPrincipale* principale = common::principale()) {
        for (platform::DataControl* c : {principale->data2(), principale->dataAnagrafica()})
            if (c)
                rinfrescaSenzaErrori(*c);
    }
    consulta();
    if (m_modo == ModoScheda::Consultazione) {
        CaricaSchedaSocio();
        Set_Semafori();
    }
}

void FrmSchedeUtenti::CmdRicercaIscritto_Click() {
    if (!m_dataAnagrafica->hasCurrent())
        return;
    common::SospensioneAggiornamento sospeso;
    FrameAnagrafica_Locked();
    const platform::DataControl::Bookmark prima = m_dataAnagrafica->bookmark();

    const std::optional<QString> risposta = platform::inputBox(
        QStringLiteral("Inserire il cognome o il numero di carta del socio da ricercare :"),
        QStringLiteral("Ricerca"), QString());
    const std::optional<RicercaSocio> ricerca = risposta ? interpretaRicerca(*risposta) : std::nullopt;
    if (!ricerca)
        return;

    bool trovato = false;
    try {
        if (const std::optional<qint64> codice = cercaPrimoSocio(databasePrincipale(), *ricerca)) {
            m_dataAnagrafica->setBookmark(*codice);
            trovato = true;
        }
    } catch (const platform::DatabaseError&) {
        // A member the control does not hold yet is not shown: the search reports no match.
    }
    if (!trovato) {
        platform::msgBox(ricerca->messaggioNessuno, platform::Buttons::Ok, platform::Icon::Critical,
                         kAttenzione);
        try {
            m_dataAnagrafica->setBookmark(prima);
        } catch (const platform::DatabaseError&) {
            rinfrescaSenzaErrori(*m_dataAnagrafica);
        }
    }
    CaricaSchedaSocio();
    Set_Semafori();
}

void FrmSchedeUtenti::CmdEsci_Click() {
    // The card is destroyed on the way out, so the rest runs once this click has returned.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            const QString nomePrincipale = QLatin1String(common::kFinestraPrincipale);
            platform::Form* principale = platform::Forms::find(nomePrincipale);
            if (principale)
                principale->setEnabled(true);
            platform::Forms::unload(QLatin1String(FrmSchedeUtenti::kName));
            if (!principale) {
                QCoreApplication::quit();
                return;
            }
            platform::Forms::show(nomePrincipale);
            platform::clock().processEvents();
            platform::clock().pause(1000);
            platform::Forms::unload(nomePrincipale); // its unload ends the program
        },
        Qt::QueuedConnection);
}

void FrmSchedeUtenti::closeEvent(QCloseEvent* e) {
    // The program's own unload never comes through here; a close asked from outside is the exit.
    e->ignore();
    CmdEsci_Click();
}

// ---- Failures -----------------------------------------------------------------------------------

void FrmSchedeUtenti::riportaErrore(const QString& operazione, const QString& motivo) {
    platform::showFailure(operazione, motivo);
}

void FrmSchedeUtenti::rinfrescaSenzaErrori(platform::DataControl& controllo) {
    try {
        controllo.refresh();
    } catch (const platform::DatabaseError&) {
        // A table another part of the program has not created yet leaves its control empty.
    }
}

} // namespace members
