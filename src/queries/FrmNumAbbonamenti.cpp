/*
 * Counts subscribers per day over a date range, as totals or as a detail, and shows them in two
 * grids. Each "Mostra" button builds one of the two lists into the reports database through
 * costruisciFrequentatori and reads it into its own model and grid pair. m_lista names the list
 * built and shown, and becomes Nessuna when none is shown or a date box is entered; m_ordine is
 * its order, reset to Giorno on each build. A header click reorders only the list built. A print
 * builds its list first when it is not the one in m_lista, then picks the template by list and
 * order. The window closes only through "Fine", which sets the flag that onQueryUnload returns.
 */
#include "FrmNumAbbonamenti.h"

#include "CaselleDate.h"
#include "ControlliElenchi.h"
#include "StampeSoci.h"
#include "common/Helpers.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/WaitCursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace queries {

namespace {

// Building and reading both go through this same named connection.
QSqlDatabase dbReportFrequentatori() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// Refusal texts for rifiutoDate when "Mostra" or a print is pressed; the texts given on leaving a
// box are set separately below.
const TestiDateRifiutate kTestiFrequentatori{"Data inizio non valida", "Data fine non valida",
                                             "Data inizio e fine non valide"};

} // namespace

FrmNumAbbonamenti::FrmNumAbbonamenti() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("Frequentatori per abbonamento"));
    // Fixed border, no control box: "Fine" is the only way out.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    m_report1 = new platform::ReportControl(this);

    auto* layout = new QVBoxLayout(this);
    aggiungiTitolo(this, layout, QStringLiteral("Frequentatori per abbonamento"));

    auto* date = new QGridLayout;
    auto* etichettaIn = new QLabel(QStringLiteral("Data Inizio"), this);
    etichettaIn->setObjectName(QStringLiteral("Label13"));
    auto* etichettaFin = new QLabel(QStringLiteral("Data Fine"), this);
    etichettaFin->setObjectName(QStringLiteral("Label2"));
    m_dataIn = creaCasellaData(
        this, "MskedDataIn", [this] { entraData(); },
        [this] { m_inizioRifiutato = rifiutaCasellaData(*m_dataIn, "Data iniziale non valida"); });
    m_dataFin = creaCasellaData(
        this, "MskedDataFin", [this] { entraData(); },
        [this] { m_fineRifiutata = rifiutaCasellaData(*m_dataFin, "Data finale non valida"); });
    date->addWidget(etichettaIn, 0, 0);
    date->addWidget(etichettaFin, 0, 1);
    date->addWidget(m_dataIn, 1, 0);
    date->addWidget(m_dataFin, 1, 1);
    layout->addLayout(date);

    auto* pulsanti = new QGridLayout;
    const auto pulsante = [this](const char* nome, const char* testo, std::function<void()> azione) {
        return creaPulsante(this, nome, testo, std::move(azione));
    };
    pulsanti->addWidget(pulsante("CmdShowNum", "Mostra Totali", [this] { CostruisciTabellaTot(); }), 0, 0);
    pulsanti->addWidget(
        pulsante("CmdStampaNum", "Stampa Totali", [this] { stampa(ListaFrequentatori::Totali); }), 0, 1);
    pulsanti->addWidget(pulsante("CmdShowDett", "Mostra Dettaglio", [this] { CostruisciTabellaDett(); }), 1,
                        0);
    pulsanti->addWidget(
        pulsante("CmdStampaDett", "Stampa Dettaglio", [this] { stampa(ListaFrequentatori::Dettaglio); }), 1,
        1);
    pulsanti->addWidget(pulsante("CmdFine", "Fine",
                                 [this] {
                                     m_uscitaConsentita = true;
                                     platform::Forms::unload(QString::fromLatin1(kName));
                                 }),
                        2, 0, 1, 2);
    layout->addLayout(pulsanti);

    m_attesa = new QLabel(QStringLiteral("Estrazione dati in corso. Attendere"), this);
    m_attesa->setObjectName(QStringLiteral("LblWait"));
    m_attesa->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    m_attesa->hide();
    layout->addWidget(m_attesa);

    using F = FormatoColonna;
    m_modelloTot = new ModelloElenco({F::Data, F::Testo, F::Testo, F::Testo}, this);
    // Only column 0, the day, gets a format for the detail; the totals give four.
    m_modelloDett = new ModelloElenco({F::Data}, this);
    m_grigliaTot = creaGriglia(this, "DBGrdNumAbb", m_modelloTot);
    m_grigliaDett = creaGriglia(this, "DBGrdNumAbbDett", m_modelloDett);
    // The grids take the room when shown; hidden, the boxes and buttons stay at the top.
    layout->addWidget(m_grigliaTot, 100);
    layout->addWidget(m_grigliaDett, 100);
    layout->addStretch(1);
    platform::connectGuarded(m_grigliaTot->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int colonna) { intestazione(ListaFrequentatori::Totali, colonna); });
    platform::connectGuarded(m_grigliaDett->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int colonna) { intestazione(ListaFrequentatori::Dettaglio, colonna); });
    setTwipsGeometry(0, 0, 7200, 7800);
}

void FrmNumAbbonamenti::onLoad() {
    common::CentraForm(*this);
    // Every load starts with no list, the day order, no refused box and both dates set to today.
    m_lista = ListaFrequentatori::Nessuna;
    m_ordine = OrdineFrequentatori::Giorno;
    m_inizioRifiutato = m_fineRifiutata = false;
    const QString oggi = platform::showDate(platform::clock().today());
    m_dataIn->setText(oggi);
    m_dataFin->setText(oggi);
}

QTableView* FrmNumAbbonamenti::griglia(ListaFrequentatori lista) const {
    // Every value other than Dettaglio, Nessuna included, maps to the totals.
    return lista == ListaFrequentatori::Dettaglio ? m_grigliaDett : m_grigliaTot;
}

ModelloElenco* FrmNumAbbonamenti::modello(ListaFrequentatori lista) const {
    return lista == ListaFrequentatori::Dettaglio ? m_modelloDett : m_modelloTot;
}

void FrmNumAbbonamenti::entraData() {
    // The next print builds its list again.
    m_grigliaTot->hide();
    m_grigliaDett->hide();
    // With Nessuna, the next print of either list builds it again from the boxes.
    m_lista = ListaFrequentatori::Nessuna;
}

bool FrmNumAbbonamenti::CostruisciTabellaTot() {
    return mostra(ListaFrequentatori::Totali);
}

bool FrmNumAbbonamenti::CostruisciTabellaDett() {
    return mostra(ListaFrequentatori::Dettaglio);
}

bool FrmNumAbbonamenti::mostra(ListaFrequentatori lista) {
    // A box left empty, or changed since it was left, holds no date to build on either.
    const std::optional<QDate> inizio = dataCasella(m_dataIn->text());
    const std::optional<QDate> fine = dataCasella(m_dataFin->text());
    const QString rifiuto =
        rifiutoDate(m_inizioRifiutato || !inizio, m_fineRifiutata || !fine, kTestiFrequentatori);
    if (!rifiuto.isEmpty()) {
        platform::msgBox(rifiuto);
        return false;
    }
    m_attesa->setText(QStringLiteral("Estrazione dati in corso. Attendere"));
    // The grids' visibility is recorded so that a failed build can restore exactly what was shown.
    const bool totMostrati = !m_grigliaTot->isHidden();
    const bool dettMostrato = !m_grigliaDett->isHidden();
    m_attesa->show();
    m_grigliaTot->hide();
    m_grigliaDett->hide();
    platform::clock().processEvents();
    try {
        const platform::WaitCursor attesa;
        costruisciFrequentatori(dbReportFrequentatori(), common::mainDatabase(), lista, *inizio, *fine);
    } catch (const platform::DatabaseError& e) {
        // Nothing was written: the list shown before, read whole, is still the one stored.
        m_attesa->hide();
        m_grigliaTot->setVisible(totMostrati);
        m_grigliaDett->setVisible(dettMostrato);
        platform::showFailure(QStringLiteral("la costruzione della lista"), e);
        return false;
    }
    // Set before ricarica, which chooses its model, grid and statement from m_lista and m_ordine.
    m_lista = lista;
    m_ordine = OrdineFrequentatori::Giorno;
    try {
        ricarica();
    } catch (const platform::DatabaseError& e) {
        // The list built was not read: none is shown, and the next print builds it again.
        m_lista = ListaFrequentatori::Nessuna;
        // Both models are cleared; the grids were already hidden above.
        m_modelloTot->clear();
        m_modelloDett->clear();
        m_attesa->hide();
        platform::showFailure(QStringLiteral("la lettura della lista"), e);
        return false;
    }
    // Only the grid of the list just built is shown; the other stays hidden.
    griglia(lista)->show();
    m_attesa->hide();
    return true;
}

void FrmNumAbbonamenti::ricarica() {
    ModelloElenco* m = modello(m_lista);
    // The statement comes from sorgenteFrequentatori, chosen by the list and order held.
    m->leggi(sorgenteFrequentatori(m_lista, m_ordine), dbReportFrequentatori());
    QTableView* g = griglia(m_lista);
    const bool dettaglio = m_lista == ListaFrequentatori::Dettaglio;
    const QStringList titoli =
        dettaglio ? QStringList{QStringLiteral("data"), QStringLiteral("tipoabbonamento"), QString(),
                                QStringLiteral("cognome"), QStringLiteral("nome")}
                  : QStringList{QStringLiteral("data"), QStringLiteral("abbonamento"),
                                QStringLiteral("tipo quota"), QStringLiteral("Numero Abbonati")};
    for (int i = 0; i < titoli.size(); ++i)
        m->setHeaderData(i, Qt::Horizontal, titoli[i]);
    if (dettaglio) {
        // The detail shows day, subscription, surname and name.
        g->setColumnHidden(2, true);
        g->setColumnHidden(5, true);
    }
    g->resizeColumnsToContents();
}

void FrmNumAbbonamenti::intestazione(ListaFrequentatori lista, int colonnaModello) {
    // A header click on the grid of a list not currently built is ignored.
    if (lista != m_lista)
        return;
    const OrdineFrequentatori prima = m_ordine;
    // A column with no order keeps m_ordine, and the list is still read again.
    if (const std::optional<OrdineFrequentatori> ordine =
            ordineDaIntestazione(lista, posizioneColonna(*griglia(lista), colonnaModello)))
        m_ordine = *ordine;
    try {
        ricarica();
    } catch (const platform::DatabaseError& e) {
        // The list stays as shown, in its order.
        m_ordine = prima;
        platform::showFailure(QStringLiteral("l'ordinamento della lista"), e);
    }
}

void FrmNumAbbonamenti::stampa(ListaFrequentatori lista) {
    // A list not shown is built first; refused, nothing is printed.
    if (m_lista != lista && !mostra(lista))
        return;
    m_attesa->show();
    platform::clock().processEvents();
    if (lista == ListaFrequentatori::Dettaglio)
        StampaDett();
    else
        StampaNum();
    m_attesa->hide();
}

void FrmNumAbbonamenti::StampaNum() {
    // The template follows m_ordine, so the print keeps the order chosen from the header; it is
    // printed against the reports database path.
    stampaMassimizzata(*m_report1, QStringLiteral("Numero Abbonati"),
                       common::ImpostazioniProgramma.PercorsoDBReport,
                       modelloFrequentatori(ListaFrequentatori::Totali, m_ordine));
}

void FrmNumAbbonamenti::StampaDett() {
    stampaMassimizzata(*m_report1, QStringLiteral("Numero Abbonati"),
                       common::ImpostazioniProgramma.PercorsoDBReport,
                       modelloFrequentatori(ListaFrequentatori::Dettaglio, m_ordine));
}

} // namespace queries
