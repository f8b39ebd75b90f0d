/*
 * The prepaid recharge form: apriRicarica opens it from the members' card, and prepara fills it
 * with the current member and the card's credit, enabling it only when both were had. "Ok" checks
 * the amount and the date, builds a Ricarica and hands it to RicaricaChip with the form disabled.
 * The form stays open only when RicaricaChip answers Resta. "Annulla" tells the operator that
 * nothing was changed and unloads the form.
 */
#include "Form20.h"

#include "ComandiChip.h"
#include "FinestreCarte.h"
#include "StatoCarte.h"
#include "Titoli.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {

// bloccata separates the shown-only boxes from those the operator types in.
QLineEdit* casella(QWidget* padre, const char* nome, bool bloccata) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nome));
    platform::setLocked(c, bloccata);
    return c;
}

} // namespace

Form20::Form20() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Inserimento dati  prepagato"));

    auto* griglia = new QGridLayout;
    const struct {
        const char* etichetta;
        const char* nome;
        bool bloccata;
    } righe[] = {{"Nome", "Text1", true},   {"Cognome", "Text2", true},
                 {"Codice", "Text3", true}, {"Nr Carta", "Text4", true},
                 {"Data", "Text5", false},  {"Acconto presente", "Text6", true}};
    int r = 0;
    for (const auto& riga : righe) {
        griglia->addWidget(new QLabel(QString::fromUtf8(riga.etichetta), this), r, 0);
        griglia->addWidget(casella(this, riga.nome, riga.bloccata), r, 1);
        ++r;
    }
    auto* istruzione =
        new QLabel(QStringLiteral("Scrivere l'importo aggiuntivo da caricare sulla carta"), this);
    auto* importo = casella(this, "MaskEdBox1", false);
    // At most eight characters, with what can be typed limited by the program's amount filter.
    importo->setMaxLength(8);
    common::installFiltroImporto(importo, 0, 2);
    auto* rigaImporto = new QHBoxLayout;
    rigaImporto->addWidget(new QLabel(QStringLiteral("Importo da accreditare"), this));
    rigaImporto->addWidget(importo);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("Command2"));
    platform::connectGuarded(ok, &QPushButton::clicked, this, [this] { this->ok(); });
    platform::connectGuarded(annulla, &QPushButton::clicked, this, [this] { this->annulla(); });
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(griglia);
    layout->addWidget(istruzione);
    layout->addLayout(rigaImporto);
    layout->addLayout(pulsanti);
    setFixedSize(sizeHint());
    setEnabled(false); // until the boxes are filled
}

bool Form20::prepara() {
    // With no current member, false is returned and apriRicarica unloads the form, which was never
    // enabled.
    const auto* scheda = members::schedaCorrente();
    if (!scheda || !scheda->DataAnagrafica().hasCurrent())
        return false;
    const platform::DataControl& anagrafica = scheda->DataAnagrafica();
    control<QLineEdit>(QStringLiteral("Text1"))->setText(anagrafica.value(QStringLiteral("Nome")).toString());
    control<QLineEdit>(QStringLiteral("Text2"))
        ->setText(anagrafica.value(QStringLiteral("Cognome")).toString());
    control<QLineEdit>(QStringLiteral("Text3"))
        ->setText(anagrafica.value(QStringLiteral("CodiceVisivo")).toString());
    control<QLineEdit>(QStringLiteral("Text4"))
        ->setText(anagrafica.value(QStringLiteral("NumeroBadge")).toString());
    control<QLineEdit>(QStringLiteral("Text5"))->setText(platform::showDate(platform::clock().today()));
    // A failed credit read has already been told by CreditoCarta; the form is then unloaded
    // without being enabled.
    const auto credito = CreditoCarta(banco());
    if (!credito)
        return false;
    control<QLineEdit>(QStringLiteral("Text6"))->setText(testoImporto(*credito));
    setEnabled(true);
    return true;
}

void Form20::ok() {
    // The amount is checked first, then the date; on either failure the form stays open as it was.
    const auto importo = importoRicarica(control<QLineEdit>(QStringLiteral("MaskEdBox1"))->text());
    if (!importo) {
        platform::msgBox(QStringLiteral("Importo non valido !!!"), platform::Buttons::Ok,
                         platform::Icon::Exclamation, kAttenzione);
        return;
    }
    // The date box is read as day first, so the operator's edit of today's date must keep that
    // order.
    const auto data = platform::readDayFirstDate(control<QLineEdit>(QStringLiteral("Text5"))->text());
    if (!data) {
        platform::msgBox(QStringLiteral("Data non valida !!!"), platform::Buttons::Ok,
                         platform::Icon::Exclamation, kAttenzione);
        return;
    }
    Ricarica r;
    r.Nome = control<QLineEdit>(QStringLiteral("Text1"))->text();
    r.Cognome = control<QLineEdit>(QStringLiteral("Text2"))->text();
    // toLongLong gives 0 for text that is not a number, so a code that is not a number is recorded
    // as 0.
    r.CodiceVisivo = control<QLineEdit>(QStringLiteral("Text3"))->text().toLongLong();
    r.NumeroCarta = control<QLineEdit>(QStringLiteral("Text4"))->text();
    r.Data = *data;
    r.Importo = *importo;
    // Disabled while the card and the database are written, so a second "Ok" cannot start a second
    // recharge.
    setEnabled(false);
    const EsitoRicarica esito =
        RicaricaChip(banco(), r, QSqlDatabase::database(QLatin1String(common::kMainConnection)));
    // Resta means nothing was written, so the form is enabled again for a retry.
    if (esito == EsitoRicarica::Resta) {
        setEnabled(true);
        return;
    }
    platform::Forms::unload(QString::fromLatin1(kName));
}

void Form20::annulla() {
    platform::msgBox(QStringLiteral("Importo non aggiornato."), platform::Buttons::Ok,
                     platform::Icon::Information, kAttenzione);
    platform::Forms::unload(QString::fromLatin1(kName));
}

// apriDaScheda's window is cast to Form20; when the cast gives null, nothing more is done, and a
// form that cannot be prepared is unloaded at once.
void apriRicarica() {
    auto* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    auto* form = qobject_cast<Form20*>(
        common::apriDaScheda(scheda->finestra().finestra(), QString::fromLatin1(Form20::kName)));
    if (form && !form->prepara())
        platform::Forms::unload(QString::fromLatin1(Form20::kName));
}

} // namespace cards
