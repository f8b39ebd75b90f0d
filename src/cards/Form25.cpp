/*
 * Builds the magnetic read-out window: three read-only boxes for the whole track 2, the card
 * number and the application code, filled by mostraDati. While the window is active, the members'
 * card window is disabled. Ok unloads the read-out, then enables and shows the card window again.
 */
#include "Form25.h"

#include "common/Helpers.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {
// The box is read-only rather than disabled, so the operator can still select and copy its text.
QLineEdit* casellaSoloLettura(QWidget* padre, const char* nome) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nome));
    c->setReadOnly(true);
    return c;
}
} // namespace

Form25::Form25() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Lettura carta magnetica"));

    auto* dati = new QGroupBox(QStringLiteral("Dati"), this);
    dati->setObjectName(QStringLiteral("Frame1"));
    auto* g1 = new QGridLayout(dati);
    g1->addWidget(new QLabel(QStringLiteral("Traccia 2 :"), dati), 0, 0);
    auto* text1 = casellaSoloLettura(dati, "Text1");
    text1->setMinimumWidth(260);
    g1->addWidget(text1, 0, 1);

    auto* codifica = new QGroupBox(QStringLiteral("Codica per il Ostrelan"), this);
    codifica->setObjectName(QStringLiteral("Frame2"));
    auto* g2 = new QGridLayout(codifica);
    g2->addWidget(new QLabel(QStringLiteral("Numero carta :"), codifica), 0, 0);
    g2->addWidget(casellaSoloLettura(codifica, "Text4"), 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("Codice applicazione :"), codifica), 1, 0);
    g2->addWidget(casellaSoloLettura(codifica, "Text5"), 1, 1);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    // The read-out is unloaded first; the card window is given back only if a members' card still
    // exists.
    platform::connectGuarded(ok, &QPushButton::clicked, this, [] {
        platform::Forms::unload(QString::fromLatin1(kName));
        if (auto* scheda = members::schedaCorrente()) {
            scheda->finestra().finestra().setEnabled(true);
            scheda->finestra().finestra().show();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dati);
    layout->addWidget(codifica);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The window is fixed at the size its layout asks for, so it cannot be resized.
    setFixedSize(sizeHint());
}

void Form25::onLoad() {
    common::CentraForm(*this);
}

void Form25::onActivate() {
    // This runs on every activation, so the card window is disabled again each time the read-out
    // comes to the front.
    if (auto* scheda = members::schedaCorrente())
        scheda->finestra().finestra().setEnabled(false);
}

void Form25::mostraDati(const QString& traccia, const QString& numeroCarta, const QString& applicazione) {
    control<QLineEdit>(QStringLiteral("Text1"))->setText(traccia);
    control<QLineEdit>(QStringLiteral("Text4"))->setText(numeroCarta);
    control<QLineEdit>(QStringLiteral("Text5"))->setText(applicazione);
}

} // namespace cards
