/*
 * Edits the catalogue of subscription types: each type's name, fees or instalment plan, the areas
 * whose readers admit it, its linked activities and its entry limits. A data control reads the
 * Abbonamenti table in name order, and its repositioned signal fills the boxes through
 * MostraAbbonamento whenever the window is in consultation and no refresh or edit is under way.
 * The buttons move the window between the consultation, new and edit modes through applicaModo,
 * and the same buttons cancel the edit. Command3 deletes in consultation and saves otherwise.
 * After each change posizionaSu rereads the catalogue and mostraOChiudi shows the result. A failed
 * read closes the window through chiudi, and onUnload then decides whether the members' card must
 * reload its subscription lists.
 */
#include "FrmAbbonamenti.h"

#include "activities/ModAttivita.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/DataNavigator.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberedError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace subscriptions {

namespace {

using platform::Money;

// The eight fee boxes with their captions, in the order the frame shows them.
struct CasellaQuota {
    // Object name of the fee box, used both when the box is created and when casella looks it up;
    // didascalia is its label and is also handed to leggiCaselleTipo with the box's text.
    const char* nome;
    const char* didascalia;
};
// The index is shared: MostraAbbonamento pairs entry i with the i-th stored fee field, and
// tipoDallaFinestra fills quote[i] in the same order. The layout puts entry i at row i % 4, in
// label column (i / 4) * 2. For example, entry 5 ("Nove Mesi") lands in row 1, with its label in
// column 2 and its box in column 3.
constexpr CasellaQuota kQuote[] = {
    {"TxtQuotaMensile", "Mensile"},         {"TxtQuotaBimestrale", "Bimestrale"},
    {"TxtQuotaTrimestrale", "Trimestrale"}, {"TxtQuotaQuadrimestrale", "Quadrimestrale"},
    {"TxtQuotaSemestrale", "Semestrale"},   {"TxtQuotaNoveMesi", "Nove Mesi"},
    {"TxtQuotaAnnuale", "Annuale"},         {"TxtGiornaliero", "Ingresso Giornaliero"},
};
// Counted on the trimmed text. A box holding "123456,78" (9 characters) refuses any further key
// but backspace, while a longer text set from code stays whole.
constexpr int kLunghezzaQuota = 9;
// tipoDallaFinestra starts collecting reader codes after these rows, and List1_Click refuses to
// remove them.
constexpr int kRigheIntestazione = 2; // "Aree selezionate" and an empty row
// AggiornalistaPeriodi lists these rows in this order, and MostraAbbonamento matches the stored
// period against their texts by prefix; a "Turno" row follows only when the type has linked
// activities.
const char* const kPeriodi[] = {"Durata Abbonamento", "Mese", "Settimana", "Giorno"};

// Gives the accented object names and captions (such as "LstAttività") their UTF-8 reading, so
// lookups match the names set at creation.
QString u(const char* testo) {
    return QString::fromUtf8(testo);
}

// Caption for a combo row; row i shows i + 1 months (row 0 is "1 mese", row 2 is "3 mesi"), which
// is why saving reads currentIndex() + 1.
QString mesi(int n) {
    return n == 1 ? QStringLiteral("1 mese") : QStringLiteral("%1 mesi").arg(n);
}

} // namespace

// ---- Construction -------------------------------------------------------------------------------

FrmAbbonamenti::FrmAbbonamenti() : platform::Form(QLatin1String(kName)) {
    setWindowTitle(QStringLiteral("Abbonamenti"));
    // Created before costruisci, because the navigation bar built there is bound to this control;
    // the form, as its Qt parent, owns it.
    m_dataAbbonamenti = new platform::DataControl(this);
    m_dataAbbonamenti->setObjectName(QStringLiteral("DataAbbonamenti"));
    costruisci();
    // Shows the new current record only in consultation, with no edit open and a type present, and
    // not while posizionaSu is refreshing; in the other modes the boxes being typed into keep
    // their text.
    connect(m_dataAbbonamenti, &platform::DataControl::repositioned, this, [this] {
        if (!m_mostraSospeso && m_modo == ModoAbbonamenti::Consultazione && !m_modificaInCorso &&
            tipoMostrato())
            MostraAbbonamento();
    });
}

// Every later access goes through object names, so a name changed in costruisci must change in
// every lookup too.
QLineEdit* FrmAbbonamenti::casella(const char* name) const {
    return control<QLineEdit>(u(name));
}

// Writes only a real change, so textChanged reactions (the instalment recompute, the daily fee
// reformat) fire just once per change and an unchanged box keeps its cursor.
void FrmAbbonamenti::imposta(QLineEdit* box, const QString& testo) {
    if (box->text() != testo)
        box->setText(testo);
}

// Builds the whole widget tree; the other methods find its widgets by object name, so this must
// run before any of them.
void FrmAbbonamenti::costruisci() {
    auto* principale = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;
    principale->addLayout(corpo);

    const auto nuovaCasella = [](QWidget* parent, const char* name, const QString& testo = {}) {
        auto* b = new QLineEdit(testo, parent);
        b->setObjectName(u(name));
        return b;
    };
    const auto nuovaSpunta = [](QWidget* parent, const QString& name, const QString& didascalia) {
        auto* c = new QCheckBox(didascalia, parent);
        c->setObjectName(name);
        return c;
    };
    const auto nuovaCornice = [](QWidget* parent, const QString& name, const QString& titolo) {
        auto* f = new QGroupBox(titolo, parent);
        f->setObjectName(name);
        return f;
    };

    // ---- Frame1: everything that is edited
    QGroupBox* dati = nuovaCornice(this, QStringLiteral("Frame1"), QStringLiteral("Dati"));
    // Rows: 0 the type's name, 1 the three tick boxes, 2 and 3 the fee and instalment frames, 4
    // the activity list, 5 the area choice, 6 the monthly-fee button.
    auto* d = new QGridLayout(dati);
    d->addWidget(new QLabel(QStringLiteral("tipo di abbonamento"), dati), 0, 0);
    QLineEdit* nome = nuovaCasella(dati, "Text1");
    // The name box takes at most 50 characters.
    nome->setMaxLength(50);
    d->addWidget(nome, 0, 1, 1, 3);

    QCheckBox* rateale =
        nuovaSpunta(dati, QStringLiteral("ChkPagamentoRateale"), QStringLiteral("Pagamento Rateale"));
    QCheckBox* limitati =
        nuovaSpunta(dati, QStringLiteral("ChkIngressiLimitati"), QStringLiteral("Ingressi liimitati"));
    QCheckBox* libera = nuovaSpunta(dati, u("ChkattivitàLibera"), u("Attività libera"));
    d->addWidget(rateale, 1, 0);
    d->addWidget(limitati, 1, 1);
    d->addWidget(libera, 1, 2);

    // The two fee frames share one place; the tick box shows one of them.
    QGroupBox* quote = nuovaCornice(dati, QStringLiteral("FrameQuote"), QStringLiteral("Quote"));
    auto* q = new QGridLayout(quote);
    int i = 0;
    for (const CasellaQuota& c : kQuote) {
        q->addWidget(new QLabel(u(c.didascalia), quote), i % 4, (i / 4) * 2);
        QLineEdit* box = nuovaCasella(quote, c.nome);
        // The limit refuses a further key; it never cuts a text set from code, as maxLength would.
        platform::setKeyPressHandler(box, [box](int& key) {
            // Setting key to 0 is how the handler refuses it; only backspace still passes once the
            // length limit is reached.
            if (key != common::kTastoBackspace && box->text().trimmed().size() >= kLunghezzaQuota) {
                key = 0;
                return;
            }
            // Any key under the limit goes through the shared amount filter, which may also change
            // or refuse it.
            common::FiltraTastoImporto(box, key, 0, 2);
        });
        q->addWidget(box, i % 4, (i / 4) * 2 + 1);
        ++i;
    }
    // Left without a title, since the three combos and three amounts inside name themselves.
    QGroupBox* rate = nuovaCornice(dati, QStringLiteral("FramePagamentiRateali"), QString());
    auto* r = new QGridLayout(rate);
    const auto combo = [rate](const char* name) {
        auto* c = new QComboBox(rate);
        c->setObjectName(u(name));
        return c;
    };
    r->addWidget(new QLabel(QStringLiteral("Durata Abbonamento"), rate), 0, 0);
    r->addWidget(combo("CmbDurataAbbonamento"), 0, 1);
    r->addWidget(new QLabel(QStringLiteral("Numero Rate"), rate), 1, 0);
    r->addWidget(combo("CmbNumeroRate"), 1, 1);
    r->addWidget(new QLabel(QStringLiteral("Cadenza Rate"), rate), 2, 0);
    r->addWidget(combo("CmbCadenzaRate"), 2, 1);
    r->addWidget(new QLabel(QStringLiteral("Quota Totale"), rate), 0, 2);
    QLineEdit* totale = nuovaCasella(rate, "TxtQuotaTotale", QStringLiteral("0"));
    r->addWidget(totale, 0, 3);
    r->addWidget(new QLabel(QStringLiteral("Prima Rata"), rate), 1, 2);
    QLineEdit* prima = nuovaCasella(rate, "TxtPrimaRata", QStringLiteral("0"));
    r->addWidget(prima, 1, 3);
    r->addWidget(new QLabel(QStringLiteral("Rate Successive"), rate), 2, 2);
    QLineEdit* successive = nuovaCasella(rate, "TxtRateSuccessive", QStringLiteral("0"));
    // Locked because CalcolaRateDaQuotaTotale writes this box from the total, the first instalment
    // and the count.
    platform::setLocked(successive, true);
    r->addWidget(successive, 2, 3);
    auto* uguali = new QPushButton(QStringLiteral("Rate Uguali"), rate);
    uguali->setObjectName(QStringLiteral("CmdRateUguali"));
    r->addWidget(uguali, 3, 3);
    // The first instalment gets its own key handler below instead, so that it can react to one key
    // code.
    common::installFiltroImporto(totale);
    common::installFiltroImporto(successive);
    // Key code 13 is swallowed and recomputes the following instalments instead of reaching the
    // box; every other key goes through the amount filter.
    platform::setKeyPressHandler(prima, [this, prima](int& key) {
        if (key == 13) {
            key = 0;
            CalcolaRateDaQuotaTotale();
            return;
        }
        common::FiltraTastoImporto(prima, key, 0, 2);
    });
    d->addWidget(quote, 2, 0, 1, 4);
    d->addWidget(rate, 3, 0, 1, 4);

    // Hidden while "Attività libera" is ticked; ChkattivitàLibera_Click switches it.
    QGroupBox* listaAttività = nuovaCornice(dati, u("FrameListaAttività"), u("Attività Collegate"));
    auto* la = new QVBoxLayout(listaAttività);
    auto* lstAttività = new QListWidget(listaAttività);
    lstAttività->setObjectName(u("LstAttività"));
    la->addWidget(lstAttività);
    d->addWidget(listaAttività, 4, 0, 1, 4);

    auto* etichettaAree = new QLabel(QStringLiteral("aree associate"), dati);
    etichettaAree->setObjectName(QStringLiteral("Label3"));
    auto* aree = new QComboBox(dati);
    aree->setObjectName(QStringLiteral("Combo1"));
    // Editable so a place can be typed, with NoInsert so typing never adds a row; Check1_Click
    // accepts only text that matches an existing row.
    aree->setEditable(true);
    aree->setInsertPolicy(QComboBox::NoInsert);
    // Ticking it adds the chosen area to List1; changing Combo1 unticks it, so each tick adds one
    // entry.
    auto* aggiungiArea = new QCheckBox(dati);
    aggiungiArea->setObjectName(QStringLiteral("Check1"));
    auto* quoteNormali = new QPushButton(QStringLiteral("Calcola Quote da Quota Mensile"), dati);
    quoteNormali->setObjectName(QStringLiteral("CmdQuoteNormali"));
    d->addWidget(etichettaAree, 5, 0);
    d->addWidget(aree, 5, 1);
    d->addWidget(aggiungiArea, 5, 2);
    d->addWidget(quoteNormali, 6, 0, 1, 4);
    d->setRowStretch(7, 1); // the frames keep their own height
    // The edited side takes three parts of the width and the lists side two.
    corpo->addWidget(dati, 3);

    // ---- Outside Frame1: usable in every mode
    auto* destra = new QVBoxLayout;
    destra->addWidget(new QLabel(QStringLiteral("Aree"), this));
    // Areas of the shown type: two header rows, then one row per reader, each holding the reader's
    // code in Qt::UserRole.
    auto* list1 = new QListWidget(this);
    list1->setObjectName(QStringLiteral("List1"));
    destra->addWidget(list1);
    destra->addWidget(new QLabel(u("Attività"), this));
    auto* collegate = new QListWidget(this);
    collegate->setObjectName(u("LstAttivitàCollegate"));
    // Sorted, so the linked activities read alphabetically whatever order they are added in.
    collegate->setSortingEnabled(true);
    destra->addWidget(collegate);
    QGroupBox* limiti =
        nuovaCornice(this, QStringLiteral("FrameIngressiLimitati"), QStringLiteral("Limiti Ingressi"));
    auto* li = new QGridLayout(limiti);
    li->addWidget(new QLabel(QStringLiteral("Periodo"), limiti), 0, 0);
    auto* periodi = new QListWidget(limiti);
    periodi->setObjectName(QStringLiteral("LstPeriodoLimitazioneIngressi"));
    // One row high: the row in view is the limit period the save takes.
    periodi->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    periodi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    periodi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Wide enough for the longest period caption, since the horizontal bar is off.
    periodi->setMinimumWidth(180);
    li->addWidget(periodi, 0, 1);
    li->addWidget(new QLabel(QStringLiteral("Numero Ingressi nel periodo"), limiti), 1, 0);
    QLineEdit* ingressi = nuovaCasella(limiti, "TxtIngressiConsentitiPeriodo");
    common::installFiltroCifre(ingressi);
    li->addWidget(ingressi, 1, 1);
    // Stays hidden until ChkIngressiLimitati is ticked, through the connection made below.
    limiti->setVisible(false);
    destra->addWidget(limiti);
    corpo->addLayout(destra, 2);

    // ---- The navigation bar and the commands
    auto* basso = new QHBoxLayout;
    // The arrows stop at either end of the catalogue.
    QWidget* navigazione = platform::dataNavigator(
        this, m_dataAbbonamenti, QStringLiteral("BarraAbbonamenti"), QStringLiteral("DataAbbonamenti"),
        QStringLiteral("  Scorri Abbonamenti  "), [this](const std::exception& e, bool sulTipoMostrato) {
            // The error text names the operation that failed.
            errore(u("la lettura dell'abbonamento"), e);
            // A type shown that the control no longer stands on must not be changed or deleted.
            if (!sulTipoMostrato)
                chiudi();
        });
    basso->addWidget(navigazione, 1);
    // Each button is appended to the bottom bar in creation order, after the navigation bar.
    const auto pulsante = [this, basso](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(u(name));
        basso->addWidget(b);
        return b;
    };
    // These captions are only the first ones; applicaModo sets each button's caption and state on
    // every change of mode.
    auto* comando1 = pulsante("Command1", QStringLiteral("Nuovo"));
    auto* aggiorna = pulsante("CmdAggiornaAbbonamento", QStringLiteral("Aggiorna Abbonamento"));
    auto* comando3 = pulsante("Command3", QStringLiteral("Elimina"));
    auto* esci = pulsante("Command2", QStringLiteral("Esci"));
    principale->addLayout(basso);

    // ---- Reactions
    platform::connectGuarded(comando1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    platform::connectGuarded(aggiorna, &QPushButton::clicked, this,
                             [this] { CmdAggiornaAbbonamento_Click(); });
    platform::connectGuarded(comando3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Closing goes through the forms registry by the form's name, the same path chiudi takes.
    platform::connectGuarded(esci, &QPushButton::clicked, this,
                             [this] { platform::Forms::unload(objectName()); });
    // The tick box chooses between the eight plain fees and the instalment plan; only one frame
    // shows.
    platform::connectGuarded(rateale, &QCheckBox::toggled, this, [quote, rate](bool spuntato) {
        rate->setVisible(spuntato);
        quote->setVisible(!spuntato);
    });
    connect(limitati, &QCheckBox::toggled, limiti, &QWidget::setVisible);
    platform::connectGuarded(libera, &QCheckBox::toggled, this, [this] { ChkattivitàLibera_Click(); });
    platform::connectGuarded(aggiungiArea, &QCheckBox::toggled, this,
                             [this](bool spuntato) { Check1_Click(spuntato); });
    // Unticking here makes the next tick add the newly chosen area; Check1_Click ignores the
    // untick.
    platform::connectGuarded(aree, &QComboBox::currentIndexChanged, aggiungiArea,
                             [aggiungiArea] { aggiungiArea->setChecked(false); });
    platform::connectGuarded(list1, &QListWidget::itemClicked, this,
                             [this, list1](QListWidgetItem* item) { List1_Click(list1->row(item)); });
    // Any change to the total, the first instalment or the count recomputes the following
    // instalments.
    platform::connectGuarded(totale, &QLineEdit::textChanged, this, [this] { CalcolaRateDaQuotaTotale(); });
    platform::connectGuarded(prima, &QLineEdit::textChanged, this, [this] { CalcolaRateDaQuotaTotale(); });
    platform::connectGuarded(control<QComboBox>(QStringLiteral("CmbNumeroRate")),
                             &QComboBox::currentIndexChanged, this, [this] { CalcolaRateDaQuotaTotale(); });
    platform::connectGuarded(uguali, &QPushButton::clicked, this, [this] { CmdRateUguali_Click(); });
    platform::connectGuarded(quoteNormali, &QPushButton::clicked, this, [this] { CmdQuoteNormali_Click(); });
    // TxtGiornaliero_Change acts only while Frame1 is disabled, that is when the text was set from
    // code.
    platform::connectGuarded(casella("TxtGiornaliero"), &QLineEdit::textChanged, this,
                             [this] { TxtGiornaliero_Change(); });

    resize(900, 620);
}

// ---- Load and unload ---------------------------------------------------------------------------------

void FrmAbbonamenti::onLoad() {
    // Of the planning's tables only the highest activity number is wanted here.
    activities::InizializzaDatiAttività();
    // After InizializzaDatiAttività has run, only the highest activity number is kept.
    m_maxAttività = activities::pianificazione().NumeroMaxAttività;
    // One slot per activity number, so a name is found at its number. For example, a highest
    // number of 20 gives slots 0 to 20; slot 0 is never filled by the loop below.
    m_nomiAttività = QStringList(m_maxAttività + 1);

    auto* numeroRate = control<QComboBox>(QStringLiteral("CmbNumeroRate"));
    // Row i holds i + 1 instalments, so rows 0 to 9 stand for 1 to 10.
    for (int n = 1; n <= 10; ++n)
        numeroRate->addItem(QString::number(n));
    for (const char* name : {"CmbDurataAbbonamento", "CmbCadenzaRate"}) {
        auto* c = control<QComboBox>(u(name));
        for (int n = 1; n <= 12; ++n)
            c->addItem(mesi(n));
        c->setCurrentIndex(0);
    }
    numeroRate->setCurrentIndex(0);
    // Builds the one-row period list and fixes its height before the first type is shown.
    AggiornalistaPeriodi();
    // Only the "Turno" row depends on the activities, and the tick box sets that at each show.
    casella("TxtIngressiConsentitiPeriodo")->setText(QStringLiteral("1"));

    m_dataAbbonamenti->setConnection(QLatin1String(common::kMainConnection));
    // The name order here is the order the navigation arrows walk through.
    m_dataAbbonamenti->setRecordSource(QStringLiteral("Select * from Abbonamenti order by NomeAbbonamento"));
    // Stays false until loading completes, so a window that fails to open leaves the card's lists
    // alone in onUnload.
    m_caricato = false;

    // Frame1 stays disabled until applicaModo sets its state from the mode.
    control<QGroupBox>(QStringLiteral("Frame1"))->setEnabled(false);
    for (const char* name : {"Label3", "Combo1", "Check1"})
        control(u(name))->setVisible(false);

    // The areas, one entry per reader (two readers of one place are two entries), sorted by place.
    auto* aree = control<QComboBox>(QStringLiteral("Combo1"));
    auto* lstAttività = control<QListWidget>(u("LstAttività"));
    try {
        // m_lettori keeps the readers in the order they were read; only a copy is sorted for the
        // combo.
        m_lettori = leggiLettori(common::mainDatabase(false));
        QList<Lettore> lettori = m_lettori;
        // A stable sort keeps two readers of the same place in their read order, so each keeps its
        // own entry and code.
        std::stable_sort(lettori.begin(), lettori.end(),
                         [](const Lettore& a, const Lettore& b) { return a.locazione < b.locazione; });
        {
            // Blocked so that filling the combo does not fire currentIndexChanged, which would
            // untick Check1.
            const QSignalBlocker blocco(aree);
            for (const Lettore& l : lettori)
                aree->addItem(l.locazione, l.codice);
            // Index -1 when no reader exists, so no area is shown as chosen.
            aree->setCurrentIndex(aree->count() > 0 ? 0 : -1);
        }
        for (const Attività& a : leggiAttività(common::mainDatabase(false))) {
            // Activity numbers outside 1 to m_maxAttività are skipped.
            if (a.numero < 1 || a.numero > m_maxAttività)
                continue; // no place for it in the planning's list of activities
            auto* item = new QListWidgetItem(a.nome, lstAttività);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_nomiAttività[a.numero] = a.nome;
            // Row i of LstAttività stands for m_numeriAttività[i]; MostraAbbonamento and
            // tipoDallaFinestra both rely on this pairing.
            m_numeriAttività << a.numero;
        }
    } catch (const std::exception& e) {
        // Without the areas and the activities no type can be shown or saved whole.
        errore(u("l'apertura degli abbonamenti"), e);
        // chiudi marks the register as unanswering; with m_caricato still false, onUnload leaves
        // the card alone.
        chiudi();
        return;
    }

    // The box starts unticked, so this tick fires toggled and shows the instalment frame in place
    // of the fees.
    control<QCheckBox>(QStringLiteral("ChkPagamentoRateale"))->setChecked(true);
    // With no code, posizionaSu only refreshes; when it fails it has already reported and closed.
    if (!posizionaSu(std::nullopt, u("l'apertura degli abbonamenti")))
        return;
    // The mode is set before showing, so the repositioned reaction and the button states agree
    // with the record shown.
    applicaModo(ModoAbbonamenti::Consultazione);
    if (!mostraOChiudi(u("l'apertura degli abbonamenti")))
        return;
    // Set only after a full first show.
    m_caricato = true;
    common::CentraForm(*this);
}

void FrmAbbonamenti::onUnload() {
    // However the window closes, the card's lists show the catalogue as it now stands; a window the
    // register did not open changed nothing. One the register stopped answering, and that changed
    // nothing, leaves the card's lists as they were: read again now they would only fail again, a
    // second box for the one failure already told.
    if (!m_caricato || (m_senzaRisposta && !m_catalogoCambiato))
        return;
    // With no current card there is nothing to notify.
    if (members::SchedaSoci* scheda = members::schedaCorrente())
        scheda->notificaTipiAbbonamento();
}

void FrmAbbonamenti::chiudi() {
    // Set before unloading, so onUnload finds it set.
    m_senzaRisposta = true;
    platform::Forms::unload(objectName());
}

// ---- Modes ---------------------------------------------------------------------------------------------

void FrmAbbonamenti::applicaModo(ModoAbbonamenti modo, bool lasciaCheck1) {
    m_modo = modo;
    // Read at call time, so an empty catalogue gets the states aspettoModo gives for no type.
    const AspettoModo a = aspettoModo(modo, tipoMostrato());
    control(QStringLiteral("Frame1"))->setEnabled(a.datiAttivi);
    m_dataAbbonamenti->setEnabled(a.navigazioneAttiva);
    const auto pulsante = [this](const char* name, const QString& caption, bool attivo) {
        auto* b = control<QPushButton>(u(name));
        b->setText(caption);
        b->setEnabled(attivo);
    };
    pulsante("Command1", a.didascaliaNuovo, a.nuovoAttivo);
    pulsante("CmdAggiornaAbbonamento", a.didascaliaModifica, a.modificaAttiva);
    pulsante("Command3", a.didascaliaElimina, a.eliminaAttivo);
    control(QStringLiteral("Command2"))->setEnabled(a.esciAttivo);
    control(QStringLiteral("Label3"))->setVisible(a.etichettaAreeVisibile);
    control(QStringLiteral("Combo1"))->setVisible(a.sceltaAreeVisibile);
    // Leaving an edit by "Annulla" leaves the tick box where it stood, inside the disabled frame.
    if (!lasciaCheck1)
        control(QStringLiteral("Check1"))->setVisible(a.sceltaAreeVisibile);
    control(QStringLiteral("CmdQuoteNormali"))->setVisible(a.quoteNormaliVisibile);
}

// An empty catalogue clears the boxes instead of reading a record.
void FrmAbbonamenti::mostraOPulisci() {
    if (tipoMostrato())
        MostraAbbonamento();
    else
        PulisciCampi();
}

bool FrmAbbonamenti::posizionaSu(std::optional<qint64> codice, const QString& operazione) {
    // While set, the repositioned reaction does nothing, so the refresh and search do not show
    // intermediate records; callers show once afterwards.
    m_mostraSospeso = true;
    try {
        m_dataAbbonamenti->refresh();
        // The search runs only with more than one record. With zero or one record the position the
        // refresh left is used, such as the only type right after it is saved.
        if (codice && m_dataAbbonamenti->recordCount() > 1)
            m_dataAbbonamenti->findFirst(QStringLiteral("codiceabbonamento"), *codice);
    } catch (const std::exception& e) {
        // The catalogue the window showed is not the register's any more, and the new one was not
        // read: nothing is left to show.
        m_mostraSospeso = false;
        errore(operazione, e);
        chiudi();
        return false;
    }
    m_mostraSospeso = false;
    // True means the caller may go on to set the mode and show; false means the window is already
    // closing.
    return true;
}

// Shows the current type, or clears the boxes for an empty catalogue; a read failure is reported
// and closes the window, and false tells the caller to stop.
bool FrmAbbonamenti::mostraOChiudi(const QString& operazione) {
    try {
        mostraOPulisci();
    } catch (const std::exception& e) {
        errore(operazione, e);
        chiudi();
        return false;
    }
    return true;
}

qint64 FrmAbbonamenti::codiceCorrente() const {
    // Key of the record the control stands on; a null value converts to 0.
    return m_dataAbbonamenti->value(QStringLiteral("codiceabbonamento")).toLongLong();
}

void FrmAbbonamenti::Command1_Click() {
    // In consultation the button starts a new type; in any other mode the click cancels.
    if (m_modo == ModoAbbonamenti::Consultazione) {
        applicaModo(ModoAbbonamenti::Nuovo);
        PulisciCampi();
        auto* check1 = control<QCheckBox>(QStringLiteral("Check1"));
        // Unticked first so that the tick below emits toggled and Check1_Click adds the single
        // area.
        check1->setChecked(false);
        // With one place only, the new type takes it at once.
        if (control<QComboBox>(QStringLiteral("Combo1"))->count() == 1)
            check1->setChecked(true);
        return;
    }
    // "Annulla" of a new type.
    control(QStringLiteral("FrameIngressiLimitati"))->setVisible(false);
    control(u("FrameListaAttività"))->setVisible(false);
    applicaModo(ModoAbbonamenti::Consultazione);
    mostraOChiudi(u("la lettura dell'abbonamento"));
}

void FrmAbbonamenti::CmdAggiornaAbbonamento_Click() {
    // The first click enters the edit mode, but only when a type is shown; otherwise the click
    // does nothing.
    if (m_modo == ModoAbbonamenti::Consultazione) {
        if (!tipoMostrato())
            return;
        applicaModo(ModoAbbonamenti::Modifica);
        // Unticked so the first tick in the edit adds an area.
        control<QCheckBox>(QStringLiteral("Check1"))->setChecked(false);
        // Blocks the repositioned reaction during the edit and tells Salva to update the shown
        // type instead of inserting one.
        m_modificaInCorso = true;
        m_nomePrimaDellaModifica = casella("Text1")->text().trimmed();
        return;
    }
    // "Annulla" of an edit: the stored type comes back.
    m_modificaInCorso = false;
    // true keeps Check1's visibility as it stood.
    applicaModo(ModoAbbonamenti::Consultazione, true);
    mostraOChiudi(u("la lettura dell'abbonamento"));
}

// ---- Showing and clearing ----------------------------------------------------------------------------

void FrmAbbonamenti::MostraAbbonamento() {
    const platform::DataControl& t = *m_dataAbbonamenti;
    // The row is read whole before any box changes: a row the register does not give leaves the
    // window as it was.
    t.values();
    // Reads a field of the current record by name.
    const auto campo = [&t](const char* nome) { return t.value(u(nome)); };
    const auto importo = [&campo](const char* nome) {
        // A null or unreadable amount shows as zero.
        return Money::fromDatabase(campo(nome)).value_or(Money{});
    };

    imposta(casella("Text1"), campo("NomeAbbonamento").toString());
    // Field names in kQuote's order; for example, index 7 pairs "giornaliero" with TxtGiornaliero.
    const char* const campiQuote[] = {"QuotaMensile",        "QuotaBimestrale", "QuotaTrimestrale",
                                      "QuotaQuadrimestrale", "QuotaSemestrale", "Quotanovemesi",
                                      "QuotaAnnuale",        "giornaliero"};
    for (int i = 0; i < 8; ++i)
        imposta(casella(kQuote[i].nome), formatoQuota(importo(campiQuote[i])));

    // The areas in reader-code order, each row keeping its reader's code: the readers as the window
    // read them when it opened, as its list of areas to add shows them.
    auto* list1 = control<QListWidget>(QStringLiteral("List1"));
    list1->clear();
    list1->addItem(QStringLiteral("Aree selezionate"));
    list1->addItem(QString());
    // The stored Tornelli value is turned by mascheraDaArchivio and lettoriDaMaschera into reader
    // codes; a code with no reader read at opening is skipped.
    for (const int codice : lettoriDaMaschera(mascheraDaArchivio(campo("Tornelli")))) {
        const auto l = std::find_if(m_lettori.cbegin(), m_lettori.cend(),
                                    [codice](const Lettore& x) { return x.codice == codice; });
        if (l == m_lettori.cend())
            continue;
        auto* item = new QListWidgetItem(l->locazione, list1);
        // The reader's code travels with the row, and tipoDallaFinestra reads it back when saving.
        item->setData(Qt::UserRole, codice);
    }

    // The activities.
    const QString attività = campo("attività").toString();
    auto* collegate = control<QListWidget>(u("LstAttivitàCollegate"));
    auto* lstAttività = control<QListWidget>(u("LstAttività"));
    collegate->clear();
    // A stored "0" marks a type open to any activity.
    if (attività == QLatin1String("0"))
        collegate->addItem(u("Attività libera"));
    // Every tick is cleared first, so ticks from the previously shown type do not stay.
    for (int i = 0; i < lstAttività->count(); ++i)
        lstAttività->item(i)->setCheckState(Qt::Unchecked);
    for (const int numero : numeriDaListaAttività(attività)) {
        // Numbers outside the planning, or without a name, are neither listed nor ticked.
        if (numero < 0 || numero > m_maxAttività || m_nomiAttività.at(numero).trimmed().isEmpty())
            continue;
        collegate->addItem(m_nomiAttività.at(numero));
        // Finds the row for this activity number through the row-to-number pairing set at load.
        for (int i = 0; i < m_numeriAttività.size(); ++i)
            if (m_numeriAttività.at(i) == numero)
                lstAttività->item(i)->setCheckState(Qt::Checked);
    }
    // A placeholder row, so the list is never empty on screen.
    if (collegate->count() == 0)
        collegate->addItem(u("Attività collegate non definite"));

    control<QCheckBox>(QStringLiteral("ChkPagamentoRateale"))
        ->setChecked(campo("quotarateizzata").toInt() != 0);
    // Set twice, so its reaction runs whatever it showed before.
    auto* libera = control<QCheckBox>(u("ChkattivitàLibera"));
    const bool èLibera = attività == QLatin1String("0");
    libera->setChecked(!èLibera);
    libera->setChecked(èLibera);

    auto* limitati = control<QCheckBox>(QStringLiteral("ChkIngressiLimitati"));
    limitati->setChecked(campo("ingressilimitati").toInt() != 0);
    // Shown or hidden to match the stored flag, whether or not toggled fired.
    control(QStringLiteral("FrameIngressiLimitati"))->setVisible(limitati->isChecked());
    if (limitati->isChecked()) {
        auto* periodi = control<QListWidget>(QStringLiteral("LstPeriodoLimitazioneIngressi"));
        const QString periodo = campo("periodolimitazioneingressi").toString();
        // Cleared first, so a stored period that matches no row leaves no current row.
        periodi->setCurrentRow(-1);
        for (int i = 0; i < periodi->count(); ++i)
            if (periodi->item(i)->text().startsWith(periodo, Qt::CaseInsensitive)) {
                periodi->setCurrentRow(i);
                // Scrolled to the top of the one-row view, since the row in view is what
                // tipoDallaFinestra saves.
                periodi->scrollToItem(periodi->item(i), QAbstractItemView::PositionAtTop);
                break;
            }
        imposta(casella("TxtIngressiConsentitiPeriodo"),
                QString::number(campo("ingressiconsentitiperiodo").toInt()));
    }

    // In this order, so the following instalments end computed from the shown plan.
    const auto seleziona = [this](const char* name, int posizione) {
        auto* c = control<QComboBox>(u(name));
        // Clamped into the combo's rows. For example, a stored duration of 0 gives row 0, and one
        // of 15 gives row 11, the last of the 12.
        c->setCurrentIndex(std::clamp(posizione, 0, c->count() - 1));
    };
    seleziona("CmbDurataAbbonamento", campo("durataabbonamento").toInt() - 1);
    seleziona("CmbNumeroRate", campo("Numerorate").toInt() - 1);
    imposta(casella("TxtPrimaRata"), formatoRata(importo("primarata")));
    imposta(casella("TxtQuotaTotale"), formatoRata(importo("quotatotale")));
    seleziona("CmbCadenzaRate", campo("cadenzarate").toInt() - 1);
    // The combo and text changes above each recompute with whatever stood at the time; this last
    // call makes the following instalments match the whole plan shown.
    CalcolaRateDaQuotaTotale();
}

void FrmAbbonamenti::PulisciCampi() {
    // The following instalments last, so the cleared plan shows "0,00" there.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        if (box->objectName() != QLatin1String("TxtRateSuccessive") && !box->objectName().isEmpty())
            imposta(box, QString());
    // Row 0 means one month and one instalment; with one instalment, the recompute copies the
    // empty total into the first instalment and writes "0,00" in the following ones.
    for (QComboBox* c : findChildren<QComboBox*>())
        if (c->count() > 0)
            c->setCurrentIndex(0);
    CalcolaRateDaQuotaTotale();
    // Written after the recompute, since a new type starts with one entry per period.
    imposta(casella("TxtIngressiConsentitiPeriodo"), QStringLiteral("1"));
    // When the tick changes, its reaction hides the activity list and rebuilds the periods without
    // "Turno".
    control<QCheckBox>(u("ChkattivitàLibera"))->setChecked(true);
    control<QCheckBox>(QStringLiteral("ChkIngressiLimitati"))->setChecked(false);
    control(u("FrameListaAttività"))->setVisible(false);
    control(QStringLiteral("FrameIngressiLimitati"))->setVisible(false);

    auto* list1 = control<QListWidget>(QStringLiteral("List1"));
    list1->clear();
    // The same two header rows as MostraAbbonamento writes, so the saved reader codes start at
    // kRigheIntestazione.
    list1->addItem(QStringLiteral("Aree selezionate"));
    list1->addItem(QString());
    control<QListWidget>(u("LstAttivitàCollegate"))->clear();
    auto* lstAttività = control<QListWidget>(u("LstAttività"));
    for (int i = 0; i < lstAttività->count(); ++i)
        lstAttività->item(i)->setCheckState(Qt::Unchecked);
}

void FrmAbbonamenti::AggiornalistaPeriodi() {
    auto* periodi = control<QListWidget>(QStringLiteral("LstPeriodoLimitazioneIngressi"));
    // Rebuilt from scratch on each call, so "Turno" is never added twice.
    periodi->clear();
    for (const char* p : kPeriodi)
        periodi->addItem(u(p));
    // Exactly one row plus the frame high, so one period is in view at a time and the scroll bar
    // picks it.
    periodi->setFixedHeight(periodi->sizeHintForRow(0) + 2 * periodi->frameWidth());
    periodi->scrollToTop(); // a rebuilt list shows its first row
    // Resets the entry count to 1 whenever the period list is rebuilt.
    imposta(casella("TxtIngressiConsentitiPeriodo"), QStringLiteral("1"));
    // "Turno" is offered only to types tied to activities.
    if (!control<QCheckBox>(u("ChkattivitàLibera"))->isChecked())
        periodi->addItem(QStringLiteral("Turno"));
}

void FrmAbbonamenti::ChkattivitàLibera_Click() {
    // The activity list shows only when the type is not free; the period list is rebuilt to match.
    control(u("FrameListaAttività"))->setVisible(!control<QCheckBox>(u("ChkattivitàLibera"))->isChecked());
    AggiornalistaPeriodi();
}

// ---- Areas
// -------------------------------------------------------------------------------------------------

void FrmAbbonamenti::Check1_Click(bool spuntato) {
    // Unticking never removes an area; removal goes through List1_Click.
    if (!spuntato)
        return;
    auto* aree = control<QComboBox>(QStringLiteral("Combo1"));
    auto* check1 = control<QCheckBox>(QStringLiteral("Check1"));
    const QString testo = aree->currentText();
    int indice = aree->currentIndex();
    // Typed text that differs from the current row is matched exactly against the rows, so typing
    // a place's full name chooses it.
    if (indice < 0 || aree->itemText(indice) != testo)
        indice = aree->findText(testo, Qt::MatchExactly);
    if (indice < 0) {
        // A place no reader has: nothing to admit at.
        check1->setChecked(false);
        return;
    }
    auto* item = new QListWidgetItem(aree->itemText(indice), control<QListWidget>(QStringLiteral("List1")));
    // The combo row's data is the reader's code, which saving reads from List1.
    item->setData(Qt::UserRole, aree->itemData(indice));
}

void FrmAbbonamenti::List1_Click(int riga) {
    auto* list1 = control<QListWidget>(QStringLiteral("List1"));
    // Rows 0 and 1 are the headers and are refused, as is any row with empty text.
    if (riga < 1 || riga >= list1->count() || list1->item(riga)->text().isEmpty())
        return;
    const QString area = list1->item(riga)->text();
    if (platform::msgBox(QStringLiteral("Rimuovere area associata ") + area + QStringLiteral(" ?"),
                         platform::Buttons::YesNo) == platform::Answer::Yes)
        delete list1->takeItem(riga);
}

// ---- Fees and instalments ------------------------------------------------------------------------------

void FrmAbbonamenti::CalcolaRateDaQuotaTotale() {
    // The combo's row plus one is the number of instalments.
    const int n = control<QComboBox>(QStringLiteral("CmbNumeroRate"))->currentIndex() + 1;
    QLineEdit* totale = casella("TxtQuotaTotale");
    QLineEdit* prima = casella("TxtPrimaRata");
    QLineEdit* successive = casella("TxtRateSuccessive");
    if (n > 1) {
        // With two or more instalments, rateSuccessive derives each following instalment from the
        // total and the first.
        imposta(successive, formatoRata(rateSuccessive(leggiCasellaImporto(totale->text()),
                                                       leggiCasellaImporto(prima->text()), n)));
        return;
    }
    // With one instalment the first is the whole total, copied as text: a total of "120,00" gives
    // a first instalment of "120,00" and following instalments of "0,00".
    imposta(prima, totale->text());
    imposta(successive, QStringLiteral("0,00"));
}

void FrmAbbonamenti::CmdRateUguali_Click() {
    // Same count as CalcolaRateDaQuotaTotale.
    const int n = control<QComboBox>(QStringLiteral("CmbNumeroRate"))->currentIndex() + 1;
    if (n > 1) {
        // rateUguali splits the total into a first instalment and equal following ones.
        const RateUguali r = rateUguali(leggiCasellaImporto(casella("TxtQuotaTotale")->text()), n);
        imposta(casella("TxtPrimaRata"), formatoRata(r.prima));
        imposta(casella("TxtRateSuccessive"), formatoRata(r.successive));
        return;
    }
    // With one instalment, the first takes the total's text.
    imposta(casella("TxtRateSuccessive"), QStringLiteral("0,00"));
    imposta(casella("TxtPrimaRata"), casella("TxtQuotaTotale")->text());
}

void FrmAbbonamenti::CmdQuoteNormali_Click() {
    // A month fee that cannot be read stops here, before any other box changes.
    const auto mensile = convertiCasellaQuota(casella("TxtQuotaMensile")->text());
    if (!mensile) {
        avviso(QStringLiteral("Importo non valido nella casella \"Mensile\"."));
        return;
    }
    // Each box gets the month fee times its months. For example, a month fee of 30 gives 60, 90,
    // 120, 270, 180 and 360.
    const std::pair<const char*, int> multipli[] = {{"TxtQuotaBimestrale", 2},     {"TxtQuotaTrimestrale", 3},
                                                    {"TxtQuotaQuadrimestrale", 4}, {"TxtQuotaNoveMesi", 9},
                                                    {"TxtQuotaSemestrale", 6},     {"TxtQuotaAnnuale", 12}};
    for (const auto& [box, volte] : multipli)
        imposta(casella(box), formatoRata(*mensile * volte));
}

void FrmAbbonamenti::TxtGiornaliero_Change() {
    // While Frame1 is enabled the text is being typed, and reformatting it would move the cursor
    // under the user.
    if (control(QStringLiteral("Frame1"))->isEnabled())
        return; // typing is left alone
    QLineEdit* box = casella("TxtGiornaliero");
    if (const auto importo = convertiCasellaQuota(box->text())) {
        // The reformatted text raises textChanged again, but the second pass formats to the same
        // text and imposta writes nothing, so it stops there.
        imposta(box, formatoQuota(*importo));
        // The cursor goes to the end of the reformatted text.
        box->setCursorPosition(static_cast<int>(box->text().size()));
    }
}

// ---- Save and delete
// ---------------------------------------------------------------------------------------

void FrmAbbonamenti::avviso(const QString& testo) const {
    // Shown with an information icon and an "Attenzione" title; used for input the window refuses.
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Attenzione"));
}

void FrmAbbonamenti::errore(const QString& operazione, const std::exception& e) const {
    // Reports the failed operation together with the exception.
    platform::showFailure(operazione, e);
}

void FrmAbbonamenti::Command3_Click() {
    // The same button deletes in consultation and saves in the new and edit modes.
    if (m_modo == ModoAbbonamenti::Consultazione)
        Elimina();
    else
        Salva();
}

// Gathers the boxes' raw texts into CaselleTipo and lets leggiCaselleTipo check and convert them;
// a refusal is shown and gives no type.
std::optional<TipoAbbonamento> FrmAbbonamenti::tipoDallaFinestra() {
    CaselleTipo c;
    c.nome = casella("Text1")->text();
    for (int i = 0; i < 8; ++i) {
        c.quote[i] = casella(kQuote[i].nome)->text();
        // The captions travel with the texts in the same order as kQuote.
        c.didascalieQuote[i] = u(kQuote[i].didascalia);
    }
    c.quotaTotale = casella("TxtQuotaTotale")->text();
    c.primaRata = casella("TxtPrimaRata")->text();
    c.quotaRateizzata = control<QCheckBox>(QStringLiteral("ChkPagamentoRateale"))->isChecked();
    c.ingressiLimitati = control<QCheckBox>(QStringLiteral("ChkIngressiLimitati"))->isChecked();
    c.ingressiConsentitiPeriodo = casella("TxtIngressiConsentitiPeriodo")->text();
    // The period is the row in view of the one-row list.
    auto* periodi = control<QListWidget>(QStringLiteral("LstPeriodoLimitazioneIngressi"));
    // The row under a point just inside the viewport's corner is the row in view.
    int rigaPeriodo = periodi->indexAt(QPoint(2, 2)).row();
    if (rigaPeriodo < 0)
        rigaPeriodo = std::max(periodi->verticalScrollBar()->value(), 0);
    c.periodoLimitazioneIngressi =
        periodi->item(rigaPeriodo) ? periodi->item(rigaPeriodo)->text() : QStringLiteral(" ");

    auto* list1 = control<QListWidget>(QStringLiteral("List1"));
    // Reader codes start after the two header rows.
    for (int i = kRigheIntestazione; i < list1->count(); ++i)
        c.lettori << list1->item(i)->data(Qt::UserRole).toInt();
    auto* lstAttività = control<QListWidget>(u("LstAttività"));
    for (int i = 0; i < lstAttività->count(); ++i)
        if (lstAttività->item(i)->checkState() == Qt::Checked)
            c.attività << m_numeriAttività.at(i);
    c.attivitàLibera = control<QCheckBox>(u("ChkattivitàLibera"))->isChecked();
    // Each combo's row plus one gives months or instalments, so row 0 saves as 1.
    c.durataAbbonamento = control<QComboBox>(QStringLiteral("CmbDurataAbbonamento"))->currentIndex() + 1;
    c.numeroRate = control<QComboBox>(QStringLiteral("CmbNumeroRate"))->currentIndex() + 1;
    c.cadenzaRate = control<QComboBox>(QStringLiteral("CmbCadenzaRate"))->currentIndex() + 1;

    const LetturaTipo l = leggiCaselleTipo(c);
    if (!l.errore.isEmpty()) {
        avviso(l.errore);
        return std::nullopt;
    }
    // The period stored is made the selected one.
    if (l.tipo.ingressiLimitati)
        periodi->setCurrentRow(rigaPeriodo);
    return l.tipo;
}

void FrmAbbonamenti::Salva() {
    QLineEdit* nome = casella("Text1");
    // Trimmed first, so the box shows the name exactly as it will be stored.
    imposta(nome, nome->text().trimmed());
    const std::optional<TipoAbbonamento> tipo = tipoDallaFinestra();
    if (!tipo)
        return;

    // Anything else inserts a new type, with no key passed to salvaTipo.
    const bool modifica = m_modificaInCorso && tipoMostrato();
    EsitoSalvataggio esito;
    try {
        const std::optional<qint64> codice =
            modifica ? std::optional<qint64>(codiceCorrente()) : std::nullopt;
        if (modifica) {
            const QString prima = m_dataAbbonamenti->value(u("attività")).toString();
            // Flagged only when the stored list differs and was not "0"; a type that goes from "0"
            // to "3" is not flagged.
            m_attivitàCambiate = prima != tipo->attività && prima != QLatin1String("0");
        }
        // salvaTipo's result gives the key saved, or reports a duplicate.
        esito = salvaTipo(common::mainDatabase(false), *tipo, codice);
    } catch (const std::exception& e) {
        errore(u("il salvataggio dell'abbonamento"), e);
        return;
    }
    if (esito.tipo == EsitoSalvataggio::Tipo::Duplicato) {
        platform::msgBox(QStringLiteral("Abbonamento già esistente"));
        // On a duplicate the window stays in its mode with the boxes as typed.
        return;
    }
    // Set as soon as the save succeeds, so onUnload notifies the card even if a later read fails.
    m_catalogoCambiato = true;

    if (modifica) {
        // Only after editing an existing type: Yes updates the subscriptions of every member with
        // this type, and No updates only the stored name.
        const auto risposta = platform::msgBox(
            QStringLiteral("Si desidera aggiornare gli abbonamenti di tutti i soci con l'abbonamento ") +
                tipo->nome + QStringLiteral(" ?"),
            platform::Buttons::YesNo);
        try {
            if (risposta == platform::Answer::Yes) {
                if (m_attivitàCambiate)
                    platform::msgBox(QStringLiteral("Sono state modificate le attività collegate "
                                                    "all'abbonamento. Cancellare manualmente le "
                                                    "iscrizioni ai turni di attività non più consentite !"));
                // The count returned is shown to the user.
                const int n = aggiornaAbbonamentiSoci(common::mainDatabase(false), esito.codice);
                platform::msgBox(QStringLiteral("Aggiornati gli abbonamenti di %1 soci").arg(n));
            } else {
                platform::msgBox(
                    QStringLiteral("Aggiornamento dati abbonamenti soci non effettuato. Per aggiornare gli "
                                   "abbonamenti dei singoli soci, andare in modifica sui singoli soci "));
                const int n = aggiornaNomiAbbonamenti(common::mainDatabase(false), esito.codice, tipo->nome);
                platform::msgBox(QStringLiteral("Aggiornato il nome abbonamento di %1 soci").arg(n));
            }
        } catch (const std::exception& e) {
            // The type is saved; its members' subscriptions stay as they were.
            errore(u("l'aggiornamento degli abbonamenti dei soci"), e);
        }
    }
    // Cleared before repositioning, so the next show is not blocked as if an edit were still open.
    m_modificaInCorso = false;
    // Positions on the saved key, so a new type is shown right after it is saved.
    if (!posizionaSu(esito.codice, u("la rilettura degli abbonamenti")))
        return;
    applicaModo(ModoAbbonamenti::Consultazione);
    mostraOChiudi(u("la rilettura degli abbonamenti"));
}

void FrmAbbonamenti::Elimina() {
    // With an empty catalogue there is nothing to delete.
    if (!tipoMostrato())
        return;
    qint64 codice = 0;
    int soci = 0;
    try {
        codice = codiceCorrente();
        // The member count is read before asking, so the question can say how many members hold
        // this type.
        soci = sociConAbbonamento(common::mainDatabase(false), codice);
    } catch (const std::exception& e) {
        errore(u("la lettura dei soci con l'abbonamento"), e);
        return;
    }
    // For example, a count of 3 reads "(3 soci con questo abbonamento)".
    const QString quanti = soci == 0 ? QStringLiteral("(Nessun socio con questo abbonamento)")
                                     : QStringLiteral("(%1 soci con questo abbonamento)").arg(soci);
    if (platform::msgBox(QStringLiteral("Sei sicuro di voler eliminare l'abbonamento ") +
                             casella("Text1")->text() + QStringLiteral(" ? ") + quanti,
                         platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    try {
        eliminaTipo(common::mainDatabase(false), codice);
    } catch (const std::exception& e) {
        errore(u("l'eliminazione dell'abbonamento"), e);
        return;
    }
    // The catalogue has changed, so the card is notified on unload.
    m_catalogoCambiato = true;
    // No key is passed, so the control stays where the refresh leaves it.
    if (!posizionaSu(std::nullopt, u("la rilettura degli abbonamenti")))
        return;
    applicaModo(ModoAbbonamenti::Consultazione);
    mostraOChiudi(u("la rilettura degli abbonamenti"));
}

// ---- The card's entry
// --------------------------------------------------------------------------------------

void installaComandoAbbonamenti() {
    // Registers the card's "abbonamenti" command; when it runs with a current card, the form opens
    // from that card's window, and with no card it does nothing.
    common::impostaComandoScheda(QStringLiteral("abbonamenti"), [] {
        if (members::SchedaSoci* scheda = members::schedaCorrente())
            common::apriDaScheda(scheda->finestra().finestra(), QLatin1String(FrmAbbonamenti::kName));
    });
}

} // namespace subscriptions
