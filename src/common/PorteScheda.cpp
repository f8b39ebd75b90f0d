#include "PorteScheda.h"

#include "ProgramContext.h"
#include "platform/Boundary.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <memory>

namespace common {

namespace {

// Watches a window for its unload: the registry forgets a window before hiding it, so a hide of a
// window no longer registered under its name is its closing; a plain hide is not.
class SentinellaChiusura : public QObject {
public:
    SentinellaChiusura(platform::Form& finestra, std::function<void()> scatta)
        : QObject(&finestra), m_nome(finestra.objectName()), m_scatta(std::move(scatta)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && platform::Forms::find(m_nome) != watched)
            platform::guarded(this, m_scatta);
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
    platform::connectGuarded(&finestra, &QObject::destroyed, qApp, scatta);
}

platform::Form* apriDaScheda(platform::Form& scheda, const QString& nomeFinestra, Apertura apertura) {
    const QPointer<platform::Form> card(&scheda);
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

} // namespace common
