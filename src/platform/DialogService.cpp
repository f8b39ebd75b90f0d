/*
 * Decides which service answers the program's boxes and tracks whether one is awaiting an answer.
 * dialogs() prefers the service given to setDialogs, falls back to the registered standard one,
 * and stops the program if neither is set. msgBox and inputBox hold a scoped counter around each
 * call, so boxOpen reports an open box.
 */
#include "DialogService.h"
#include "NumberedError.h"

#include <QtGlobal>

namespace platform {

namespace {

Dialogs* installedDialogs = nullptr;
Dialogs* standardDialogs = nullptr;
// A count rather than a flag, so a box opened while another is answered keeps boxOpen true until
// both close.
int openBoxes = 0;

// Counts the box as open for as long as it is answered.
struct OpenBox {
    OpenBox() { ++openBoxes; }
    ~OpenBox() { --openBoxes; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

} // namespace

Dialogs& dialogs() {
    if (installedDialogs)
        return *installedDialogs;
    if (!standardDialogs)
        qFatal("no message boxes: link the platform library or install a service");
    return *standardDialogs;
}

void setDialogs(Dialogs* service) {
    installedDialogs = service;
}

void setStandardDialogs(Dialogs* service) {
    standardDialogs = service;
}

Answer msgBox(Dialogs& service, const QString& text, Buttons buttons, Icon icon, const QString& title,
              int defaultButton) {
    // Held until message returns, so the count also drops when the service throws.
    const OpenBox open;
    return service.message({text, buttons, icon, defaultButton, title});
}

std::optional<QString> inputBox(Dialogs& service, const QString& prompt, const QString& title,
                                const QString& defaultText) {
    const OpenBox open;
    return service.input({prompt, title, defaultText});
}

void showFailure(Dialogs& service, const QString& operation, const QString& reason) {
    msgBox(service, failureMessage(operation, reason), Buttons::Ok, Icon::Critical, QStringLiteral("Errore"));
}

void showFailure(Dialogs& service, const QString& operation, const std::exception& error) {
    // errorText words the exception, so both overloads show the same box.
    showFailure(service, operation, errorText(error));
}

bool boxOpen() {
    return openBoxes > 0;
}

} // namespace platform
