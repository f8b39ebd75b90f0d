/*
 * Builds the prepaid PIN prompt: one masked box of up to 64 characters with the shared Ok/Annulla
 * pair, centred on load. Its Ok passes the desk, the typed text and the card state's prepaid mode
 * to ConfermaPinChip and acts on the verdict it returns.
 */
#include "Form21.h"
#include "FinestreCarte.h"

#include "ComandiChip.h"
#include "Form20.h"
#include "StatoCarte.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

Form21::Form21() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Password"));

    auto* frame = new QGroupBox(QStringLiteral("Inserisci la password"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* riga = new QHBoxLayout(frame);
    auto* pin = new QLineEdit(frame);
    pin->setObjectName(QStringLiteral("MaskEdBox1"));
    pin->setEchoMode(QLineEdit::Password); // the member types it at the desk
    pin->setMaxLength(64);
    riga->addWidget(pin);

    disponiOkAnnulla(
        *this, frame, kName, [this] { ok(); }, 280);
}

void Form21::onLoad() {
    common::CentraForm(*this);
}

void Form21::ok() {
    auto* box = control<QLineEdit>(QStringLiteral("MaskEdBox1"));
    // Resta leaves the typed text for another try, RestaVuota empties the box first, and Chiudi
    // just closes the prompt.
    switch (ConfermaPinChip(banco(), box->text(), statoCarte().ModoPrepagato)) {
    case EsitoPin::Resta:
        return;
    case EsitoPin::RestaVuota:
        box->clear();
        return;
    case EsitoPin::Chiudi:
        platform::Forms::unload(QString::fromLatin1(kName));
        return;
    case EsitoPin::Ricarica:
        // The prompt is unloaded before the recharge form is opened, so the recharge form does not
        // come up over it.
        platform::Forms::unload(QString::fromLatin1(kName));
        apriRicarica();
        return;
    }
}

} // namespace cards
