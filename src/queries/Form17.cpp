/*
 * Drives the member search window. The operator picks a type in Combo1, and the window shows only
 * the criteria that type needs. An Ok button, or a pick in Combo2, fills the reports database's
 * work table, and the result buttons then print it through the member card's report control. The
 * aspect from aspettoTipo decides, per type, which boxes appear, which Ok button stands in and
 * whether Combo1 locks. m_tipoRicerca and m_formulaTitolo carry the chosen type and the report
 * title from the search to the printing. Loading suspends the card's updating and exiting releases
 * it.
 */
#include "Form17.h"

#include "CriteriSoci.h"
#include "StampeSoci.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/MaskedBox.h"
#include "platform/WaitCursor.h"
#include "platform/report/ReportFormula.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace queries {

namespace {

// The five Ok buttons share one grid cell. The chosen type's aspect names the one that
// Combo1_Click shows.
constexpr const char* kPulsantiOk[] = {"Command9", "Command10", "CmdNomeCognome", "CmdInizioAssociazione",
                                       "CmdDataNascita"};
// The result buttons shown after a search that found rows.
constexpr const char* kRisultato[] = {"Command1", "Command2", "Command3"};
// Hidden together on load and by Command6.
constexpr const char* kCriteri[] = {"Label4", "Label5", "Label6",     "Label7",    "Label8",
                                    "Text1",  "Text2",  "MaskEdBox1", "MaskEdBox2"};

// Looked up by connection name on each use, so the form holds no database handle.
QSqlDatabase dbReport() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}
QSqlDatabase dbPrincipale() {
    return common::mainDatabase();
}

} // namespace

// Builds every control once, already placed, and onLoad then hides what no type needs. The rest of
// the form finds controls by object name through control(), so these names must stay as they are.
Form17::Form17() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("Ricerca"));
    // No minimise, maximise or close box: the window closes only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    const auto etichetta = [this](const char* nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    QLabel* label1 =
        etichetta("Label1", QStringLiteral("Seleziona il campo con il quale deve avvenire la ricerca."));
    label1->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(label1);
    m_label3 = etichetta("Label3", QStringLiteral("Attendere prego - ricerca in corso"));
    m_label3->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 14pt;"));
    m_label3->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label3);

    m_soloAbilitati = new QCheckBox(QStringLiteral("Solo Utenti Abiltati"), this);
    m_soloAbilitati->setObjectName(QStringLiteral("ChKSoloAbilitati"));
    layout->addWidget(m_soloAbilitati);

    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    layout->addWidget(m_combo1);

    // The criteria: the date range (or the one date), then the name boxes.
    auto* criteri = new QGridLayout;
    const auto casella = [this](const char* nome) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(nome));
        return box;
    };
    // Routes the date boxes' events through this form's eventFilter first.
    const auto data = [this](const char* nome) {
        auto* box = new platform::MaskedBox(QStringLiteral("99/99/9999;_"), this);
        box->setObjectName(QLatin1String(nome));
        box->installEventFilter(this);
        return box;
    };
    criteri->addWidget(etichetta("Label4", QStringLiteral("Da :")), 0, 0);
    m_data1 = data("MaskEdBox1");
    criteri->addWidget(m_data1, 0, 1);
    // Label8 shares row 0 with the range labels. It is shown instead of them for the last-entry
    // list, which uses MaskEdBox2 alone.
    QLabel* label8 = etichetta("Label8", QStringLiteral("Ultimo ingresso non oltre :"));
    label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    criteri->addWidget(label8, 0, 2);
    criteri->addWidget(etichetta("Label5", QStringLiteral("a :")), 0, 3);
    m_data2 = data("MaskEdBox2");
    criteri->addWidget(m_data2, 0, 4);
    criteri->addWidget(etichetta("Label7", QStringLiteral("Nome")), 1, 0);
    criteri->addWidget(casella("Text1"), 1, 1);
    criteri->addWidget(etichetta("Label6", QStringLiteral("Cognome")), 1, 3);
    criteri->addWidget(casella("Text2"), 1, 4);
    layout->addLayout(criteri);

    m_label2 = etichetta("Label2", QString());
    m_label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label2);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    layout->addWidget(m_combo2);
    layout->addStretch();

    // The bottom row: "Annulla" across it, or the three result buttons, or an "Ok" with its "Annulla".
    auto* fondo = new QGridLayout;
    const auto pulsante = [this](const char* nome, const QString& testo) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        return b;
    };
    QPushButton* annulla = pulsante("Command4", QStringLiteral("Annulla"));
    // Command4 spans all of row 0. The result buttons take two columns each in row 1, and every Ok
    // sits in the left half of row 2 beside Command6.
    fondo->addWidget(annulla, 0, 0, 1, 6);
    fondo->addWidget(pulsante("Command1", QStringLiteral("Lista utenti")), 1, 0, 1, 2);
    fondo->addWidget(pulsante("Command2", QStringLiteral("Etichette")), 1, 2, 1, 2);
    fondo->addWidget(pulsante("Command3", QStringLiteral("Esci")), 1, 4, 1, 2);
    for (const char* ok : kPulsantiOk)
        fondo->addWidget(pulsante(ok, QStringLiteral("Ok")), 2, 0, 1, 3);
    fondo->addWidget(pulsante("Command6", QStringLiteral("Annulla")), 2, 3, 1, 3);
    layout->addLayout(fondo);

    platform::connectGuarded(m_combo1, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // The list announces the operator's pick right after the change, before any other event;
        // a change made by code is followed by none, so the mark lasts until the events run.
        m_sceltaGestita = true;
        // Queued with zero delay, so the mark lasts only until pending events run. A change made
        // by code therefore cannot swallow a later pick by the operator.
        platform::singleShotGuarded(0, this, [this] { m_sceltaGestita = false; });
        if (indice >= 0)
            Combo1_Click();
    });
    // activated also fires when the operator picks the same entry again, which brings no index
    // change. The mark stops a real change from running Combo1_Click twice.
    platform::connectGuarded(m_combo1, &QComboBox::activated, this, [this] {
        if (!m_sceltaGestita)
            Combo1_Click();
        m_sceltaGestita = false;
    });
    platform::connectGuarded(m_combo2, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice >= 0)
            Combo2_Click();
    });
    platform::connectGuarded(control<QPushButton>(QStringLiteral("Command1")), &QPushButton::clicked, this,
                             [this] { Command1_Click(); });
    platform::connectGuarded(control<QPushButton>(QStringLiteral("Command2")), &QPushButton::clicked, this,
                             [this] { Command2_Click(); });
    platform::connectGuarded(control<QPushButton>(QStringLiteral("Command3")), &QPushButton::clicked, this,
                             [this] { Esci_Click(); });
    platform::connectGuarded(annulla, &QPushButton::clicked, this, [this] { Esci_Click(); });
    platform::connectGuarded(control<QPushButton>(QStringLiteral("Command6")), &QPushButton::clicked, this,
                             [this] { Command6_Click(); });
    // Binds each Ok button to its member function through a pointer to member.
    const auto ok = [this](const char* nome, void (Form17::*click)()) {
        platform::connectGuarded(control<QPushButton>(QLatin1String(nome)), &QPushButton::clicked, this,
                                 [this, click] { (this->*click)(); });
    };
    ok("Command9", &Form17::Command9_Click);
    ok("Command10", &Form17::Command10_Click);
    ok("CmdDataNascita", &Form17::CmdDataNascita_Click);
    ok("CmdNomeCognome", &Form17::CmdNomeCognome_Click);
    ok("CmdInizioAssociazione", &Form17::CmdInizioAssociazione_Click);
    setTwipsGeometry(0, 0, 6450, 4200);
}

// Starts with everything hidden except the type list, the enabled-only box and Label1, with
// Command4 as the only button. Combo1 is filled under a blocker and left with nothing chosen, so
// loading starts no search.
void Form17::onLoad() {
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName() != QLatin1String("Label1") && w->objectName().startsWith(QLatin1String("Label")))
            w->hide();
    for (const char* nome : kCriteri)
        control(QLatin1String(nome))->hide();
    m_combo2->hide();
    for (const char* nome : kRisultato)
        control(QLatin1String(nome))->hide();
    for (const char* nome : kPulsantiOk)
        control(QLatin1String(nome))->hide();
    control(QStringLiteral("Command6"))->hide();
    control(QStringLiteral("Command4"))->show();
    platform::setLocked(m_combo1, false);
    platform::setLocked(m_combo2, false);
    // Stays set while this window is open; Esci_Click clears it.
    common::AggiornamentoSchedaSospeso = true;
    {
        const QSignalBlocker blocco(m_combo1);
        m_combo1->addItems(tipiRicerca());
        m_combo1->setCurrentIndex(-1);
    }
    common::CentraForm(*this);
}

// DataOdiernaConF1 sees the date boxes' events first. The form's own filter handles an event only
// when that call does not claim it.
bool Form17::eventFilter(QObject* watched, QEvent* e) {
    return platform::guarded(this,
                             [&] {
                                 return common::DataOdiernaConF1(watched, e, {m_data1, m_data2});
                             }) ||
           platform::Form::eventFilter(watched, e);
}

// A type with no aspect is ignored, and the window stays as it was.
void Form17::Combo1_Click() {
    const QString tipo = m_combo1->currentText();
    const AspettoTipo* aspetto = aspettoTipo(tipo);
    if (!aspetto)
        return;
    m_tipoRicerca = tipo;
    // The criteria boxes are usable again whatever a search before left them.
    m_data1->setEnabled(true);
    m_data2->setEnabled(true);
    platform::setLocked(control(QStringLiteral("Text1")), false);
    platform::setLocked(control(QStringLiteral("Text2")), false);
    // The lists and immediate printing return before the Ok and Command6 are shown. The criteria
    // cases fall through to the lines below the switch.
    switch (aspetto->criteri) {
    case Criteri::Abbonamenti:
        riempiTipiAbbonamento(aspetto->titoloLista);
        return;
    case Criteri::Certificati:
        mostraSecondaLista(tipiCertificato(), aspetto->titoloLista);
        return;
    case Criteri::PeriodoOggi:
        mostraPeriodo();
        // Both boxes start filled with today's date for this aspect.
        common::InserisciDataOdierna(m_data1);
        common::InserisciDataOdierna(m_data2);
        break;
    case Criteri::Periodo:
        mostraPeriodo();
        break;
    // Only the end box is shown. MaskEdBox1 stays hidden, and Command9_Click skips it.
    case Criteri::UltimoIngresso:
        control(QStringLiteral("Label8"))->show();
        m_data2->show();
        break;
    case Criteri::NomeCognome:
        for (const char* nome : {"Label6", "Label7", "Text1", "Text2"})
            control(QLatin1String(nome))->show();
        break;
    case Criteri::StampaSubito:
        // A type without an immediate list does nothing.
        if (const ListaImmediata* lista = listaImmediata(tipo))
            stampaListaImmediata(*lista);
        return;
    }
    // Every criteria display hides the full-width "Annulla", that of the last entry too: the "Ok"
    // and its "Annulla" stand in its place.
    control(QLatin1String(aspetto->pulsanteOk))->show();
    control(QStringLiteral("Command6"))->show();
    control(QStringLiteral("Command4"))->hide();
    if (aspetto->bloccaTipi)
        platform::setLocked(m_combo1, true);
}

void Form17::mostraPeriodo() {
    for (const char* nome : {"Label4", "Label5", "MaskEdBox1", "MaskEdBox2"})
        control(QLatin1String(nome))->show();
}

// Walks the card's subscriptions data control to the end, with a refresh before and after the
// walk. With no current card the list stays empty, and the operator is told that there is no
// subscription type.
void Form17::riempiTipiAbbonamento(const char* titoloLista) {
    QStringList tipi;
    if (members::SchedaSoci* scheda = members::schedaCorrente()) {
        platform::DataControl& abbonamenti = scheda->DataAbbonamenti();
        try {
            abbonamenti.refresh();
            while (abbonamenti.hasCurrent()) {
                tipi << abbonamenti.value(QStringLiteral("NomeAbbonamento")).toString();
                abbonamenti.moveNext();
            }
            abbonamenti.refresh();
        } catch (const platform::DatabaseError& e) {
            platform::showFailure(QStringLiteral("la lettura dei tipi di abbonamento"), e);
            return;
        }
    }
    if (tipi.isEmpty()) {
        platform::msgBox(QStringLiteral("       Impossibile effettuare la ricerca !") + QChar(13) +
                             QString::fromUtf8("Non è presente nessun tipo di abbonamento"),
                         platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Attenzione"));
        return;
    }
    mostraSecondaLista(tipi, titoloLista);
}

// The blocker keeps clearing and filling the list from running Combo2_Click. The list is left with
// nothing chosen, so only the operator's pick starts a search.
void Form17::mostraSecondaLista(const QStringList& voci, const char* titoloLista) {
    {
        const QSignalBlocker blocco(m_combo2);
        m_combo2->clear();
        m_combo2->addItems(voci);
        m_combo2->setCurrentIndex(-1);
    }
    m_label2->setText(QString::fromUtf8(titoloLista));
    m_label2->show();
    m_combo2->show();
    // The second list is usable whenever it is filled, a search with rows before included.
    platform::setLocked(m_combo2, false);
    platform::setLocked(m_combo1, true);
}

// A pick runs the search at once. The title formula is set first, so the printing that follows
// uses it.
void Form17::Combo2_Click() {
    const QString tipo = m_combo1->currentText();
    const QString scelta = m_combo2->currentText();
    m_formulaTitolo = platform::report::titleFormula(titoloScelta(tipo, scelta));
    m_label3->setText(QStringLiteral("Attendere prego - ricerca in corso"));
    control(QStringLiteral("Command4"))->hide();
    m_label3->show();
    // Let the wait label paint before the search holds the window.
    for (int giro = 0; giro < 1000; ++giro)
        platform::clock().processEvents();
    int righe = 0;
    try {
        const platform::WaitCursor attesa;
        // The wait cursor lasts only for the search and goes when the block ends, whether the
        // search returns or throws.
        righe = cercaPerScelta(dbReport(), dbPrincipale(), tipo, scelta, m_soloAbilitati->isChecked());
    } catch (const platform::DatabaseError& e) {
        // On failure the wait label goes and Command4 comes back; both lists stay as they were.
        m_label3->hide();
        control(QStringLiteral("Command4"))->show();
        platform::showFailure(QStringLiteral("la ricerca dei soci"), e);
        return;
    }
    m_label3->hide();
    // With rows found, both lists lock so the result buttons print what was found. With none, the
    // second list is put away and Combo1 is freed for another type.
    if (righe > 0) {
        for (const char* nome : kRisultato)
            control(QLatin1String(nome))->show();
        platform::setLocked(m_combo1, true);
        platform::setLocked(m_combo2, true);
        return;
    }
    platform::msgBox(QStringLiteral("Nessun record trovato !"), platform::Buttons::Ok,
                     platform::Icon::Information, QStringLiteral("Messaggio"));
    control(QStringLiteral("Command4"))->show();
    m_combo2->hide();
    m_label2->hide();
    platform::setLocked(m_combo1, false);
}

// Each report setting goes through PassiStampa, and riporta is called last. The title formula is
// cleared after the run.
void Form17::Command1_Click() {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    // Compared with the exact type text; only that type prints with its own template.
    const bool singolo = m_tipoRicerca == QLatin1String("Utenti non in regola x abbonamento singolo");
    PassiStampa passo(scheda->finestra().Report1());
    passo([this](platform::ReportControl& r) { r.setWindowTitle(m_tipoRicerca); });
    passo(
        [](platform::ReportControl& r) { r.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport); });
    passo([singolo](platform::ReportControl& r) {
        r.setReportFile(percorsoModello(singolo ? QStringLiteral("socinoninregolaxabbonamenti.rpt")
                                                : QStringLiteral("lista_parametrica.rpt")));
    });
    // The birthday list shows only the enabled members, whatever the box says.
    if (m_tipoRicerca == QLatin1String("Compleanno"))
        passo([](platform::ReportControl& r) {
            r.setSelectionFormula(QStringLiteral("{Anagrafica_ricerca.Abilitato}"));
        });
    passo([this](platform::ReportControl& r) { r.setFormula(0, m_formulaTitolo); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { impostaParametriSoci(r); });
    passo([](platform::ReportControl& r) { r.run(); });
    passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
    // Clears the birthday selection, so the card's next report prints unfiltered.
    passo([](platform::ReportControl& r) { r.setSelectionFormula(QString()); });
    platform::setLocked(m_combo1, false);
    passo.riporta();
}

void Form17::Command2_Click() {
    platform::msgBox(QStringLiteral("Funzione in revisione"));
}

// A failure to empty the work table is shown but does not stop the exit.
void Form17::Esci_Click() {
    try {
        svuotaRicerca(dbReport());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("lo svuotamento della ricerca"), e);
    }
    common::AggiornamentoSchedaSospeso = false;
    m_uscitaConsentita = true;
    // The card is enabled and brought to the front when this window is gone (apriDaScheda).
    platform::Forms::unload(QString::fromLatin1(kName));
}

// Backs out of a criteria display: the Ok buttons and criteria are hidden, Command4 comes back and
// Combo1 is unlocked.
void Form17::Command6_Click() {
    for (const char* nome : kPulsantiOk)
        control(QLatin1String(nome))->hide();
    control(QStringLiteral("Command6"))->hide();
    control(QStringLiteral("Command4"))->show();
    for (const char* nome : kCriteri)
        control(QLatin1String(nome))->hide();
    platform::setLocked(m_combo1, false);
}

// Works in one of two ways. A list read from the main database prints straight away. Any other
// list first fills the work table with ElencoSoci::Conformita and prints from the reports
// database.
void Form17::stampaListaImmediata(const ListaImmediata& lista) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    const QString modello = percorsoModello(QString::fromUtf8(lista.modello));
    PassiStampa passo(scheda->finestra().Report1());
    if (lista.daArchivioSoci) {
        // Read straight from the main database; the box is not read and the work table not touched.
        passo([this](platform::ReportControl& r) { r.setWindowTitle(m_tipoRicerca); });
        passo([](platform::ReportControl& r) {
            r.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBPrincipale);
        });
        passo([&modello](platform::ReportControl& r) { r.setReportFile(modello); });
        passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
        passo([](platform::ReportControl& r) { r.setDestination(0); });
        passo([](platform::ReportControl& r) { r.run(); });
        platform::setLocked(m_combo1, false);
        passo.riporta();
        return;
    }
    try {
        const platform::WaitCursor attesa;
        // A failure here returns before any report step is taken.
        riempiSociAbbonamenti(dbReport(), dbPrincipale(), ElencoSoci::Conformita,
                              m_soloAbilitati->isChecked());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la preparazione della lista"), e);
        return;
    }
    // Only this path sets a title formula. The archive path above prints with the formula cleared.
    m_formulaTitolo = platform::report::titleFormula(QString::fromUtf8(lista.titolo));
    passo(
        [](platform::ReportControl& r) { r.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport); });
    passo([this](platform::ReportControl& r) { r.setFormula(0, m_formulaTitolo); });
    passo([](platform::ReportControl& r) { r.setWindowTitle(QStringLiteral("Archivio clienti")); });
    passo([&modello](platform::ReportControl& r) { r.setReportFile(modello); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { impostaParametriSoci(r); });
    passo([](platform::ReportControl& r) { r.run(); });
    passo.riporta();
    if (lista.svuotaDopo)
        passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
}

void Form17::avvisa(const QString& testo) {
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
}

// Shared by the Ok buttons that search. It shows the wait label, hides the pressed button and
// Command6, and runs cerca. It then either locks the criteria with the results shown, or reports
// that nothing was found and hides the criteria. On a database error the button and Command6 come
// back so the operator can try again.
void Form17::scansione(const char* pulsante, Criterio criterio, const std::function<int()>& cerca) {
    QWidget* premuto = control(QLatin1String(pulsante));
    m_label3->setText(QStringLiteral("Attendere prego - ricerca in corso"));
    m_label3->show();
    premuto->hide();
    control(QStringLiteral("Command6"))->hide();
    for (int giro = 0; giro < 1000; ++giro)
        platform::clock().processEvents();
    int righe = 0;
    try {
        const platform::WaitCursor attesa;
        righe = cerca();
    } catch (const platform::DatabaseError& e) {
        m_label3->hide();
        premuto->show();
        control(QStringLiteral("Command6"))->show();
        platform::showFailure(QStringLiteral("la ricerca dei soci"), e);
        return;
    }
    m_label3->hide();
    // The boxes to hide when nothing is found: the date range or the name boxes, depending on the
    // criterion.
    const QStringList etichette =
        criterio == Criterio::Date ? QStringList{QStringLiteral("Label4"), QStringLiteral("Label5"),
                                                 QStringLiteral("MaskEdBox1"), QStringLiteral("MaskEdBox2")}
                                   : QStringList{QStringLiteral("Label6"), QStringLiteral("Label7"),
                                                 QStringLiteral("Text1"), QStringLiteral("Text2")};
    if (righe > 0) {
        for (const char* nome : kRisultato)
            control(QLatin1String(nome))->show();
        platform::setLocked(m_combo1, true);
        // Dates are disabled and names only locked. Combo1_Click undoes both when another type is
        // picked.
        if (criterio == Criterio::Date) {
            m_data1->setEnabled(false);
            m_data2->setEnabled(false);
        } else {
            platform::setLocked(control(QStringLiteral("Text1")), true);
            platform::setLocked(control(QStringLiteral("Text2")), true);
        }
        return;
    }
    platform::msgBox(QStringLiteral("Nessun record trovato !"), platform::Buttons::Ok,
                     platform::Icon::Information, QStringLiteral("Messaggio"));
    control(QStringLiteral("Command4"))->show();
    platform::setLocked(m_combo1, false);
    for (const QString& nome : etichette)
        control(nome)->hide();
}

// The lambda takes periodo by reference. That is sound because scansione calls it before this
// function returns.
void Form17::Command10_Click() {
    const QString da = m_data1->text();
    const QString a = m_data2->text();
    const auto periodo = leggiPeriodoCompleanni(da, a);
    if (!periodo) {
        avvisa(QStringLiteral("I dati sono sbagliati"));
        return;
    }
    m_formulaTitolo = platform::report::titleFormula(QStringLiteral(" Soci con compleanno tra ") + da +
                                                     QStringLiteral(" e ") + a);
    scansione("Command10", Criterio::Date,
              [&periodo] { return cercaCompleanni(dbReport(), dbPrincipale(), *periodo); });
}

void Form17::CmdDataNascita_Click() {
    const QString da = m_data1->text();
    const QString a = m_data2->text();
    const auto periodo = leggiPeriodo(da, a);
    if (!periodo) {
        avvisa(QStringLiteral("I dati sono sbagliati."));
        return;
    }
    m_formulaTitolo =
        platform::report::titleFormula(QStringLiteral(" Soci nati tra ") + da + QStringLiteral(" e ") + a);
    scansione("CmdDataNascita", Criterio::Date,
              [&periodo] { return cercaNascite(dbReport(), dbPrincipale(), *periodo); });
}

// Refused only when both boxes are empty. One name is enough, and an empty prefix matches every
// name.
void Form17::CmdNomeCognome_Click() {
    const QString nome = platform::controlText(control(QStringLiteral("Text1")));
    const QString cognome = platform::controlText(control(QStringLiteral("Text2")));
    if (nome.isEmpty() && cognome.isEmpty()) {
        avvisa(QStringLiteral("I dati sono sbagliati"));
        return;
    }
    m_formulaTitolo = platform::report::titleFormula(QStringLiteral(" Ricerca per nome e cognome  "));
    scansione("CmdNomeCognome", Criterio::Nomi,
              [&nome, &cognome] { return cercaNomeCognome(dbReport(), dbPrincipale(), nome, cognome); });
}

// Unlike the other date searches, this one prints at once, with no wait label and no result
// buttons.
void Form17::CmdInizioAssociazione_Click() {
    const QString da = m_data1->text();
    const QString a = m_data2->text();
    const auto periodo = leggiPeriodo(da, a);
    if (!periodo) {
        avvisa(QStringLiteral("I dati sono sbagliati"));
        return;
    }
    try {
        cercaInizioAssociazione(dbReport(), dbPrincipale(), *periodo, m_soloAbilitati->isChecked());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la ricerca dei soci"), e);
        return;
    }
    m_formulaTitolo = platform::report::titleFormula(QStringLiteral(" Soci con inizio associazione tra ") +
                                                     da + QStringLiteral(" e ") + a);
    stampaLista(QStringLiteral("iscrizionesoci.rpt"));
}

// For the last-entry list the start box is skipped and the period collapses to the end date.
// titloFrequenza and the fill then work on that single day.
void Form17::Command9_Click() {
    const ListaFrequenza* lista = listaFrequenza(m_tipoRicerca);
    if (!lista)
        return;
    const bool ultimo = lista->frequenza == Frequenza::UltimoIngresso;
    // Periodo starts with null dates, and the loop below sets each from its box.
    Periodo periodo;
    // The boxes are checked in turn. The first one that is not a date stops everything with "Data
    // non valida".
    for (QLineEdit* casella : {m_data1, m_data2}) {
        if (ultimo && casella == m_data1)
            continue;
        const auto data = leggiDataCasella(casella->text());
        if (!data) {
            avvisa(QStringLiteral("Data non valida"));
            return;
        }
        (casella == m_data1 ? periodo.da : periodo.a) = *data;
    }
    // For example, an end of 10/05/2024 makes both da and a that day.
    if (ultimo)
        periodo.da = periodo.a;
    m_label3->setText(QStringLiteral("Attendere prego - ricerca in corso"));
    m_label3->show();
    if (lista->frequenza != Frequenza::ConIngressi)
        platform::clock().processEvents();
    m_formulaTitolo = platform::report::titleFormula(titoloFrequenza(lista->frequenza, periodo));
    try {
        const platform::WaitCursor attesa;
        riempiFrequenza(dbReport(), dbPrincipale(), lista->frequenza, periodo, m_soloAbilitati->isChecked());
    } catch (const platform::DatabaseError& e) {
        m_label3->hide();
        platform::showFailure(QStringLiteral("la ricerca dei soci"), e);
        return;
    }
    m_label3->hide();
    stampaLista(QString::fromUtf8(lista->modello));
}

// Prints the work table from the reports database file, titled by m_formulaTitolo, which is
// cleared after the run.
void Form17::stampaLista(const QString& modello) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    PassiStampa passo(scheda->finestra().Report1());
    // Titled with the search type rather than whatever the last report left.
    passo([this](platform::ReportControl& r) { r.setWindowTitle(m_tipoRicerca); });
    passo(
        [](platform::ReportControl& r) { r.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport); });
    passo([this](platform::ReportControl& r) { r.setFormula(0, m_formulaTitolo); });
    passo([&modello](platform::ReportControl& r) { r.setReportFile(percorsoModello(modello)); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { impostaParametriSoci(r); });
    passo([](platform::ReportControl& r) { r.run(); });
    passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
    passo.riporta();
}

// Adds the card's current member to the search. With no card, or no current record, it does
// nothing.
void Form17::EstraiRecord() {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda || !scheda->DataAnagrafica().hasCurrent())
        return;
    try {
        aggiungiSocio(dbReport(), dbPrincipale(),
                      scheda->DataAnagrafica().value(QStringLiteral("Codice")).toLongLong());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("l'aggiunta del socio alla ricerca"), e);
    }
}

// Registers the window's factory and the card's command. The command refuses an empty register and
// refreshes the card's members before opening this window with the card disabled.
void registraFinestraRicerca() {
    platform::Forms::registerForm(QString::fromLatin1(Form17::kName), [] { return new Form17; });
    common::impostaComandoScheda(QStringLiteral("CmdRicercaParametrica"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda)
            return;
        platform::DataControl& soci = scheda->DataAnagrafica();
        // An eof here stops the command before the refresh is tried.
        if (soci.eof()) {
            platform::msgBox(QString::fromUtf8("L'archivio è vuoto."), platform::Buttons::Ok,
                             platform::Icon::Information, QStringLiteral("Messaggio"));
            return;
        }
        try {
            soci.refresh();
        } catch (const platform::DatabaseError& e) {
            platform::showFailure(QStringLiteral("l'apertura della ricerca dei soci"), e);
            return;
        }
        common::apriDaScheda(scheda->finestra().finestra(), QString::fromLatin1(Form17::kName),
                             common::Apertura::Disabilita);
    });
}

} // namespace queries
