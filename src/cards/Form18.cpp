/*
 * The site-number dialog: the typed text is checked by verificaNumeroId, the chip code derived
 * from it is written to the settings file, and only then is the number put into the card state and
 * the settings loaded again. While the dialog is loaded, the main window's commands are disabled
 * through onLoad and re-enabled through onUnload.
 */
#include "Form18.h"
#include "FinestreCarte.h"

#include "CodiciCarta.h"
#include "Prepagato.h"
#include "StatoCarte.h"
#include "common/Helpers.h"
#include "common/MainWindow.h"
#include "common/Settings.h"
#include "platform/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {
// Without a main window nothing is changed.
void abilitaPrincipale(bool si) {
    if (common::FinestraPrincipale* p = common::principale())
        p->abilitaComandi(si);
}
} // namespace

Form18::Form18() : platform::Form(QString::fromLatin1(kName)) {
    // A title bar without a close button: the dialog is left only through "Ok" or "Annulla".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Inserimento numero ID"));

    auto* frame = new QGroupBox(QStringLiteral("Numero ID"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* riga = new QHBoxLayout(frame);
    auto* testo = new QLineEdit(frame);
    testo->setObjectName(QStringLiteral("Text1"));
    riga->addWidget(testo);

    disponiOkAnnulla(
        *this, frame, kName, [this] { ok(); }, 260);
}

void Form18::onLoad() {
    abilitaPrincipale(false);
    common::CentraForm(*this);
}

void Form18::onUnload() {
    abilitaPrincipale(true);
}

void Form18::ok() {
    const EsitoNumeroId esito = verificaNumeroId(control<QLineEdit>(QStringLiteral("Text1"))->text());
    // informazione picks an information box titled "Attenzione" over a critical "Errore" box; in
    // both cases the dialog stays open.
    if (!esito.numero) {
        if (esito.informazione)
            platform::msgBox(esito.messaggio, platform::Buttons::Ok, platform::Icon::Information,
                             QStringLiteral("Attenzione"));
        else
            platform::msgBox(esito.messaggio, platform::Buttons::Ok, platform::Icon::Critical,
                             QStringLiteral("Errore"));
        return;
    }
    // The file first: a number the settings could not keep would be lost at the next start, and
    // cards written meanwhile would carry a code no later run knows.
    QString motivo;
    if (!common::writeChipCodeSetting(CalcolaCodiceChip(*esito.numero), &motivo)) {
        QString testo = QStringLiteral("Impossibile salvare il Numero ID nel file delle impostazioni.");
        if (!motivo.isEmpty())
            testo += QStringLiteral("\r\r") + motivo;
        platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
        return;
    }
    // Unloading the dialog re-enables the main window's commands before the settings are loaded
    // again.
    statoCarte().NumeroID = *esito.numero;
    platform::Forms::unload(QString::fromLatin1(kName));
    common::CaricaImpostazioni();
}

void ApriNumeroID() {
    // With the chip option off, the dialog is not opened and the operator is told.
    if (!common::ImpostazioniProgramma.Chip) {
        platform::msgBox(QStringLiteral("Il funzionamento con carta chip non è attivo."),
                         platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Messaggio"));
        return;
    }
    platform::Forms::show(QString::fromLatin1(Form18::kName));
}

} // namespace cards
