#pragma once
// The message and input boxes as a service, without widgets: what the rules are given to tell and
// ask the operator. Every box of the program goes through the service installed here, so tests can
// replace it with a scripted one that answers from a queue. The real boxes live in the widget
// library (platform/Dialogs.h), which registers them as the standard service.
#include <QString>
#include <exception>
#include <optional>

namespace platform {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageRequest {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    int defaultButton = 1; // 1-based position of the default button
    QString title;         // empty: the program's title
};

struct InputRequest {
    QString prompt;
    QString title; // empty: the program's title
    QString defaultText;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const MessageRequest& request) = 0;
    // std::nullopt when the operator cancels.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
};

// The installed service; the standard boxes unless a test installed another. Not owned.
Dialogs& dialogs();
void setDialogs(Dialogs* service); // nullptr restores the standard boxes
// The boxes used when nothing is installed; the widget library registers its own.
void setStandardDialogs(Dialogs* service);

// A box shown through the given service, counted as open while it is answered.
Answer msgBox(Dialogs& service, const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = {}, int defaultButton = 1);
std::optional<QString> inputBox(Dialogs& service, const QString& prompt, const QString& title = {},
                                const QString& defaultText = {});
// A failed operation in the "Errore" manner: critical icon, title "Errore", failureMessage's text.
void showFailure(Dialogs& service, const QString& operation, const QString& reason);
void showFailure(Dialogs& service, const QString& operation, const std::exception& error);

// True while a message or input box is open: what would hide or disable its parent waits.
bool boxOpen();

} // namespace platform
