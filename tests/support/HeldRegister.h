#pragma once
// An operation the operator performs while another process holds the register, as another desk's
// long write holds it, and the one box that tells it was not done.
#include "ScriptedDialogs.h"

#include <QSqlDatabase>
#include <functional>
#include <vector>

class QWidget;

struct ActWhileHeld {
    // The connections whose wait for the register is shortened (the program's 5 s, to 100 ms); the
    // register held is the first one's file.
    std::vector<QSqlDatabase> connections;
    const char* operation = nullptr; // as the failure box names it
    std::function<void()> asks = {}; // announces the questions the act asks before it reaches the register
    std::function<void()> act;       // the operator's act
    std::function<void()> left = {}; // checks what the act left, the register still held
    // Once the register is let go: the act again, checking what it did. It must tell no failure.
    std::function<void()> again = {};
};

// Has another process hold the register for the whole act: the act, its events run and the windows
// it closed gone, must have told one box more than the questions it asks, the failure of `operation`
// for the busy reason (toldBusy), the box's own events running while it is open, as a real box's
// would, after one wait for the register (never a second as long for the same answer). Then `left` checks
// what the act left, and the register is let go, held all along; `again`, its questions announced by `asks`
// first, must then tell no failure. No box may be announced before. A fatal failure stops the caller only
// under ASSERT_NO_FATAL_FAILURE.
void actWhileRegisterHeld(ScriptedDialogs& dialogs, const ActWhileHeld& a);

// A `left` for an act in the window registered as `window` or one that would open it: the window, when
// it is open now, as it shows now (windowFace); when it is not, still not open, and the window it opens
// from (`opener`, asked when the check runs) there and usable.
std::function<void()> windowLeftAsItIs(const char* window, std::function<const QWidget*()> opener);
