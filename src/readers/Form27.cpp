/*
 * Builds the "Scarico dati transazioni" dialog and runs the download from it. The constructor lays
 * the controls out in twips and links the two option buttons to whether the reader list is
 * enabled. onLoad refills the list from the settings each time the window loads. ok turns the
 * choice into a list of reader numbers for ScaricaTransiti and then unloads the window; annulla
 * only unloads it.
 */
#include "Form27.h"

#include "FinestreLettori.h"
#include "ScaricoTransiti.h"
#include "common/ProgramContext.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"
#include "platform/WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace readers {

namespace {

QFont grassettoScarico(const QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    // 8.25 points, bold, used for the frame caption and both buttons.
    f.setPointSizeF(8.25);
    return f;
}

void erroreScelta(const QString& testo) {
    // Exclamation icon, title "Errore". Callers return after it, leaving the window open for
    // another choice.
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Errore"));
}

} // namespace

Form27::Form27() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Scarico dati transazioni"));
    // 5055 by 1590 twips; at 96 dots per inch, 15 twips to a pixel, that is about 337 by 106
    // pixels.
    setFixedSize(platform::twipsToPixels(5055), platform::twipsToPixels(1590));

    auto* frame = new QGroupBox(QStringLiteral("Opzioni"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFont(grassettoScarico(frame));
    frame->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    // The frame ends at 1135 twips, leaving the row from 1200 for the two buttons.
    platform::placeTwips(frame, 0, 40, 5055, 1095);

    m_tutti = new QRadioButton(QStringLiteral("Tutti i lettori"), frame);
    m_tutti->setObjectName(QStringLiteral("Option1"));
    platform::placeTwips(m_tutti, 240, 320, 1695, 375);
    m_singolo = new QRadioButton(QStringLiteral("Singolo lettore"), frame);
    m_singolo->setObjectName(QStringLiteral("Option2"));
    platform::placeTwips(m_singolo, 240, 680, 1680, 255);
    m_combo = new QComboBox(frame);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    platform::placeTwips(m_combo, 1920, 360, 2895, 315);
    m_numero = new QLabel(frame);
    m_numero->setObjectName(QStringLiteral("Label1"));
    platform::placeTwips(m_numero, 1920, 720, 2295, 255);
    // The frame's caption is bold and blue; its controls are not.
    for (QWidget* w : {static_cast<QWidget*>(m_tutti), static_cast<QWidget*>(m_singolo),
                       static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_numero)}) {
        w->setFont(font());
        w->setStyleSheet(QStringLiteral("color: black;"));
    }

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setFont(grassettoScarico(ok));
    platform::placeTwips(ok, 10, 1200, 2500, 375);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("Command2"));
    annulla->setFont(grassettoScarico(annulla));
    platform::placeTwips(annulla, 2540, 1200, 2500, 375);

    // The two buttons share the frame and are mutually exclusive, so checking one unchecks the
    // other and both handlers fire. Either way the list is enabled only with "Singolo lettore".
    platform::connectGuarded(m_tutti, &QRadioButton::toggled, this,
                             [this](bool scelto) { m_combo->setEnabled(!scelto); });
    platform::connectGuarded(m_singolo, &QRadioButton::toggled, this,
                             [this](bool scelto) { m_combo->setEnabled(scelto); });
    platform::connectGuarded(ok, &QPushButton::clicked, this, &Form27::ok);
    platform::connectGuarded(annulla, &QPushButton::clicked, this, &Form27::annulla);
}

void Form27::onLoad() {
    const common::Impostazioni& s = common::ImpostazioniProgramma;
    // If "Tutti" was already checked, no toggle fires, so the list is also disabled explicitly
    // below.
    m_tutti->setChecked(true);
    m_combo->clear();
    // Rows run from 1 to NumeroLettori, reading ElencoLettori from index 1; with 0 readers the
    // list stays empty.
    for (int n = 1; n <= s.NumeroLettori; ++n)
        m_combo->addItem(rigaComboLettore(n, s.ElencoLettori[n]));
    // No reader is chosen until the operator picks one.
    m_combo->setCurrentIndex(-1);
    m_combo->setEnabled(false);
    m_numero->setText(QStringLiteral("Numero lettori : %1").arg(s.NumeroLettori));
}

void Form27::ok() {
    const int numeroLettori = common::ImpostazioniProgramma.NumeroLettori;
    std::vector<int> lettori;
    if (m_singolo->isChecked()) {
        // With no row picked (index -1 from onLoad) the text is empty.
        if (m_combo->currentText().isEmpty()) {
            erroreScelta(QStringLiteral("Scegliere il lettore."));
            return;
        }
        // The number is parsed back from the row's text and checked against the current count of
        // readers.
        const int n = lettoreDaRigaCombo(m_combo->currentText());
        if (n < 1 || n > numeroLettori) {
            erroreScelta(QStringLiteral("Il lettore scelto non esiste."));
            return;
        }
        lettori.push_back(n);
    } else {
        // With 3 readers the list is 1, 2, 3.
        for (int n = 1; n <= numeroLettori; ++n)
            lettori.push_back(n);
    }
    {
        // The readers answer one by one: the download holds the window for a while.
        const platform::WaitCursor attesa;
        // The cursor is restored when attesa goes out of scope, before the window unloads.
        ScaricaTransiti(impianto(), lettori);
    }
    // Unloading closes the window, which runs the console's close hook set in apriScarico.
    platform::Forms::unload(QString::fromLatin1(kName));
}

void Form27::annulla() {
    // The same unload as Ok, without a download.
    platform::Forms::unload(QString::fromLatin1(kName));
}

} // namespace readers
