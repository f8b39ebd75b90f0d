#include "Form24.h"

#include "common/Helpers.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QVBoxLayout>

namespace members {

Form24::Form24() : platform::Form(QStringLiteral("Form24")) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);

    auto* etichetta = new QLabel(QStringLiteral("Attendere prego"), this);
    etichetta->setObjectName(QStringLiteral("Label1"));
    etichetta->setAlignment(Qt::AlignCenter);
    QFont f = etichetta->font();
    f.setBold(true);
    f.setPointSize(18);
    etichetta->setFont(f);
    etichetta->setStyleSheet(QStringLiteral("color: yellow;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etichetta);
    setFixedSize(320, 90);
}

void Form24::onLoad() {
    common::CentraForm(*this);
}

void mostraAttesa(int giri) {
    platform::Forms::show(QStringLiteral("Form24"));
    for (int i = 0; i < giri; ++i)
        platform::clock().processEvents();
}

void chiudiAttesa() {
    if (platform::Forms::isLoaded(QStringLiteral("Form24")))
        platform::Forms::unload(QStringLiteral("Form24"));
}

} // namespace members
