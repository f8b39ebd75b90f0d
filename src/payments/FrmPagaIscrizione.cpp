/*
 * Runs the enrolment-fee payment on the shared payment frame. It adds a fixed fee type and an
 * enrolment-end box, hides the period boxes, and reads the card's member before the dialog is
 * shown. Each activation shows the member again and recomputes the start, the new enrolment end
 * and a due amount of zero. At save, the frame's checks run against the enrolment-end box and the
 * member is read again. Every existing enrolment with the same end needs a Yes before it is
 * replaced, and concludi then writes the payment row together with those replacements.
 */
#include "FrmPagaIscrizione.h"

#include "QuotaIscrizione.h"
#include "common/PorteScheda.h"
#include "common/Settings.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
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

FrmPagaIscrizione::FrmPagaIscrizione() : CornicePagamento(QString::fromUtf8(kName), aspettoPagaIscrizione()) {
    QGroupBox* quote = frame2();
    auto* g = new QGridLayout(quote);
    g->addWidget(new QLabel(QStringLiteral("Tipo quota"), quote), 0, 0);
    m_tipi = new QComboBox(quote);
    m_tipi->setObjectName(QStringLiteral("CmbTipoQuota"));
    m_tipi->addItem(kIscrizione);
    // The combo holds only the enrolment item and cannot be changed, so onActivate is what drives
    // CmbTipoQuota_Click.
    m_tipi->setEnabled(false);
    g->addWidget(m_tipi, 1, 0);
    auto* fine = new QLabel(QStringLiteral("Fine Iscrizione"), quote);
    fine->setObjectName(QStringLiteral("LabelFineIscrizione"));
    g->addWidget(fine, 0, 1);
    auto* txtFine = new QLineEdit(quote);
    txtFine->setObjectName(QStringLiteral("TxtFineIscrizione"));
    g->addWidget(txtFine, 1, 1);
    g->setColumnStretch(2, 1);

    // The amount box's own caption, where the other dialogs show the kind of amount.
    if (auto* g4 = qobject_cast<QGridLayout*>(findChild<QGroupBox*>(QStringLiteral("Frame4"))->layout())) {
        // The label goes into Frame4's grid at row 2, column 0, and only when that layout is a
        // grid.
        auto* dovuta = new QLabel(QStringLiteral("Quota Dovuta"), this);
        dovuta->setObjectName(QStringLiteral("Label16"));
        g4->addWidget(dovuta, 2, 0);
    }
    platform::connectGuarded(pulsanteSalva(), &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void FrmPagaIscrizione::onLoad() {
    // The period and alignment widgets stay hidden. The end date is typed in TxtFineIscrizione and
    // copied into the hidden period-end box.
    for (const char* nome : {"Label4", "Label5", "Text1", "Text2", "TxtInizioPeriodo", "TxtFinePeriodo",
                             "Label11", "Label12", "CmdRiportaAInizioMese", "CmdRiportaAFineMese"})
        findChild<QWidget*>(QLatin1String(nome))->setVisible(false);
    platform::setControlText(casella(QStringLiteral("Text9")), platform::showDate(platform::clock().today()));
    // Read before the dialog is shown: one the register does not answer never opens.
    m_lettoAlCaricamento = leggi();
}

bool FrmPagaIscrizione::leggi() {
    return leggiOEsci(QStringLiteral("la lettura del socio"),
                      [this] { m_socio = leggiSocio(principale(), socioDallaScheda()); });
}

void FrmPagaIscrizione::onActivate() {
    // Once Esci has begun, nothing more is read. Otherwise the first activation uses the read from
    // onLoad and clears the flag, and every later activation reads again; a failed read has
    // already sent the dialog out.
    if (inUscita())
        return;
    // Nothing is shown but the member as the register gives it, read again at each activation.
    if (!std::exchange(m_lettoAlCaricamento, false) && !leggi())
        return;
    mostraSocio(m_socio);
    frame2()->setEnabled(true);
    {
        // Setting the index under the blocker emits no signal, so the fee computation is called
        // once below even when the index was already 0.
        const QSignalBlocker b(m_tipi);
        m_tipi->setCurrentIndex(0);
    }
    CmbTipoQuota_Click();
}

void FrmPagaIscrizione::CmbTipoQuota_Click() {
    const QDate oggi = platform::clock().today();
    // The new end comes from the programme's TipoIscrizione and the current enrolment end, or
    // today for a member who has none. It goes into both the visible end box and the hidden period
    // end.
    impostaInizio(inizioPeriodo(m_socio.fineIscrizione, oggi));
    const QString fine =
        fineIscrizione(common::ImpostazioniProgramma.TipoIscrizione, m_socio.fineIscrizione.value_or(oggi));
    platform::setControlText(casella(QStringLiteral("TxtFineIscrizione")), fine);
    platform::setControlText(casellaFine(), fine);
    // The due amount is zero and shown as "0", and the paid amount is proposed equal to it. Focus
    // goes to TxtImporto.
    impostaQuotaDovuta(platform::Money(), QStringLiteral("0"));
    casella(QStringLiteral("TxtImporto"))->setFocus();
}

void FrmPagaIscrizione::Command2_Click() {
    const QString testoFine = casella(QStringLiteral("TxtFineIscrizione"))->text();
    const std::optional<ValoriVersamento> valori = leggiCaselle(testoFine);
    if (!valori)
        return;
    // Keeps the hidden period-end box equal to the end that was just checked.
    platform::setControlText(casellaFine(), testoFine);
    // Every answer first: a No after an earlier Yes leaves every row as it was.
    QList<qint64> sostituite;
    try {
        // Reads the member again by code, so the duplicate search and the row use the register's
        // current values, such as a visible number that changed since activation.
        m_socio = leggiSocio(principale(), m_socio.codice);
        for (const qint64 id : iscrizioniUguali(principale(), m_socio.codiceVisivo, valori->fine)) {
            if (platform::msgBox(QString::fromUtf8(kDomandaIscrizionePresente), platform::Buttons::YesNo,
                                 platform::Icon::Question,
                                 QStringLiteral("Attenzione")) != platform::Answer::Yes) {
                platform::msgBox(kVersamentoAnnullato);
                return;
            }
            // The collected ids are replaced within concludi's transaction. An exception while
            // reading or searching gives up the save before anything is written.
            sostituite << id;
        }
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la registrazione del versamento"), e);
        return;
    }

    QVariantMap riga = rigaVersamento(m_socio, *valori);
    riga.insert(QStringLiteral("rata"), kIscrizione);
    riga.insert(QStringLiteral("tipo_rata"), kIscrizione);
    riga.insert(QStringLiteral("tipo_abbonamento"), QStringLiteral("Iscrizione"));
    // The card shows the new enrolment end: the payment's announcement has it read its member again.
    const qint64 codice = m_socio.codice;
    concludi(kIscrizione, [&](const QSqlDatabase& db) {
        return registraIscrizione(db, riga, sostituite, codice, valori->fine, nullptr);
    });
}

void installaComandoIscrizione() {
    common::impostaComandoScheda(QStringLiteral("mnuPagaIscrizione"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        // Nothing opens unless a card is showing a current member, because the dialog takes its
        // member from the card.
        if (!scheda || !scheda->DataAnagrafica().hasCurrent())
            return;
        common::apriDaScheda(scheda->finestra().finestra(), QString::fromUtf8(FrmPagaIscrizione::kName));
    });
}

} // namespace payments
