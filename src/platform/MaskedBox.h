#pragma once
// The masked box of the date and time fields: the mask's separators stand in the text and the
// operator fills the other places. Entering the box puts the caret where typing goes on, so digits
// typed at once land in the box instead of past its end; a click puts it on the place clicked when
// that place is filled, so digits typed there overwrite it.
#include <QLineEdit>

namespace platform {

class MaskedBox : public QLineEdit {
    Q_OBJECT
public:
    // What entering the box does: the window opening on it, Tab, a shortcut or the program giving it
    // the focus; a click as well for SelectAll (a click on a FirstBlank box places the caret as every
    // click in it does).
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
    // A click at `at` (the box's coordinates): on a filled place the caret stays on it; on a blank,
    // or on a separator before one, it goes to the first blank; past the last place, to the first
    // blank, or to the first place when every one is filled.
    void placeCaretAt(const QPoint& at);
    // The character the text shows in a place still blank.
    QChar blankCharacter() const;
    // Whether the character shown at `index` is one of the mask's separators.
    bool isSeparator(int index) const;

    Entry m_entry;
    // The operator is in the box: the focus came in and has not gone to another control since (to
    // another window, a menu or a message box and back, the caret stays where it was).
    bool m_inside = false;
    // The mouse press under way is the one that brought the focus in.
    bool m_clickEntering = false;
};

} // namespace platform
