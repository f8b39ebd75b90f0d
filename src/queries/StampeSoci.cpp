#include "StampeSoci.h"

#include "common/ProgramContext.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"

namespace queries {

void PassiStampa::operator()(const std::function<void(platform::ReportControl&)>& passo) {
    try {
        passo(m_report);
    } catch (const platform::ReportError& e) {
        m_ultimo = e;
    }
}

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

void impostaParametriSoci(platform::ReportControl& report) {
    report.setParameter(QStringLiteral("GiorniTolleranza"),
                        static_cast<int>(common::ImpostazioniProgramma.GiorniTolleranza));
}

} // namespace queries
