/*
 * Builds the locked reading view; mostra copies each field of VistaCartaChip into its box by
 * object name, text and enabled state together. LetturaChip waits on SessioneCarta, which "Ok" and
 * the view's unload both clear; "Ok" only clears it, and the command's chiudi unloads the view.
 * The view is application-modal, so the wait takes no other input.
 */
#include "Form19.h"

#include "ComandiChip.h"
#include "StatoCarte.h"
#include "common/Helpers.h"
#include "platform/Boundary.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {

// Locked rather than disabled, so that imposta can still enable or disable each box by the view's
// own flag.
QLineEdit* casella(QWidget* padre, const char* nome) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nome));
    platform::setLocked(c, true);
    return c;
}

// Empty text is shown as it comes; only abilitato decides whether the box is greyed.
void imposta(QLineEdit* c, const CampoVista& v) {
    c->setText(v.testo);
    c->setEnabled(v.abilitato);
}

// The day boxes in the order of the view's values (Monday first) and their captions.
constexpr const char* kGiorni[7][2] = {{"Check1", "Lunedì"},  {"Check2", "Martedì"}, {"Check3", "Mercoledì"},
                                       {"Check6", "Giovedì"}, {"Check4", "Venerdì"}, {"Check5", "Sabato"},
                                       {"Check7", "Domenica"}};
// The time bands as from/to pairs: band f uses entries 2f and 2f+1, so band 2 shows Text6 as its
// start and Text7 as its end.
constexpr const char* kFasce[6] = {"Text4", "Text5", "Text6", "Text7", "Text8", "Text9"};

} // namespace

Form19::Form19() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Modal: while the reading waits for its "Ok", the view is the only window that takes input.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Lettura carta chip"));

    auto* dati = new QGridLayout;
    // The object names here are what mostra looks the boxes up by; renaming one here without
    // changing mostra would leave it unfound.
    const struct {
        const char* etichetta;
        const char* nome;
    } righe[] = {{"Numero carta", "Text1"},
                 {"Data scadenza dell'abbonamento", "Text2"},
                 {"Data scadenza del certificato", "Text10"},
                 {"Passaggi rimasti", "Text3"}};
    int r = 0;
    for (const auto& riga : righe) {
        dati->addWidget(new QLabel(QString::fromUtf8(riga.etichetta), this), r, 0);
        dati->addWidget(casella(this, riga.nome), r, 1);
        ++r;
    }

    auto* giorni = new QGroupBox(QStringLiteral("Giorni Abilitati"), this);
    auto* colonnaGiorni = new QVBoxLayout(giorni);
    for (const auto& g : kGiorni) {
        auto* c = new QCheckBox(QString::fromUtf8(g[1]), giorni);
        c->setObjectName(QLatin1String(g[0]));
        platform::setLocked(c, true);
        colonnaGiorni->addWidget(c);
    }

    auto* fasce = new QGroupBox(QStringLiteral("Fasce Orarie"), this);
    auto* grigliaFasce = new QGridLayout(fasce);
    // Three bands on three grid rows, each a "from" box at column 1 and a "to" box at column 3.
    for (int f = 0; f < 3; ++f) {
        grigliaFasce->addWidget(new QLabel(QStringLiteral("%1)  Da").arg(f + 1), fasce), f, 0);
        grigliaFasce->addWidget(casella(fasce, kFasce[f * 2]), f, 1);
        grigliaFasce->addWidget(new QLabel(QStringLiteral("a"), fasce), f, 2);
        grigliaFasce->addWidget(casella(fasce, kFasce[f * 2 + 1]), f, 3);
    }

    auto* prepagato = new QGroupBox(QStringLiteral("Prepagato"), this);
    auto* rigaPrepagato = new QHBoxLayout(prepagato);
    rigaPrepagato->addWidget(casella(prepagato, "Text11"));
    rigaPrepagato->addWidget(new QLabel(QStringLiteral("Euro"), prepagato));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    // "Ok" only clears the flag; the view stays open until the command's chiudi unloads it.
    platform::connectGuarded(ok, &QPushButton::clicked, this, [] { statoCarte().SessioneCarta = false; });

    auto* destra = new QVBoxLayout;
    destra->addWidget(fasce);
    destra->addWidget(prepagato);
    destra->addStretch(1);
    auto* centro = new QHBoxLayout;
    centro->addWidget(giorni);
    centro->addLayout(destra, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dati);
    layout->addLayout(centro);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Fixed at the size the finished layout asks for.
    setFixedSize(sizeHint());
}

void Form19::onLoad() {
    common::CentraForm(*this);
}

void Form19::onUnload() {
    // Closed otherwise than by "Ok": the command's wait ends all the same.
    statoCarte().SessioneCarta = false;
}

void Form19::mostra(const VistaCartaChip& v) {
    imposta(control<QLineEdit>(QStringLiteral("Text1")), v.numero);
    imposta(control<QLineEdit>(QStringLiteral("Text2")), v.dataAbbonamento);
    imposta(control<QLineEdit>(QStringLiteral("Text10")), v.dataCertificato);
    imposta(control<QLineEdit>(QStringLiteral("Text3")), v.passaggi);
    // Day i of the view checks the box named in kGiorni[i], so the boxes' names need not follow
    // the days' order.
    for (std::size_t i = 0; i < 7; ++i)
        control<QCheckBox>(QLatin1String(kGiorni[i][0]))->setChecked(v.giorni[i]);
    for (std::size_t i = 0; i < 6; ++i)
        imposta(control<QLineEdit>(QLatin1String(kFasce[i])), v.fasce[i]);
    imposta(control<QLineEdit>(QStringLiteral("Text11")), v.credito);
}

} // namespace cards
