#include "FinestreComuni.h"

#include "ComandiIscrizioni.h"
#include "FrmAttivita.h"
#include "FrmCreaAttivita.h"
#include "FrmCreaGruppoRisorse.h"
#include "common/PorteScheda.h"
#include "members/SchedaSoci.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace activities {

QWidget* creaBarraScorri(QWidget* padre, const QString& nome, const QString& didascalia,
                         platform::DataControl* dati) {
    auto* barra = new QWidget(padre);
    barra->setObjectName(nome);
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(0);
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
    etichetta->setFixedHeight(primo->sizeHint().height());
    riga->addWidget(etichetta, 1);
    auto* successivo = freccia("Successivo", QStringLiteral(">"));
    auto* ultimo = freccia("Ultimo", QStringLiteral(">|"));
    QObject::connect(primo, &QPushButton::clicked, dati, [dati] { dati->moveFirst(); });
    QObject::connect(ultimo, &QPushButton::clicked, dati, [dati] { dati->moveLast(); });
    QObject::connect(precedente, &QPushButton::clicked, dati, [dati] {
        if (dati->position() > 0)
            dati->movePrevious();
    });
    QObject::connect(successivo, &QPushButton::clicked, dati, [dati] {
        if (dati->position() < dati->recordCount() - 1)
            dati->moveNext();
    });
    return barra;
}

QColor coloreTavolozza(qint32 valore) {
    return QColor(valore & 0xFF, (valore >> 8) & 0xFF, (valore >> 16) & 0xFF);
}

void caricaOccupazioneConAvviso(const Pianificazione& p, Tabellone& b, int gruppo, int colonnePerGiorno,
                                const std::vector<RigaTurno>& righe) {
    if (!CaricaOccupazioneTabelloneRisorse(p, b, gruppo, colonnePerGiorno, righe))
        platform::msgBox(messaggioRisorseSuperate());
}

void registraFinestreAttività() {
    using platform::Forms;
    Forms::registerForm(QString::fromUtf8(FrmCreaGruppoRisorse::kName),
                        [] { return new FrmCreaGruppoRisorse; });
    Forms::registerForm(QString::fromUtf8(FrmCreaAttivita::kName), [] { return new FrmCreaAttivita; });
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
