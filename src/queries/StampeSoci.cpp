/*
 * Runs a print's steps on a ReportControl one by one, keeping the last ReportError and showing it
 * once at the end. Template paths are built in the program folder, and the tolerance days are
 * taken from the program settings.
 */
#include "StampeSoci.h"

#include "common/ProgramContext.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"

namespace queries {

// A failing step does not stop later ones; each error replaces the one kept before.
void PassiStampa::operator()(const std::function<void(platform::ReportControl&)>& passo) {
    try {
        passo(m_report);
    } catch (const platform::ReportError& e) {
        m_ultimo = e;
    }
}

// Returns true when no step failed. Otherwise it shows the last error in a warning box and returns
// false, which stampaMassimizzata discards.
bool PassiStampa::riporta() const {
    if (!m_ultimo)
        return true;
    platform::msgBox(platform::reportErrorMessage(*m_ultimo), platform::Buttons::Ok,
                     platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    return false;
}

QString percorsoModello(const QString& file) {
    return platform::programFolder() + QLatin1Char('\\') + file;
}

void stampaMassimizzata(platform::ReportControl& report, const QString& titolo, const QString& fileDati,
                        const QString& modello, const std::optional<QString>& formula) {
    PassiStampa passo(report);
    passo([&titolo](platform::ReportControl& r) { r.setWindowTitle(titolo); });
    passo([&fileDati](platform::ReportControl& r) { r.setDataFile(0, fileDati); });
    passo([&modello](platform::ReportControl& r) { r.setReportFile(percorsoModello(modello)); });
    // Without a formula, formula 0 keeps whatever an earlier print left there.
    if (formula)
        passo([&formula](platform::ReportControl& r) { r.setFormula(0, *formula); });
    passo([](platform::ReportControl& r) { r.setDestination(0); });
    passo([](platform::ReportControl& r) { r.setWindowState(2); });
    passo([](platform::ReportControl& r) { r.setAction(1); });
    passo.riporta();
}

void impostaParametriSoci(platform::ReportControl& report) {
    report.setParameter(QStringLiteral("GiorniTolleranza"),
                        static_cast<int>(common::ImpostazioniProgramma.GiorniTolleranza));
}

} // namespace queries
