/*
 * Builds the card's menu bar from the menu table and routes every click by entry name.
 * eseguiVoceScheda first sends protected entries through the password gate, then handles a few
 * names itself and runs the rest through the program's command map, where other windows install
 * commands by name. comandiSenzaVoce checks that map against the card's child objects, so a
 * command counts as reachable only while an action or widget carries its name.
 */
#include "CardMenuBar.h"
#include "common/PorteScheda.h"

#include "CardMenus.h"
#include "FrmSchedeUtenti.h"
#include "OperatorPassword.h"
#include "common/MemberState.h"
#include "common/ProgramContext.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>
#include <memory>

namespace members {

namespace {

void eseguiComando(const QString& voce) {
    const auto& comandi = common::programma().comandiScheda;
    const auto it = comandi.find(voce);
    // An unknown name or an empty command does nothing, so an entry whose command is not installed
    // stays inert.
    if (it == comandi.end() || !it->second)
        return;
    // A copy: the command may install or replace commands while it runs.
    const std::function<void()> comando = it->second;
    comando();
}

// "Attuali" and "Future": the planning the activity board will work on, then its three ways in.
void mostraSottomenu(FrmSchedeUtenti& scheda, qint16 futura) {
    // Set before the popup, so it is already in place when an entry of the submenu runs.
    common::PianificazioneFutura = futura;
    if (auto* sotto = scheda.findChild<QMenu*>(QStringLiteral("mnuSottomenù")))
        sotto->popup(QCursor::pos());
}

} // namespace

void eseguiVoceScheda(FrmSchedeUtenti& scheda, const QString& voce) {
    // Checked first, so a protected name never reaches the cases below; its command runs only
    // through the callback given to cancelloPassword.
    if (protettaDaPassword(voce)) {
        cancelloPassword(mostraPromptPassword, [voce] { eseguiComando(voce); });
        return;
    }
    if (voce == QLatin1String("rtnpassword")) {
        common::apriDaScheda(scheda, QStringLiteral("Form11"), common::Apertura::NascondeScheda);
    } else if (voce == QLatin1String("mnusocinonattivi")) {
        platform::msgBox(QStringLiteral("Funzione non attiva"));
    } else if (voce == QString::fromUtf8("mnuAttvivtàAttuali")) {
        mostraSottomenu(scheda, 0);
    } else if (voce == QString::fromUtf8("mnuAttivitàFuture")) {
        mostraSottomenu(scheda, 1);
    } else {
        eseguiComando(voce);
    }
}

QStringList comandiSenzaVoce(const QWidget& scheda) {
    QStringList senzaVoce;
    for (const auto& [nome, comando] : common::programma().comandiScheda)
        if (!scheda.findChild<QAction*>(nome) && !scheda.findChild<QWidget*>(nome))
            senzaVoce << nome;
    return senzaVoce;
}

QMenuBar* creaMenuScheda(FrmSchedeUtenti& scheda) {
    auto* barra = new QMenuBar(&scheda);
    barra->setObjectName(QStringLiteral("MenuBar"));
    // Narrower entries, so that every menu fits the bar at 1024 pixels.
    barra->setStyleSheet(QStringLiteral("QMenuBar { spacing: 0px; } QMenuBar::item { padding: 2px 3px; }"));
    QFont piccolo = barra->font();
    piccolo.setPointSizeF(piccolo.pointSizeF() * 0.9);
    barra->setFont(piccolo);

    std::map<QString, QMenu*> menu;
    for (const VoceMenuScheda& v : vociMenuScheda()) {
        const QString nome = QString::fromUtf8(v.nome);
        const QString didascalia = QString::fromUtf8(v.didascalia);
        QWidget* padre = barra;
        if (v.padre)
            padre = menu.at(QString::fromUtf8(v.padre));
        QAction* azione = nullptr;
        if (v.apreVoci) {
            auto* m = new QMenu(didascalia, padre);
            m->setObjectName(nome);
            // A menu's action takes the same name as the menu. Visibility and enablement below
            // therefore act on its entry in the parent, while the QMenu itself can still be found
            // and popped up, as mnuSottomenù is.
            azione = m->menuAction();
            if (auto* b = qobject_cast<QMenuBar*>(padre))
                b->addMenu(m);
            else
                static_cast<QMenu*>(padre)->addMenu(m);
            menu[nome] = m;
        } else {
            azione = new QAction(didascalia, padre);
            padre->addAction(azione);
            // Only leaf entries run commands; menus that open entries get no trigger.
            platform::connectGuarded(azione, &QAction::triggered, &scheda,
                                     [&scheda, nome] { eseguiVoceScheda(scheda, nome); });
        }
        azione->setObjectName(nome);
        azione->setVisible(v.visibile);
        azione->setEnabled(v.abilitato);
    }
    return barra;
}

void mostraPromptPassword(std::function<void()> chiuso) {
    const QString nome = QStringLiteral("FrmPassword");
    // One prompt at a time: a request while one is open is refused rather than queued behind it.
    if (platform::Forms::isLoaded(nome))
        return;
    const QPointer<platform::Form> prompt = platform::Forms::load(nome);
    if (!prompt) {
        // A prompt that cannot be loaded still reports itself closed, so the caller is not left
        // waiting.
        chiuso();
        return;
    }
    prompt->setWindowModality(Qt::ApplicationModal);
    common::quandoSiChiude(*prompt, std::move(chiuso));
    prompt->show();
    // Activated only if the form still exists once show returns; the QPointer turns null if it was
    // destroyed meanwhile.
    if (prompt)
        prompt->activate();
}

} // namespace members
