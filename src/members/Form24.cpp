#include "Form24.h"

#include "common/Helpers.h"
#include "platform/Clock.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace members {

Form24::Form24(const QString& nome, const QString& testo) : platform::Form(nome) {
    // A dialog without a parent stands above every window of its own program (the window manager
    // keeps it over the program's group), never above another program's: a box another copy of the
    // program opens meanwhile shows over it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);

    auto* etichetta = m_etichetta = new QLabel(testo, this);
    etichetta->setObjectName(QStringLiteral("Label1"));
    etichetta->setAlignment(Qt::AlignCenter);
    QFont f = etichetta->font();
    f.setBold(true);
    f.setPointSize(18);
    etichetta->setFont(f);
    etichetta->setStyleSheet(QStringLiteral("color: yellow;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etichetta);
    adattaAlTesto();
}

void Form24::impostaTesto(const QString& testo) {
    m_etichetta->setText(testo);
    adattaAlTesto();
    common::CentraForm(*this);
}

void Form24::adattaAlTesto() {
    // Large enough for a longer text, such as the banner's, or one of several lines.
    const QRect testo =
        QFontMetrics(m_etichetta->font()).boundingRect(QRect(), Qt::AlignCenter, m_etichetta->text());
    setFixedSize(std::max(320, testo.width() + 40), std::max(90, testo.height() + 50));
}

QString Form24::testo() const {
    return m_etichetta->text();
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
