#include "MaskedBox.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace platform {

MaskedBox::MaskedBox(const QString& mask, QWidget* parent, Entry entry) : QLineEdit(parent), m_entry(entry) {
    setInputMask(mask);
}

int MaskedBox::firstBlank() const {
    // The blank's character follows the mask's first ";", a space when none is given; no separator
    // of the box's masks is that character.
    const QString mask = inputMask();
    if (mask.isEmpty())
        return -1;
    const qsizetype delimiter = mask.indexOf(QLatin1Char(';'));
    const QChar blank =
        delimiter >= 0 && delimiter + 1 < mask.size() ? mask.at(delimiter + 1) : QLatin1Char(' ');
    return static_cast<int>(displayText().indexOf(blank));
}

void MaskedBox::enter() {
    if (m_entry == Entry::SelectAll) {
        selectAll();
        return;
    }
    const int blank = firstBlank();
    setCursorPosition(blank >= 0 ? blank : 0);
}

void MaskedBox::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    switch (e->reason()) {
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        break;
    case Qt::ActiveWindowFocusReason:
        // The window opening on the box; back from another window, the caret stays.
        if (!m_inside)
            enter();
        break;
    case Qt::MouseFocusReason:
        // The press that follows places the caret again, once the click has set it.
        m_clickEntering = true;
        enter();
        break;
    default:
        enter();
        break;
    }
    m_inside = true;
}

void MaskedBox::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    const Qt::FocusReason reason = e->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::MenuBarFocusReason)
        m_inside = false;
    m_clickEntering = false;
}

void MaskedBox::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier))
        return;
    if (m_clickEntering) {
        enter();
        return;
    }
    // In the box already: a click on a filled place leaves the caret there, one past the places
    // filled takes it back to the first blank.
    const int blank = firstBlank();
    if (blank >= 0 && cursorPosition() > blank)
        setCursorPosition(blank);
}

void MaskedBox::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !m_clickEntering)
        return;
    m_clickEntering = false;
    // The whole text stays selected whatever the click's drag selected.
    if (m_entry == Entry::SelectAll)
        selectAll();
}

} // namespace platform
