/*
 * Binds each archive list's command on the member card to a print routine that drives the card's
 * report control through a fixed run of steps. Before printing, the routine may check that the
 * register has members and may rebuild the situation table in the reports database, as the list's
 * flags ask. The lists come from listeArchivio(), which returns a static table, so the command
 * lambdas can hold references into it.
 */
#include "ComandiListeSoci.h"

#include "ListeArchivio.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "queries/RicercaSoci.h"
#include "queries/StampeSoci.h"

namespace reports {

namespace {

// Does nothing when no card is current. Every early return happens before the report control is
// touched, so a refused or failed preparation prints nothing.
void stampa(const ListaArchivio& lista) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    if (lista.archivioNonVuoto) {
        platform::DataControl& soci = scheda->DataAnagrafica();
        // eof() on the Anagrafica control is the empty-register test, and only lists flagged
        // archivioNonVuoto make it.
        if (soci.eof()) {
            platform::msgBox(QString::fromUtf8("L'archivio soci è vuoto."), platform::Buttons::Ok,
                             platform::Icon::Information, QStringLiteral("Messaggio"));
            return;
        }
        try {
            soci.refresh(); // the card shows the first member
        } catch (const platform::DatabaseError& e) {
            platform::showFailure(QString::fromUtf8("la preparazione della stampa «%1»")
                                      .arg(QString::fromUtf8(lista.titoloFinestra)),
                                  e);
            return;
        }
    }
    // Only the status list reads the reports database, so only it needs the situation rows rebuilt
    // from the main database first; a failure here stops the print.
    if (lista.daReport) {
        try {
            queries::riempiSociAbbonamenti(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                                           common::mainDatabase(), queries::ElencoSoci::Situazione);
        } catch (const platform::DatabaseError& e) {
            platform::showFailure(QStringLiteral("la preparazione della situazione dei soci"), e);
            return;
        }
    }
    const auto& impostazioni = common::ImpostazioniProgramma;
    // The data file must match the database the template reads: the reports file for daReport
    // lists, the main file for the others.
    const QString dati = lista.daReport ? impostazioni.PercorsoDBReport : impostazioni.PercorsoDBPrincipale;
    const QString modello = queries::percorsoModello(QString::fromUtf8(lista.modello));
    queries::PassiStampa passo(scheda->finestra().Report1());
    passo([&dati](platform::ReportControl& r) { r.setDataFile(0, dati); });
    passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
    passo(
        [&lista](platform::ReportControl& r) { r.setWindowTitle(QString::fromUtf8(lista.titoloFinestra)); });
    passo([&modello](platform::ReportControl& r) { r.setReportFile(modello); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { r.run(); });
    // Only the status list empties the formula a second time, after its run.
    if (lista.svuotaFormulaDopo)
        passo([](platform::ReportControl& r) { r.setFormula(0, QString()); });
    passo.riporta();
}

} // namespace

void installaComandiListeSoci() {
    // lista refers into the static table, so the reference the lambda keeps stays valid after the
    // loop ends.
    for (const ListaArchivio& lista : listeArchivio())
        common::impostaComandoScheda(QLatin1String(lista.comando), [&lista] { stampa(lista); });
}

} // namespace reports
