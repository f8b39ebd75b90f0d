#pragma once
// How the member lists print through the card's report control: each step of the settings and the
// run is attempted even when one before it failed, and the last failure is shown once, as
// "Errore nella produzione del report " with its number and description.
#include "platform/ReportControl.h"

#include <QString>
#include <functional>
#include <optional>

namespace queries {

class PassiStampa {
public:
    explicit PassiStampa(platform::ReportControl& report) : m_report(report) {}
    void operator()(const std::function<void(platform::ReportControl&)>& passo);
    // Shows the last failure (exclamation icon, title "Attenzione"); true when there was none.
    bool riporta() const;

private:
    platform::ReportControl& m_report;
    std::optional<platform::ReportError> m_ultimo;
};

// The template's path: the program's folder, a backslash and the file name.
QString percorsoModello(const QString& file);

// Runs the template on a window's own report control into a maximised preview: window title, data
// file 0, the template from the program's folder and, when given, formula 0. Every step is
// attempted and the last failure shown once.
void stampaMassimizzata(platform::ReportControl& report, const QString& titolo, const QString& fileDati,
                        const QString& modello, const std::optional<QString>& formula = std::nullopt);

// The settings every list over the members hands the engine (the default grace days the
// compliance rule adds).
void impostaParametriSoci(platform::ReportControl& report);

} // namespace queries
