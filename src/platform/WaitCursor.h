#pragma once
// The busy cursor over work that holds the window for a while (building a report over a season, a
// batch of receipts, a download from the readers), so the operator sees the program is working.

namespace platform {

// Shows the busy cursor until the end of the scope, an exception included. Nested scopes stack.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The ordinary arrow while the operator answers a box in the middle of such work; nothing changes
// when no busy cursor is shown.
class ArrowWhileAsking {
public:
    ArrowWhileAsking();
    ~ArrowWhileAsking();
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool m_pushed = false;
};

} // namespace platform
