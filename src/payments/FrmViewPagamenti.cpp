/*
 * Shows the payments of the member on the card for one season: a summary of twelve month boxes,
 * the enrolment, the count and the total, or a detail grid with the payment means and bank
 * details, switched by "Dettaglio". Two data controls take turns: the rows are read into the one
 * not shown, and only after every row is read do the two swap and the grid and summary change. A
 * failed read therefore leaves the season, the kind and the grid as they were. Each grid row
 * carries a bookmark into the shown control and the payment's Id. The kind buttons, the season
 * list, annulment, reprint and print all work on these.
 */
#include "FrmViewPagamenti.h"

#include "RegolePagamento.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/SystemInfo.h"
#include "platform/Values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace payments {

namespace {

// Payments are read and annulled on the main connection.
QSqlDatabase dbVersamenti() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}
// The report table lives on the reports connection; the load empties it and the print fills it.
QSqlDatabase dbReportVersamenti() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The month boxes in their two columns, top to bottom.
constexpr int kMesiColonnaSinistra[] = {9, 10, 11, 12, 1, 2};
// The left column runs from September to February and the right one from March to August, so row 1
// pairs September with March.
constexpr int kMesiColonnaDestra[] = {3, 4, 5, 6, 7, 8};
// Entry 0 is empty, so a month number indexes its caption directly: 9 gives "Settembre".
const char* const kEtichetteMesi[] = {"",        "Gennaio",  "Febbraio", "Marzo",  "Aprile",
                                      "Maggio",  "Giugno",   "Luglio",   "Agosto", "Settembre",
                                      "Ottobre", "Novembre", "Dicembre"};

// Where a grid row keeps the Id of its payment.
constexpr int kRuoloId = Qt::UserRole + 1;

// The grid's columns: caption, field, and how the value shows.
enum class FormatoCella { Testo, Data, Importo };
// The widths are fixed (pixels), so a listing never measures its cells.
struct ColonnaDettaglio {
    // Header text of the grid column.
    const char* didascalia;
    // Name of the record field shown in the column.
    const char* campo;
    // Decides the cell's text and, for amounts, right alignment.
    FormatoCella formato;
    int larghezza;
};
// The order of this table is the order of the grid's columns.
constexpr ColonnaDettaglio kColonneDettaglio[] = {
    {"rata", "rata", FormatoCella::Testo, 80},
    {"Abbonamento", "tipo_abbonamento", FormatoCella::Testo, 110},
    {"tipo_rata", "tipo_rata", FormatoCella::Testo, 130},
    {"data", "data", FormatoCella::Data, 80},
    {"pagato", "importo", FormatoCella::Importo, 70},
    {"residuo", "importoresiduo", FormatoCella::Importo, 70},
    {"Ricevuta", "NumeroRicevuta", FormatoCella::Testo, 80},
};

// The payment means: caption and the Boolean field the option shows.
constexpr const char* kMezzi[][2] = {{"Assegno", "Assegno"},
                                     {"Bancomat", "Bancomat"},
                                     {"Carta di credidto", "Cartacredito"},
                                     {"Contanti", "Contanti"},
                                     {"Finanziaria", "Finanziaria"}};

// Every header and summary box is read-only. A width of 0 sets no minimum.
QLineEdit* casellaBloccata(QWidget* parent, const QString& nome, int larghezza) {
    auto* c = new QLineEdit(parent);
    c->setObjectName(nome);
    platform::setLocked(c, true);
    if (larghezza > 0)
        c->setMinimumWidth(larghezza);
    return c;
}

// A named label, so ModificaLabels and findChild can reach it.
QLabel* etichetta(QWidget* parent, const QString& nome, const QString& testo) {
    auto* l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

void titoloBlu(QGroupBox* frame) {
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: blue; }"));
}

// Dates pass through storedDateText. An amount that is null shows as empty, and one that does not
// read as Money shows as zero. Everything else shows its text.
QString testoCella(const QVariant& v, FormatoCella formato) {
    switch (formato) {
    case FormatoCella::Data:
        return platform::storedDateText(v);
    case FormatoCella::Importo:
        // The "0.00" pattern.
        return platform::isNullValue(v)
                   ? QString()
                   : formatoDebito(platform::Money::fromDatabase(v).value_or(platform::Money()));
    case FormatoCella::Testo:
        break;
    }
    return v.toString();
}

} // namespace

FrmViewPagamenti::FrmViewPagamenti() : platform::Form(QLatin1String(kName)) {
    // Only "Esci" closes it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Pagamenti"));
    // Two controls on the same rows; Display_Dati swaps them after each read.
    m_dataPag = new platform::DataControl(this);
    m_dataPagLettura = new platform::DataControl(this);
    // Used for printing only when no card is open; see report().
    m_report = new platform::ReportControl(this);

    auto* colonna = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* stampa = menu->addAction(QStringLiteral("&Stampa"));
    stampa->setObjectName(QStringLiteral("stampa"));
    platform::connectGuarded(stampa, &QAction::triggered, this, [this] { stampa_Click(); });
    colonna->setMenuBar(menu);

    auto* testata = new QHBoxLayout;
    // Boxes wider than 100 pixels stretch: Cognome (160) and Nome (120) grow, the badge box (70)
    // does not.
    const auto campoTestata = [&](const char* nome, const char* didascalia, int larghezza) {
        testata->addWidget(etichetta(this, QString(), QString::fromUtf8(didascalia)));
        QLineEdit* c = casellaBloccata(this, QLatin1String(nome), larghezza);
        testata->addWidget(c, larghezza > 100 ? 1 : 0);
    };
    campoTestata("Text1", "Cognome", 160);
    campoTestata("Text2", "Nome", 120);
    campoTestata("Text3", "nr. badge", 70);
    testata->addWidget(etichetta(this, QString(), QStringLiteral("Anno")));
    m_stagioni = new QComboBox(this);
    m_stagioni->setObjectName(QStringLiteral("Combo1"));
    testata->addWidget(m_stagioni);
    colonna->addLayout(testata);

    // The summary.
    m_framePagamenti = new QGroupBox(QStringLiteral("Pagamenti Totali"), this);
    m_framePagamenti->setObjectName(QStringLiteral("FramePagamenti"));
    titoloBlu(m_framePagamenti);
    auto* sintesi = new QGridLayout(m_framePagamenti);
    sintesi->addWidget(
        etichetta(m_framePagamenti, QStringLiteral("LblIscrizione"), QStringLiteral("Iscrizione")), 0, 0);
    m_iscrizione = casellaBloccata(m_framePagamenti, QStringLiteral("TxtIscrizione"), 260);
    sintesi->addWidget(m_iscrizione, 0, 1);
    // Rows 1 to 6, one per month, each with a caption and a box named after the month number.
    // m_mesi is indexed by month number, so Display_Dati can walk from 1 to 12.
    const auto colonnaMesi = [&](const int(&mesi)[6], int c) {
        int r = 1;
        for (const int mese : mesi) {
            sintesi->addWidget(etichetta(m_framePagamenti, QStringLiteral("LblMese(%1)").arg(mese),
                                         QLatin1String(kEtichetteMesi[mese])),
                               r, c);
            m_mesi[mese] =
                casellaBloccata(m_framePagamenti, QStringLiteral("TxtDatiMese(%1)").arg(mese), 260);
            sintesi->addWidget(m_mesi[mese], r, c + 1);
            ++r;
        }
    };
    colonnaMesi(kMesiColonnaSinistra, 0);
    colonnaMesi(kMesiColonnaDestra, 2);
    // Row 7 comes after the six month rows.
    sintesi->addWidget(
        etichetta(m_framePagamenti, QStringLiteral("LblNumVersamenti"), QStringLiteral("Numero Versamenti")),
        7, 0);
    m_numero = casellaBloccata(m_framePagamenti, QStringLiteral("TxtNumVersamenti"), 0);
    sintesi->addWidget(m_numero, 7, 1);
    sintesi->addWidget(
        etichetta(m_framePagamenti, QStringLiteral("LblTotale"), QStringLiteral("Importo Totale")), 7, 2);
    m_totale = casellaBloccata(m_framePagamenti, QStringLiteral("TxtTotale"), 0);
    sintesi->addWidget(m_totale, 7, 3);
    colonna->addWidget(m_framePagamenti, 1);

    // The detail, in the same place.
    m_frameDettagli = new QGroupBox(QStringLiteral("Pagamenti totali - Dettaglio"), this);
    m_frameDettagli->setObjectName(QStringLiteral("FrameDettagli"));
    titoloBlu(m_frameDettagli);
    auto* dettaglio = new QHBoxLayout(m_frameDettagli);
    // The column count comes from kColonneDettaglio, so the table and the grid cannot disagree.
    m_griglia = new QTableWidget(0, static_cast<int>(std::size(kColonneDettaglio)), m_frameDettagli);
    m_griglia->setObjectName(QStringLiteral("DBGrdDettaglio"));
    QStringList didascalie;
    for (const ColonnaDettaglio& c : kColonneDettaglio)
        didascalie << QLatin1String(c.didascalia);
    m_griglia->setHorizontalHeaderLabels(didascalie);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->verticalHeader()->setDefaultSectionSize(20);
    m_griglia->setMinimumWidth(640);
    for (int c = 0; c < static_cast<int>(std::size(kColonneDettaglio)); ++c)
        m_griglia->setColumnWidth(c, kColonneDettaglio[c].larghezza);
    // A change of row moves the shown control and shows that payment's means.
    platform::connectGuarded(m_griglia, &QTableWidget::currentCellChanged, this, [this] { rigaScelta(); });
    dettaglio->addWidget(m_griglia, 1);
    auto* lato = new QVBoxLayout;
    auto* frame1 = new QGroupBox(m_frameDettagli);
    frame1->setObjectName(QStringLiteral("Frame1"));
    // The frame is disabled, so the options can only be looked at.
    frame1->setEnabled(false);
    auto* opzioni = new QVBoxLayout(frame1);
    for (int i = 0; i < 5; ++i) {
        m_mezzi[i] = new QRadioButton(QString::fromUtf8(kMezzi[i][0]), frame1);
        m_mezzi[i]->setObjectName(QStringLiteral("OptTipoPagamento(%1)").arg(i));
        // mostraMezzi reads the field named by Tag from the payment record.
        m_mezzi[i]->setProperty("Tag", QLatin1String(kMezzi[i][1]));
        // Display only: each shows its own flag.
        m_mezzi[i]->setAutoExclusive(false);
        opzioni->addWidget(m_mezzi[i]);
    }
    lato->addWidget(frame1);
    auto* ristampa = new QPushButton(QStringLiteral("Ristampa Ricevuta"), m_frameDettagli);
    ristampa->setObjectName(QStringLiteral("CmdRistampaRicevuta"));
    platform::connectGuarded(ristampa, &QPushButton::clicked, this, [this] { CmdRistampaRicevuta_Click(); });
    lato->addWidget(ristampa);
    m_cancella = new QPushButton(QStringLiteral(" Cancella"), m_frameDettagli);
    m_cancella->setObjectName(QStringLiteral("CmdCancella"));
    // Annulment is offered only in the detail view; CmdDettagli_Click shows it.
    m_cancella->hide();
    platform::connectGuarded(m_cancella, &QPushButton::clicked, this, [this] { CmdCancella_Click(); });
    lato->addWidget(m_cancella);
    lato->addStretch();
    dettaglio->addLayout(lato);
    m_frameDettagli->hide();
    colonna->addWidget(m_frameDettagli, 1);

    m_frameEstremi = new QGroupBox(QStringLiteral("Estremi Pagamento"), this);
    m_frameEstremi->setObjectName(QStringLiteral("FrameEstremiPagamento"));
    auto* estremi = new QGridLayout(m_frameEstremi);
    estremi->addWidget(
        etichetta(m_frameEstremi, QString(), QStringLiteral("Banca / Carta di credito/Finanziaria")), 0, 0);
    QLineEdit* banca = casellaBloccata(m_frameEstremi, QStringLiteral("TxtBanca"), 200);
    // loadFields fills the box from the payment's field Banca.
    platform::bindField(banca, QStringLiteral("Banca"));
    estremi->addWidget(banca, 0, 1);
    estremi->addWidget(etichetta(m_frameEstremi, QString(), QStringLiteral("Numero Assegno / Carta")), 0, 2);
    QLineEdit* assegno = casellaBloccata(m_frameEstremi, QStringLiteral("TxtAssegno"), 160);
    // loadFields fills the box from the payment's field NumAssegno.
    platform::bindField(assegno, QStringLiteral("NumAssegno"));
    estremi->addWidget(assegno, 0, 3);
    m_frameEstremi->hide();
    colonna->addWidget(m_frameEstremi);

    auto* pulsanti = new QHBoxLayout;
    // Each button has a minimum height of 32 and is connected through connectGuarded.
    const auto pulsante = [&](const char* nome, const QString& testo, const std::function<void()>& clic) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        b->setMinimumHeight(32);
        platform::connectGuarded(b, &QPushButton::clicked, this, clic);
        pulsanti->addWidget(b);
        return b;
    };
    pulsante("CmdTotale", QStringLiteral("Totale"), [this] { scegliVisione(TipoVisione::Totale); });
    pulsante("CmdQuote", QStringLiteral("Quote"), [this] { scegliVisione(TipoVisione::Quote); });
    pulsante("CmdGiornalieri", QStringLiteral(" Ingressi giornalieri"),
             [this] { scegliVisione(TipoVisione::Giornalieri); });
    m_dettagli = pulsante("CmdDettagli", QStringLiteral("Dettaglio"), [this] { CmdDettagli_Click(); });
    pulsanti->addStretch();
    // Unloads this form by its name.
    pulsante("Command1", QStringLiteral("Esci"), [] { platform::Forms::unload(QLatin1String(kName)); });
    colonna->addLayout(pulsanti);

    // Room for the detail, so the window keeps its size when the frames change places.
    resize(860, 640);

    // The list is filled and preset under blockers in onLoad, so the season is read once there, by
    // an explicit call.
    platform::connectGuarded(m_stagioni, &QComboBox::currentIndexChanged, this,
                             [this](int indice) { stagioneScelta(indice); });
}

// The card's report control is used whenever a card is open; the window's own control is used only
// without one.
platform::ReportControl& FrmViewPagamenti::report() {
    if (members::SchedaSoci* scheda = members::schedaCorrente())
        return scheda->finestra().Report1();
    return *m_report;
}

void FrmViewPagamenti::onLoad() {
    // Both controls read from the main connection.
    for (platform::DataControl* c : {m_dataPag, m_dataPagLettura})
        c->setConnection(QLatin1String(common::kMainConnection));
    // Without a card the header stays blank and m_codiceVisivo keeps its initial value.
    if (const members::SchedaSoci* scheda = members::schedaCorrente()) {
        const platform::DataControl& socio = scheda->DataAnagrafica();
        try {
            const QString cognome = socio.value(QStringLiteral("Cognome")).toString();
            const QString nome = socio.value(QStringLiteral("Nome")).toString();
            m_codiceVisivo = socio.value(QStringLiteral("CodiceVisivo")).toLongLong();
            control<QLineEdit>(QStringLiteral("Text1"))->setText(cognome);
            control<QLineEdit>(QStringLiteral("Text2"))->setText(nome);
        } catch (const platform::DatabaseError& e) {
            // Whose payments they would be is not known: the window does not open.
            platform::showFailure(QStringLiteral("la lettura del socio"), e);
            platform::Forms::unload(QLatin1String(kName));
            return;
        }
        control<QLineEdit>(QStringLiteral("Text3"))->setText(scheda->finestra().testoNumeroBadge());
    }
    try {
        // A table that cannot be emptied is told, and the load goes on.
        svuotaPagamenti2(dbReportVersamenti());
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("lo svuotamento della tabella del report"), e);
    }
    common::CentraForm(*this);

    const QDate oggi = platform::clock().today();
    {
        const QSignalBlocker blocco(m_stagioni);
        m_stagioni->addItems(elencoStagioni(oggi));
    }
    m_tipo = TipoVisione::Totale;
    // m_modo 1 means the summary is shown and 2 the detail; CmdDettagli_Click switches between
    // them.
    m_modo = 1;
    {
        const QSignalBlocker blocco(m_stagioni);
        // The index is the distance in years from the first season listed. Example: a list
        // starting at year Y with today's season starting at Y + 3 selects index 3.
        m_stagioni->setCurrentIndex(primoAnnoStagione(oggi) - primoAnnoDi(m_stagioni->itemText(0)));
    }
    // Payments the register does not give are not shown as none: the window does not open.
    if (!Display_Dati())
        platform::Forms::unload(QLatin1String(kName));
}

void FrmViewPagamenti::stagioneScelta(int indice) {
    // Choosing the season already shown does not read it again.
    if (indice < 0 || indice == m_stagioneMostrata)
        return;
    if (!Display_Dati()) { // the season shown stays, and so does its name in the list
        const QSignalBlocker blocco(m_stagioni);
        m_stagioni->setCurrentIndex(m_stagioneMostrata);
    }
}

void FrmViewPagamenti::onActivate() {
    // Labels are renamed at each activation, and only while the setting is on.
    if (common::ImpostazioniProgramma.NomiNuovi)
        ModificaLabels();
}

void FrmViewPagamenti::ModificaLabels() {
    // Each label takes the first new name whose old name matches its text exactly.
    for (QLabel* l : findChildren<QLabel*>())
        for (const NomeNuovo& n : nomiNuovi())
            if (l->text() == QLatin1String(n.vecchio)) {
                l->setText(QLatin1String(n.nuovo));
                break;
            }
}

bool FrmViewPagamenti::Display_Dati() {
    // Member, first year of the chosen season and kind make up the query and its values.
    const CriterioPagamenti criterio =
        criterioStagione(m_codiceVisivo, primoAnnoDi(m_stagioni->currentText()), m_tipo);
    // One walk of the rows, into the control that is not shown, gathers what the grid and the summary
    // show; they change only once every row was read.
    platform::DataControl& lette = *m_dataPagLettura;
    std::vector<RigaVersamento> righe;
    std::vector<std::pair<QSqlRecord, platform::DataControl::Bookmark>> griglia;
    try {
        // Reads into the control that is not shown; any failure up to the swap leaves the shown
        // control, grid and summary untouched.
        lette.setRecordSource(queryVersamenti(criterio), criterio.valori);
        lette.refresh();
        for (; lette.hasCurrent(); lette.moveNext()) {
            const QSqlRecord r = lette.record();
            // The date is read from the first 10 characters in ISO form. An amount that is null or
            // unreadable counts as zero.
            righe.push_back(
                {QDate::fromString(r.value(QStringLiteral("Data")).toString().left(10), Qt::ISODate),
                 r.value(QStringLiteral("rata")).toString(), r.value(QStringLiteral("tipo_rata")).toString(),
                 platform::Money::fromDatabase(r.value(QStringLiteral("Importo")))
                     .value_or(platform::Money())});
            // The bookmark lets a grid row later move the shown control onto this row.
            griglia.emplace_back(r, lette.bookmark());
        }
        // After the swap the control stands on row 0, the row the grid selects and whose means are
        // shown.
        lette.moveFirst();
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la lettura dei pagamenti"), e);
        return false;
    }
    // The control just read becomes the shown one, and the old one becomes the target of the next
    // read.
    std::swap(m_dataPag, m_dataPagLettura);
    m_stagioneMostrata = m_stagioni->currentIndex();

    {
        // Blocked, so the rebuild and the selection of row 0 do not call rigaScelta for each row.
        const QSignalBlocker blocco(m_griglia);
        m_griglia->setRowCount(0);
        for (const auto& [pagamento, chiave] : griglia)
            aggiungiRigaGriglia(pagamento, chiave);
        // -1 when the season has no payments; rigaScelta goes back to this row after a failed
        // read.
        m_rigaMostrata = griglia.empty() ? -1 : 0;
        if (!griglia.empty())
            m_griglia->setCurrentCell(0, 0);
    }
    // The summary texts come from the rows read and the kind shown.
    const Riepilogo r = riepilogoVersamenti(righe, m_tipo);
    // A box is written only when its text changes: laying a text out is the costly part of a season.
    const auto scrivi = [](QLineEdit* c, const QString& testo) {
        if (c->text() != testo)
            c->setText(testo);
    };
    for (int mese = 1; mese <= 12; ++mese)
        scrivi(m_mesi[mese], r.mesi[mese]);
    scrivi(m_iscrizione, r.iscrizione);
    scrivi(m_totale, r.totale);
    scrivi(m_numero, r.numeroVersamenti);
    // The control stands on the first row again: its values are the ones just read.
    mostraMezzi(griglia.empty() ? QSqlRecord() : griglia.front().first);
    return true;
}

// Column 0 carries the bookmark under Qt::UserRole and the payment Id under kRuoloId.
void FrmViewPagamenti::aggiungiRigaGriglia(const QSqlRecord& pagamento,
                                           platform::DataControl::Bookmark chiave) {
    const int riga = m_griglia->rowCount();
    m_griglia->insertRow(riga);
    // One cell per table column, using its field and format; amounts are right-aligned.
    for (int c = 0; c < static_cast<int>(std::size(kColonneDettaglio)); ++c) {
        const ColonnaDettaglio& colonna = kColonneDettaglio[c];
        auto* cella =
            new QTableWidgetItem(testoCella(pagamento.value(QLatin1String(colonna.campo)), colonna.formato));
        if (colonna.formato == FormatoCella::Importo)
            cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_griglia->setItem(riga, c, cella);
    }
    m_griglia->item(riga, 0)->setData(Qt::UserRole, chiave);
    m_griglia->item(riga, 0)->setData(kRuoloId, pagamento.value(QStringLiteral("Id")));
}

// Moves the shown control to the row's bookmark and shows that payment's means.
void FrmViewPagamenti::rigaScelta() {
    const int riga = m_griglia->currentRow();
    // Ignored while the grid has no current row or the row has no first cell.
    if (riga < 0 || !m_griglia->item(riga, 0))
        return;
    QSqlRecord pagamento;
    try {
        m_dataPag->setBookmark(m_griglia->item(riga, 0)->data(Qt::UserRole).toLongLong());
        pagamento = m_dataPag->record();
    } catch (const platform::DatabaseError& e) {
        // The row shown with its means stays the chosen one.
        platform::showFailure(QStringLiteral("la lettura del pagamento"), e);
        const QSignalBlocker blocco(m_griglia);
        // With m_rigaMostrata at -1 the grid is left with no current row.
        m_griglia->setCurrentCell(m_rigaMostrata, 0);
        if (m_rigaMostrata >= 0 && m_griglia->item(m_rigaMostrata, 0)) {
            // Back on the row shown, unless the control never left it (a register that did not answer
            // the move would keep the operator waiting as long again).
            const qint64 mostrata = m_griglia->item(m_rigaMostrata, 0)->data(Qt::UserRole).toLongLong();
            try {
                if (!m_dataPag->hasCurrent() || m_dataPag->bookmark() != mostrata)
                    m_dataPag->setBookmark(mostrata);
            } catch (const platform::DatabaseError&) {
                // Told already; the means shown are those of the row chosen before.
            }
        }
        return;
    }
    // The row is now the one shown, for the next failed move.
    m_rigaMostrata = riga;
    mostraMezzi(pagamento);
}

// Each option takes the truth of its own field, and the bank and cheque boxes load from their
// bound fields.
void FrmViewPagamenti::mostraMezzi(const QSqlRecord& pagamento) {
    for (QRadioButton* o : m_mezzi)
        o->setChecked(platform::truthOf(pagamento.value(o->property("Tag").toString())));
    platform::loadFields(m_frameEstremi, pagamento);
}

// 0 means no payment chosen; cancel and reprint both treat it that way.
qint64 FrmViewPagamenti::idCorrente() const {
    // The payment the operator sees chosen, as it was listed.
    const int riga = m_griglia->currentRow();
    const QTableWidgetItem* cella = riga >= 0 ? m_griglia->item(riga, 0) : nullptr;
    return cella ? cella->data(kRuoloId).toLongLong() : 0;
}

void FrmViewPagamenti::scegliVisione(TipoVisione tipo) {
    // The new kind is set before reading, because Display_Dati builds its query from m_tipo.
    const TipoVisione prima = std::exchange(m_tipo, tipo);
    if (!Display_Dati()) { // the kind shown stays, with its titles
        m_tipo = prima;
        return;
    }
    // Titles change only after a successful read, so they always match the rows shown.
    const DidascalieVisione d = didascalieVisione(tipo);
    m_framePagamenti->setTitle(d.sintesi);
    m_frameDettagli->setTitle(d.dettaglio);
}

void FrmViewPagamenti::CmdDettagli_Click() {
    // From the summary (1) it shows the detail, the payment details and the cancel button and sets
    // 2; from 2 it goes back to the summary and sets 1.
    const bool dettaglio = m_modo == 1;
    m_frameEstremi->setVisible(dettaglio);
    m_frameDettagli->setVisible(dettaglio);
    m_framePagamenti->setVisible(!dettaglio);
    m_dettagli->setText(dettaglio ? QStringLiteral("Sintesi") : QStringLiteral("Dettaglio"));
    m_cancella->setVisible(dettaglio);
    m_modo = dettaglio ? 2 : 1;
}

void FrmViewPagamenti::CmdCancella_Click() {
    const qint64 id = idCorrente();
    // 0 means no row is chosen, so nothing is annulled.
    if (id == 0) {
        platform::msgBox(QStringLiteral("Selezionare record da annullare "));
        return;
    }
    // Only a Yes goes on; any other answer leaves the payment as it is.
    if (platform::msgBox(
            QString::fromUtf8("Vuoi annullare il pagamento selezionato ? (La ricevuta verrà stampata "
                              "con la notazione ANNULLATA) "),
            platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    try {
        annullaVersamento(dbVersamenti(), id);
    } catch (const platform::DatabaseError& e) {
        // Nothing annulled: the view stays as it is.
        platform::showFailure(QStringLiteral("l'annullamento del pagamento"), e);
        return;
    }
    std::optional<platform::DatabaseError> rilettura;
    // The card's payments are read again. A notThere error is ignored; any other error is kept for
    // later.
    if (members::SchedaSoci* scheda = members::schedaCorrente()) {
        try {
            scheda->DataPagamenti_1().refresh();
        } catch (const platform::DatabaseError& e) {
            if (!e.notThere())
                rilettura = e;
        }
    }
    // The annulled payment leaves the grid and the totals at once; a register that does not answer is
    // told once, for the view and the card alike.
    if (Display_Dati() && rilettura)
        platform::showFailure(QStringLiteral("la rilettura dei pagamenti del socio"), *rilettura);
}

void FrmViewPagamenti::CmdRistampaRicevuta_Click() {
    // The same message covers no row chosen and a payment printed without a receipt number.
    const auto senzaNumero = [] {
        platform::msgBox(
            QStringLiteral("Ricevuta non richiesta all'atto del pagamento. Impossibile ristamparla"));
    };
    const qint64 id = idCorrente();
    if (id == 0) {
        senzaNumero();
        return;
    }
    try {
        // The card's receipt control stands on the payment printed.
        if (members::SchedaSoci* scheda = members::schedaCorrente())
            scheda->posizionaRicevuta(id);
        // The reprint goes to the current print device; a payment without a receipt number gets
        // the message.
        if (ristampaRicevuta(dbVersamenti(), id, platform::printDevice()) == EsitoRistampa::SenzaNumero)
            senzaNumero();
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la ristampa della ricevuta"), e);
    }
}

bool FrmViewPagamenti::Prepara_Dati_Stampa() {
    // The print uses the calendar-year criterion for the first year of the chosen season, not the
    // season criterion the grid uses.
    const CriterioPagamenti criterio =
        criterioAnnoSolare(m_codiceVisivo, primoAnnoDi(m_stagioni->currentText()), m_tipo);
    try {
        // Copies the chosen payments from the main connection into the report table.
        riempiPagamenti2(dbReportVersamenti(), dbVersamenti(), criterio);
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la preparazione del report"), e);
        return false;
    }
    return true;
}

void FrmViewPagamenti::stampa_Click() {
    if (!Prepara_Dati_Stampa())
        return;
    // Every setting is attempted; the last failure is told once.
    platform::ReportControl& r = report();
    std::optional<platform::ReportError> errore;
    // Only report errors are caught and kept; each later step still runs and overwrites the error,
    // so only the last one is told.
    const auto prova = [&errore](const std::function<void()>& passo) {
        try {
            passo();
        } catch (const platform::ReportError& e) {
            errore = e;
        }
    };
    // The report reads its data from the file behind the reports connection.
    prova([&] { r.setDataFile(0, dbReportVersamenti().databaseName()); });
    prova([&] { r.setWindowTitle(QStringLiteral("Dettaglio clienti")); });
    prova([&] {
        // The report file is looked for in the program folder.
        r.setReportFile(platform::programFolder() + QStringLiteral("\\dettaglio_clienti_annuale_2.rpt"));
    });
    prova([&] { r.setDestination(0); });
    prova([&] { r.setAction(1); });
    if (errore)
        platform::msgBox(platform::reportErrorMessage(*errore), platform::Buttons::Ok,
                         platform::Icon::Exclamation, QStringLiteral("Attenzione"));
}

void registraVisioneVersamenti() {
    // The form is created by name on demand.
    platform::Forms::registerForm(QLatin1String(FrmViewPagamenti::kName),
                                  [] { return new FrmViewPagamenti; });
    common::impostaComandoScheda(QStringLiteral("v_incassi"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda)
            return;

        // With an empty member register the operator gets a message and no window opens.
        if (scheda->DataAnagrafica().eof()) {
            platform::msgBox(QString::fromUtf8("L'archivio è vuoto."), platform::Buttons::Ok,
                             platform::Icon::Information, QStringLiteral("Messaggio"));
            return;
        }
        // Opens with DisabilitaDopoMostra.
        common::apriDaScheda(scheda->finestra().finestra(), QLatin1String(FrmViewPagamenti::kName),
                             common::Apertura::DisabilitaDopoMostra);
    });
}

} // namespace payments
