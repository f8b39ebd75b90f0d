/*
 * Builds the card progress window and keeps its state: the text, set and read back through
 * impostaTesto and testo, and the Annulla flag. The button only records a press in m_annullato.
 * The card operations poll that flag through annullato() while a swipe is waited for, after
 * mostraAnnulla has shown the button.
 */
#include "Form22.h"

#include "common/Helpers.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

Form22::Form22() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // Modal: while a swipe is waited for, its "Annulla" is the only input the program takes.
    setWindowModality(Qt::ApplicationModal);
    // The boxes' title: an empty one would have the window system show the executable's name.
    setWindowTitle(platform::programTitle());
    // Without background filling, the red Window colour set on the palette would not be painted.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);

    m_label = new QLabel(QStringLiteral("Scrittura della carta in corso"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QFont f = m_label->font();
    f.setBold(true);
    f.setPointSize(18);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: yellow;"));

    m_annulla = new QPushButton(QStringLiteral("Annulla"), this);
    m_annulla->setObjectName(QStringLiteral("CmdAnnulla"));
    m_annulla->setVisible(false);
    platform::connectGuarded(m_annulla, &QPushButton::clicked, this, [this] { m_annullato = true; });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_annulla, 0, Qt::AlignHCenter);
    setFixedSize(420, 130);
}

void Form22::onLoad() {
    common::CentraForm(*this);
}

void Form22::impostaTesto(const QString& testo) {
    m_label->setText(testo);
}

QString Form22::testo() const {
    return m_label->text();
}

void Form22::mostraAnnulla(bool visibile) {
    // The flag is cleared on every show or hide, so a press left over from an earlier wait does
    // not cancel the next one.
    m_annullato = false;
    m_annulla->setVisible(visibile);
}

} // namespace cards
