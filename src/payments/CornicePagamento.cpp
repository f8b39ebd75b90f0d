/*
 * Builds and runs the payment dialog that the fee, enrolment and instalment payments share. An
 * AspettoCornice supplies the title, the object names of the save button, the period boxes and the
 * four member boxes, and the flags that hide parts or choose a behaviour. The concrete dialogs
 * fill it through mostraSocio, mostraAbbonamento, impostaInizio, impostaFine and
 * impostaQuotaDovuta; the boxes then keep the due, paid and residual amounts in step, and the
 * alignment buttons move the period. Saving reads the boxes through leggiCaselle and hands a
 * writer to concludi, which records, prints, tells the card and leaves through Esci, the one way
 * out.
 */
#include "CornicePagamento.h"

#include "common/Helpers.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace payments {

using platform::Money;

// A function-local static, built once on first use and shared by reference. The member box names
// must stay in the order surname, name, visible code, badge, because mostraSocio and
// rigaVersamento index them 0 to 3. Every flag is left at its default.
const AspettoCornice& aspettoPagaQuote() {
    static const AspettoCornice a{"Registrazione versamento",
                                  "Command2",
                                  "TxtInizioPeriodo",
                                  "TxtFinePeriodo",
                                  {"TxtCognome", "TxtNome", "TxtCodiceVisivo", "TxtBadge"}};
    return a;
}

// The same names as the fee dialog. Of the seven flags spelled out, the first six are off and the
// last is on.
const AspettoCornice& aspettoPagaIscrizione() {
    static const AspettoCornice a{"Registrazione versamento",
                                  "Command2",
                                  "TxtInizioPeriodo",
                                  "TxtFinePeriodo",
                                  {"TxtCognome", "TxtNome", "TxtCodiceVisivo", "TxtBadge"},
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  true};
    return a;
}

// The instalment dialog's own names: the period lives in Text7 and Text8, and the member boxes are
// Text3, Text4, Text6, Text5 in the same surname, name, code, badge order. Only the first flag
// after the boxes is set.
const AspettoCornice& aspettoPagamentiRateizzati() {
    static const AspettoCornice a{"Registrazione versamento rata",
                                  "CmdRegistraPagamento",
                                  "Text7",
                                  "Text8",
                                  {"Text3", "Text4", "Text6", "Text5"},
                                  true};
    return a;
}

namespace {

void attenzione(const QString& testo) {
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Attenzione"));
}

// A null `nome` leaves the label unnamed, so findChild never reaches it; that is used for captions
// nothing looks up later.
QLabel* etichetta(QWidget* padre, const char* nome, const QString& testo) {
    auto* l = new QLabel(testo, padre);
    if (nome)
        l->setObjectName(QLatin1String(nome));
    return l;
}

QLineEdit* nuovaCasella(QWidget* padre, const char* nome) {
    auto* b = new QLineEdit(padre);
    b->setObjectName(QLatin1String(nome));
    return b;
}

void rossoGrassetto(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    w->setStyleSheet(QStringLiteral("color: red;"));
}

} // namespace

// m_ricevuta starts as the dialogs' usual receipt handling and can be replaced before saving.
// costruisci runs here so that every later lookup by name finds its widget.
CornicePagamento::CornicePagamento(const QString& name, const AspettoCornice& aspetto)
    : platform::Form(name), m_aspetto(aspetto), m_ricevuta(nuovaConsegnaRicevuta()) {
    // No close box: the dialog is left through "Esci" or a successful "Salva".
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8(aspetto.titolo));
    costruisci();
}

CornicePagamento::~CornicePagamento() = default;

// The card's current member wins. With no card loaded, or the register on no row, the code given
// to mostraSocio (through codiceSocio()) is used.
qint64 CornicePagamento::socioDallaScheda() const {
    const members::SchedaSoci* scheda = members::schedaCorrente();
    if (scheda && scheda->DataAnagrafica().hasCurrent())
        return scheda->socioInMano();
    return codiceSocio();
}

// The same preference for the subscription row: the card's cursor when it stands on one, else
// rigaAbbonamento().
qint64 CornicePagamento::abbonamentoDallaScheda() const {
    const members::SchedaSoci* scheda = members::schedaCorrente();
    if (scheda && scheda->AdoAbbonamentiUtenti().hasCurrent())
        return scheda->abbonamentoInMano();
    return rigaAbbonamento();
}

bool CornicePagamento::sì(const QString& domanda) {
    return platform::msgBox(domanda, platform::Buttons::YesNo) == platform::Answer::Yes;
}

// QSqlDatabase::database opens the named connection when it is not open yet.
QSqlDatabase CornicePagamento::principale() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

// Every later step reaches these widgets by object name through findChild and casella, so the
// names set here are what the rest of the class relies on.
void CornicePagamento::costruisci() {
    auto* layout = new QVBoxLayout(this);

    auto* frame1 = new QGroupBox(QStringLiteral("Dati cliente"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g1 = new QGridLayout(frame1);
    const char* didascalie[] = {"Cognome", "Nome", "codice", "nr. badge"};
    // The four captions pair column by column with m_aspetto.membri, in its order.
    for (int i = 0; i < 4; ++i) {
        g1->addWidget(etichetta(frame1, nullptr, QLatin1String(didascalie[i])), 0, i);
        g1->addWidget(nuovaCasella(frame1, m_aspetto.membri[i]), 1, i);
    }
    g1->setColumnStretch(0, 3);
    g1->setColumnStretch(1, 3);
    // The member boxes are shown but never editable; only mostraSocio fills them.
    frame1->setEnabled(false);
    layout->addWidget(frame1);

    // Left empty here; debt mode disables it and esceDaModoDebito enables it again.
    m_frame2 = new QGroupBox(QStringLiteral("Quote"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    layout->addWidget(m_frame2);

    auto* frame4 = new QGroupBox(this);
    frame4->setObjectName(QStringLiteral("Frame4"));
    auto* g4 = new QGridLayout(frame4);
    g4->addWidget(etichetta(frame4, "Label17", QStringLiteral("Abbonamento")), 0, 0);
    QLineEdit* nomeAbbonamento = nuovaCasella(frame4, "TxtNomeAbbonamento");
    // Locked boxes: the subscription name comes from mostraAbbonamento, and the due amount from
    // impostaQuotaDovuta or the key handler.
    platform::setLocked(nomeAbbonamento, true);
    g4->addWidget(nomeAbbonamento, 0, 1, 1, 3);
    QLabel* residuoPagamento = etichetta(frame4, "LblResiduoPagamento", QString());
    residuoPagamento->setAlignment(Qt::AlignCenter);
    rossoGrassetto(residuoPagamento);
    g4->addWidget(residuoPagamento, 1, 0, 1, 4);
    g4->addWidget(etichetta(frame4, "LblTipoPagamento", QStringLiteral("Quota dovuta")), 2, 0);
    QLineEdit* importo = nuovaCasella(frame4, "TxtImporto");
    platform::setLocked(importo, true);
    g4->addWidget(importo, 2, 1);
    g4->addWidget(etichetta(frame4, "Label9", QStringLiteral("Data versamento ")), 2, 2);
    g4->addWidget(nuovaCasella(frame4, "Text9"), 2, 3);
    g4->addWidget(etichetta(frame4, "LblQuotaVersata", QStringLiteral("Quota versata")), 3, 0);
    g4->addWidget(nuovaCasella(frame4, "TxtQuotaVersata"), 3, 1);
    g4->addWidget(etichetta(frame4, "LblQuotaResidua", QStringLiteral("Quota residua")), 3, 2);
    g4->addWidget(nuovaCasella(frame4, "TxtQuotaResidua"), 3, 3);
    g4->addWidget(etichetta(frame4, "Label5", QStringLiteral("Ingressi aggiuntivi")), 4, 0);
    QLineEdit* text2 = nuovaCasella(frame4, "Text2");
    QLineEdit* text1 = nuovaCasella(frame4, "Text1");
    // The two extra-entry boxes accept digits only; Text2 sits in the left column and Text1 in the
    // right.
    for (QLineEdit* b : {text1, text2}) {
        rossoGrassetto(b);
        common::installFiltroCifre(b);
    }
    g4->addWidget(text2, 4, 1);
    g4->addWidget(text1, 4, 3);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(etichetta(frame4, "Label4", QStringLiteral("Periodo abbonamento")));
    periodo->addWidget(etichetta(frame4, "Label11", QStringLiteral("Da")));
    periodo->addWidget(nuovaCasella(frame4, m_aspetto.inizio));
    periodo->addWidget(etichetta(frame4, "Label12", QStringLiteral("A")));
    QLineEdit* fine = nuovaCasella(frame4, m_aspetto.fine);
    rossoGrassetto(fine);
    periodo->addWidget(fine);
    g4->addLayout(periodo, 5, 0, 1, 4);
    auto* pulsanti = new QHBoxLayout;
    // Each button's click runs through connectGuarded with this dialog as guard. The button is
    // returned so a caller can hide it, as the debt reset button is.
    const auto pulsante = [this, frame4, pulsanti](const char* nome, const QString& testo, auto azione) {
        auto* b = new QPushButton(testo, frame4);
        b->setObjectName(QLatin1String(nome));
        platform::connectGuarded(b, &QPushButton::clicked, this, azione);
        pulsanti->addWidget(b);
        return b;
    };
    pulsante("CmdRiportaAInizioMese", QStringLiteral("Riporta Inizio"), [this] { allinea(false); });
    pulsante("CmdRiportaAFineMese", QStringLiteral("Riporta Fine"), [this] { allinea(true); });
    pulsante("CmdResetDebito", QStringLiteral("Annulla Debito"), [this] {
        CmdResetDebito_Click();
    })->setVisible(false);
    g4->addLayout(pulsanti, 6, 0, 1, 4);
    layout->addWidget(frame4);

    auto* estremi = new QGroupBox(QStringLiteral("Estremi Pagamento"), this);
    estremi->setObjectName(QStringLiteral("FrameEstremiPagamento"));
    auto* ge = new QGridLayout(estremi);
    ge->addWidget(etichetta(estremi, nullptr, QStringLiteral("Banca / Carta di credito/Finanziaria")), 0, 0);
    ge->addWidget(nuovaCasella(estremi, "TxtBanca"), 1, 0);
    ge->addWidget(etichetta(estremi, nullptr, QStringLiteral("Numero Assegno / Carta")), 0, 1);
    ge->addWidget(nuovaCasella(estremi, "TxtAssegno"), 1, 1);
    // Hidden until a means other than cash is chosen; OptTipopagamento_Click shows it.
    estremi->setVisible(false);
    layout->addWidget(estremi);

    auto* frame3 = new QGroupBox(QStringLiteral("Estremi pagamento"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* g3 = new QHBoxLayout(frame3);
    // The five means come from kMezziPagamento in table order. The radio's name carries its index,
    // and its "Tag" carries the payment table column that mezzoScelto and rigaVersamento use.
    for (int i = 0; i < 5; ++i) {
        auto* o = new QRadioButton(QString::fromUtf8(kMezziPagamento[i].didascalia), frame3);
        o->setObjectName(QStringLiteral("OptTipopagamento(%1)").arg(i));
        o->setProperty("Tag", QString::fromUtf8(kMezziPagamento[i].colonna));
        g3->addWidget(o);
    }
    layout->addWidget(frame3);

    auto* fondo = new QHBoxLayout;
    m_salva = new QPushButton(QStringLiteral("Salva"), this);
    m_salva->setObjectName(QLatin1String(m_aspetto.salva));
    auto* esci = new QPushButton(QStringLiteral("Esci"), this);
    esci->setObjectName(QStringLiteral("Command1"));
    platform::connectGuarded(esci, &QPushButton::clicked, this, [this] { Esci(); });
    fondo->addWidget(m_salva);
    fondo->addWidget(esci);
    layout->addLayout(fondo);

    // Contante is the means proposed; its reaction runs for the later clicks only.
    findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(3)"))->setChecked(true);
    // toggled fires both for the radio that loses the check and for the one that gains it; the
    // `scelto` test runs the click only for the newly checked one.
    for (int i = 0; i < 5; ++i) {
        platform::connectGuarded(findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(%1)").arg(i)),
                                 &QRadioButton::toggled, this, [this, i](bool scelto) {
                                     if (scelto)
                                         OptTipopagamento_Click(i);
                                 });
    }

    // Every key on the due amount passes through TxtImporto_Tasto, which may change `tasto`.
    platform::setKeyPressHandler(importo, [this](int& tasto) { TxtImporto_Tasto(tasto); });
    // Any change of the paid amount, typed or set by code, recomputes the residual.
    common::installFiltroImporto(casella(QStringLiteral("TxtQuotaVersata")));
    platform::connectGuarded(casella(QStringLiteral("TxtQuotaVersata")), &QLineEdit::textChanged, this,
                             [this] { TxtQuotaVersata_Change(); });
    // eventFilter below watches the payment date box for losing focus.
    casella(QStringLiteral("Text9"))->installEventFilter(this);

    // Parts a variant does not use are hidden, not removed, so lookups by name still find them.
    if (!m_aspetto.conVersato) {
        for (const char* nome : {"LblQuotaVersata", "TxtQuotaVersata", "LblQuotaResidua", "TxtQuotaResidua"})
            findChild<QWidget*>(QLatin1String(nome))->setVisible(false);
    }
    if (!m_aspetto.conNomeAbbonamento) {
        nomeAbbonamento->setVisible(false);
        findChild<QLabel*>(QStringLiteral("Label17"))->setVisible(false);
    }
    if (!m_aspetto.conTipoPagamento)
        findChild<QLabel*>(QStringLiteral("LblTipoPagamento"))->setVisible(false);
    resize(640, 520);
}

// nullptr when no line edit has that name.
QLineEdit* CornicePagamento::casella(const QString& name) const {
    return findChild<QLineEdit*>(name);
}
QLineEdit* CornicePagamento::casellaInizio() const {
    return casella(QLatin1String(m_aspetto.inizio));
}
QLineEdit* CornicePagamento::casellaFine() const {
    return casella(QLatin1String(m_aspetto.fine));
}

// A null argument keeps the current handling, so m_ricevuta is never left empty.
void CornicePagamento::impostaConsegnaRicevuta(std::unique_ptr<ConsegnaRicevuta> ricevuta) {
    if (ricevuta)
        m_ricevuta = std::move(ricevuta);
}

// ---- What the dialogs fill in -------------------------------------------------------------------

void CornicePagamento::mostraSocio(const SocioPagante& socio) {
    // The code is kept for socioDallaScheda's fallback; the visible code is shown as a plain
    // number.
    m_codiceSocio = socio.codice;
    const QString valori[] = {socio.cognome, socio.nome, QString::number(socio.codiceVisivo),
                              socio.numeroBadge};
    for (int i = 0; i < 4; ++i)
        platform::setControlText(casella(QLatin1String(m_aspetto.membri[i])), valori[i]);
}

void CornicePagamento::mostraAbbonamento(const AbbonamentoPagato& abbonamento) {
    // A row of 0 means no subscription, and the debt registration then does nothing.
    m_rigaAbbonamento = abbonamento.riga;
    platform::setControlText(casella(QStringLiteral("TxtNomeAbbonamento")), abbonamento.nome);
}

// Setting the start also relabels both alignment buttons for the new start.
void CornicePagamento::impostaInizio(const QDate& data) {
    platform::setControlText(casellaInizio(), platform::showDate(data));
    ImpostaBottoniAllineamentoDate();
}

void CornicePagamento::impostaFine(const QDate& data) {
    platform::setControlText(casellaFine(), platform::showDate(data));
}

// A non-empty `testo` is shown in place of the formatted amount, but QuotaDovuta always takes
// `importo`. With Versato::Proposto the paid box starts at the full due amount; otherwise it
// starts empty.
void CornicePagamento::impostaQuotaDovuta(Money importo, const QString& testo, Versato versato) {
    platform::setControlText(casella(QStringLiteral("TxtImporto")),
                             testo.isEmpty() ? formatoQuota(importo) : testo);
    QuotaDovuta = importo;
    platform::setControlText(casella(QStringLiteral("TxtQuotaVersata")),
                             versato == Versato::Proposto ? formatoVersato(QuotaDovuta) : QString());
    // The residual follows the paid amount's change; an unchanged text changes nothing, so set it here.
    TxtQuotaVersata_Change();
}

// LblTipoPagamento is relabelled only where it is visible. The fee frame is disabled and the reset
// button shown until esceDaModoDebito.
void CornicePagamento::entraInModoDebito() {
    if (m_aspetto.conTipoPagamento)
        findChild<QLabel*>(QStringLiteral("LblTipoPagamento"))->setText(QStringLiteral("Quota non pagata "));
    findChild<QLabel*>(QStringLiteral("LblResiduoPagamento"))
        ->setText(QStringLiteral("Ultimo pagamento non completo"));
    m_frame2->setEnabled(false);
    findChild<QPushButton*>(QStringLiteral("CmdResetDebito"))->setVisible(true);
}

void CornicePagamento::esceDaModoDebito() {
    if (m_aspetto.conTipoPagamento)
        findChild<QLabel*>(QStringLiteral("LblTipoPagamento"))->setText(QStringLiteral("Quota dovuta"));
    findChild<QLabel*>(QStringLiteral("LblResiduoPagamento"))->setText(QString());
    m_frame2->setEnabled(true);
    findChild<QPushButton*>(QStringLiteral("CmdResetDebito"))->setVisible(false);
}

// ---- Alignment ----------------------------------------------------------------------------------

void CornicePagamento::ImpostaBottoniAllineamentoDate() {
    // A start that does not read as a day-first date leaves the captions as they were.
    const auto inizio = platform::readDayFirstDate(casellaInizio()->text().trimmed());
    if (!inizio)
        return;
    const Bersagli b = bersagliAllineamento(*inizio);
    findChild<QPushButton*>(QStringLiteral("CmdRiportaAInizioMese"))
        ->setText(didascaliaAllineamento(b.indietro));
    findChild<QPushButton*>(QStringLiteral("CmdRiportaAFineMese"))->setText(didascaliaAllineamento(b.avanti));
}

// Both period dates must read as day-first dates, or a message stops the command. The target is
// the forward or backward date for the current start. The flag chooses month or day alignment, and
// the result goes through impostaInizio and impostaFine, so the captions follow.
void CornicePagamento::allinea(bool avanti) {
    const auto inizio = platform::readDayFirstDate(casellaInizio()->text().trimmed());
    if (!inizio) {
        attenzione(QStringLiteral("Data inizio periodo non valida."));
        return;
    }
    const auto fine = platform::readDayFirstDate(casellaFine()->text().trimmed());
    if (!fine) {
        attenzione(QStringLiteral("Data fine periodo non valida."));
        return;
    }
    const Bersagli b = bersagliAllineamento(*inizio);
    const QDate bersaglio = avanti ? b.avanti : b.indietro;
    const Periodo p = m_aspetto.allineaPerMesi ? allineaPerMesi({*inizio, *fine}, bersaglio)
                                               : allineaPerGiorni({*inizio, *fine}, bersaglio);
    impostaInizio(p.inizio);
    impostaFine(p.fine);
}

// ---- Amounts and means --------------------------------------------------------------------------

void CornicePagamento::TxtImporto_Tasto(int& tasto) {
    // After the key filter, the due amount is read again from the box; an unreadable text counts
    // as zero Money. The paid box is reset to it, so each key on the due amount overwrites a paid
    // amount typed earlier.
    QLineEdit* importo = casella(QStringLiteral("TxtImporto"));
    common::FiltraTastoImporto(importo, tasto, 0, 2);
    QuotaDovuta = leggiCasellaImporto(importo->text()).value_or(Money());
    platform::setControlText(casella(QStringLiteral("TxtQuotaVersata")), formatoVersato(QuotaDovuta));
}

// Residual is due minus paid: due 50 and paid 30 show formatoResiduo(20). An unreadable paid text
// leaves the residual box unchanged.
void CornicePagamento::TxtQuotaVersata_Change() {
    const auto versato = leggiCasellaImporto(casella(QStringLiteral("TxtQuotaVersata"))->text());
    if (versato)
        platform::setControlText(casella(QStringLiteral("TxtQuotaResidua")),
                                 formatoResiduo(QuotaDovuta - *versato));
}

// Cash hides the bank and cheque boxes, and any other means shows them with focus on the bank.
// Every switch clears both, so details never carry over from one means to another.
void CornicePagamento::OptTipopagamento_Click(int indice) {
    const bool contanti = QLatin1String(kMezziPagamento[indice].colonna) == kContanti;
    findChild<QGroupBox*>(QStringLiteral("FrameEstremiPagamento"))->setVisible(!contanti);
    casella(QStringLiteral("TxtAssegno"))->clear();
    casella(QStringLiteral("TxtBanca"))->clear();
    if (!contanti)
        casella(QStringLiteral("TxtBanca"))->setFocus();
}

// Empty when no radio is checked; the constructor checks the cash radio, so one normally is.
QString CornicePagamento::mezzoScelto() const {
    for (int i = 0; i < 5; ++i) {
        if (findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(%1)").arg(i))->isChecked())
            return QString::fromUtf8(kMezziPagamento[i].colonna);
    }
    return {};
}

// Names and badge are taken from the boxes as shown, and the rest from `socio`. Dates are ISO, and
// amounts go through toDatabase. The bank and cheque texts get a trailing space.
// PagamentoIncompleto is 1 only for a residual above zero. Then every means column is 0 except the
// chosen one, which is 1.
QVariantMap CornicePagamento::rigaVersamento(const SocioPagante& socio, const ValoriVersamento& v) const {
    QVariantMap riga{
        {QStringLiteral("Cognome"), casella(QLatin1String(m_aspetto.membri[0]))->text()},
        {QStringLiteral("Nome"), casella(QLatin1String(m_aspetto.membri[1]))->text()},
        {QStringLiteral("Indirizzo"), socio.indirizzo},
        {QStringLiteral("CF"), socio.cf},
        {QStringLiteral("CAP"), socio.cap},
        {QStringLiteral("Città"), socio.citta},
        {QStringLiteral("codicecliente"), socio.codice},
        {QStringLiteral("Codice"), socio.codiceVisivo},
        {QStringLiteral("NumeroBadge"), casella(QLatin1String(m_aspetto.membri[3]))->text()},
        {QStringLiteral("Data"), v.data.toString(Qt::ISODate)},
        {QStringLiteral("Importo"), v.versato.toDatabase()},
        {QStringLiteral("banca"), casella(QStringLiteral("TxtBanca"))->text() + QLatin1Char(' ')},
        {QStringLiteral("NumAssegno"), casella(QStringLiteral("TxtAssegno"))->text() + QLatin1Char(' ')},
        {QStringLiteral("PagamentoIncompleto"), v.residuo > Money() ? 1 : 0},
        {QStringLiteral("Importoresiduo"), v.residuo.toDatabase()},
        {QStringLiteral("ImportoNormale"), v.dovuto.toDatabase()},
        {QStringLiteral("inizioperiodo"), v.inizio.toString(Qt::ISODate)},
        {QStringLiteral("fineperiodo"), v.fine.toString(Qt::ISODate)}};
    const QString mezzo = mezzoScelto();
    for (const MezzoPagamento& m : kMezziPagamento)
        riga.insert(QLatin1String(m.colonna), mezzo == QLatin1String(m.colonna) ? 1 : 0);
    return riga;
}

// ---- Debt ---------------------------------------------------------------------------------------

void CornicePagamento::RegistraDebito() {
    // The outcome is dropped; the failure has already been shown to the operator.
    registraDebitoRiuscito();
}

// Succeeds without writing when the variant keeps no debt or no subscription row is known. An
// unreadable residual stops with a message. An unreadable end date reaches chiedeRipristino as an
// invalid QDate, and the question about restoring is asked only when that call says so. Any
// exception is shown and returns false.
bool CornicePagamento::registraDebitoRiuscito() {
    if (!m_aspetto.conDebito || m_rigaAbbonamento == 0)
        return true;
    const auto residuo = leggiCasellaImporto(casella(QStringLiteral("TxtQuotaResidua"))->text());
    if (!residuo) {
        attenzione(QStringLiteral("Quota residua non valida."));
        return false;
    }
    try {
        const AbbonamentoPagato a = leggiAbbonamento(principale(), m_rigaAbbonamento);
        const QDate fine = platform::readDayFirstDate(casellaFine()->text().trimmed()).value_or(QDate());
        bool ripristino = false;
        if (chiedeRipristino(a, *residuo, FineNormale, fine))
            ripristino =
                platform::msgBox(kDomandaRipristino, platform::Buttons::YesNo) == platform::Answer::Yes;
        registraDebito(principale(), m_rigaAbbonamento, *residuo, ripristino, FineNormale);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la registrazione del debito"), e);
        return false;
    }
    return true;
}

void CornicePagamento::CmdResetDebito_Click() {
    if (platform::msgBox(QStringLiteral("Cancellare debito ?"), platform::Buttons::YesNo) !=
        platform::Answer::Yes)
        return;
    // A residual of "0" is what the registration below records as the cleared debt.
    platform::setControlText(casella(QStringLiteral("TxtQuotaResidua")), QStringLiteral("0"));
    // A debt that could not be cleared keeps the dialog open, with the failure shown.
    if (registraDebitoRiuscito())
        Esci();
}

// ---- Leaving ------------------------------------------------------------------------------------

void CornicePagamento::Esci() {
    // m_inUscita is set before anything moves focus, so the payment date box's focus-out during
    // the unload is never checked. The card window is enabled again before the form is unloaded by
    // its own name.
    m_inUscita = true;
    if (members::SchedaSoci* scheda = members::schedaCorrente())
        scheda->finestra().finestra().setEnabled(true);
    platform::Forms::unload(objectName());
}

// A failed read is shown and the dialog closed, so a caller that gets false must stop touching the
// dialog.
bool CornicePagamento::leggiOEsci(const QString& operazione, const std::function<void()>& lettura) {
    try {
        lettura();
    } catch (const std::exception& e) {
        platform::showFailure(operazione, e);
        Esci();
        return false;
    }
    return true;
}

void CornicePagamento::closeEvent(QCloseEvent* e) {
    // A close asked from outside leaves as "Esci" does.
    e->ignore();
    platform::guarded(this, [this] { Esci(); });
}

void CornicePagamento::keyPressEvent(QKeyEvent* e) {
    // Escape leaves exactly as the "Esci" button does; any other key goes to the base form.
    if (e->key() == Qt::Key_Escape) {
        platform::guarded(this, [this] { Esci(); });
        return;
    }
    platform::Form::keyPressEvent(e);
}

bool CornicePagamento::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && watched == casella(QStringLiteral("Text9"))) {
        const auto motivo = static_cast<QFocusEvent*>(e)->reason();
        // Only a move to another box of this dialog is checked: leaving by "Esci" never traps, and
        // "Salva" checks the date itself.
        QWidget* dove = QApplication::focusWidget();
        // Focus lost to another window or a popup is not among these reasons, so switching
        // applications never shows the date warning.
        const bool interno = motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason ||
                             motivo == Qt::MouseFocusReason || motivo == Qt::OtherFocusReason;
        // Nothing is checked during leaving, with focus nowhere or in another window, or on the
        // way to "Salva" or "Esci" ("Command1").
        if (interno && !m_inUscita && dove && dove->window() == this && dove != m_salva &&
            dove->objectName() != QLatin1String("Command1"))
            platform::guarded(this, [this] { controllaDataVersamento(); });
    }
    return platform::Form::eventFilter(watched, e);
}

void CornicePagamento::controllaDataVersamento() {
    QLineEdit* data = casella(QStringLiteral("Text9"));
    const QString testo = data->text().trimmed();
    // An empty date fails too. The warning hands focus back to the box.
    if (!testo.isEmpty() && platform::isDayFirstDate(testo))
        return;
    attenzione(QStringLiteral("Data versamento non valida."));
    data->setFocus();
}

// ---- Save ---------------------------------------------------------------------------------------

std::optional<ValoriVersamento> CornicePagamento::leggiCaselle(const QString& fine) {
    // The end date comes from the caller, not from the box, so a dialog can pass a computed end.
    // The other five texts are read as shown.
    const CaselleVersamento c{casella(QStringLiteral("Text9"))->text(),
                              casellaInizio()->text(),
                              fine,
                              casella(QStringLiteral("TxtImporto"))->text(),
                              casella(QStringLiteral("TxtQuotaVersata"))->text(),
                              casella(QStringLiteral("TxtQuotaResidua"))->text()};
    // Qualified so the free reader is called rather than this member. An error text means the
    // values are not usable.
    const LetturaVersamento l = payments::leggiCaselle(c);
    if (!l.errore.isEmpty()) {
        attenzione(l.errore);
        return std::nullopt;
    }
    return l.valori;
}

bool CornicePagamento::concludi(const QString& tipo,
                                const std::function<qint64(const QSqlDatabase&)>& scrivi) {
    // The receipt's questions come before the transaction. A failed registration is shown and
    // returns false, leaving the dialog open with the payment unrecorded.
    m_ricevuta->chiedi(tipo);
    try {
        registraConRicevuta(principale(), tipo, scrivi, *m_ricevuta);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la registrazione del versamento"), e);
        return false;
    }
    try {
        // Printing runs only after the payment is stored, so its failure cannot undo the payment.
        m_ricevuta->stampa();
    } catch (const std::exception& e) {
        // The payment is recorded: the dialog closes all the same.
        platform::showFailure(QStringLiteral("la stampa della ricevuta"), e);
    }
    // The card shows the payment itself: its payments (and its member, when the payment moved the
    // member's enrolment) read again, enabled, and the subscription panel reloaded when the dialog
    // changed the subscription.
    if (members::SchedaSoci* scheda = members::schedaCorrente())
        scheda->notificaPagamento(m_aspetto.ricaricaAbbonamenti, m_aspetto.rileggiSocio);
    // Reached only once the payment is recorded: the card is told, then the dialog closes.
    Esci();
    return true;
}

} // namespace payments
