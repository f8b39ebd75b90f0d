/*
 * Turns a window into plain lines, one per control found by findChildren and grouped by control
 * type, so that two snapshots can be compared for equality. Each line ends with shown or hidden,
 * judged against the window, plus disabled when the control is disabled. toldBusy builds the text
 * platform::failureMessage gives the operation around a marker character, then cuts the box's text
 * at the same places to get the reason.
 */
#include "WindowFace.h"

#include "platform/Database.h"
#include "platform/NumberedError.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QWidget>

namespace {

QString state(const QWidget* w) {
    // Visibility is judged against the window, so controls are told apart even when the window
    // itself is hidden.
    return QString(w->isVisibleTo(w->window()) ? QStringLiteral("shown") : QStringLiteral("hidden")) +
           (w->isEnabled() ? QString() : QStringLiteral(" disabled"));
}

} // namespace

std::vector<std::string> windowFace(const QWidget* window) {
    QStringList face;
    face
        << QStringLiteral("title=%1 %2").arg(window->windowTitle(), window->isVisible() ? "shown" : "hidden");
    for (const QLineEdit* b : window->findChildren<QLineEdit*>())
        face << b->objectName() + u'=' + b->text() + u' ' + state(b);
    for (const QTextEdit* t : window->findChildren<QTextEdit*>())
        face << t->objectName() + u'=' + t->toPlainText() + u' ' + state(t);
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        face << b->objectName() + u'=' + b->text() + (b->isChecked() ? QStringLiteral(" +") : QString()) +
                    u' ' + state(b);
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (!l->objectName().isEmpty())
            face << l->objectName() + u'=' + l->text() + u' ' + state(l);
    for (const QComboBox* c : window->findChildren<QComboBox*>()) {
        QStringList entries;
        for (int i = 0; i < c->count(); ++i)
            entries << c->itemText(i);
        face << c->objectName() + u'=' + c->currentText() + QStringLiteral(" of ") + entries.join(u'|') +
                    u' ' + state(c);
    }
    for (const QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* m = v->model();
        bool ofAList = false; // a list's drop-down, shown with its list
        // A combo box's drop-down view has the combo as an ancestor, so such views are skipped;
        // the combo's own line already lists its entries.
        for (const QObject* p = v->parent(); p && !ofAList; p = p->parent())
            ofAList = qobject_cast<const QComboBox*>(p) != nullptr;
        if (!m || ofAList)
            continue;
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->data(m->index(r, c)).toString() +
                             m->data(m->index(r, c), Qt::CheckStateRole).toString();
            rows << cells.join(u',');
        }
        face << v->objectName() + u'=' + rows.join(u'|') + u' ' + state(v);
    }
    std::vector<std::string> lines;
    for (const QString& line : face)
        lines.push_back(line.toStdString());
    return lines;
}

::testing::AssertionResult toldBusy(const platform::MessageRequest& box, const QString& operation) {
    // The reason stands where failureMessage puts it, whatever the words around it.
    const QString mark = QStringLiteral("\x01");
    const QString shape = platform::failureMessage(operation, mark);
    const QString before = shape.section(mark, 0, 0);
    const QString after = shape.section(mark, 1);
    if (box.title != QStringLiteral("Errore"))
        return ::testing::AssertionFailure() << "a box titled " << box.title.toStdString();
    if (!box.text.startsWith(before) || !box.text.endsWith(after))
        return ::testing::AssertionFailure()
               << "not the failure of " << operation.toStdString() << ": " << box.text.toStdString();
    // The reason is what lies between the two parts: with before "A" and after "B", the text
    // "AxyzB" gives "xyz".
    const QString reason = box.text.mid(before.size(), box.text.size() - before.size() - after.size());
    if (!reason.startsWith(QStringLiteral("Errore ")) || !reason.contains(platform::busyReason()))
        return ::testing::AssertionFailure() << "not told busy: " << reason.toStdString();
    return ::testing::AssertionSuccess();
}
