#pragma once
// The real message and input boxes, and the shorthands the windows use. The service itself (its
// interface, the installed one, the scripted stand-in's base) is in DialogService.h, without widgets.
#include "DialogService.h"

#include <QString>
#include <optional>

namespace platform {

// The real boxes (QMessageBox, QInputDialog), the standard service of the program.
class WidgetDialogs : public Dialogs {
public:
    Answer message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
};

// The title of a box given none.
QString programTitle();
void setProgramTitle(const QString& title);

// Shorthands used by the windows: the installed service.
Answer msgBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = {}, int defaultButton = 1);
std::optional<QString> inputBox(const QString& prompt, const QString& title = {},
                                const QString& defaultText = {});

// A failed operation in the "Errore" manner: critical icon, title "Errore", failureMessage's text.
void showFailure(const QString& operation, const std::exception& error);
// The same with the reason already put in words (platform::errorText).
void showFailure(const QString& operation, const QString& reason);

} // namespace platform
