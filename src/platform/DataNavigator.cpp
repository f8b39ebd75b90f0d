#include "DataNavigator.h"

#include "DataControl.h"
#include "Database.h"
#include "Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace platform {

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption, const QString& operation) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(barName);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto arrow = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(prefix + QLatin1String(name));
        b->setAccessibleName(QLatin1String(name));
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
    const auto move = [control, operation](void (*step)(DataControl*)) {
        return [control, operation, step] {
            if (operation.isEmpty())
                return step(control);
            try {
                step(control);
            } catch (const DatabaseError& e) {
                showFailure(operation, e);
            }
        };
    };
    QObject::connect(first, &QPushButton::clicked, control, move([](DataControl* c) { c->moveFirst(); }));
    QObject::connect(last, &QPushButton::clicked, control, move([](DataControl* c) { c->moveLast(); }));
    QObject::connect(previous, &QPushButton::clicked, control, move([](DataControl* c) {
                         if (c->position() > 0)
                             c->movePrevious();
                     }));
    QObject::connect(next, &QPushButton::clicked, control, move([](DataControl* c) {
                         if (c->position() < c->recordCount() - 1)
                             c->moveNext();
                     }));
    QObject::connect(control, &DataControl::enabledChanged, bar, &QWidget::setEnabled);
    return bar;
}

} // namespace platform
