#pragma once
// The base of every test: a fresh temporary program folder, a fixed clock, scripted dialogs,
// silent sound and the program as at its start (app::resetProgram: the program context and the
// window registry). Windows still loaded are unloaded at the end, and every announced box must have
// appeared.
#include "ScriptedDialogs.h"
#include "platform/Clock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's program folder.
    QString path(const QString& fileName) const;
    // Writes a text file inside the test's program folder.
    void writeFile(const QString& fileName, const QByteArray& content) const;

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<platform::FixedClock> fixedClock;
};
