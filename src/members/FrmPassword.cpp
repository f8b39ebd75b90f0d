/*
 * Builds the "Richiesta Password" prompt: one password box inside a frame, and an "Ok" button
 * whose click checks the typed answer and then unloads the window. The check runs under a wait
 * cursor, and only a wrong answer shows a message before the window goes.
 */
#include "FrmPassword.h"

#include "OperatorPassword.h"
#include "PasswordBoxes.h"
#include "common/Helpers.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"
#include "platform/WaitCursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace members {

FrmPassword::FrmPassword() : platform::Form(QStringLiteral("FrmPassword")) {
    setWindowTitle(QStringLiteral("Richiesta Password"));
    // No control box: "Ok" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Inserire la password"), this);
    frame->setObjectName(QStringLiteral("Frame1(0)"));
    auto* riga = new QHBoxLayout(frame);
    QLineEdit* box = creaCasellaPassword(frame, QStringLiteral("TxtPassword(0)"));
    riga->addWidget(box);
    layout->addWidget(frame);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command2"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    platform::connectGuarded(ok, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setFixedSize(300, 130);
}

void FrmPassword::onLoad() {
    common::CentraForm(*this);
}

void FrmPassword::Command2_Click() {
    // The box is found by the object name given at construction, so the two names must stay the
    // same.
    const QString risposta = control<QLineEdit>(QStringLiteral("TxtPassword(0)"))->text();
    bool giusta = false;
    {
        const platform::WaitCursor attesa; // a password is hashed or checked slowly on purpose
        giusta = rispostaPrompt(risposta);
    }
    // A right answer shows nothing here; the window simply unloads.
    if (!giusta)
        mostraEsitoPassword(EsitoPassword::PasswordSbagliata);
    // Unloaded either way, so the next prompt starts with an empty box.
    platform::Forms::unload(objectName());
}

} // namespace members
