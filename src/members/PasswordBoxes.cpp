/*
 * Builds the masked box that the password window and the prompt share, and turns each
 * EsitoPassword outcome into its message box. Fatto and Ignorato show nothing. A failed write
 * names the settings file and says what was not done.
 */
#include "PasswordBoxes.h"

#include "common/Settings.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QLineEdit>

namespace members {

QLineEdit* creaCasellaPassword(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // Eight characters at most, typed; the check and the stored form are computed elsewhere from
    // whatever the box holds.
    box->setMaxLength(8);
    // The style's own mask character varies; the desk has always seen stars.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return box;
}

// The switch covers every enumerator, each returning on its own. Only the failed write uses
// `azione`, and only it names a file.
void mostraEsitoPassword(EsitoPassword esito, const QString& azione) {
    using platform::Icon;
    const QString errore = QStringLiteral("Errore");
    switch (esito) {
    case EsitoPassword::Fatto:
    case EsitoPassword::Ignorato:
        return;
    case EsitoPassword::NessunaPassword:
        platform::msgBox(QStringLiteral("Nessuna password inserita"), platform::Buttons::Ok,
                         Icon::Exclamation, QStringLiteral("Attenzione"));
        return;
    case EsitoPassword::PasswordSbagliata:
        platform::msgBox(QStringLiteral("La password è sbagliata"), platform::Buttons::Ok, Icon::Critical,
                         errore);
        return;
    case EsitoPassword::RipetizioneDiversa:
        platform::msgBox(QStringLiteral("La password reinserita non è corretta"), platform::Buttons::Ok,
                         Icon::Critical, errore);
        return;
    case EsitoPassword::ScritturaFallita:
        // %1 is the settings file path with the platform's separators, and %2 is `azione`. For
        // example, "eliminata" ends the text with "la password non è stata eliminata.".
        platform::msgBox(QStringLiteral("Impossibile scrivere il file delle impostazioni %1: la password non "
                                        "è stata %2.")
                             .arg(QDir::toNativeSeparators(common::settingsFilePath()), azione),
                         platform::Buttons::Ok, Icon::Critical, errore);
        return;
    }
}

} // namespace members
