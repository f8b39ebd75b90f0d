/*
 * Installs the card's payment report commands. Period commands store a report kind in
 * common::programma().TipoReport and then open Form15, or preset it again if it is already open.
 * Form15 reads that field when it presets and again at Ok, so it is set before the dialog is
 * touched. Calendar commands ask for a year, plus a month for the monthly ones, fill pagamenti2
 * through riempiCalendario and print it with the card's report control. The input checks live in
 * PagamentiReport; this file only shows their warnings.
 */
#include "ComandiReportPagamenti.h"

#include "Form15.h"
#include "PagamentiReport.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Dialogs.h"
#include "queries/StampeSoci.h"

namespace reports {

namespace {

struct ComandoPeriodo {
    const char* comando;
    qint16 tipo;
};
// Kinds 5 to 7 are the previous-season forms of 1 to 3: tipoStampato maps them back to the same
// templates, and datePreimpostate gives them the season's dates.
const ComandoPeriodo kComandiPeriodo[] = {
    {"clienti_periodo", 1},     {"abbon_periodo", 2},
    {"rata_periodo", 3},        {"grafico", kTipoGrafico},
    {"periodo_pre_clienti", 5}, {"periodo_pre_abbonamenti", 6},
    {"periodo_pre_rate", 7},    {"mnuFoglioCassa", kTipoFoglioCassa},
};

// TipoReport is written first, because both the preset and the Ok handler read the kind from there
// and not from an argument.
void apriReportPeriodo(qint16 tipo) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    common::programma().TipoReport = tipo;
    const QString nome = QString::fromLatin1(Form15::kName);
    // Still open after "nessun record presente": the dialog takes the new kind's dates and look.
    if (auto* aperto = platform::Forms::find<Form15>(nome)) {
        // apriDaScheda disables the card itself; reusing the open dialog bypasses it, so the card
        // is disabled here by hand.
        scheda->finestra().finestra().setEnabled(false);
        aperto->preimposta();
        aperto->show();
        aperto->activate();
        return;
    }
    common::apriDaScheda(scheda->finestra().finestra(), nome, common::Apertura::Disabilita);
}

void avvisoCalendario(const AvvisoReport& avviso) {
    platform::msgBox(avviso.testo, platform::Buttons::Ok, platform::Icon::Information, avviso.titolo);
}

void stampaCalendario(const ReportCalendario& rc) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    const AnnoReport anno = leggiAnnoReport(
        platform::inputBox(QStringLiteral("Inserire le quattro cifre dell'anno (aaaa)  ")), rc);
    // No year and no warning means the box was cancelled or left empty, and nothing is shown.
    if (!anno.anno) {
        if (anno.avviso)
            avvisoCalendario(*anno.avviso);
        return;
    }
    LimitiIso limiti;
    QString intestazione;
    if (rc.mensile) {
        const MeseReport mese =
            leggiMeseReport(platform::inputBox(QStringLiteral("Inserire il  mese in cifre")), rc);
        if (!mese.mese) {
            if (mese.avviso)
                avvisoCalendario(*mese.avviso);
            return;
        }
        // Example: year 2024, month 2 gives 2024-02-01 to 2024-02-29.
        limiti = limitiMese(*anno.anno, *mese.mese);
        intestazione = intestazioneMese(*mese.mese, *anno.anno);
    } else {
        // The annual limits are built from the text as typed, for example "2005" gives 2005-01-01
        // to 2005-12-31; leggiAnnoReport only passes text of exactly four digits here.
        limiti = limitiAnno(anno.testo);
        intestazione = intestazioneAnno(anno.testo);
    }
    try {
        // The returned row count is ignored, so a period with no payments still prints an empty
        // report.
        riempiCalendario(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                         common::mainDatabase(), limiti, intestazione);
    } catch (const platform::DatabaseError& e) {
        // The error is shown with its number and description in erroreProduzione's form, and
        // nothing is printed.
        platform::msgBox(erroreProduzione(e), platform::Buttons::Ok, platform::Icon::Exclamation,
                         QStringLiteral("Attenzione"));
        return;
    }

    // Every report empties formula 0, so no title an earlier report left prints on this one.
    const QString dati = common::ImpostazioniProgramma.PercorsoDBReport;
    const QString titolo = QString::fromUtf8(rc.titoloFinestra);
    const QString modello = queries::percorsoModello(QString::fromUtf8(rc.modello));
    queries::PassiStampa passo(scheda->finestra().Report1());
    passo([](platform::ReportControl& r) { r.setWindowState(2); });
    passo([&dati](platform::ReportControl& r) { r.setDataFile(0, dati); });
    passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
    passo([&titolo](platform::ReportControl& r) { r.setWindowTitle(titolo); });
    passo([&modello](platform::ReportControl& r) { r.setReportFile(modello); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { r.run(); });
    passo.riporta();
}

} // namespace

void installaComandiReportPagamenti() {
    for (const ComandoPeriodo& c : kComandiPeriodo) {
        // The kind is copied into the lambda by value.
        const qint16 tipo = c.tipo;
        common::impostaComandoScheda(QLatin1String(c.comando), [tipo] { apriReportPeriodo(tipo); });
    }
    // rc refers into the static table that reportCalendario returns, so the captured reference
    // outlives the loop.
    for (const ReportCalendario& rc : reportCalendario())
        common::impostaComandoScheda(QLatin1String(rc.comando), [&rc] { stampaCalendario(rc); });
}

} // namespace reports
