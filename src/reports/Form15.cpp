/*
 * Builds the period dialog in code, placing labels, two masked date boxes, two bold buttons and
 * two option frames by twips. preimposta runs at load, and again when a command reaches the dialog
 * while it is open; it sets the dates, the caption and the height for the kind in
 * common::programma().TipoReport. At Ok, ProduciReportPeriodo checks the dates and fills
 * pagamenti2 through riempiPeriodo. It then sets up the card's Report1 and either runs the cash
 * sheet with its own overwrite prompt or runs the report through PassiStampa. After either run the
 * card is enabled and the dialog unloaded.
 */
#include "Form15.h"

#include "common/Helpers.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/MaskedBox.h"
#include "platform/WaitCursor.h"
#include "queries/StampeSoci.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace reports {

namespace {

// The client area in twips; the cash sheet's is taller by the row options' frame.
constexpr int kLarghezzaForm15 = 4950;
constexpr int kAltezzaForm15 = 3285;
constexpr int kAltezzaFrameOpzioni = 1455;
// The report engine's "file already exists" of the cash sheet.
constexpr int kErroreFileEsistente = 20514;

void messaggioForm15(const QString& testo) {
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Messaggio"));
}

} // namespace

Form15::Form15() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("report periodo"));
    // Fixed border, no minimise, maximise or close box: the dialog closes through its buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);

    // Blue label placed by twips; the helpers below all parent their widget to the dialog, or to a
    // frame, which owns it from then on.
    const auto etichetta = [this](const char* nome, const QString& testo, int x, int y, int l, int a) {
        auto* label = new QLabel(testo, this);
        label->setObjectName(QLatin1String(nome));
        label->setStyleSheet(QStringLiteral("color: blue;"));
        platform::placeTwips(label, x, y, l, a);
    };
    // Date box with a dd/mm/yyyy style mask. The dialog filters its events, so eventFilter sees
    // its keys before the box does.
    const auto data = [this](const char* nome, int x) {
        auto* box = new platform::MaskedBox(QStringLiteral("99/99/9999;_"), this);
        box->setObjectName(QLatin1String(nome));
        box->installEventFilter(this);
        platform::placeTwips(box, x, 225, 1140, 315);
        return box;
    };
    // Both buttons sit on the same row at y 825 and differ only in x.
    const auto pulsante = [this](const char* nome, const QString& testo, int x) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        QFont grassetto = b->font();
        grassetto.setBold(true);
        b->setFont(grassetto);
        platform::placeTwips(b, x, 825, 1665, 315);
        return b;
    };
    // Both frames sit at y 1320 with the height of kAltezzaFrameOpzioni, the same height
    // preimposta adds for the cash sheet.
    const auto cornice = [this](const char* nome, int x) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QLatin1String(nome));
        platform::placeTwips(frame, x, 1320, 2295, kAltezzaFrameOpzioni);
        return frame;
    };
    // Positions are relative to the frame, not the dialog.
    const auto opzione = [](QGroupBox* frame, const char* nome, const QString& testo, int y) {
        auto* o = new QRadioButton(testo, frame);
        o->setObjectName(QLatin1String(nome));
        platform::placeTwips(o, 120, y, 2100, 300);
        return o;
    };

    etichetta("Label1", QStringLiteral("da"), 630, 225, 315, 315);
    m_da = data("MaskEdBox1", 930);
    etichetta("Label2", QStringLiteral("a"), 2910, 225, 240, 315);
    m_a = data("MaskEdBox2", 3210);
    QPushButton* ok = pulsante("Command1", QStringLiteral("Ok"), 480);
    QPushButton* annulla = pulsante("Command2", QStringLiteral("Annulla"), 2760);

    // Radio buttons are exclusive only among siblings with the same parent, so the row choice and
    // the detail choice stay independent.
    m_opzioni = cornice("FrameOpzioni", 120);
    m_tutto = opzione(m_opzioni, "OptTutto", QStringLiteral("Tutto"), 240);
    m_noPrepagato = opzione(m_opzioni, "OptNoPrep", QStringLiteral("No Prepagato"), 600);
    m_soloPrepagato = opzione(m_opzioni, "OptSoloPrepagato", QStringLiteral("Solo Prepagato"), 960);
    QGroupBox* dettaglio = cornice("Frame1", 2520);
    m_dettagliato = opzione(dettaglio, "OptDettagliato", QStringLiteral("Dettaglio completo"), 240);
    m_sintetico1 = opzione(dettaglio, "OptSintetico1", QStringLiteral("Dettaglio Abbonamento"), 540);
    m_sintetico2 = opzione(dettaglio, "OptSintetico2", QStringLiteral("Dettaglio Giorno"), 960);
    // These defaults make righe() and dettaglio() return Tutto and Completo until the user picks
    // otherwise.
    m_tutto->setChecked(true);
    m_dettagliato->setChecked(true);
    // The window's sizes are those of the system's smaller font: the options take a font in which
    // the longest caption fits its frame.
    QFont carattere = m_sintetico1->font();
    // spazio is the room left for the caption: the control's width minus its preferred width, plus
    // the caption's width in the current font. Example: width 140, hint 160, caption 130 gives 110
    // pixels.
    const int spazio = m_sintetico1->width() - m_sintetico1->sizeHint().width() +
                       m_sintetico1->fontMetrics().horizontalAdvance(m_sintetico1->text());
    // The font shrinks by half a point until the caption fits, and stops at 6 points even if it
    // still does not; from 8 points it tries 7.5, 7, 6.5 and 6.
    while (carattere.pointSizeF() > 6 &&
           QFontMetrics(carattere).horizontalAdvance(m_sintetico1->text()) > spazio)
        carattere.setPointSizeF(carattere.pointSizeF() - 0.5);
    // All six options take the one font that fits, so they look alike.
    for (QRadioButton* o :
         {m_tutto, m_noPrepagato, m_soloPrepagato, m_dettagliato, m_sintetico1, m_sintetico2})
        o->setFont(carattere);

    // The kind is read when Ok is clicked, not when the dialog is built, so a later preimposta for
    // another kind takes effect.
    platform::connectGuarded(ok, &QPushButton::clicked, this,
                             [this] { ProduciReportPeriodo(common::programma().TipoReport); });
    platform::connectGuarded(annulla, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // This is only the initial size; preimposta sets it again for the kind.
    setFixedSize(platform::twipsToPixels(kLarghezzaForm15), platform::twipsToPixels(kAltezzaForm15));
}

// Example: kind 5 on 10 March 2024 gives 01/09/2023 and 31/08/2024; the chart gives two empty
// boxes.
void Form15::preimposta() {
    const int tipo = common::programma().TipoReport;
    const DatePeriodo date = datePreimpostate(tipo, platform::clock().today());
    // An empty text leaves the box showing its empty mask.
    m_da->setText(date.da);
    m_a->setText(date.a);
    const bool cassa = tipo == kTipoFoglioCassa;
    setWindowTitle(cassa ? QStringLiteral("Foglio Cassa") : QStringLiteral("report periodo"));
    setFixedSize(platform::twipsToPixels(kLarghezzaForm15),
                 platform::twipsToPixels(kAltezzaForm15 + (cassa ? kAltezzaFrameOpzioni : 0)));
    // Centring comes after the resize, so it uses the final height.
    common::CentraForm(*this);
}

bool Form15::eventFilter(QObject* watched, QEvent* e) {
    // When the F1 handler reports the event handled it goes no further; otherwise the base filter
    // gets it.
    return platform::guarded(this,
                             [&] {
                                 return common::DataOdiernaConF1(watched, e, {m_da, m_a});
                             }) ||
           platform::Form::eventFilter(watched, e);
}

// The first checked option wins; with neither of the other two checked the answer is Tutto.
RighePeriodo Form15::righe() const {
    if (m_noPrepagato->isChecked())
        return RighePeriodo::NoPrepagato;
    if (m_soloPrepagato->isChecked())
        return RighePeriodo::SoloPrepagato;
    return RighePeriodo::Tutto;
}

DettaglioCassa Form15::dettaglio() const {
    if (m_sintetico1->isChecked())
        return DettaglioCassa::Abbonamento;
    if (m_sintetico2->isChecked())
        return DettaglioCassa::Giorno;
    return DettaglioCassa::Completo;
}

void Form15::Command2_Click() {
    // The card is enabled and given the focus when the dialog is gone (apriDaScheda).
    platform::Forms::unload(QString::fromLatin1(kName));
}

// The kind arrives as an argument, but the rows and detail are read from the options each time
// they are needed.
void Form15::ProduciReportPeriodo(int tipo) {
    const std::optional<QDate> da = dataCasellaPeriodo(m_da->text());
    const std::optional<QDate> a = dataCasellaPeriodo(m_a->text());
    // A partly filled mask or an unreadable date stops here with the dialog open and the card left
    // as it was.
    if (!da || !a) {
        messaggioForm15(QStringLiteral("I dati sono errati."));
        return;
    }
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;

    // A failure before the run leaves the dialog open over the card enabled again.
    const auto interrompi = [scheda](const QString& testo, platform::Icon icona, const QString& titolo) {
        scheda->finestra().finestra().setEnabled(true);
        platform::msgBox(testo, platform::Buttons::Ok, icona, titolo);
    };
    try {
        // The lambda is invoked at once, so the wait cursor is gone before any message box
        // appears.
        const EsitoPeriodo esito = [&] {
            const platform::WaitCursor attesa; // a season's payments are copied row by row
            return riempiPeriodo(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                                 common::mainDatabase(), *da, *a, titoloPeriodo(m_da->text(), m_a->text()),
                                 righe());
        }();
        // NessunPagamento only means the main database has no uncancelled payment at all, whatever
        // the dates; a period with no rows still prints. The Solo Prepagato choice never gets this
        // answer.
        if (esito == EsitoPeriodo::NessunPagamento) {
            interrompi(QStringLiteral("nessun record presente"), platform::Icon::Information,
                       QStringLiteral("Messaggio"));
            return;
        }
    } catch (const platform::DatabaseError& e) {
        interrompi(erroreProduzione(e), platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        return;
    }

    // A kind missing from the tables gives an empty StampaPeriodo, with no template and not a cash
    // sheet.
    const StampaPeriodo stampa = stampaPeriodo(tipo, righe(), dettaglio());
    platform::ReportControl& report = scheda->finestra().Report1();
    try {
        // Formula 0 is emptied before the title and template are set; only the cash sheet then
        // puts its own "Titolo" formula back.
        report.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport);
        report.setFormula(0, QString());
        report.setDestination(0);
        report.setWindowTitle(stampa.titoloFinestra);
        if (stampa.foglioCassa)
            report.setFormula(0, stampa.formula);
        report.setReportFile(queries::percorsoModello(stampa.modello));
    } catch (const platform::ReportError&) {
        interrompi(QStringLiteral("nessun record presente"), platform::Icon::Information,
                   QStringLiteral("Messaggio"));
        return;
    }

    // The cash sheet enables the card whether or not it printed.
    if (stampa.foglioCassa) {
        if (stampaFoglioCassa(stampa.modello)) {
            try {
                // The formula is emptied only after a successful print.
                report.setFormula(0, QString());
            } catch (const platform::ReportError&) {
                // The empty text always parses.
            }
        }
        scheda->finestra().finestra().setEnabled(true);
    } else {
        // Each step is attempted; the last failure is shown once the card is enabled again.
        queries::PassiStampa passo(report);
        passo([](platform::ReportControl& r) { r.run(); });
        passo([](platform::ReportControl& r) { r.setWindowState(2); });
        scheda->finestra().finestra().setEnabled(true);
        passo.riporta();
    }
    // Both branches end here, and unloading the dialog hands the focus back to the card.
    platform::Forms::unload(QString::fromLatin1(kName));
}

// Retries the run for as long as the engine reports error 20514 and the user answers Yes. Any
// other error shows the template, the error number and its description, then gives up.
bool Form15::stampaFoglioCassa(const QString& modello) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    for (;;) {
        try {
            scheda->finestra().Report1().run();
            return true;
        } catch (const platform::ReportError& e) {
            if (e.number() != kErroreFileEsistente) {
                platform::msgBox(QStringLiteral("FILE ") + modello + QStringLiteral(" INVALIDO ERRORE ") +
                                 QString::number(e.number()) + QStringLiteral("  ") + e.description());
                return false;
            }
            // The only file the cash sheet names is its template, which is never deleted: "Yes"
            // tries the run again.
            if (platform::msgBox(QStringLiteral("File ") + modello +
                                     QStringLiteral(" gia' esistente. Ricoprire ?"),
                                 platform::Buttons::YesNo) != platform::Answer::Yes)
                return false;
        }
    }
}

} // namespace reports
