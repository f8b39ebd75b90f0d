#pragma once
// The masked box of the date and time fields: the mask's separators stand in the text and the
// operator fills the other places. Entering the box puts the caret where typing goes on, so digits
// typed at once land in the box instead of past its end.
#include <QLineEdit>

namespace platform {

class MaskedBox : public QLineEdit {
    Q_OBJECT
public:
    // What entering the box does: the window opening on it, Tab, a shortcut, the program giving it
    // the focus, or a click.
    enum class Entry {
        // The caret at the first place still blank, at the first place when every one is filled: the
        // digits typed fill or overwrite the box from the left.
        FirstBlank,
        // The whole text selected: the digits typed replace it.
        SelectAll,
    };

    // `mask` as QLineEdit takes it ("99/99/9999;_": the places, then the blank's character).
    MaskedBox(const QString& mask, QWidget* parent, Entry entry = Entry::FirstBlank);

    // The first place still blank, or -1 when every one is filled.
    int firstBlank() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void enter();

    Entry m_entry;
    // The operator is in the box: the focus came in and has not gone to another control since (to
    // another window, a menu or a message box and back, the caret stays where it was).
    bool m_inside = false;
    // The mouse press under way is the one that brought the focus in.
    bool m_clickEntering = false;
};

} // namespace platform
