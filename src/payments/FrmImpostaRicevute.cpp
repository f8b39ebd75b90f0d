/*
 * Builds the receipt-layout window, a grid of millimetre boxes with one pair per receipt item, and
 * gives each box its settings column as its data field tag. Loading fills every box from the
 * register's settings row and unloads the window if that read fails. Saving writes each box's text
 * back under its tag and then refreshes the main window's settings control. The test print and
 * TrovaPosizioni read the boxes themselves, so both use the typed values whether they are saved or
 * not.
 */
#include "FrmImpostaRicevute.h"

#include "StampaRicevuta.h"
#include "common/Helpers.h"
#include "common/MainWindow.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/DataControl.h"
#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace payments {

namespace {

// The rows of the dialog: the label and the item whose two boxes follow it.
struct RigaLayout {
    const char* etichetta;
    const char* voce;
};
// Each row gives the tags voce_x and voce_y. The tag, not the caption, is the key that CaricaDati,
// SalvaDati and numeroDi use, so a caption can change without touching the stored values.
constexpr RigaLayout kRigheLayout[] = {
    {"TipoDocumento", "TipoDocumento"},
    {"Data", "DataRicevuta"},
    {"Numero Documento", "NumeroRicevuta"},
    {"Emittente", "Emittente"},
    {"Intestatatario", "Intestatario"},
    {"Servizio", "Servizio"},
    {"Importo Servizio", "Importo"},
    {"Totale Dovuto", "Dovuto"},
    {"Non Pagato", "NonPagato"},
    {"Pagato", "Pagato"},
    {"Margine", "MargineStampa"},
    {"Inizio Seconda Copia", "SecondaRicevuta"},
};

} // namespace

FrmImpostaRicevute::FrmImpostaRicevute() : platform::Form(QLatin1String(kName)) {
    setWindowTitle(QStringLiteral("Imposta Stampa Ricevute"));
    auto* colonna = new QVBoxLayout(this);

    auto* titolo = new QLabel(
        QStringLiteral(
            "Distanze in mm. Un valore = 0 per entrambe le distanze di un campo ne abolisce la stampa"),
        this);
    titolo->setObjectName(QStringLiteral("Label3"));
    titolo->setAlignment(Qt::AlignCenter);
    titolo->setWordWrap(true);
    QFont grassetto = titolo->font();
    grassetto.setBold(true);
    titolo->setFont(grassetto);
    colonna->addWidget(titolo);

    auto* corpo = new QHBoxLayout;
    auto* griglia = new QGridLayout;
    const auto intestazione = [&](const char* nome, const QString& testo, int c) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        griglia->addWidget(l, 0, c);
    };
    intestazione("Label1", QStringLiteral("Distanza dal bordo sinistro"), 1);
    intestazione("Label2", QStringLiteral("Distanza dal bordo superiore"), 2);

    // indice numbers the boxes across all rows, and r numbers the grid rows from 1, below the
    // headers. With 11 two-box rows and one single-box row, the boxes run from
    // TxtPosizioneRicevuta(0) to TxtPosizioneRicevuta(22).
    int indice = 0;
    int r = 1;
    for (const RigaLayout& riga : kRigheLayout) {
        auto* etichetta = new QLabel(QLatin1String(riga.etichetta), this);
        etichetta->setObjectName(QStringLiteral("LblCampo(%1)").arg(r - 1));
        griglia->addWidget(etichetta, r, 0);
        // The second copy's start is only a vertical offset. Its row gets no _x box, so column 1
        // stays empty and indice carries on without a gap.
        const bool soloAlto = QLatin1String(riga.voce) == QLatin1String("SecondaRicevuta");
        for (const char* lato : {"_x", "_y"}) {
            if (soloAlto && QLatin1String(lato) == QLatin1String("_x"))
                continue;
            auto* box = new QLineEdit(this);
            box->setObjectName(QStringLiteral("TxtPosizioneRicevuta(%1)").arg(indice++));
            platform::setDataField(box, QLatin1String(riga.voce) + QLatin1String(lato));
            box->setMaximumWidth(80);
            common::installFiltroCifre(box);
            griglia->addWidget(box, r, QLatin1String(lato) == QLatin1String("_x") ? 1 : 2);
        }
        ++r;
    }
    corpo->addLayout(griglia);

    auto* pulsanti = new QVBoxLayout;
    const auto pulsante = [&](const char* nome, const QString& testo, void (FrmImpostaRicevute::*clic)()) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        b->setMinimumHeight(40);
        pulsanti->addWidget(b);
        platform::connectGuarded(b, &QPushButton::clicked, this, [this, clic] { (this->*clic)(); });
    };
    pulsanti->addStretch();
    pulsante("CmdStampaProva", QStringLiteral("Stampa di prova"), &FrmImpostaRicevute::CmdStampaProva_Click);
    pulsante("CmdSalva", QStringLiteral("Salva Impostazione"), &FrmImpostaRicevute::CmdSalva_Click);
    pulsanti->addStretch();
    corpo->addSpacing(20);
    corpo->addLayout(pulsanti);
    colonna->addLayout(corpo);
    colonna->addStretch();
    resize(560, 470);
}

void FrmImpostaRicevute::onLoad() {
    CaricaDati();
}

// Gives every QLineEdit child of the window. Only the position boxes are created here, so this is
// exactly the set that is loaded, saved and searched.
QList<QLineEdit*> FrmImpostaRicevute::caselle() const {
    return findChildren<QLineEdit*>();
}

void FrmImpostaRicevute::CaricaDati() {
    QVariantMap valori;
    try {
        valori = leggiValoriLayout(common::mainDatabase());
    } catch (const std::exception& e) {
        // Positions the register did not give are not shown as empty, to be saved over the stored
        // ones: the window does not open.
        platform::showFailure(QStringLiteral("la lettura dell'impostazione delle ricevute"), e);
        platform::Forms::unload(QLatin1String(kName));
        return;
    }
    // Each box takes the value stored under its own tag, turned into text by testoCasella.
    for (QLineEdit* box : caselle())
        box->setText(testoCasella(valori.value(platform::dataField(box))));
}

void FrmImpostaRicevute::SalvaDati() {
    QVariantMap testi;
    for (const QLineEdit* box : caselle())
        testi.insert(platform::dataField(box), box->text());
    try {
        salvaLayoutRicevuta(common::mainDatabase(), testi);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("il salvataggio dell'impostazione delle ricevute"), e);
        // A failed save stops here, so the main window is not refreshed.
        return;
    }
    // The main window's control on the settings row shows the new values at its next read.
    if (common::FinestraPrincipale* p = common::principale()) {
        try {
            p->dataRicevute()->refresh();
        } catch (const platform::DatabaseError& e) {
            // A notThere error is passed over without a message. Any other database error is
            // reported, even though the save has already succeeded.
            if (!e.notThere())
                platform::showFailure(QStringLiteral("la rilettura dell'impostazione delle ricevute"), e);
        }
    }
}

double FrmImpostaRicevute::numeroDi(const QString& tag) const {
    // The tag is compared without regard to case, so TrovaPosizioni's SecondaRicevuta_Y finds the
    // box tagged SecondaRicevuta_y. SecondaRicevuta_X finds no box and gives 0. The first match
    // wins.
    for (const QLineEdit* box : caselle())
        if (platform::dataField(box).compare(tag, Qt::CaseInsensitive) == 0)
            return numeroCasella(box->text());
    return 0;
}

void FrmImpostaRicevute::TrovaPosizioni(const QString& campo, double& x, double& y) const {
    x = numeroDi(campo + QStringLiteral("_X"));
    y = numeroDi(campo + QStringLiteral("_Y"));
}

void FrmImpostaRicevute::CmdSalva_Click() {
    SalvaDati();
}

void FrmImpostaRicevute::CmdStampaProva_Click() {
    // The values as typed, saved or not.
    try {
        // Every field layoutDaValori asks for is answered with the number in the box tagged with
        // that name, or 0 if there is none. Any exception from building the layout, opening the
        // printer or drawing is reported.
        const LayoutRicevuta layout =
            layoutDaValori([this](const QString& campo) { return QVariant(numeroDi(campo)); });
        platform::Printer printer(platform::printDevice());
        disegnaPaginaProva(printer, layout);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la stampa di prova"), e);
    }
}

void registraFinestreRicevute() {
    platform::Forms::registerForm(QLatin1String(FrmImpostaRicevute::kName),
                                  [] { return new FrmImpostaRicevute; });
    // The window is activated only when show returns a form.
    common::impostaComandoScheda(QStringLiteral("mnuImpostaStampeRicevute"), [] {
        if (platform::Form* f = platform::Forms::show(QLatin1String(FrmImpostaRicevute::kName)))
            f->activate();
    });
}

} // namespace payments
