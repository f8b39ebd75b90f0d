/*
 * Builds the registry windows' reader boxes and checks them and reads them back. controlla gathers
 * the five texts and three ticks, lets controllaDatiLettore judge them, and on success stores the
 * place in lower case. rileggiImpostazioni reloads the settings after a registry change.
 */
#include "CaselleLettore.h"

#include "common/Settings.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>

namespace readers {

QLineEdit* casellaLettore(QWidget* padre, const char* nome, int lunghezza, bool solaLettura) {
    // Parented to padre, so the widget is destroyed with it.
    auto* b = new QLineEdit(padre);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMaxLength(lunghezza);
    b->setReadOnly(solaLettura);
    return b;
}

QCheckBox* spuntaLettore(QWidget* padre, const char* nome, const char* testo) {
    auto* c = new QCheckBox(QString::fromUtf8(testo), padre);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

std::optional<DatiLettore> CaselleLettore::controlla() const {
    DatiLettore dati{numero->text(), codice->text(),       indirizzo->text(),  apertura->text(),
                     luogo->text(),  memoria->isChecked(), input->isChecked(), fasce->isChecked()};
    if (const auto errore = controllaDatiLettore(dati)) {
        platform::msgBox(*errore, platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
        return std::nullopt;
    }
    // The place is lowered after the test, so the test sees it as typed. The value is then read
    // back from the box: "Ingresso" becomes "ingresso".
    luogo->setText(luogo->text().toLower());
    dati.luogo = luogo->text();
    return dati;
}

void rileggiImpostazioni() {
    QString motivo;
    if (!common::CaricaImpostazioni(&motivo))
        platform::showFailure(QStringLiteral("la rilettura dell'elenco dei lettori"), motivo);
}

} // namespace readers
