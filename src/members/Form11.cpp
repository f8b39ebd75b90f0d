/*
 * Builds the password-management dialog and runs its three buttons. Controls get indexed names,
 * Frame1(0..1) and Text1(0..1), and are found again by those names, so testo and onLoad depend on
 * them. onLoad retitles the second box on every load, by whether a password is set. The buttons
 * pass the boxes to the operator-password functions and unload the form when one succeeds.
 */
#include "Form11.h"

#include "OperatorPassword.h"
#include "PasswordBoxes.h"
#include "common/Helpers.h"
#include "common/Settings.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"
#include "platform/WaitCursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace members {

Form11::Form11() : platform::Form(QStringLiteral("Form11")) {
    setWindowTitle(QStringLiteral("Gestione password"));
    // Fixed border, no control box: the buttons are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    // Two identical rows: box 0 takes the new password, and box 1 takes either its repeat or the
    // old one, as onLoad decides.
    for (int i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        auto* riga = new QHBoxLayout(frame);
        riga->addWidget(creaCasellaPassword(frame, QStringLiteral("Text1(%1)").arg(i)));
        layout->addWidget(frame);
    }
    control<QGroupBox>(QStringLiteral("Frame1(0)"))->setTitle(QStringLiteral("Inserire la nuova password"));

    auto* pulsanti = new QHBoxLayout;
    const auto pulsante = [this, pulsanti](const char* name, const QString& caption,
                                           void (Form11::*click)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        pulsanti->addWidget(b);
        // The member-function pointer is captured by value and called on this form, so each button
        // runs its own handler.
        platform::connectGuarded(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    pulsante("Command1", QStringLiteral("Annulla"), &Form11::Command1_Click);
    pulsante("Command3", QStringLiteral("Elimina password"), &Form11::Command3_Click);
    pulsante("Command2", QStringLiteral("Ok"), &Form11::Command2_Click);
    layout->addLayout(pulsanti);
    setFixedSize(360, 190);
}

void Form11::onLoad() {
    // With a password set the second box asks for the old one, else for the new one again.
    const bool impostata = common::ImpostazioniProgramma.PasswordImpostata;
    // Deleting needs an existing password, so the button stays disabled until one is set.
    control<QPushButton>(QStringLiteral("Command3"))->setEnabled(impostata);
    control<QGroupBox>(QStringLiteral("Frame1(1)"))
        ->setTitle(impostata ? QStringLiteral("Inserisci la vecchia password")
                             : QStringLiteral("Reinserisci la password"));
    common::CentraForm(*this);
}

QString Form11::testo(int indice) const {
    return control<QLineEdit>(QStringLiteral("Text1(%1)").arg(indice))->text();
}

void Form11::Command1_Click() {
    platform::Forms::unload(objectName());
}

void Form11::Command2_Click() {
    EsitoPassword esito = EsitoPassword::Ignorato;
    {
        // The cursor is restored when the scope ends, before any message box appears.
        const platform::WaitCursor attesa; // a password is hashed or checked slowly on purpose
        // Box 0 is the new password, box 1 the repeat or the old one; any outcome other than Fatto
        // leaves the form open with its message.
        esito = impostaPassword(testo(0), testo(1));
    }
    if (esito == EsitoPassword::Fatto)
        platform::Forms::unload(objectName());
    else
        mostraEsitoPassword(esito, QStringLiteral("cambiata"));
}

void Form11::Command3_Click() {
    EsitoPassword esito = EsitoPassword::Ignorato;
    {
        const platform::WaitCursor attesa; // a password is hashed or checked slowly on purpose
        // Only box 1, the old password, is passed; box 0 plays no part in deleting.
        esito = eliminaPassword(testo(1));
    }
    if (esito != EsitoPassword::Fatto) {
        mostraEsitoPassword(esito, QStringLiteral("eliminata"));
        return;
    }
    platform::msgBox(QStringLiteral("La password è stata eliminata dal sistema"), platform::Buttons::Ok,
                     platform::Icon::Information, QStringLiteral("Messaggio"));
    platform::Forms::unload(objectName());
}

} // namespace members
