#include "WaitCursor.h"
#include "BusyWait.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

ArrowWhileAsking::ArrowWhileAsking() {
    // A wait for the register is over once the program asks the operator something.
    endBusyPointer();
    m_pushed = QGuiApplication::overrideCursor() != nullptr;
    if (m_pushed)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowWhileAsking::~ArrowWhileAsking() {
    if (m_pushed)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
