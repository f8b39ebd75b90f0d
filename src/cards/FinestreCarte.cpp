/*
 * Registers the card windows by name, fills the shared hooks (SchermoCarte) with lambdas that
 * drive the progress window (Form22), the members' card and the magnetic read-out (Form25), and
 * binds each members'-card command name to its chip or magnetic operation. Every command builds a
 * Banco at the moment it runs, from the program's boxes, these hooks, the card state and the
 * settings. registraFinestreCarte must therefore run before any command; until then the operations
 * would be given the hooks as first constructed. The hooks look their window up by name at each
 * call, so a window that is not loaded is passed over rather than touched.
 */
#include "FinestreCarte.h"

#include "ComandiChip.h"
#include "Form18.h"
#include "Form19.h"
#include "Form20.h"
#include "Form21.h"
#include "Form22.h"
#include "Form23.h"
#include "Form25.h"
#include "Magnetica.h"
#include "StatoCarte.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace cards {

namespace {

// Looks the progress window up without loading it, giving null when it is not loaded; every hook
// below that uses it then does nothing.
Form22* avanzamento() {
    return platform::Forms::find<Form22>(QString::fromLatin1(Form22::kName));
}

// socioCorrente is true only when the member data is not at its end, and badge is the badge box's
// text; with no members' card shown, both keep SchedaMagnetica's defaults.
SchedaMagnetica schedaMagnetica() {
    SchedaMagnetica s;
    if (auto* scheda = members::schedaCorrente()) {
        s.socioCorrente = !scheda->DataAnagrafica().eof();
        s.badge = scheda->finestra().testoNumeroBadge();
    }
    return s;
}

// The member shown on the card as the chip writers take it; nothing when the register is empty.
std::optional<SocioCarta> socioScheda() {
    // The empty register is told apart by hasCurrent; a failing read of a value is not caught here
    // but thrown to conSocioScheda.
    const auto* scheda = members::schedaCorrente();
    if (!scheda || !scheda->DataAnagrafica().hasCurrent())
        return std::nullopt;
    const platform::DataControl& a = scheda->DataAnagrafica();
    SocioCarta s;
    s.NumeroBadge = a.value(QStringLiteral("NumeroBadge")).toString();
    s.OkCertificato = a.value(QStringLiteral("OkCertificato")).toInt() != 0;
    // DataFineCer is read as ISO text, so a value not in that form gives an invalid QDate, not an
    // error.
    s.DataFineCer = QDate::fromString(a.value(QStringLiteral("DataFineCer")).toString(), Qt::ISODate);
    return s;
}

// The view is loaded and filled only inside the mostra callback, so LetturaChip decides when it
// appears; unloading it in chiudi also runs Form19::onUnload, which clears SessioneCarta a second
// time.
void lettura() {
    LetturaChip(
        banco(),
        [](const VistaCartaChip& vista) {
            // Filled before it is shown: the operator never sees it half empty.
            auto* vistaChip = platform::Forms::load<Form19>(QString::fromLatin1(Form19::kName));
            if (!vistaChip)
                return false;
            vistaChip->mostra(vista);
            vistaChip->show();
            return true;
        },
        [] { platform::Forms::unload(QString::fromLatin1(Form19::kName)); });
}

// "Leggi carta": the card found is shown with its credit; without a member holding its badge the
// card stays where it was.
void leggiCarta() {
    // After a reading, the members' card is shown and enabled again at the end on every path, a
    // failed search included; with no reading the command has already given the card back, so
    // nothing is done here.
    const auto letta = LeggiCartaChip(banco());
    auto* scheda = members::schedaCorrente();
    if (!letta || !scheda)
        return;
    try {
        // The badge is searched as four-digit, zero-padded decimal text: numero 42 searches
        // "0042", while a number over 9999 keeps all its digits.
        if (scheda->DataAnagrafica().findFirst(
                QStringLiteral("NumeroBadge"),
                QStringLiteral("%1").arg(letta->numero, 4, 10, QLatin1Char('0'))))
            scheda->finestra().mostraValorePrepagato(testoCredito(letta->credito));
        else
            platform::msgBox(QStringLiteral("Badge %1 Non assegnato").arg(letta->numero));
    } catch (const platform::DatabaseError& e) {
        // A search that could not be made found no one: the card is not told unassigned.
        platform::showFailure(QStringLiteral("la ricerca del socio della carta"), e);
    }
    scheda->finestra().finestra().show();
    scheda->finestra().finestra().setEnabled(true);
}

// Runs a chip command on the member shown on the card; a member the register did not give is told,
// and the command is not run (it would take the card for an empty register).
void conSocioScheda(const std::function<void(const std::optional<SocioCarta>&)>& comando) {
    // Every std::exception is caught, not only database errors, so any failure reading the member
    // stops the command before the card is touched.
    std::optional<SocioCarta> socio;
    try {
        socio = socioScheda();
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la lettura del socio della scheda"), e);
        return;
    }
    comando(socio);
}

void caricaPrepagato(const std::optional<SocioCarta>& socio) {
    // The PIN window (Form21) opens from the members' card only when a mode came back; the mode is
    // not passed here, since the command also keeps it in the card state.
    if (!CaricaPrepagatoChip(banco(), socio, common::mainDatabase()))
        return;
    if (auto* scheda = members::schedaCorrente())
        common::apriDaScheda(scheda->finestra().finestra(), QString::fromLatin1(Form21::kName));
}

// Each hook loads or looks up its window by name at call time, so an operation may call them in
// any order; a window that cannot be loaded is skipped without a message.
SchermoCarte schermoFinestre() {
    SchermoCarte s;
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
    // Unloads only when the window is loaded, so closing twice, or closing a window never shown,
    // does nothing.
    s.chiudiAvanzamento = [] {
        if (avanzamento())
            platform::Forms::unload(QString::fromLatin1(Form22::kName));
    };
    s.mostraScheda = [] {
        if (auto* scheda = members::schedaCorrente())
            scheda->finestra().finestra().show();
    };
    s.abilitaScheda = [](bool si) {
        if (auto* scheda = members::schedaCorrente())
            scheda->finestra().finestra().setEnabled(si);
    };
    // The magnetic read-out is loaded, filled, shown and brought to the front at each reading, so
    // a second reading replaces the first one's text.
    s.mostraLettura = [](const QString& traccia, const QString& numero, const QString& applicazione) {
        auto* f = platform::Forms::load<Form25>(QString::fromLatin1(Form25::kName));
        if (!f)
            return;
        f->mostraDati(traccia, numero, applicazione);
        f->show();
        f->activate();
    };
    return s;
}

} // namespace

// One instance for the whole program; registraFinestreCarte overwrites it, and tests may overwrite
// it again afterwards.
SchermoCarte& schermoCarte() {
    static SchermoCarte schermo;
    return schermo;
}

// Built anew at each call, from the current hooks, card state and settings.
Banco banco() {
    return {platform::dialogs(), schermoCarte(), statoCarte(), common::ImpostazioniProgramma,
            common::settingsFilePath()};
}

void registraFinestreCarte() {
    using platform::Forms;
    // The factories create each window only when it is loaded by name.
    Forms::registerForm(QString::fromLatin1(Form22::kName), [] { return new Form22; });
    Forms::registerForm(QString::fromLatin1(Form25::kName), [] { return new Form25; });
    Forms::registerForm(QString::fromLatin1(Form18::kName), [] { return new Form18; });
    Forms::registerForm(QString::fromLatin1(Form19::kName), [] { return new Form19; });
    Forms::registerForm(QString::fromLatin1(Form20::kName), [] { return new Form20; });
    Forms::registerForm(QString::fromLatin1(Form21::kName), [] { return new Form21; });
    Forms::registerForm(QString::fromLatin1(Form23::kName), [] { return new Form23; });
    // Set after the windows are registered, since the hooks load them by name.
    schermoCarte() = schermoFinestre();

    // The chip write and the prepaid recharge go through conSocioScheda, so a failed member read
    // stops them; reset, reading and "Leggi carta" take no member.
    common::impostaComandoScheda(QStringLiteral("chipscrittura"), [] {
        conSocioScheda([](const std::optional<SocioCarta>& socio) { ScritturaChip(banco(), socio); });
    });
    common::impostaComandoScheda(QStringLiteral("chipreset"), [] { ResetChip(banco()); });
    common::impostaComandoScheda(QStringLiteral("chiplettura"), [] { lettura(); });
    common::impostaComandoScheda(QStringLiteral("CmdLeggiBadgedachip"), [] { leggiCarta(); });
    common::impostaComandoScheda(QStringLiteral("prepagato"), [] { conSocioScheda(caricaPrepagato); });
    common::impostaComandoScheda(QStringLiteral("visioneprepagato"), [] { VisionePrepagato(); });

    common::impostaComandoScheda(QStringLiteral("Letturamagnetica"), [] { LetturaStrisciata(banco()); });
    // schedaMagnetica is taken when the command runs, so the writers see the member and badge
    // shown at that moment.
    common::impostaComandoScheda(QStringLiteral("scritturamagnetica"),
                                 [] { ScritturaStrisciata(banco(), schedaMagnetica()); });
    common::impostaComandoScheda(QStringLiteral("resetmagnetica"), [] { ResetStrisciata(banco()); });
    common::impostaComandoScheda(QStringLiteral("Letturamagnetica_imbocco"), [] { LetturaImbocco(banco()); });
    common::impostaComandoScheda(QStringLiteral("scritturamagnetica_imbocco"),
                                 [] { ScritturaImbocco(banco(), schedaMagnetica()); });
    common::impostaComandoScheda(QStringLiteral("espulsionemagnetica_imbocco"),
                                 [] { EspulsioneImbocco(banco()); });
    common::impostaComandoScheda(QStringLiteral("resetmagnetica_imbocco"), [] { ResetImbocco(banco()); });
}

// The given ok is connected to "Ok" as it is, while "Annulla" only unloads the window; the name is
// copied into a QString so the connection does not keep the char pointer. The height comes from
// the size hint once the layout is in place, and the width is larghezza.
void disponiOkAnnulla(QWidget& finestra, QGroupBox* riquadro, const char* nome, std::function<void()> ok,
                      int larghezza) {
    auto* pulsanteOk = new QPushButton(QStringLiteral("Ok"), &finestra);
    pulsanteOk->setObjectName(QStringLiteral("Command1"));
    pulsanteOk->setDefault(true);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), &finestra);
    annulla->setObjectName(QStringLiteral("Command2"));
    platform::connectGuarded(pulsanteOk, &QPushButton::clicked, &finestra, std::move(ok));
    const QString nomeFinestra = QString::fromLatin1(nome);
    platform::connectGuarded(annulla, &QPushButton::clicked, &finestra,
                             [nomeFinestra] { platform::Forms::unload(nomeFinestra); });

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(pulsanteOk);
    pulsanti->addWidget(annulla);
    auto* layout = new QVBoxLayout(&finestra);
    layout->addWidget(riquadro);
    layout->addLayout(pulsanti);
    finestra.setFixedSize(larghezza, finestra.sizeHint().height());
}

} // namespace cards
