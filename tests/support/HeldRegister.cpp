/*
 * Runs one operator act against a register locked by another process and checks the program's
 * reaction through the scripted dialogs. Each listed connection's busy wait is cut to 100 ms, and
 * an exclusive HeldLock takes the first connection's file. The act must then raise exactly one
 * unannounced box naming the operation as busy, after exactly one wait that ran out. Afterwards
 * the lock is released and, if given, the act is repeated; no later box may be titled "Errore".
 * windowLeftAsItIs captures the window's face when it is called, so it must be built before the
 * act.
 */
#include "HeldRegister.h"

#include "HeldLock.h"
#include "WindowFace.h"
#include "platform/BusyWait.h"
#include "platform/Forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

void actWhileRegisterHeld(ScriptedDialogs& dialogs, const ActWhileHeld& a) {
    ASSERT_FALSE(a.connections.empty());
    ASSERT_EQ(dialogs.pending(), 0) << "boxes announced before the register was held";
    for (const QSqlDatabase& connection : a.connections)
        platform::waitWhenBusy(connection, 100);
    HeldLock lock(a.connections.front().databaseName(), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    if (a.asks)
        a.asks();
    // This counts boxes already shown plus those still announced, so after the act there must be
    // exactly one more.
    const size_t told = dialogs.messages().size() + static_cast<size_t>(dialogs.pending());
    // While the unannounced box is open, processEvents runs, as it would under a real modal box.
    dialogs.expectAnyMessage().whileOpen([] { QCoreApplication::processEvents(); });
    const int waitedBefore = platform::waitsRunOut();
    a.act();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::waitsRunOut() - waitedBefore, 1) << "waits for the register, each as long";
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(dialogs.messages().size(), told + 1) << dialogs.messageTexts().join("\n---\n").toStdString();
    EXPECT_TRUE(toldBusy(dialogs.messages().back(), QString::fromUtf8(a.operation)));
    if (a.left)
        a.left();
    EXPECT_TRUE(lock.release()); // held by the other process all along
    if (!a.again)
        return;
    // Only the boxes from here on are checked for "Errore".
    const size_t free = dialogs.messages().size();
    if (a.asks)
        a.asks();
    a.again();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 0);
    for (size_t i = free; i < dialogs.messages().size(); ++i)
        EXPECT_NE(dialogs.messages()[i].title, QStringLiteral("Errore"))
            << "a failure once the register was let go:\n"
            << dialogs.messages()[i].text.toStdString();
}

std::function<void()> windowLeftAsItIs(const char* window, std::function<const QWidget*()> opener) {
    const QString name = QString::fromUtf8(window);
    const platform::Form* open = platform::Forms::find(name);
    const std::vector<std::string> before = open ? windowFace(open) : std::vector<std::string>();
    // The name, whether the window was open and its snapshot are captured now; opener is only
    // called when the check runs.
    return [name, opened = open != nullptr, before, opener = std::move(opener)] {
        if (opened) {
            ASSERT_NE(platform::Forms::find(name), nullptr) << "the window closed";
            EXPECT_EQ(windowFace(platform::Forms::find(name)), before);
        } else {
            EXPECT_EQ(platform::Forms::find(name), nullptr) << "opened on what the register did not give";
            const QWidget* from = opener();
            ASSERT_NE(from, nullptr);
            EXPECT_TRUE(from->isEnabled());
        }
    };
}
