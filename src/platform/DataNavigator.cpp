/*
 * Builds a data control's navigation bar of four arrow buttons around a caption, and runs each
 * click's move through moveAsAsked. Without a FailedMove handler, moveAsAsked lets a move's
 * failure reach the caller. With one, it notes the bookmark the control stood on, and on failure
 * tries to set it back before reporting whether the control stands there again. The bar's enabled
 * state follows the control's enabledChanged signal.
 */
#include "DataNavigator.h"

#include "Boundary.h"
#include "DataControl.h"
#include "Database.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <optional>

namespace platform {

void moveAsAsked(DataControl* control, const std::function<void()>& move, const FailedMove& failed) {
    if (!failed)
        return move();
    // Empty when the control had no current row; the move then counts as back only if it still has
    // none.
    const std::optional<DataControl::Bookmark> before =
        control->hasCurrent() ? std::optional<DataControl::Bookmark>(control->bookmark()) : std::nullopt;
    try {
        move();
    } catch (const std::exception& e) {
        bool back = control->hasCurrent() ? before && control->bookmark() == *before : !before;
        // A register another desk holds would keep the operator waiting as long again for the way
        // back, and answer the same.
        const auto* refused = dynamic_cast<const DatabaseError*>(&e);
        // No restore when already back, when there was no row to go back to, or when the register
        // was busy.
        if (!back && before && !(refused && refused->busy())) {
            try {
                // Blocking signals keeps the restore from reaching the window, which still shows
                // the old row.
                const QSignalBlocker quiet(control);
                control->setBookmark(*before);
                back = true;
            } catch (const std::exception&) {
                // The register does not answer that either: the window is told the control moved.
            }
        }
        failed(e, back);
    }
}

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption, FailedMove failed) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(barName);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto arrow = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(prefix + QLatin1String(name));
        b->setFixedWidth(36);
        row->addWidget(b);
        return b;
    };
    auto* first = arrow("Primo", QStringLiteral("|<"));
    auto* previous = arrow("Precedente", QStringLiteral("<"));
    auto* label = new QLabel(caption, bar);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    auto* next = arrow("Successivo", QStringLiteral(">"));
    auto* last = arrow("Ultimo", QStringLiteral(">|"));
    const auto onClick = [control, failed](QPushButton* button, std::function<void()> move) {
        connectGuarded(button, &QPushButton::clicked, control,
                       [control, failed, move = std::move(move)] { moveAsAsked(control, move, failed); });
    };
    onClick(first, [control] { control->moveFirst(); });
    onClick(last, [control] { control->moveLast(); });
    onClick(previous, [control] {
        if (control->position() > 0)
            control->movePrevious();
    });
    onClick(next, [control] {
        // With 5 records, next moves only from positions 0 to 3; with 0 records the bound is -1,
        // so it never moves.
        if (control->position() < control->recordCount() - 1)
            control->moveNext();
    });
    QObject::connect(control, &DataControl::enabledChanged, bar, &QWidget::setEnabled);
    return bar;
}

} // namespace platform
