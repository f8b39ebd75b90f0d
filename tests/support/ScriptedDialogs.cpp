/*
 * The expect calls queue steps in a deque, and each message or input call pops the front step only
 * when its kind and text match, runs its whileOpen action and returns its answer. Every request is
 * recorded before it is matched, so messages() and inputs() also hold the unexpected boxes. A
 * mismatch adds a gtest failure without consuming the step, so a stray box leaves pending()
 * nonzero.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs& ScriptedDialogs::expectMessage(const QString& text, platform::Answer answer) {
    m_script.push_back({false, false, text, answer, std::nullopt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectAnyMessage(platform::Answer answer) {
    m_script.push_back({false, true, QString(), answer, std::nullopt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(const QString& prompt, std::optional<QString> answer) {
    m_script.push_back({true, false, prompt, platform::Answer::Ok, std::move(answer), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::whileOpen(std::function<void()> action) {
    // The action goes to the step announced last, not to the next box; with nothing announced yet
    // it is dropped.
    if (!m_script.empty())
        m_script.back().whileOpen = std::move(action);
    return *this;
}

platform::Answer ScriptedDialogs::message(const platform::MessageRequest& request) {
    m_messages.push_back(request);
    if (m_script.empty() || m_script.front().isInput ||
        (!m_script.front().anyText && m_script.front().text != request.text)) {
        ADD_FAILURE() << "unexpected message box: \"" << request.text.toStdString() << "\""
                      << (m_script.empty() ? std::string(" (none expected)")
                                           : " (expected \"" + m_script.front().text.toStdString() + "\")");
        // A mismatched Yes/No or Yes/No/Cancel box gets No; any other box gets Cancel.
        return request.buttons == platform::Buttons::YesNo ||
                       request.buttons == platform::Buttons::YesNoCancel
                   ? platform::Answer::No
                   : platform::Answer::Cancel;
    }
    // The step is copied before it is popped, so whileOpen may show or announce further boxes
    // without the step going away under it.
    const Step step = m_script.front();
    m_script.pop_front();
    if (step.whileOpen)
        step.whileOpen();
    return step.answer;
}

std::optional<QString> ScriptedDialogs::input(const platform::InputRequest& request) {
    m_inputs.push_back(request);
    if (m_script.empty() || !m_script.front().isInput || m_script.front().text != request.prompt) {
        ADD_FAILURE() << "unexpected input box: \"" << request.prompt.toStdString() << "\""
                      << (m_script.empty() ? std::string(" (none expected)")
                                           : " (expected \"" + m_script.front().text.toStdString() + "\")");
        // A mismatched input box gets the same answer as a cancelled one.
        return std::nullopt;
    }
    const Step step = m_script.front();
    m_script.pop_front();
    if (step.whileOpen)
        step.whileOpen();
    return step.inputAnswer;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const auto& m : m_messages)
        texts << m.text;
    return texts;
}

void ScriptedDialogs::clear() {
    m_script.clear();
    m_messages.clear();
    m_inputs.clear();
}
