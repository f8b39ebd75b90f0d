/*
 * Builds the pieces the planning windows share: a browse bar whose arrows move a data control
 * through platform::moveAsAsked, failure handlers that report an error and unload a window, the
 * conversion of a packed palette integer to a colour, and the registration of the catalogue
 * windows with the card's commands. The failure helpers stack: eseguiOChiudi and the handler from
 * scorrimentoFallito both end in chiudiConErrore, which reports before it unloads the form by its
 * object name.
 */
#include "FinestreComuni.h"

#include "ComandiIscrizioni.h"
#include "FrmAttivita.h"
#include "FrmCreaAttivita.h"
#include "FrmCreaGruppoRisorse.h"
#include "common/PorteScheda.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace activities {

QWidget* creaBarraScorri(QWidget* padre, const QString& nome, const QString& didascalia,
                         platform::DataControl* dati, platform::FailedMove fallito) {
    auto* barra = new QWidget(padre);
    barra->setObjectName(nome);
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(0);
    // Each arrow is 30 pixels wide and joins the row in call order, so the calls below fix the
    // order left to right: first, previous, caption, next, last.
    const auto freccia = [barra, riga, &nome](const char* suffisso, const QString& testo) {
        auto* b = new QPushButton(testo, barra);
        b->setObjectName(nome + QLatin1String(suffisso));
        b->setFixedWidth(30);
        riga->addWidget(b);
        return b;
    };
    auto* primo = freccia("Primo", QStringLiteral("|<"));
    auto* precedente = freccia("Precedente", QStringLiteral("<"));
    auto* etichetta = new QLabel(didascalia, barra);
    etichetta->setFrameShape(QFrame::Panel);
    etichetta->setFrameShadow(QFrame::Sunken);
    // The caption takes the arrows' height so the sunken panel lines up with them; its stretch of
    // 1 gives it all the width the fixed arrows leave.
    etichetta->setFixedHeight(primo->sizeHint().height());
    riga->addWidget(etichetta, 1);
    auto* successivo = freccia("Successivo", QStringLiteral(">"));
    auto* ultimo = freccia("Ultimo", QStringLiteral(">|"));
    // The step runs inside platform::moveAsAsked together with fallito, so a failing move goes to
    // that handler rather than out of the click slot.
    const auto alClic = [dati, fallito](QPushButton* freccia, std::function<void()> passo) {
        platform::connectGuarded(
            freccia, &QPushButton::clicked, dati,
            [dati, fallito, passo = std::move(passo)] { platform::moveAsAsked(dati, passo, fallito); });
    };
    alClic(primo, [dati] { dati->moveFirst(); });
    alClic(ultimo, [dati] { dati->moveLast(); });
    alClic(precedente, [dati] {
        // At position 0 a click on previous does nothing, so the control is never asked to move
        // before the first record.
        if (dati->position() > 0)
            dati->movePrevious();
    });
    alClic(successivo, [dati] {
        // With 5 records the last position is 4, so next is ignored there; with 0 records the
        // bound is -1 and next never moves.
        if (dati->position() < dati->recordCount() - 1)
            dati->moveNext();
    });
    return barra;
}

void chiudiConErrore(platform::Form& finestra, const QString& operazione, const std::exception& e) {
    platform::showFailure(operazione, e);
    // The failure is shown first, while the window still exists, and only then is the window
    // unloaded.
    platform::Forms::unload(finestra.objectName());
}

bool eseguiOChiudi(platform::Form& finestra, const QString& operazione, const std::function<void()>& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        chiudiConErrore(finestra, operazione, e);
        return false;
    }
    return true;
}

platform::FailedMove scorrimentoFallito(platform::Form& finestra, const QString& operazione) {
    // The QPointer becomes null once the window is destroyed, so a late failure returns without
    // reporting or unloading anything.
    const QPointer<platform::Form> f(&finestra);
    return [f, operazione](const std::exception& e, bool sullaRigaMostrata) {
        if (!f)
            return;
        if (sullaRigaMostrata)
            platform::showFailure(operazione, e);
        else
            chiudiConErrore(*f, operazione, e);
    };
}

QColor coloreTavolozza(qint32 valore) {
    // Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF; the top byte
    // is ignored.
    return QColor(valore & 0xFF, (valore >> 8) & 0xFF, (valore >> 16) & 0xFF);
}

void caricaOccupazioneConAvviso(const Pianificazione& p, Tabellone& b, int gruppo, int colonnePerGiorno,
                                const std::vector<RigaTurno>& righe) {
    // Only a false return from the loader shows the message; the board is kept as far as the
    // loader filled it.
    if (!CaricaOccupazioneTabelloneRisorse(p, b, gruppo, colonnePerGiorno, righe))
        platform::msgBox(messaggioRisorseSuperate());
}

void registraFinestreAttività() {
    using platform::Forms;
    Forms::registerForm(QString::fromUtf8(FrmCreaGruppoRisorse::kName),
                        [] { return new FrmCreaGruppoRisorse; });
    Forms::registerForm(QString::fromUtf8(FrmCreaAttivita::kName), [] { return new FrmCreaAttivita; });
    // Makes one command per window name, converting the name once; the command does nothing when
    // no member card is current.
    const auto apri = [](const char* finestra) {
        return [nome = QString::fromUtf8(finestra)] {
            if (members::SchedaSoci* scheda = members::schedaCorrente())
                common::apriDaScheda(scheda->finestra().finestra(), nome, common::Apertura::Disabilita);
        };
    };
    common::impostaComandoScheda(QString::fromUtf8("mnuCreaAttività"), apri(FrmCreaAttivita::kName));
    common::impostaComandoScheda(QStringLiteral("mnuCreaGuppoRisorse"), apri(FrmCreaGruppoRisorse::kName));
    registraTabellone();
    registraComandiIscrizioni();
}

} // namespace activities
