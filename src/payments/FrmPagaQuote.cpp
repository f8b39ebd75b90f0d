/*
 * Builds the fee group of the shared payment frame and fills it for one member and one
 * subscription taken from the members' card. Choosing a fee type shows the fields that type needs
 * and prices it, setting the start, end, amount and entries. The load presets today's month and
 * date and reads the records once. Each later activation reads them again, resets the type to the
 * first entry and, for a subscription in debt, switches to debt mode with the residual as the
 * amount due. The save reads both records again, asks its questions and passes a Versamento with
 * the answers to registraVersamento through concludi.
 */
#include "FrmPagaQuote.h"

#include "common/PorteScheda.h"
#include "common/Settings.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/Values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

namespace payments {

using platform::Money;

// The fee group is a grid with the captions on row 0 and the controls on row 1: type, month,
// enrolment end. The object names matter, because mostra and casella find controls by name.
FrmPagaQuote::FrmPagaQuote() : CornicePagamento(QString::fromUtf8(kName), aspettoPagaQuote()) {
    QGroupBox* quote = frame2();
    auto* g = new QGridLayout(quote);
    g->addWidget(new QLabel(QStringLiteral("Tipo quota"), quote), 0, 0);
    m_tipi = new QComboBox(quote);
    m_tipi->setObjectName(QStringLiteral("CmbTipoQuota"));
    // The box is editable with NoInsert, so typed text never adds an entry. A typed text can leave
    // the index at -1, which CmbTipoQuota_Click handles by looking up the text itself.
    m_tipi->setEditable(true);
    m_tipi->setInsertPolicy(QComboBox::NoInsert);
    for (const TipoQuota& t : tipiQuotaVersamento())
        m_tipi->addItem(QString::fromUtf8(t.testo));
    g->addWidget(m_tipi, 1, 0);
    auto* rataDi = new QLabel(QStringLiteral("rata di"), quote);
    rataDi->setObjectName(QStringLiteral("Label10"));
    g->addWidget(rataDi, 0, 1);
    m_mesi = new QComboBox(quote);
    m_mesi->setObjectName(QStringLiteral("CmbRata"));
    m_mesi->setEditable(true);
    m_mesi->setInsertPolicy(QComboBox::NoInsert);
    // onLoad selects the entry at month - 1, so this list is expected in calendar order, January
    // first.
    m_mesi->addItems(nomiMesi());
    g->addWidget(m_mesi, 1, 1);
    auto* fineIscrizione = new QLabel(QStringLiteral("Fine Iscrizione"), quote);
    fineIscrizione->setObjectName(QStringLiteral("LabelFineIscrizione"));
    g->addWidget(fineIscrizione, 0, 2);
    auto* txtFine = new QLineEdit(quote);
    txtFine->setObjectName(QStringLiteral("TxtFineIscrizione"));
    g->addWidget(txtFine, 1, 2);

    // A choice from the list runs the type's reaction; choosing the entry already shown runs it too.
    platform::connectGuarded(m_tipi, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice < 0)
            return;
        m_sceltaGestita = true;
        CmbTipoQuota_Click();
    });
    // activated follows a choice made by the user. It runs the reaction only when no index change
    // came first, that is when the entry already shown was picked again; the flag is then cleared.
    // Example: going from entry 0 to entry 2 runs the reaction once, on the change. Picking entry
    // 0 again while it is shown runs it once, here.
    platform::connectGuarded(m_tipi, &QComboBox::activated, this, [this] {
        if (!m_sceltaGestita)
            CmbTipoQuota_Click();
        m_sceltaGestita = false;
    });
    platform::connectGuarded(pulsanteSalva(), &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// Names with no matching child are skipped without notice, so a list may name controls that are
// not there.
void FrmPagaQuote::mostra(std::initializer_list<const char*> nomi, bool visibili) {
    for (const char* nome : nomi) {
        if (QWidget* w = findChild<QWidget*>(QLatin1String(nome)))
            w->setVisible(visibili);
    }
}

void FrmPagaQuote::onLoad() {
    const QDate oggi = platform::clock().today();
    {
        // The blocker keeps any listener of the month box from reacting to this preset. Example:
        // in March the index is 3 - 1 = 2.
        const QSignalBlocker b(m_mesi);
        m_mesi->setCurrentIndex(oggi.month() - 1);
    }
    // The period, debt and enrolment fields stay hidden until an activation chooses a type.
    mostra({"Label4", "Label5", "Text1", "Text2", "TxtInizioPeriodo", "TxtFinePeriodo", "Label11", "Label12",
            "LabelFineIscrizione", "TxtFineIscrizione"},
           false);
    // Text9 holds the payment date; CmbTipoQuota_Click reads it back in day-first form.
    platform::setControlText(casella(QStringLiteral("Text9")), platform::showDate(oggi));
    // Read before the dialog is shown: one the register does not answer never opens.
    m_lettoAlCaricamento = leggi();
}

bool FrmPagaQuote::leggi() {
    return leggiOEsci(QStringLiteral("la lettura del socio e dell'abbonamento"), [this] {
        // Both keys come from the card's current member and subscription.
        m_socio = leggiSocio(principale(), socioDallaScheda());
        m_abbonamento = leggiAbbonamento(principale(), abbonamentoDallaScheda());
    });
}

void FrmPagaQuote::onActivate() {
    if (inUscita())
        return;
    // Nothing is shown but the member and the subscription as the register gives them, read again
    // at each activation.
    if (!std::exchange(m_lettoAlCaricamento, false) && !leggi())
        return;
    mostraSocio(m_socio);
    mostraAbbonamento(m_abbonamento);
    esceDaModoDebito();
    // Provisional start from the subscription's end; the type reaction below sets it again for the
    // type chosen.
    impostaInizio(inizioPeriodo(m_abbonamento.fine, platform::clock().today()));

    frame2()->setEnabled(true);
    {
        // Blocked, so the change does not run the reaction a second time. It runs once,
        // explicitly, and the flag is cleared so the next activated signal is not skipped.
        const QSignalBlocker b(m_tipi);
        m_tipi->setCurrentIndex(0);
    }
    CmbTipoQuota_Click();
    m_sceltaGestita = false;

    if (!m_abbonamento.inDebito())
        return;
    // Debt mode: the amount due is the debt, for the type and month of this subscription's latest
    // payment; the period stays on the day after the subscription's end.
    try {
        // Without an earlier payment the type and month stay as the reaction left them. With one,
        // both boxes are set under blockers, so its type is shown without being priced again.
        if (const auto ultimo =
                ultimoVersamento(principale(), m_socio.codiceVisivo, m_abbonamento.codiceAbbonamento)) {
            const QSignalBlocker bt(m_tipi);
            const QSignalBlocker bm(m_mesi);
            m_tipi->setEditText(ultimo->tipo);
            m_mesi->setEditText(ultimo->mese);
        }
    } catch (const std::exception& e) {
        // A failed read is told, and debt mode goes on with the type and month already shown.
        platform::showFailure(QStringLiteral("la lettura dei versamenti"), e);
    }
    impostaQuotaDovuta(m_abbonamento.importoResiduo, formatoDebito(m_abbonamento.importoResiduo));
    // The end takes the start's text, so the debt period starts and ends on the same day. Text1
    // likewise takes Text2's text.
    platform::setControlText(casellaFine(), casellaInizio()->text());
    platform::setControlText(casella(QStringLiteral("Text1")), casella(QStringLiteral("Text2"))->text());
    entraInModoDebito();
    // These replace the values the type reaction set; Command2_Click saves them in the Versamento.
    FineNormale = m_abbonamento.fineNormale;
    IngressiNormali = m_abbonamento.ingressiNormali;
}

void FrmPagaQuote::CmbTipoQuota_Click() {
    const int indice = m_tipi->currentIndex();
    // With index -1 the typed text is looked up. A text that names no type returns null and leaves
    // every field as it was.
    const TipoQuota* tipo = tipoQuota(indice >= 0 ? m_tipi->itemText(indice) : m_tipi->currentText());
    if (!tipo)
        return;
    const QDate oggi = platform::clock().today();
    // A blank or unreadable payment date falls back to today.
    const QDate dataVersamento =
        platform::readDayFirstDate(casella(QStringLiteral("Text9"))->text().trimmed()).value_or(oggi);
    const bool periodo = tipo->genere == GenereQuota::Periodo;
    // Period types start from the subscription's end, every other type from the member's enrolment
    // end; both are computed against today.
    const QDate inizio = inizioPeriodo(periodo ? m_abbonamento.fine : m_socio.fineIscrizione, oggi);
    impostaInizio(inizio);
    mostra({"Label4", "TxtInizioPeriodo", "TxtFinePeriodo", "CmbRata", "Label10", "CmdRiportaAInizioMese",
            "CmdRiportaAFineMese"},
           periodo);
    mostra({"Label5", "Text1", "Text2", "Label11", "Label12"}, false);
    const bool iscrizione = tipo->genere == GenereQuota::Iscrizione;
    mostra({"LabelFineIscrizione", "TxtFineIscrizione"}, iscrizione);
    // For types without a period the amount box is set to 0 and takes the focus, ready for typing.
    if (!periodo) {
        platform::setControlText(casella(QStringLiteral("TxtImporto")), QStringLiteral("0"));
        casella(QStringLiteral("TxtImporto"))->setFocus();
    }

    // Prices the type for the start, the subscription's fees, the rounding setting and the payment
    // date, giving the amount, the entries and the end.
    const PropostaQuota p = proponiQuota(*tipo, inizio, m_abbonamento.quote,
                                         common::ImpostazioniProgramma.Arrotondamenti, dataVersamento);
    impostaQuotaDovuta(p.importo);
    platform::setControlText(casella(QStringLiteral("Text1")),
                             QLatin1Char(' ') + QString::number(p.ingressi));
    impostaFine(p.fine);
    FineNormale = p.fine;
    IngressiNormali = p.ingressi;
    // The new enrolment end follows the program's enrolment setting, counted from the member's
    // current end, or from today when there is none.
    if (iscrizione)
        platform::setControlText(casella(QStringLiteral("TxtFineIscrizione")),
                                 fineIscrizione(common::ImpostazioniProgramma.TipoIscrizione,
                                                m_socio.fineIscrizione.value_or(oggi)));
}

void FrmPagaQuote::Command2_Click() {
    const QString tipo = m_tipi->currentText();
    const TipoQuota* t = tipoQuota(tipo);
    // A type that is not in the list is saved as a period type.
    const GenereQuota genere = t ? t->genere : GenereQuota::Periodo;
    const QString fine = genere == GenereQuota::Iscrizione
                             ? casella(QStringLiteral("TxtFineIscrizione"))->text()
                             : casellaFine()->text();
    // leggiCaselle checks the boxes against the chosen end; when they do not pass it returns
    // nothing and the save stops.
    const std::optional<ValoriVersamento> valori = leggiCaselle(fine);
    if (!valori)
        return;
    const QString mese = m_mesi->currentText();
    const QSqlDatabase db = principale();
    Risposte risposte;
    try {
        // What the save compares is read again: the member and the subscription as stored now.
        m_socio = leggiSocio(db, m_socio.codice);
        m_abbonamento = leggiAbbonamento(db, m_abbonamento.riga);
        // The duplicate check runs only for period types on a subscription whose last payment is
        // complete. It looks for a payment for the same month in the year of the payment date;
        // declining the question cancels the save with a message.
        if (genere == GenereQuota::Periodo && m_abbonamento.pagamentoIncompleto == false &&
            versamentoGiaPresente(db, m_socio.codiceVisivo, m_abbonamento.codiceAbbonamento, mese,
                                  valori->data.year()) &&
            !sì(domandaDuplicato(mese, valori->data.year()))) {
            platform::msgBox(kVersamentoAnnullato);
            return;
        }
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la registrazione del versamento"), e);
        return;
    }
    // Unused entries are carried over only for period types whose subscription is limited by
    // duration. The first-payment question is asked only when the member never entered, and its
    // answer changes how many entries count as unused.
    if (genere == GenereQuota::Periodo && limiteSuDurata(m_abbonamento)) {
        if (m_abbonamento.maiEntrato)
            risposte.primoPagamento = sì(kDomandaPrimoPagamento);
        const int nonUtilizzati = ingressiNonUtilizzati(m_abbonamento, risposte.primoPagamento);
        if (nonUtilizzati > 0) {
            risposte.riporto = sì(domandaRiporto(nonUtilizzati));
            if (risposte.riporto)
                platform::msgBox(messaggioRiporto(nonUtilizzati));
        }
    }
    // The restore question is asked only when chiedeRipristino finds the residual and the end call
    // for it.
    if (chiedeRipristino(m_abbonamento, valori->residuo, FineNormale, valori->fine))
        risposte.ripristino = sì(kDomandaRipristino);

    Versamento v;
    v.tipo = tipo;
    v.mese = mese;
    v.valori = *valori;
    v.mezzo = mezzoScelto();
    v.banca = casella(QStringLiteral("TxtBanca"))->text();
    v.assegno = casella(QStringLiteral("TxtAssegno"))->text();
    v.fineNormale = FineNormale;
    v.ingressiNormali = IngressiNormali;
    v.cognome = casella(QStringLiteral("TxtCognome"))->text();
    v.nome = casella(QStringLiteral("TxtNome"))->text();
    v.numeroBadge = casella(QStringLiteral("TxtBadge"))->text();
    // The lambda captures v, the records and the answers by reference, so it must run inside
    // concludi.
    concludi(tipo, [&](const QSqlDatabase& d) {
        return registraVersamento(d, v, m_socio, m_abbonamento, risposte);
    });
}

void installaComandoPagamento() {
    // Nothing opens without a card or without a current subscription row.
    common::impostaComandoScheda(QStringLiteral("CmdPagaQuota"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda || !scheda->AdoAbbonamentiUtenti().hasCurrent())
            return;
        bool rate = false;
        try {
            rate = platform::truthOf(scheda->AdoAbbonamentiUtenti().value(QStringLiteral("quotarateizzata")));
        } catch (const platform::DatabaseError& e) {
            // Which dialog the subscription is paid with is not known: none opens.
            platform::showFailure(QStringLiteral("la lettura dell'abbonamento"), e);
            return;
        }
        // A set quotarateizzata opens the instalment dialog; any other value opens this one.
        common::apriDaScheda(scheda->finestra().finestra(), rate ? QStringLiteral("FrmPagamentiRateizzati")
                                                                 : QString::fromUtf8(FrmPagaQuote::kName));
    });
}

} // namespace payments
