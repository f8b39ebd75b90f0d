#include "FinestreCarte.h"

#include "Form22.h"
#include "Form25.h"
#include "LineaBanco.h"
#include "Magnetica.h"
#include "members/CardMenuBar.h"
#include "members/FrmSchedeUtenti.h"

namespace cards {

namespace {

Form22* avanzamento() {
    return platform::Forms::find<Form22>(QString::fromLatin1(Form22::kName));
}

SchedaMagnetica schedaMagnetica() {
    SchedaMagnetica s;
    if (auto* scheda = members::schedaSoci()) {
        s.socioCorrente = !scheda->DataAnagrafica().eof();
        s.badge = scheda->testoNumeroBadge();
    }
    return s;
}

void installaSchermo() {
    SchermoCarte& s = statoCarte().schermo;
    s.mostraAvanzamento = [](const QString& testo) {
        auto* f = platform::Forms::load<Form22>(QString::fromLatin1(Form22::kName));
        if (!f)
            return;
        f->impostaTesto(testo);
        f->show();
    };
    s.testoAvanzamento = [](const QString& testo) {
        if (auto* f = avanzamento())
            f->impostaTesto(testo);
    };
    s.annullabile = [](bool si) {
        if (auto* f = avanzamento())
            f->mostraAnnulla(si);
    };
    s.annullato = [] {
        const Form22* f = avanzamento();
        return f && f->annullato();
    };
    s.chiudiAvanzamento = [] {
        if (avanzamento())
            platform::Forms::unload(QString::fromLatin1(Form22::kName));
    };
    s.mostraScheda = [] {
        if (auto* scheda = members::schedaSoci())
            scheda->show();
    };
    s.abilitaScheda = [](bool si) {
        if (auto* scheda = members::schedaSoci())
            scheda->setEnabled(si);
    };
    s.mostraLettura = [](const QString& traccia, const QString& numero, const QString& applicazione) {
        auto* f = platform::Forms::load<Form25>(QString::fromLatin1(Form25::kName));
        if (!f)
            return;
        f->mostraDati(traccia, numero, applicazione);
        f->show();
        f->activate();
    };
}

} // namespace

void registraFinestreCarte() {
    using platform::Forms;
    Forms::registerForm(QString::fromLatin1(Form22::kName), [] { return new Form22; });
    Forms::registerForm(QString::fromLatin1(Form25::kName), [] { return new Form25; });
    installaSchermo();

    members::impostaComandoScheda(QStringLiteral("Letturamagnetica"), [] { LetturaStrisciata(); });
    members::impostaComandoScheda(QStringLiteral("scritturamagnetica"),
                                  [] { ScritturaStrisciata(schedaMagnetica()); });
    members::impostaComandoScheda(QStringLiteral("resetmagnetica"), [] { ResetStrisciata(); });
    members::impostaComandoScheda(QStringLiteral("Letturamagnetica_imbocco"), [] { LetturaImbocco(); });
    members::impostaComandoScheda(QStringLiteral("scritturamagnetica_imbocco"),
                                  [] { ScritturaImbocco(schedaMagnetica()); });
    members::impostaComandoScheda(QStringLiteral("espulsionemagnetica_imbocco"), [] { EspulsioneImbocco(); });
    members::impostaComandoScheda(QStringLiteral("resetmagnetica_imbocco"), [] { ResetImbocco(); });
}

} // namespace cards
