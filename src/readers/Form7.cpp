/*
 * The transit history window turns the period options, date boxes, kind ticks and badge choice
 * into a filter. PresentaStoria hands that filter to presentaStoria, which fills the `temp` table
 * of the reports database, and the grid then reads `temp` through its rows model. CancellaStoria
 * deletes the chosen period's passages through cancellaStoria and then lists the whole remaining
 * history. While a listing or deletion runs, occupa disables the window and shows the wait cursor,
 * and stampa and esci return without acting. The first listing at load runs under m_apertura; if
 * it fails, m_aperturaFallita blocks later listings and onLoad unloads the window.
 */
#include "Form7.h"

#include "common/Schema.h"
#include "members/Form24.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/RowsModel.h"
#include "platform/SystemInfo.h"
#include "platform/report/ReportFormula.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace readers {

namespace {

// The main connection, which presentaStoria and cancellaStoria receive alongside the reports
// connection.
QSqlDatabase dbPrincipale() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}
// The reports connection: `temp` lives there, the grid reads it, and the reports take its database
// file as their data file.
QSqlDatabase dbReport() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The stored ISO day shown day first.
class DelegatoDataStorico : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set only on the Data column; the text comes from platform::storedDateText, run through
    // platform::guarded with this delegate.
    QString displayText(const QVariant& value, const QLocale&) const override {
        return platform::guarded(this, [&] { return platform::storedDateText(value); });
    }
};

// Indexes into the SELECT of ricaricaGriglia (0 Cognome, 1 Nome, 2 NumeroBadge, 3 Data, 4 Ora, 5
// PosizioneLettore). A change to the query's column order must be matched here.
constexpr int kColonnaData = 3;
constexpr int kColonnaOra = 4;
constexpr int kColonnaPosizione = 5;

// Object names take the form name_index, e.g. "OptInteraParziale_2" for the third period option.
QRadioButton* opzioneStorico(QWidget* padre, const char* nome, int indice, const QString& testo) {
    auto* o = new QRadioButton(testo, padre);
    o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(indice));
    return o;
}

// Every kind box starts ticked, so the first listing covers all four kinds.
QCheckBox* casellaStorico(QWidget* padre, const char* nome, const QString& testo) {
    auto* c = new QCheckBox(testo, padre);
    c->setObjectName(QLatin1String(nome));
    c->setChecked(true);
    return c;
}

QPushButton* pulsanteStorico(QWidget* padre, const char* nome, const QString& testo) {
    auto* p = new QPushButton(testo, padre);
    p->setObjectName(QLatin1String(nome));
    return p;
}

} // namespace

Form7::Form7() : platform::Form(QString::fromLatin1(kName)) {
    // Closed by "Esci" only: no close box, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Storico"));

    // One report control, owned by the window, serves both the listing print and the presence
    // report.
    m_report1 = new platform::ReportControl(this);

    m_griglia = new QTableView(this);
    m_griglia->setObjectName(QStringLiteral("DBGrid1"));
    m_modello = new platform::RowsModel(this);
    m_griglia->setModel(m_modello);
    // Rows that the model fails to read after its query has run arrive through this signal, not as
    // exceptions from ricaricaGriglia.
    connect(m_modello, &platform::RowsModel::readFailed, this,
            [this](const platform::DatabaseError& e) { righeIlleggibili(e); });
    m_griglia->setItemDelegateForColumn(kColonnaData, new DelegatoDataStorico(m_griglia));
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->verticalHeader()->setDefaultSectionSize(18);
    // The column widths are typed for the grid's small font; a hidden grid keeps its place.
    QFont piccolo = m_griglia->font();
    piccolo.setPointSize(8);
    m_griglia->setFont(piccolo);
    m_griglia->horizontalHeader()->setFont(piccolo);
    QSizePolicy politica = m_griglia->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    m_griglia->setSizePolicy(politica);

    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* l1 = new QVBoxLayout(frame1);
    const QString periodi[] = {QStringLiteral("Solo Storia Odierna"), QStringLiteral("Storia Parziale"),
                               QStringLiteral("Storia Completa")};
    // toggled fires both for the button losing the check and for the one gaining it. Only the one
    // turning on runs opzionePeriodo, so each switch runs it once.
    for (int i = 0; i < 3; ++i) {
        m_periodi[i] = opzioneStorico(frame1, "OptInteraParziale", i, periodi[i]);
        l1->addWidget(m_periodi[i]);
        platform::connectGuarded(m_periodi[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                opzionePeriodo(i);
        });
    }
    m_cambiaPeriodo = pulsanteStorico(frame1, "CmdCambiaPeriodo", QStringLiteral("CambiaPeriodo"));
    l1->addWidget(m_cambiaPeriodo);
    platform::connectGuarded(m_cambiaPeriodo, &QPushButton::clicked, this, [this] { cambiaPeriodo(); });

    m_frameDate = new QGroupBox(this);
    m_frameDate->setObjectName(QStringLiteral("FrameSelezioneDate"));
    auto* l2 = new QVBoxLayout(m_frameDate);
    auto* label1 = new QLabel(QStringLiteral("Data Iniziale"), m_frameDate);
    label1->setObjectName(QStringLiteral("Label1"));
    m_dataIniziale = new QLineEdit(m_frameDate);
    m_dataIniziale->setObjectName(QStringLiteral("TxtDataIniziale"));
    auto* label2 = new QLabel(QStringLiteral("Data Finale"), m_frameDate);
    label2->setObjectName(QStringLiteral("Label2"));
    m_dataFinale = new QLineEdit(m_frameDate);
    m_dataFinale->setObjectName(QStringLiteral("TxtDataFinale"));
    for (QWidget* w : {static_cast<QWidget*>(label1), static_cast<QWidget*>(m_dataIniziale),
                       static_cast<QWidget*>(label2), static_cast<QWidget*>(m_dataFinale)})
        l2->addWidget(w);
    // Both dates default to today in display form, so "Storia Parziale" opens on a single day.
    const QString oggi = platform::showDate(platform::clock().today());
    m_dataIniziale->setText(oggi);
    m_dataFinale->setText(oggi);

    auto* frameSocio = new QGroupBox(this);
    frameSocio->setObjectName(QStringLiteral("FrameSelSocio"));
    auto* l3 = new QGridLayout(frameSocio);
    m_soci = casellaStorico(frameSocio, "ChkSoci", QStringLiteral("Soci "));
    m_personale = casellaStorico(frameSocio, "ChkPersonale", QStringLiteral("Personale"));
    m_ingressi = casellaStorico(frameSocio, "ChkIngressi", QStringLiteral("Ingressi"));
    m_rifiuti = casellaStorico(frameSocio, "ChkRifiuti", QStringLiteral("Rifiuti"));
    l3->addWidget(m_soci, 0, 0);
    l3->addWidget(m_personale, 1, 0);
    l3->addWidget(m_ingressi, 0, 1);
    l3->addWidget(m_rifiuti, 1, 1);
    // Any change of a kind tick relists at once through cerca, which first checks the date boxes
    // if they show.
    for (QCheckBox* c : {m_soci, m_personale, m_ingressi, m_rifiuti})
        platform::connectGuarded(c, &QCheckBox::toggled, this, [this] { cerca(); });
    m_selSocio[0] = opzioneStorico(frameSocio, "OptSelSocio", 0, QStringLiteral("Tutti i badge"));
    m_selSocio[1] = opzioneStorico(frameSocio, "OptSelSocio", 1, QStringLiteral("Badge Singolo"));
    l3->addWidget(m_selSocio[0], 2, 0);
    l3->addWidget(m_selSocio[1], 2, 1);
    for (int i = 0; i < 2; ++i)
        platform::connectGuarded(m_selSocio[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                opzioneBadge(i);
        });
    m_etichettaBadge = new QLabel(QStringLiteral("Numero Badge"), frameSocio);
    m_etichettaBadge->setObjectName(QStringLiteral("LblNumeroBadge"));
    // Starts at "0"; badge() reads it only when "Badge Singolo" is chosen.
    m_numeroBadge = new QLineEdit(QStringLiteral("0"), frameSocio);
    m_numeroBadge->setObjectName(QStringLiteral("TxtNumeroBadge"));
    l3->addWidget(m_etichettaBadge, 3, 0);
    l3->addWidget(m_numeroBadge, 3, 1);
    // Typing hides the grid and blanks the title, so no listing stands under a badge it was not
    // made for. The listing returns through cerca when editing finishes.
    platform::connectGuarded(m_numeroBadge, &QLineEdit::textChanged, this, [this] {
        m_griglia->hide();
        setWindowTitle(QStringLiteral("    "));
    });
    platform::connectGuarded(m_numeroBadge, &QLineEdit::editingFinished, this, [this] { cerca(); });

    auto* cercaBtn = pulsanteStorico(this, "CmdPresenta", QStringLiteral("Cerca"));
    auto* cancella = pulsanteStorico(this, "Command4", QStringLiteral("Cancella storico"));
    auto* stampaBtn = pulsanteStorico(this, "Command3", QStringLiteral("Stampa"));
    auto* esciBtn = pulsanteStorico(this, "Command1", QStringLiteral("Esci"));
    m_presenze = pulsanteStorico(this, "CmdCalcolaTempiPresenze", QStringLiteral("Tempi Presenza Personale"));
    platform::connectGuarded(cercaBtn, &QPushButton::clicked, this, [this] { cerca(); });
    platform::connectGuarded(cancella, &QPushButton::clicked, this, [this] { CancellaStoria(); });
    platform::connectGuarded(stampaBtn, &QPushButton::clicked, this, [this] { stampa(); });
    platform::connectGuarded(esciBtn, &QPushButton::clicked, this, [this] { esci(); });
    platform::connectGuarded(m_presenze, &QPushButton::clicked, this, [this] { calcolaTempiPresenze(); });

    // Shows the row count of the last listing that succeeded.
    m_conteggio = new QLabel(this);
    m_conteggio->setObjectName(QStringLiteral("Label3"));
    QFont grassetto = m_conteggio->font();
    grassetto.setBold(true);
    m_conteggio->setFont(grassetto);
    m_conteggio->setStyleSheet(QStringLiteral("color: blue;"));

    auto* pulsanti = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(cercaBtn), static_cast<QWidget*>(cancella), static_cast<QWidget*>(stampaBtn),
          static_cast<QWidget*>(esciBtn), static_cast<QWidget*>(m_presenze)})
        pulsanti->addWidget(w);
    pulsanti->addStretch();

    auto* basso = new QHBoxLayout;
    basso->addWidget(frame1, 0, Qt::AlignTop);
    basso->addWidget(m_frameDate, 0, Qt::AlignTop);
    basso->addWidget(frameSocio, 0, Qt::AlignTop);
    basso->addStretch();
    basso->addLayout(pulsanti);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_griglia, 1);
    layout->addWidget(m_conteggio);
    layout->addLayout(basso);
    setFixedSize(900, 620);
}

void Form7::onLoad() {
    // Selecting the options runs their handlers: today's history, then every badge.
    m_periodo = {false, platform::clock().today(), platform::clock().today()};
    m_apertura = true;
    m_periodi[0]->setChecked(true);
    m_selSocio[0]->setChecked(true);
    m_apertura = false;
    members::chiudiAttesa();
    // A history the register did not give at the opening: told once, and the window does not stay
    // empty as if there were no passages.
    if (m_aperturaFallita)
        platform::Forms::unload(QString::fromLatin1(kName));
}

// Indexes follow m_periodi: 0 is today only, 1 a partial period, 2 the whole history.
void Form7::opzionePeriodo(int indice) {
    switch (indice) {
    case 0:
        m_periodo = {false, platform::clock().today(), platform::clock().today()};
        m_frameDate->hide();
        m_cambiaPeriodo->hide();
        PresentaStoria();
        break;
    case 1:
        m_periodo.completo = false;
        m_frameDate->show();
        m_cambiaPeriodo->show();
        // The click runs cambiaPeriodo, which hides the grid and waits for the dates; the listing
        // comes later through cerca.
        m_cambiaPeriodo->click();
        break;
    default:
        m_periodo.completo = true;
        m_frameDate->hide();
        m_cambiaPeriodo->hide();
        PresentaStoria();
        break;
    }
}

void Form7::cambiaPeriodo() {
    m_periodo.completo = false;
    m_frameDate->show();
    m_cambiaPeriodo->show();
    m_griglia->hide();
    // Ten spaces blank the title while no listing matches the boxes.
    setWindowTitle(QString(10, QLatin1Char(' ')));
}

void Form7::opzioneBadge(int indice) {
    // Index 1 is "Badge Singolo". The badge label and box show only then, and the listing is
    // redone either way.
    m_badgeSingolo = indice == 1;
    m_etichettaBadge->setVisible(m_badgeSingolo);
    m_numeroBadge->setVisible(m_badgeSingolo);
    cerca();
}

bool Form7::leggiDate() {
    // With the frame hidden, m_periodo stays as last set: today, the whole history, or the last
    // dates accepted.
    if (m_frameDate->isHidden())
        return true;
    const LetturaPeriodo lettura = leggiPeriodo(m_dataIniziale->text(), m_dataFinale->text());
    // A non-empty message means leggiPeriodo refused the boxes; m_periodo is then left unchanged.
    if (!lettura.messaggio.isEmpty()) {
        platform::msgBox(lettura.messaggio);
        return false;
    }
    m_periodo = lettura.periodo;
    return true;
}

void Form7::cerca() {
    if (!leggiDate())
        return;
    // Hiding the frame once the dates are accepted makes later calls to cerca keep that period
    // without reading the boxes again.
    m_frameDate->hide();
    PresentaStoria();
}

std::optional<QString> Form7::badge() const {
    // nullopt lists every badge; otherwise badgeCercato turns the box's text into the badge
    // searched.
    if (!m_badgeSingolo)
        return std::nullopt;
    return badgeCercato(m_numeroBadge->text());
}

void Form7::occupa(bool occupato) {
    // The equal-state check keeps the override cursor pushes and restores paired. A second
    // occupa(true) would stack a cursor that a single occupa(false) leaves behind.
    if (occupato == m_occupato)
        return;
    m_occupato = occupato;
    setEnabled(!occupato);
    if (occupato)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void Form7::ricaricaGriglia() {
    // Rows come back by rowid, in the order they stand in `temp`.
    m_modello->setQuery(
        QStringLiteral(
            "SELECT Cognome, Nome, NumeroBadge, Data, Ora, causale AS PosizioneLettore, nota FROM temp "
            "ORDER BY rowid"),
        dbReport());
    // Widths are in twips: 1150 for Data, 850 each for Ora and PosizioneLettore.
    m_griglia->setColumnWidth(kColonnaData, platform::twipsToPixels(1150));
    m_griglia->setColumnWidth(kColonnaOra, platform::twipsToPixels(850));
    m_griglia->setColumnWidth(kColonnaPosizione, platform::twipsToPixels(850));
}

// The grid as far as the reports database gives it, beside a failure being told: empty when it
// gives nothing either.
void Form7::ricaricaGrigliaSeSiPuo() {
    try {
        ricaricaGriglia();
    } catch (const platform::DatabaseError&) {
        m_modello->clear();
    }
}

// The grid's rows the register did not give as the grid showed them: the listing is set aside, the
// window no longer naming or counting rows it does not show, and the failure told once.
void Form7::righeIlleggibili(const platform::DatabaseError& e) {
    m_modello->clear();
    m_conteggio->clear();
    setWindowTitle(QString(10, QLatin1Char(' ')));
    platform::showFailure(QStringLiteral("la lettura dello storico"), e);
}

void Form7::PresentaStoria() {
    // After a failed opening listing nothing more is listed, since the window is being unloaded.
    if (m_aperturaFallita)
        return;
    // Kept so that each early exit restores the title of the listing still shown.
    const QString titoloPrima = windowTitle();
    setWindowTitle(QStringLiteral("Aggiornamento in corso"));
    occupa(true);
    // The presence-times button shows again only when the accepted selection sets `presenze`.
    m_presenze->hide();
    const TipiPassaggio tipi{m_soci->isChecked(), m_personale->isChecked(), m_ingressi->isChecked(),
                             m_rifiuti->isChecked()};
    // codiceSelezione folds the four ticks into one code. selezioneStoria returns, for that code
    // and the program's major version, either a refusal message or a criterion and the presence
    // flag.
    const SelezioneStoria selezione = selezioneStoria(codiceSelezione(tipi), PROGRAM_VERSION_MAJOR);
    if (!selezione.messaggio.isEmpty()) {
        // A refused combination leaves the last listing as it stands, title included.
        platform::msgBox(selezione.messaggio);
        setWindowTitle(titoloPrima);
        occupa(false);
        return;
    }
    const FiltroStoria filtro{m_periodo, badge(), selezione.criterio};
    // The grid lets go of `temp` while it is refilled.
    m_modello->clear();
    int righe = 0;
    // letta tells which step threw: presentaStoria itself while false, the grid's reading of the
    // new `temp` once true.
    bool letta = false; // the history is in `temp`: a failure is the grid's own reading of it
    try {
        righe = presentaStoria(dbReport(), dbPrincipale(), filtro);
        letta = true;
        ricaricaGriglia();
    } catch (const platform::DatabaseError& e) {
        // When presentaStoria threw, the grid is reloaded from whatever `temp` still gives, or
        // emptied. When the grid's own reload threw, it stays cleared.
        if (!letta)
            ricaricaGrigliaSeSiPuo();
        setWindowTitle(titoloPrima);
        occupa(false);
        // Only during the opening listing: the flag makes onLoad unload the window after this
        // message.
        if (m_apertura) {
            m_aperturaFallita = true;
            members::chiudiAttesa();
        }
        platform::showFailure(QStringLiteral("la lettura dello storico"), e);
        return;
    }
    m_conteggio->setText(QStringLiteral("Record trovati : ") + QString::number(righe));
    // titoloStoria names the period and badge; stampa builds the report's title from it.
    setWindowTitle(titoloStoria(m_periodo, filtro.badge));
    m_presenze->setVisible(selezione.presenze);
    m_griglia->show();
    occupa(false);
}

void Form7::CancellaStoria() {
    const QString titoloPrima = windowTitle();
    setWindowTitle(QStringLiteral("Cancellazione in corso"));
    // The period comes from the date boxes when they show, otherwise it is the current listing's.
    if (!leggiDate())
        return;
    m_frameDate->hide();
    // domandaCancellazione words the question from the period; any answer but Yes cancels.
    if (platform::msgBox(domandaCancellazione(m_periodo), platform::Buttons::YesNo) !=
        platform::Answer::Yes) {
        platform::msgBox(QStringLiteral("Cancellazione annullata "));
        return;
    }
    occupa(true);
    // The grid lets go of `temp` before cancellaStoria works on both databases.
    m_modello->clear();
    try {
        cancellaStoria(dbPrincipale(), dbReport(), m_periodo);
    } catch (const platform::DatabaseError& e) {
        // After a failed deletion the grid shows what the reports database still gives.
        ricaricaGrigliaSeSiPuo();
        setWindowTitle(titoloPrima);
        occupa(false);
        platform::showFailure(QStringLiteral("la cancellazione dello storico"), e);
        return;
    }
    occupa(false);
    // What remains is listed whole, under the kinds and badge chosen.
    {
        // The blocker keeps toggled from running opzionePeriodo. The call below runs it once by
        // hand, so the listing also happens when option 2 was already checked and no toggle would
        // fire.
        const QSignalBlocker blocco(m_periodi[2]);
        m_periodi[2]->setChecked(true);
    }
    opzionePeriodo(2);
}

void Form7::stampaReport(const QString& modello, const QString& formula) {
    std::optional<platform::ReportError> errore;
    // Each setting runs in its own try, so a failing step does not stop the later ones. A later
    // ReportError overwrites an earlier one, so the message shown is the last failing step's.
    const auto passo = [&errore](const std::function<void()>& azione) {
        try {
            azione();
        } catch (const platform::ReportError& e) {
            errore = e;
        }
    };
    platform::ReportControl& r = *m_report1;
    // Data file 0 is the reports database file, where `temp` lives.
    passo([&] { r.setDataFile(0, dbReport().databaseName()); });
    passo([&] { r.setWindowTitle(windowTitle()); });
    // The layout is looked up in the program's folder, joined with a backslash.
    passo([&] { r.setReportFile(platform::programFolder() + QLatin1Char('\\') + modello); });
    passo([&] { r.setFormula(0, formula); });
    passo([&] { r.setDestination(0); });
    passo([&] { r.setAction(1); });
    if (errore)
        platform::msgBox(platform::reportErrorMessage(*errore), platform::Buttons::Ok,
                         platform::Icon::Exclamation, QStringLiteral("Attenzione"));
}

void Form7::stampa() {
    if (m_occupato)
        return;
    // The report's title formula is built from the window title, which names the listing's period
    // and badge.
    stampaReport(QStringLiteral("giornata1new.rpt"), platform::report::titleFormula(windowTitle()));
}

void Form7::calcolaTempiPresenze() {
    try {
        // ricalcolaPresenze works on the reports database; the presence report runs only when it
        // succeeds.
        ricalcolaPresenze(dbReport());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("il calcolo dei tempi di presenza"), e);
        return;
    }
    stampaReport(QStringLiteral("presenze.rpt"), formulaPresenze(windowTitle()));
}

void Form7::esci() {
    // Ignored while a listing, a deletion or the presence recalculation holds the window.
    if (m_occupato)
        return;
    // The console comes back enabled through the opener's watch on this window.
    platform::Forms::unload(QString::fromLatin1(kName));
}

} // namespace readers
