/*
 * Fills the window registry and puts the program back as at its start. registerForms gives
 * platform::Forms a factory for each window, either directly, as a lambda under the window class's
 * kName, or through each module's own functions that register its windows and install its
 * commands. resetProgram clears the registry, the program context, the reported failures and the
 * activity, card and reader states, then calls registerForms again.
 */
#include "FrmTrelossa.h"
#include "Startup.h"
#include "activities/FinestreComuni.h"
#include "activities/FinestreTurni.h"
#include "activities/ModAttivita.h"
#include "cards/FinestreCarte.h"
#include "cards/StatoCarte.h"
#include "common/ProgramContext.h"
#include "members/FinestreSoci.h"
#include "payments/ComandiRicevute.h"
#include "payments/FrmImpostaRicevute.h"
#include "payments/FrmPagaIscrizione.h"
#include "payments/FrmPagaQuote.h"
#include "payments/FrmPagamentiRateizzati.h"
#include "payments/FrmViewPagamenti.h"
#include "platform/Application.h"
#include "queries/Form17.h"
#include "queries/FrmDisabilitaUtenti.h"
#include "readers/BusLettori.h"
#include "readers/FinestreLettori.h"
#include "readers/Form7.h"
#include "reports/ComandiListeSoci.h"
#include "reports/ComandiReportPagamenti.h"
#include "reports/Form15.h"
#include "subscriptions/FrmAbbonamenti.h"

namespace app {

void registerForms() {
    using platform::Forms;
    // Each factory is a lambda that makes a new window every time it is called, registered under
    // the name the window class gives as kName.
    Forms::registerForm(QString::fromLatin1(FrmTrelossa::kName), [] { return new FrmTrelossa; });
    members::registraFinestreSoci();
    Forms::registerForm(QLatin1String(subscriptions::FrmAbbonamenti::kName),
                        [] { return new subscriptions::FrmAbbonamenti; });
    Forms::registerForm(QLatin1String(readers::Form7::kName), [] { return new readers::Form7; });
    subscriptions::installaComandoAbbonamenti();
    Forms::registerForm(QLatin1String(payments::FrmPagaQuote::kName),
                        [] { return new payments::FrmPagaQuote; });
    payments::installaComandoPagamento();
    Forms::registerForm(QLatin1String(payments::FrmPagamentiRateizzati::kName),
                        [] { return new payments::FrmPagamentiRateizzati; });
    Forms::registerForm(QLatin1String(payments::FrmPagaIscrizione::kName),
                        [] { return new payments::FrmPagaIscrizione; });
    payments::installaComandoIscrizione();
    activities::registraFinestreAttività();
    activities::registraFinestreTurni();
    cards::registraFinestreCarte();
    payments::registraFinestreRicevute();
    payments::installaComandiRicevute();
    payments::registraVisioneVersamenti();
    readers::registraFinestreLettori();
    queries::registraFinestraRicerca();
    queries::registraFinestreFrequenza();
    reports::installaComandiListeSoci();
    Forms::registerForm(QLatin1String(reports::Form15::kName), [] { return new reports::Form15; });
    reports::installaComandiReportPagamenti();
}

void resetProgram() {
    // registerForms runs last, after the registry's reset, so that when the reset is over the
    // registry holds the program's windows again.
    platform::Forms::reset();
    common::programma().reset();
    platform::forgetReportedFailures();
    activities::azzeraPianificazione();
    cards::azzeraStatoCarte();
    readers::azzeraStatoLettori();
    registerForms();
}

} // namespace app
