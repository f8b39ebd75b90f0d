#pragma once
// A scripted stand-in for the message and input boxes: every box must have been announced with
// its answer before it appears; an unannounced box fails the test. Every box shown is recorded.
#include "platform/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class ScriptedDialogs : public platform::Dialogs {
public:
    // The next box is a message with exactly this text; it is answered with `answer`.
    ScriptedDialogs& expectMessage(const QString& text, platform::Answer answer = platform::Answer::Ok);
    // The next box is a message, whatever its text (the test reads it from messages() after).
    ScriptedDialogs& expectAnyMessage(platform::Answer answer = platform::Answer::Ok);
    // The next box is an input box with exactly this prompt; nullopt answers Cancel.
    ScriptedDialogs& expectInput(const QString& prompt, std::optional<QString> answer);
    // Runs while the box announced last is open, before it is answered (as the event loop of a real
    // box would run timers meanwhile).
    ScriptedDialogs& whileOpen(std::function<void()> action);

    platform::Answer message(const platform::MessageRequest& request) override;
    std::optional<QString> input(const platform::InputRequest& request) override;

    const std::vector<platform::MessageRequest>& messages() const { return m_messages; }
    const std::vector<platform::InputRequest>& inputs() const { return m_inputs; }
    QStringList messageTexts() const;
    // Announced boxes that never appeared.
    int pending() const { return static_cast<int>(m_script.size()); }
    void clear();

private:
    struct Step {
        bool isInput;
        bool anyText = false;
        QString text;
        platform::Answer answer;
        std::optional<QString> inputAnswer;
        std::function<void()> whileOpen;
    };
    std::deque<Step> m_script;
    std::vector<platform::MessageRequest> m_messages;
    std::vector<platform::InputRequest> m_inputs;
};
