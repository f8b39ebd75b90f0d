/*
 * Finds the members who have stopped paying and lets the operator confirm, print and remove them.
 * Two date boxes (start of inactivity, start of recovery) and a minimum instalment amount become
 * the CriteriInattivi. mostra checks them, locks the controls and runs CostruisciTabellaDett,
 * which writes the result through estraiSociInattivi and then reads m_sorgente into the
 * ModelloElenco. m_estratta means a list extracted with the boxes as they stand is shown; entering
 * a date box clears it, so a print extracts again and a removal is refused. m_listaLetta says
 * whether the model holds what is stored, and decides what a failed extraction leaves visible. A
 * double click toggles one member's confirmation, a header click changes the statement's order,
 * and rimuovi deletes the confirmed members and then reads the list and the card again.
 */
#include "FrmNonattivi.h"

#include "CaselleDate.h"
#include "ControlliElenchi.h"
#include "SociInattivi.h"
#include "StampeSoci.h"
#include "common/Helpers.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/NumberedError.h"
#include "platform/WaitCursor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

namespace queries {

namespace {

// Refusal texts for rifiutoDate: the first date alone, the second alone, both.
const TestiDateRifiutate kTestiInattivi{
    "Data inizio periodo osservazione non valida", "Data inizio periodo recupero non valida",
    "Data inizio periodo osservazione e inizio periodo recupero non valide"};

// occupa looks these up by object name, so each entry must match a name set in the constructor.
constexpr const char* kPulsantiEstrazione[] = {"CmdShowDett", "CmdStampaDett", "CmdCancella", "CmdFine"};

// The card's controls over what the removal changed, read again (the card moves to its first
// member and shows it). Why the register did not give them, in the "Errore" manner; nothing when it
// did.
std::optional<QString> rileggiScheda() {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return std::nullopt;
    try {
        // The refreshes run in this order, and the first DatabaseError skips the rest; only its
        // text is returned.
        scheda->DataBadges().refresh();
        scheda->DataAnagrafica().refresh();
        scheda->DataPagamenti_1().refresh();
        scheda->posizionaRicevuta(0);
    } catch (const platform::DatabaseError& e) {
        return platform::errorText(e);
    }
    return std::nullopt;
}

} // namespace

FrmNonattivi::FrmNonattivi() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("Soci non attivi"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    m_report1 = new platform::ReportControl(this);

    auto* layout = new QVBoxLayout(this);
    aggiungiTitolo(this, layout, QStringLiteral("Soci non attivi"));

    auto* caselle = new QGridLayout;
    const auto etichetta = [this](const char* nome, const char* testo) {
        auto* l = new QLabel(QString::fromUtf8(testo), this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    // Entering the box hides the list. Leaving it stores whether the text was refused, and mostra
    // refuses while that flag is set, even if the text would now parse.
    m_riferimento = creaCasellaData(
        this, "MskedDataRiferimento", [this] { entraData(); },
        [this] {
            m_riferimentoRifiutato =
                rifiutaCasellaData(*m_riferimento, "Data inizio periodo osservazione non valida");
        });
    m_recupero = creaCasellaData(
        this, "MskedDataRecupero", [this] { entraData(); },
        [this] {
            m_recuperoRifiutato = rifiutaCasellaData(*m_recupero, "Data inizio periodo recupero non valida");
        });
    m_minimo = new QLineEdit(this);
    m_minimo->setObjectName(QStringLiteral("TxtImpRateMin"));
    m_minimo->setAlignment(Qt::AlignRight);
    common::installFiltroImporto(m_minimo, 0, 2);
    sorvegliaFocus(
        m_minimo, [] {},
        [this] {
            // When minimoDaRipristinare says so on leaving the box, the amount goes back to 1, the
            // same value onLoad sets.
            if (minimoDaRipristinare(m_minimo->text()))
                m_minimo->setText(QStringLiteral("1"));
        });
    caselle->addWidget(etichetta("Label13", "Inizio periodo inattività"), 0, 0);
    caselle->addWidget(etichetta("Label2", "Inizio periodo recupero "), 0, 1);
    caselle->addWidget(etichetta("Label4", "Importo rate minimo per recupero"), 0, 2);
    caselle->addWidget(m_riferimento, 1, 0);
    caselle->addWidget(m_recupero, 1, 1);
    caselle->addWidget(m_minimo, 1, 2);
    layout->addLayout(caselle);

    auto* pulsanti = new QGridLayout;
    const auto pulsante = [this](const char* nome, const char* testo, std::function<void()> azione) {
        return creaPulsante(this, nome, testo, std::move(azione));
    };
    pulsanti->addWidget(pulsante("CmdShowDett", "Mostra ", [this] { mostra(); }), 0, 0);
    pulsanti->addWidget(pulsante("CmdStampaDett", "Stampa ", [this] { stampa(); }), 0, 1);
    pulsanti->addWidget(pulsante("CmdCancella", "Rimuovi Soci Inattivi", [this] { rimuovi(); }), 0, 2);
    pulsanti->addWidget(pulsante("CmdFine", "Fine",
                                 [this] {
                                     m_uscitaConsentita = true;
                                     platform::Forms::unload(QString::fromLatin1(kName));
                                 }),
                        0, 3);
    layout->addLayout(pulsanti);

    m_attesa = new QLabel(QStringLiteral("Estrazione dati in corso. Attendere"), this);
    m_attesa->setObjectName(QStringLiteral("LblWait"));
    m_attesa->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    m_attesa->hide();
    layout->addWidget(m_attesa);

    using F = FormatoColonna;
    // Seven formats, one per title set in ricarica; column 0 holds the key that cambiaRiga reads,
    // and ricarica hides it.
    m_modello =
        new ModelloElenco({F::Testo, F::Data, F::Importo, F::Testo, F::Testo, F::Testo, F::VeroFalso}, this);
    m_griglia = creaGriglia(this, "DBGrdSociInattivi", m_modello);
    layout->addWidget(m_griglia, 1);
    // A double click on a row confirms or withdraws that member.
    platform::connectGuarded(m_griglia, &QTableView::doubleClicked, this,
                             [this](const QModelIndex& i) { cambiaRiga(i.row()); });
    // The header passes the model column; intestazione maps it to the position on screen before
    // choosing an order.
    platform::connectGuarded(m_griglia->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int colonna) { intestazione(colonna); });
    setTwipsGeometry(0, 0, 9600, 7800);
}

void FrmNonattivi::onLoad() {
    common::CentraForm(*this);
    // Every load starts with no list, no refused box, both dates set to today and a minimum of 1.
    m_estratta = false;
    m_riferimentoRifiutato = m_recuperoRifiutato = false;
    const QString oggi = platform::showDate(platform::clock().today());
    m_riferimento->setText(oggi);
    m_recupero->setText(oggi);
    m_minimo->setText(QStringLiteral("1"));
    // The default statement; a new extraction also resets to it, dropping any order chosen from
    // the header.
    m_sorgente = listaInattivi();
}

void FrmNonattivi::entraData() {
    // The next print extracts again, and a removal waits for it.
    m_griglia->hide();
    m_estratta = false;
}

void FrmNonattivi::occupa(bool occupata) {
    // Nothing that reads or changes the list while it is extracted.
    for (const char* nome : kPulsantiEstrazione)
        control(QLatin1String(nome))->setEnabled(!occupata);
    m_riferimento->setEnabled(!occupata);
    m_recupero->setEnabled(!occupata);
    platform::setLocked(m_minimo, occupata);
}

bool FrmNonattivi::mostra() {
    const std::optional<QDate> riferimento = dataCasella(m_riferimento->text());
    const std::optional<QDate> recupero = dataCasella(m_recupero->text());
    const QString rifiuto =
        rifiutoDate(m_riferimentoRifiutato || !riferimento, m_recuperoRifiutato || !recupero, kTestiInattivi);
    if (!rifiuto.isEmpty()) {
        platform::msgBox(rifiuto);
        return false;
    }
    // As it stood: disabling the boxes while the list is extracted may move the focus into a date box,
    // which asks for a new extraction.
    const bool mostrata = !m_griglia->isHidden() && m_estratta;
    m_attesa->show();
    m_griglia->hide();
    occupa(true);
    // Lets the caption and the hidden grid paint before the blocking extraction starts.
    platform::clock().processEvents();
    const bool estratta = CostruisciTabellaDett();
    occupa(false);
    m_attesa->hide();
    if (!estratta) {
        // The list shown before, if any, is still the one stored, unless it was written and not read.
        m_estratta = mostrata && m_listaLetta;
        m_griglia->setVisible(m_estratta);
        return false;
    }
    m_griglia->show();
    m_estratta = true;
    return true;
}

bool FrmNonattivi::CostruisciTabellaDett() {
    const std::optional<QDate> riferimento = dataCasella(m_riferimento->text());
    const std::optional<QDate> recupero = dataCasella(m_recupero->text());
    // mostra has already checked the dates, so this return gives no message of its own.
    if (!riferimento || !recupero)
        return false;
    const CriteriInattivi criteri{*riferimento, *recupero, minimoRecupero(m_minimo->text())};
    int trovati = 0;
    try {
        // The whole register is examined in one statement: the caption gives its size.
        const qint64 soci = sociDaEsaminare(common::mainDatabase());
        // Both placeholders take the same count, for example "Verifica socio 850 su 850", because
        // the register is examined in one pass.
        m_attesa->setText(QStringLiteral(" Verifica socio %1 su %1 in corso").arg(soci));
        platform::clock().processEvents();
        const platform::WaitCursor attesa;
        // The wait cursor is created after the caption has been painted and lasts only for the
        // extraction.
        trovati = estraiSociInattivi(common::mainDatabase(), criteri);
    } catch (const platform::DatabaseError& e) {
        // Nothing was written: the list stored, and shown, is the one extracted before.
        platform::showFailure(QStringLiteral("la ricerca dei soci inattivi"), e);
        return false;
    }
    m_sorgente = listaInattivi();
    if (!rileggi(QStringLiteral("la lettura dei soci inattivi")))
        return false;
    // The count is shown only after the new list has been read whole.
    platform::msgBox(QStringLiteral("Individuati ") + QString::number(trovati) +
                     QStringLiteral(" soci non attivi"));
    return true;
}

bool FrmNonattivi::rileggi(const QString& operazione) {
    if (const std::optional<QString> fallita = rileggiLista()) {
        platform::showFailure(operazione, *fallita);
        return false;
    }
    return true;
}

std::optional<QString> FrmNonattivi::rileggiLista() {
    try {
        ricarica();
    } catch (const platform::DatabaseError& e) {
        // What is stored now was not read: no list is shown, and none is there to remove.
        m_modello->clear();
        m_griglia->hide();
        m_estratta = false;
        m_listaLetta = false;
        return platform::errorText(e);
    }
    return std::nullopt;
}

void FrmNonattivi::ricarica() {
    // leggi runs first, so if it throws, m_listaLetta and the titles keep their previous state.
    m_modello->leggi(m_sorgente, common::mainDatabase());
    m_listaLetta = true;
    const QStringList titoli{QString(),
                             QString::fromUtf8("FineAttività"),
                             QStringLiteral("TotalePagamenti"),
                             QStringLiteral("Cognome"),
                             QStringLiteral("nome"),
                             QStringLiteral("codice"),
                             QStringLiteral("Eliminare ?")};
    for (int i = 0; i < titoli.size(); ++i)
        m_modello->setHeaderData(i, Qt::Horizontal, titoli[i]);
    // The titles are set again and the key column hidden again after every read.
    m_griglia->setColumnHidden(0, true);
    m_griglia->resizeColumnsToContents();
}

void FrmNonattivi::intestazione(int colonnaModello) {
    const QString prima = m_sorgente;
    // A column with no order leaves the statement unchanged, and the same statement is still read
    // again.
    if (const std::optional<QString> ordine = ordineInattivi(posizioneColonna(*m_griglia, colonnaModello)))
        m_sorgente = *ordine;
    try {
        ricarica();
    } catch (const platform::DatabaseError& e) {
        // The list stays as shown, in its order.
        m_sorgente = prima;
        platform::showFailure(QStringLiteral("l'ordinamento dei soci inattivi"), e);
    }
}

void FrmNonattivi::cambiaRiga(int riga) {
    // The key comes from the hidden column 0 of the row clicked.
    const qint64 chiave = m_modello->data(m_modello->index(riga, 0)).toLongLong();
    try {
        cambiaConferma(common::mainDatabase(), chiave);
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la conferma del socio"), e);
        return;
    }
    // The list is read again so the "Eliminare ?" column shows the change; the row is selected
    // again only when that read succeeds.
    if (rileggi(QStringLiteral("la rilettura dei soci inattivi")))
        m_griglia->selectRow(riga);
}

void FrmNonattivi::stampa() {
    // A list not extracted is extracted first; refused, nothing is printed.
    if (!m_estratta && !mostra())
        return;
    m_attesa->show();
    platform::clock().processEvents();
    StampaDett();
    m_attesa->hide();
}

void FrmNonattivi::StampaDett() {
    // The template is printed against the main database path, with the search data taken from the
    // boxes; these cannot differ from the extraction, because entering a box clears m_estratta.
    stampaMassimizzata(
        *m_report1, QStringLiteral("Soci inattivi"), common::ImpostazioniProgramma.PercorsoDBPrincipale,
        QStringLiteral("sociinattivi.rpt"),
        formulaDatiRicerca(m_riferimento->text(), m_recupero->text(), minimoRecupero(m_minimo->text())));
}

void FrmNonattivi::rimuovi() {
    // Without a list extracted from the current boxes, nothing is removed.
    if (!m_estratta) {
        platform::msgBox(QStringLiteral("Definire soci inattivi"));
        return;
    }
    if (platform::msgBox(QStringLiteral("Rimuovere i soci inattivi ?"), platform::Buttons::YesNo) !=
        platform::Answer::Yes) {
        // Even a No reads the card again, so the card is moved to its first member in that case
        // too.
        if (const std::optional<QString> fallita = rileggiScheda())
            platform::showFailure(QStringLiteral("la rilettura della scheda"), *fallita);
        return;
    }
    try {
        rimuoviSociInattivi(common::mainDatabase());
    } catch (const platform::DatabaseError& e) {
        // Nothing was removed: the list and the card stay as they were.
        platform::showFailure(QStringLiteral("la rimozione dei soci inattivi"), e);
        return;
    }
    // Both read again, whatever the first gave: neither may show a member removed. One failure told.
    std::optional<QString> fallita = rileggiLista();
    // When both reads fail, the list's failure is the one told.
    if (const std::optional<QString> scheda = rileggiScheda(); scheda && !fallita)
        fallita = scheda;
    if (fallita)
        platform::showFailure(QStringLiteral("la rilettura dei soci dopo la rimozione"), *fallita);
}

} // namespace queries
