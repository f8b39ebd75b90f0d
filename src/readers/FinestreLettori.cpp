/*
 * Wires the readers' windows into the program. It registers the console, its children and the
 * banner, and fills the shared SchermoLettori hooks with lambdas that reach the windows through
 * the form registry. Each Impianto is built from the program's dialogs, those hooks, the settings
 * and the main database. The console's actions disable the console while a child window is open
 * and give it back from that window's close hook. The card's hidden buttons and the main window's
 * line and unlock hooks are set here as well, and each builds a fresh Impianto when run.
 */
#include "FinestreLettori.h"

#include "AvvisoSonoro.h"
#include "BusLettori.h"
#include "Form27.h"
#include "Form3.h"
#include "Form4.h"
#include "Form6.h"
#include "Form8.h"
#include "Form9.h"
#include "FrmFoto.h"
#include "OperazioniLettori.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/Form24.h"
#include "members/SchedaSoci.h"
#include "platform/Dialogs.h"

namespace readers {

namespace {

const QString kForm5 = QStringLiteral("Form5");
const QString kForm7 = QStringLiteral("Form7");

// The console, loaded (hidden) when it is not.
Form3* console() {
    return platform::Forms::load<Form3>(QLatin1String(Form3::kName));
}

members::Form24* attesa() {
    // Null when the wait window is not loaded; the text hook then does nothing.
    return platform::Forms::find<members::Form24>(QStringLiteral("Form24"));
}

SchermoLettori schermoFinestre() {
    using platform::Forms;
    SchermoLettori s;
    // Each hook looks the console up when it is called, so the console is loaded on demand rather
    // than at registration.
    s.coloraLinea = [](bool verde) { console()->coloraLinea(verde); };
    s.abilitaConsole = [](bool abilitata) { console()->setEnabled(abilitata); };
    s.mostraConsole = [] { console()->show(); };
    s.mostraAttesa = [](int giri) { members::mostraAttesa(giri); };
    s.testoAttesa = [](const QString& testo) {
        if (auto* a = attesa())
            a->impostaTesto(testo);
    };
    s.chiudiAttesa = [] { members::chiudiAttesa(); };
    s.mostraBanner = [](const QString& testo) {
        // Form5 is a Form24 made with the transfer text. Loading it first means the banner exists
        // before its text is set and it is shown.
        if (auto* banner = Forms::load<members::Form24>(kForm5)) {
            banner->impostaTesto(testo);
            banner->show();
        }
    };
    s.chiudiBanner = [] {
        // With no banner loaded, the close does nothing.
        if (Forms::isLoaded(kForm5))
            Forms::unload(kForm5);
    };
    return s;
}

} // namespace

SchermoLettori& schermoLettori() {
    // There is one object for the process, and Impianto keeps a reference to it. Whatever
    // registraFinestreLettori or a test assigns here is therefore what later operations call.
    static SchermoLettori schermo;
    return schermo;
}

Impianto impianto() {
    return {platform::dialogs(), schermoLettori(), common::ImpostazioniProgramma, common::mainDatabase()};
}

void apriStorico() {
    Form3* c = console();
    c->setEnabled(false);
    // The wait window goes up before Form7 is shown, because the history's load is what closes it.
    members::mostraAttesa(100);
    // The history's load lists today's passages and closes the wait window.
    platform::Form* storico = platform::Forms::show(kForm7);
    // Without a Form7, nothing else would close the wait window or enable the console, so both are
    // done here.
    if (!storico) {
        members::chiudiAttesa();
        c->setEnabled(true);
        return;
    }
    // The QPointer turns null if the console is destroyed before the child closes, and the close
    // hook then touches nothing.
    const QPointer<Form3> guardia(c);
    common::quandoSiChiude(*storico, [guardia] {
        if (!guardia)
            return;
        guardia->setEnabled(true);
        guardia->show();
    });
}

void apriScarico() {
    if (common::ImpostazioniProgramma.OnLine) {
        platform::msgBox(
            QStringLiteral("Impossibile effettuare lo scarico dello storico nella modalità On Line"),
            platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        return;
    }
    Form3* c = console();
    c->setEnabled(false);
    // The same pattern as the history, with no wait window.
    platform::Form* scarico = platform::Forms::show(QLatin1String(Form27::kName));
    if (!scarico) {
        c->setEnabled(true);
        return;
    }
    const QPointer<Form3> guardia(c);
    common::quandoSiChiude(*scarico, [guardia] {
        if (!guardia)
            return;
        guardia->setEnabled(true);
        guardia->show();
    });
}

void soloFoto() {
    if (!platform::Forms::show(QLatin1String(FrmFoto::kName)))
        return;
    // The console is hidden only when the photo window did appear.
    console()->hide();
}

void registraFinestreLettori() {
    using platform::Forms;
    Forms::registerForm(QLatin1String(Form3::kName), [] { return new Form3; });
    Forms::registerForm(QLatin1String(Form4::kName), [] { return new Form4; });
    Forms::registerForm(QLatin1String(Form6::kName), [] { return new Form6; });
    Forms::registerForm(QLatin1String(Form8::kName), [] { return new Form8; });
    Forms::registerForm(QLatin1String(Form9::kName), [] { return new Form9; });
    Forms::registerForm(QLatin1String(Form10::kName), [] { return new Form10; });
    Forms::registerForm(QLatin1String(Form27::kName), [] { return new Form27; });
    Forms::registerForm(QLatin1String(FrmFoto::kName), [] { return new FrmFoto; });
    Forms::registerForm(
        kForm5, [] { return new members::Form24(kForm5, QStringLiteral("Trasferimento dati in corso")); });
    // Assigned into the shared object, so an Impianto built earlier sees these hooks through its
    // reference.
    schermoLettori() = schermoFinestre();

    // The card's hidden buttons: the member's views act only on a current member.
    for (const auto& [pulsante, finestra] :
         {std::pair{"Command10", Form9::kName}, std::pair{"Command11", Form10::kName}})
        common::impostaComandoScheda(QLatin1String(pulsante), [nome = QString::fromLatin1(finestra)] {
            // The window name is copied into each lambda, so it outlives the loop. With no current
            // member or no current record, the button does nothing.
            members::SchedaSoci* scheda = members::schedaCorrente();
            if (scheda && scheda->DataAnagrafica().hasCurrent())
                common::apriDaScheda(scheda->finestra().finestra(), nome);
        });
    common::impostaComandoScheda(QStringLiteral("Command12"), [] { provaAvvisoSonoro(); });

    // Each call builds a fresh Impianto, taking the settings and the database as they are at that
    // moment.
    common::programma().statoLinea = [] { MostraStatoLinea(impianto()); };
    common::programma().sbloccoLettore = [](int lettore) { SbloccaLettore(impianto(), lettore); };
}

} // namespace readers
