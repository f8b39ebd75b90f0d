#include "DataNavigator.h"

#include "DataControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace platform {

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption) {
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
    QObject::connect(first, &QPushButton::clicked, control, [control] { control->moveFirst(); });
    QObject::connect(last, &QPushButton::clicked, control, [control] { control->moveLast(); });
    QObject::connect(previous, &QPushButton::clicked, control, [control] {
        if (control->position() > 0)
            control->movePrevious();
    });
    QObject::connect(next, &QPushButton::clicked, control, [control] {
        if (control->position() < control->recordCount() - 1)
            control->moveNext();
    });
    QObject::connect(control, &DataControl::enabledChanged, bar, &QWidget::setEnabled);
    return bar;
}

} // namespace platform
