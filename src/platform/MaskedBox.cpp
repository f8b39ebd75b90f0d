#include "MaskedBox.h"

#include "Boundary.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace platform {

MaskedBox::MaskedBox(const QString& mask, QWidget* parent, Entry entry) : QLineEdit(parent), m_entry(entry) {
    setInputMask(mask);
}

bool MaskedBox::isSeparator(int index) const {
    // The mask's text before its ";": every character stands for one place of the text, except the
    // case and blank switches; a backslash makes the next character a separator.
    static const QString placeCharacters = QStringLiteral("AaNnXx90DdHhBb#");
    static const QString switches = QStringLiteral("<>!");
    const QString mask = inputMask().section(QLatin1Char(';'), 0, 0);
    int place = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (switches.contains(c))
            continue;
        bool separator = !placeCharacters.contains(c);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            ++i;
            separator = true;
        }
        if (place == index)
            return separator;
        ++place;
    }
    return false;
}

QChar MaskedBox::blankCharacter() const {
    // It follows the mask's first ";", a space when none is given; no separator of the box's masks
    // is that character.
    const QString mask = inputMask();
    const qsizetype delimiter = mask.indexOf(QLatin1Char(';'));
    return delimiter >= 0 && delimiter + 1 < mask.size() ? mask.at(delimiter + 1) : QLatin1Char(' ');
}

int MaskedBox::firstBlank() const {
    if (inputMask().isEmpty())
        return -1;
    return static_cast<int>(displayText().indexOf(blankCharacter()));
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
    guarded(this, [&] {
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
    });
}

void MaskedBox::focusOutEvent(QFocusEvent* e) {
    guarded(this, [&] {
        QLineEdit::focusOutEvent(e);
        const Qt::FocusReason reason = e->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
            m_inside = false;
        m_clickEntering = false;
    });
}

void MaskedBox::mousePressEvent(QMouseEvent* e) {
    guarded(this, [&] {
        QLineEdit::mousePressEvent(e);
        if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier))
            return;
        if (m_clickEntering && m_entry == Entry::SelectAll) {
            selectAll();
            return;
        }
        // The same whether the click brings the focus in or the box has it already.
        placeCaretAt(e->position().toPoint());
    });
}

void MaskedBox::placeCaretAt(const QPoint& at) {
    if (inputMask().isEmpty())
        return;
    // The place under the point, each place's edges found from the font, from where the caret the
    // line edit has just put down stands.
    const QString shown = displayText();
    const QFontMetrics metrics = fontMetrics();
    const int textLeft = cursorRect().center().x() - metrics.horizontalAdvance(shown.left(cursorPosition()));
    int place = 0;
    while (place < shown.size() && textLeft + metrics.horizontalAdvance(shown.left(place + 1)) <= at.x())
        ++place;
    // A separator stands for the place after it.
    while (place < shown.size() && isSeparator(place))
        ++place;
    const int blank = firstBlank();
    if (place >= shown.size())
        setCursorPosition(blank >= 0 ? blank : 0);
    else if (shown.at(place) == blankCharacter())
        setCursorPosition(blank);
    else
        setCursorPosition(place);
}

void MaskedBox::mouseReleaseEvent(QMouseEvent* e) {
    guarded(this, [&] {
        QLineEdit::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton || !m_clickEntering)
            return;
        m_clickEntering = false;
        // The whole text stays selected whatever the click's drag selected.
        if (m_entry == Entry::SelectAll)
            selectAll();
    });
}

} // namespace platform
