/*
 * Takes one instalment of a subscription paid in instalments, working on the member, the
 * subscription and its instalment row. The load checks the plan derived from that row, proposes an
 * instalment from the last one paid, and prices it into the amount due. Each activation reads all
 * three again, recomputes the state of the chosen instalment and enters or leaves debt mode.
 * Picking another number in the list reprices the instalment. The save asks the carry-over
 * question only for instalment 1, builds the payment row and its effects, and passes them to
 * registraRata through concludi.
 */
#include "FrmPagamentiRateizzati.h"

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

namespace payments {

// A list of instalment numbers, with a label beside it for the planned count; column 1 stretches.
FrmPagamentiRateizzati::FrmPagamentiRateizzati()
    : CornicePagamento(QString::fromUtf8(kName), aspettoPagamentiRateizzati()) {
    QGroupBox* quote = frame2();
    auto* g = new QGridLayout(quote);
    g->addWidget(new QLabel(QStringLiteral("Numero Rata"), quote), 0, 0);
    m_rate = new QComboBox(quote);
    m_rate->setObjectName(QStringLiteral("CmbNumeroRata"));
    g->addWidget(m_rate, 1, 0);
    auto* previste = new QLabel(quote);
    previste->setObjectName(QStringLiteral("LbRate"));
    g->addWidget(previste, 1, 1);
    g->setColumnStretch(1, 1);
    // A cleared list gives -1 and nothing runs. The load fills the list under a blocker, so
    // filling it never runs the reaction.
    platform::connectGuarded(m_rate, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice >= 0)
            CmbNumeroRata_Click();
    });
    platform::connectGuarded(pulsanteSalva(), &QPushButton::clicked, this,
                             [this] { CmdRegistraPagamento_Click(); });
}

// The subscription row key serves both the subscription and its instalment row. The plan is
// derived only after all three reads succeed; on a failure the error is told, false is returned
// and each caller closes the dialog.
bool FrmPagamentiRateizzati::leggi() {
    try {
        const qint64 riga = abbonamentoDallaScheda();
        m_socio = leggiSocio(principale(), socioDallaScheda());
        m_abbonamento = leggiAbbonamento(principale(), riga);
        m_record = leggiRigaRate(principale(), riga);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la lettura del socio e dell'abbonamento"), e);
        return false;
    }
    m_piano = pianoDaAbbonamento(m_record);
    mostraSocio(m_socio);
    mostraAbbonamento(m_abbonamento);
    return true;
}

void FrmPagamentiRateizzati::onLoad() {
    // The debt fields stay hidden until an activation finds a debt.
    for (const char* nome : {"Label5", "Text1", "Text2", "Label11", "Label12"})
        findChild<QWidget*>(QLatin1String(nome))->setVisible(false);
    platform::setControlText(casella(QStringLiteral("Text9")), platform::showDate(platform::clock().today()));
    if (!leggi()) {
        Esci();
        return;
    }
    // Prices and periods need the whole plan: a faulty one is sent back to the subscription.
    if (!pianoValido(m_piano)) {
        platform::msgBox(QString::fromUtf8(kPianoRateNonValido), platform::Buttons::Ok,
                         platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        Esci();
        return;
    }
    // When the payments cannot be read, the proposal stays on instalment 1.
    int proposta = 1;
    try {
        // Proposes from the type of the last instalment paid, the debt state and the number of
        // instalments.
        proposta =
            rataProposta(ultimoTipoRata(principale(), m_socio.codiceVisivo, m_abbonamento.codiceAbbonamento),
                         m_abbonamento.inDebito(), m_piano.numeroRate);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la lettura dei versamenti"), e);
    }
    {
        const QSignalBlocker b(m_rate);
        // The entries run from 1 to numeroRate, so entry k - 1 is instalment k; the proposal is
        // selected under the blocker.
        for (int k = 1; k <= m_piano.numeroRate; ++k)
            m_rate->addItem(QString::number(k));
        m_rate->setCurrentIndex(proposta - 1);
    }
    // Set by hand, since the blocked list ran no reaction.
    m_rata = proposta;
    m_stato = statoRata(m_piano, m_rata, m_record);
    // What was handed over is typed: one "Salva" never records a whole instalment by itself. The debt
    // state, set at activation, proposes the residual it settles.
    impostaQuotaDovuta(m_stato.dovuta, formatoDebito(m_stato.dovuta), Versato::DaDigitare);
    findChild<QLabel*>(QStringLiteral("LbRate"))
        ->setText(QStringLiteral("Rate Previste ") + QString::number(m_piano.numeroRate));
}

// A state without a valid normal end leaves FineNormale empty instead of holding an invalid date.
void FrmPagamentiRateizzati::mostraPeriodo() {
    impostaInizio(m_stato.inizio);
    impostaFine(m_stato.fine);
    FineNormale = m_stato.fineNormale.isValid() ? std::optional<QDate>(m_stato.fineNormale) : std::nullopt;
    IngressiNormali = m_stato.ingressiNormali;
}

// The state is recomputed for the instalment already chosen, on the row as it has just been read.
void FrmPagamentiRateizzati::onActivate() {
    if (inUscita())
        return;
    if (!leggi()) {
        Esci();
        return;
    }
    m_stato = statoRata(m_piano, m_rata, m_record);
    mostraPeriodo();
    if (!m_stato.debito) {
        esceDaModoDebito();
        return;
    }
    // Debt: the residual of the incomplete instalment, the same instalment, one day of period.
    impostaQuotaDovuta(m_stato.dovuta, formatoDebito(m_stato.dovuta));
    entraInModoDebito();
}

void FrmPagamentiRateizzati::CmbNumeroRata_Click() {
    // Entry 0 is instalment 1.
    m_rata = m_rate->currentIndex() + 1;
    m_stato = statoRata(m_piano, m_rata, m_record);
    // The amount due and the residual follow the instalment; the paid amount stays as typed.
    QuotaDovuta = m_stato.dovuta;
    platform::setControlText(casella(QStringLiteral("TxtImporto")), formatoDebito(QuotaDovuta));
    if (const auto versato = leggiCasellaImporto(casella(QStringLiteral("TxtQuotaVersata"))->text()))
        platform::setControlText(casella(QStringLiteral("TxtQuotaResidua")),
                                 formatoResiduo(QuotaDovuta - *versato));
    // A last instalment picked by hand covers the months the others leave.
    if (!m_stato.debito)
        mostraPeriodo();
}

void FrmPagamentiRateizzati::CmdRegistraPagamento_Click() {
    // The values are checked against the end shown in the period box.
    const std::optional<ValoriVersamento> valori = leggiCaselle(casellaFine()->text());
    if (!valori)
        return;
    try {
        // The questions are asked on the subscription as stored now.
        m_abbonamento = leggiAbbonamento(principale(), m_abbonamento.riga);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la registrazione del versamento"), e);
        return;
    }
    // Only the first instalment carries the unused entries over; later ones leave the counters.
    std::optional<int> effettuati;
    // effettuati stays empty for every instalment but the first. For the first it is minus the
    // unused entries when they are carried over, and 0 otherwise. Example: 3 unused entries
    // carried over give -3.
    if (m_rata == 1 && limiteSuDurata(m_abbonamento)) {
        bool primo = false;
        if (m_abbonamento.maiEntrato)
            primo = sì(kDomandaPrimoPagamento);
        const int nonUtilizzati = ingressiNonUtilizzati(m_abbonamento, primo);
        bool riporto = false;
        if (nonUtilizzati > 0) {
            riporto = sì(domandaRiporto(nonUtilizzati));
            if (riporto)
                platform::msgBox(messaggioRiporto(nonUtilizzati));
        }
        effettuati = nonUtilizzati > 0 && riporto ? -nonUtilizzati : 0;
    }
    // Because of &&, the restore question is asked only when chiedeRipristino holds.
    const bool ripristino =
        chiedeRipristino(m_abbonamento, valori->residuo, FineNormale, valori->fine) && sì(kDomandaRipristino);

    QVariantMap riga = rigaVersamento(m_socio, *valori);
    // The rata field takes the month of the payment date: a payment on the 15th of March gives
    // entry 2 of nomiMesi.
    riga.insert(QStringLiteral("rata"), nomiMesi().at(valori->data.month() - 1));
    // The instalment is stored as text, for example "Rata 2".
    riga.insert(QStringLiteral("tipo_rata"), QStringLiteral("Rata ") + QString::number(m_rata));
    riga.insert(QStringLiteral("tipo_abbonamento"), m_abbonamento.nome);
    riga.insert(QStringLiteral("CodiceAbbonamento"), m_abbonamento.codiceAbbonamento);

    // A copy of the state, carrying the normal end (an invalid date when there is none) and the
    // normal entries as they stand now.
    StatoRata stato = m_stato;
    stato.fineNormale = FineNormale.value_or(QDate());
    stato.ingressiNormali = IngressiNormali;
    const qint64 chiave = m_abbonamento.riga;
    const EffettiRata effetti{effettuati, valori->residuo, ripristino, FineNormale};
    // The lambda captures the row, the state and the effects by reference, so it must run inside
    // concludi.
    concludi(QStringLiteral("rata"), [&](const QSqlDatabase& db) {
        return registraRata(db, riga, chiave, stato, valori->fine, effetti);
    });
}

} // namespace payments
