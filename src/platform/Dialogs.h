#pragma once
// Message and input boxes. Every box of the program goes through the service installed here,
// so tests can replace it with a scripted one that answers from a queue.
#include <QString>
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

// The real boxes (QMessageBox, QInputDialog).
class WidgetDialogs : public Dialogs {
public:
    Answer message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
};

// The installed service; WidgetDialogs unless a test installed another. Not owned.
Dialogs& dialogs();
void setDialogs(Dialogs* service); // nullptr restores the real boxes

// The title of a box given none.
QString programTitle();
void setProgramTitle(const QString& title);

// Shorthands used by the windows.
Answer msgBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = {}, int defaultButton = 1);
std::optional<QString> inputBox(const QString& prompt, const QString& title = {},
                                const QString& defaultText = {});

// A failed operation in the "Errore" manner: critical icon, title "Errore", failureMessage's text.
void showFailure(const QString& operation, const std::exception& error);
// The same with the reason already put in words (platform::errorText).
void showFailure(const QString& operation, const QString& reason);

// True while a message or input box is open: what would hide or disable its parent waits.
bool boxOpen();

} // namespace platform
