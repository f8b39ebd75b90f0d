#include "CardMenuBar.h"

#include "CardMenus.h"
#include "FrmSchedeUtenti.h"
#include "OperatorPassword.h"
#include "common/MemberState.h"
#include "common/ProgramContext.h"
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
    if (it == comandi.end() || !it->second)
        return;
    // A copy: the command may install or replace commands while it runs.
    const std::function<void()> comando = it->second;
    comando();
}

// "Attuali" and "Future": the planning the activity board will work on, then its three ways in.
void mostraSottomenu(FrmSchedeUtenti& scheda, qint16 futura) {
    common::PianificazioneFutura = futura;
    if (auto* sotto = scheda.findChild<QMenu*>(QStringLiteral("mnuSottomenù")))
        sotto->popup(QCursor::pos());
}

// Watches a window for its unload: the registry forgets a window before hiding it, so a hide of a
// window no longer registered under its name is its closing; a plain hide is not.
class SentinellaChiusura : public QObject {
public:
    SentinellaChiusura(platform::Form& finestra, std::function<void()> scatta)
        : QObject(&finestra), m_nome(finestra.objectName()), m_scatta(std::move(scatta)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && platform::Forms::find(m_nome) != watched)
            m_scatta();
        return false;
    }

private:
    QString m_nome;
    std::function<void()> m_scatta;
};

} // namespace

void impostaComandoScheda(const QString& voce, std::function<void()> comando) {
    common::programma().comandiScheda[voce] = std::move(comando);
}

void eseguiVoceScheda(FrmSchedeUtenti& scheda, const QString& voce) {
    if (protettaDaPassword(voce)) {
        cancelloPassword(mostraPromptPassword, [voce] { eseguiComando(voce); });
        return;
    }
    if (voce == QLatin1String("rtnpassword")) {
        apriDaScheda(scheda, QStringLiteral("Form11"), Apertura::NascondeScheda);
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
            azione = m->menuAction();
            if (auto* b = qobject_cast<QMenuBar*>(padre))
                b->addMenu(m);
            else
                static_cast<QMenu*>(padre)->addMenu(m);
            menu[nome] = m;
        } else {
            azione = new QAction(didascalia, padre);
            padre->addAction(azione);
            QObject::connect(azione, &QAction::triggered, &scheda,
                             [&scheda, nome] { eseguiVoceScheda(scheda, nome); });
        }
        azione->setObjectName(nome);
        azione->setVisible(v.visibile);
        azione->setEnabled(v.abilitato);
    }
    return barra;
}

void quandoSiChiude(platform::Form& finestra, std::function<void()> azione) {
    // Either sign may come first, or both; the action runs once.
    auto unaVolta = std::make_shared<std::function<void()>>(std::move(azione));
    const auto scatta = [unaVolta] {
        if (!*unaVolta)
            return;
        const std::function<void()> a = std::move(*unaVolta);
        *unaVolta = nullptr;
        a();
    };
    finestra.installEventFilter(new SentinellaChiusura(finestra, scatta));
    QObject::connect(&finestra, &QObject::destroyed, qApp, scatta);
}

platform::Form* apriDaScheda(FrmSchedeUtenti& scheda, const QString& nomeFinestra, Apertura apertura) {
    const QPointer<FrmSchedeUtenti> card(&scheda);
    const auto tornaAllaScheda = [card, apertura] {
        // Not while the card itself is being closed (the end of the program unloads everything).
        if (!card || platform::Forms::find(card->objectName()) != card)
            return;
        if (apertura == Apertura::NascondeScheda)
            card->show();
        else
            card->setEnabled(true);
        if (card->isVisible())
            card->activate();
    };

    if (apertura == Apertura::Disabilita)
        scheda.setEnabled(false);
    else if (apertura == Apertura::NascondeScheda)
        scheda.hide();
    const QPointer<platform::Form> finestra = platform::Forms::load(nomeFinestra);
    if (!finestra) {
        tornaAllaScheda();
        return nullptr;
    }
    if (apertura != Apertura::Modale)
        quandoSiChiude(*finestra, tornaAllaScheda);
    else
        finestra->setWindowModality(Qt::ApplicationModal);
    // Over the card, which it keeps under it until it closes (not the card it hides).
    finestra->setOwner(apertura == Apertura::NascondeScheda ? nullptr : &scheda);
    finestra->show();
    // Not a window that unloaded itself at its show (one with nothing to show): activating it would
    // show it again.
    if (finestra && platform::Forms::find(nomeFinestra) == finestra)
        finestra->activate();
    // Unless the window is gone already, which would leave the card disabled for good.
    if (apertura == Apertura::DisabilitaDopoMostra && card && finestra &&
        platform::Forms::find(nomeFinestra) == finestra)
        card->setEnabled(false);
    return finestra;
}

void mostraPromptPassword(std::function<void()> chiuso) {
    const QString nome = QStringLiteral("FrmPassword");
    // One prompt at a time: a request while one is open is refused rather than queued behind it.
    if (platform::Forms::isLoaded(nome))
        return;
    const QPointer<platform::Form> prompt = platform::Forms::load(nome);
    if (!prompt) {
        chiuso();
        return;
    }
    prompt->setWindowModality(Qt::ApplicationModal);
    quandoSiChiude(*prompt, std::move(chiuso));
    prompt->show();
    if (prompt)
        prompt->activate();
}

} // namespace members
