/*
 * Two read-only windows about the member on the current member card. Form9 shows up to
 * kCaselleZone reader zones as ticks, and Form10 shows the member's three time bands, weekdays and
 * enabled flag. Both take the card's current record through socioDellaScheda. With no card or no
 * current member, Form9 passes nullopt to caselleZone and Form10 keeps its empty fields. Each
 * window holds a common::SospensioneAggiornamento from load to unload. A zone click and each
 * "Esci" only show the "routine disabilitata" message, and no shown code writes anything back.
 */
#include "Form9.h"

#include "ZoneFasce.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Dialogs.h"
#include "platform/MaskedBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace readers {

namespace {

// Shared by both windows: a title bar only, with no close box, at a fixed size.
constexpr Qt::WindowFlags kFinestraFissaZone =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// The card's current member, when it has one.
std::optional<QSqlRecord> socioDellaScheda() {
    const members::SchedaSoci* scheda = members::schedaCorrente();
    // Null when no card is open; the card's record is taken only when its data control stands on a
    // row.
    if (!scheda || !scheda->DataAnagrafica().hasCurrent())
        return std::nullopt;
    return scheda->DataAnagrafica().record();
}

// The windows' small print, so that twelve characters fit a label and the bands fit their frame.
QFont piccoloZone(const QWidget* w) {
    QFont f = w->font();
    f.setPointSizeF(8);
    return f;
}

void routineDisabilitata(const QString& testo) {
    platform::msgBox(testo);
}

// The geometry is in twips: x, y, width, height.
QPushButton* pulsanteEsci(QWidget* finestra, int x, int y, int l, int a) {
    auto* esci = new QPushButton(QStringLiteral("Esci"), finestra);
    esci->setObjectName(QStringLiteral("Command1"));
    platform::placeTwips(esci, x, y, l, a);
    return esci;
}

} // namespace

// ---- Form9 ---------------------------------------------------------------------------------------

Form9::Form9() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(kFinestraFissaZone);
    setWindowTitle(QStringLiteral("Zone consentite"));
    setFixedSize(platform::twipsToPixels(5595), platform::twipsToPixels(2475));
    // Four columns of eight: 0-7 in the first column top to bottom, then 8-15, 16-23, 24-31.
    for (int i = 0; i < kCaselleZone; ++i) {
        // For example, i = 10 falls in column 1, row 2: x = 120 + 1360 = 1480 and y = 90 + 480 =
        // 570 twips.
        const int x = 120 + (i / 8) * 1360;
        const int y = 90 + (i % 8) * 240;
        auto* c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        platform::placeTwips(c, x, y, 240, 240);
        auto* e = new QLabel(this);
        e->setObjectName(QStringLiteral("Label1_%1").arg(i));
        e->setFont(piccoloZone(e));
        // The label sits just right of its 240-twip box and is 1110 twips wide.
        platform::placeTwips(e, x + 240, y, 1110, 240);
        m_caselle << c;
        m_etichette << e;
        // Only the operator's click says so: the load's ticks do not.
        platform::connectGuarded(c, &QCheckBox::clicked, this,
                                 [] { routineDisabilitata(QStringLiteral("routine disabilitata")); });
    }
    // The button spans the full wide window; onLoad narrows it for short lists.
    m_esci = pulsanteEsci(this, 60, 2040, 5475, 375);
    platform::connectGuarded(m_esci, &QPushButton::clicked, this, &Form9::esci);
}

void Form9::onLoad() {
    // Held until onUnload resets it.
    m_sospensione = std::make_unique<common::SospensioneAggiornamento>();
    platform::clock().processEvents();
    std::vector<CasellaZona> caselle;
    try {
        // The zones are computed from the readers of the main database and the card's member, or
        // nullopt when there is none.
        caselle = caselleZone(lettoriZone(common::mainDatabase()), socioDellaScheda());
    } catch (const std::exception& e) {
        // Without the readers no zone could be shown as the member's.
        platform::showFailure(QStringLiteral("la lettura dei lettori"), e);
        platform::Forms::unload(QString::fromLatin1(kName));
        return;
    }
    // Every box is hidden and every label emptied first, so only the zones returned show. Zones
    // past kCaselleZone are dropped.
    for (int i = 0; i < kCaselleZone; ++i) {
        m_etichette[i]->clear();
        m_caselle[i]->setVisible(false);
    }
    for (std::size_t k = 0; k < caselle.size() && k < kCaselleZone; ++k) {
        QCheckBox* c = m_caselle[static_cast<int>(k)];
        m_etichette[static_cast<int>(k)]->setText(caselle[k].etichetta);
        c->setVisible(true);
        // setChecked does not emit clicked, so these ticks do not raise the message.
        c->setChecked(caselle[k].spuntata);
    }
    if (caselle.size() < static_cast<std::size_t>(kLettoriFinestraLarga)) {
        // With fewer readers than kLettoriFinestraLarga, 2842 twips keeps the first two columns
        // (the second ends at 1480 + 240 + 1110 = 2830), and Esci shrinks to 2520.
        setFixedSize(platform::twipsToPixels(2842), height());
        m_esci->resize(platform::twipsToPixels(2520), m_esci->height());
    }
}

void Form9::esci() {
    routineDisabilitata(QStringLiteral("routine disabilitata"));
    platform::Forms::unload(QString::fromLatin1(kName));
}

void Form9::onUnload() {
    m_sospensione.reset();
}

// ---- Form10 --------------------------------------------------------------------------------------

Form10::Form10() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(kFinestraFissaZone);
    setWindowTitle(QStringLiteral("Gestione fasce"));
    setFixedSize(platform::twipsToPixels(4710), platform::twipsToPixels(3030));

    setFont(piccoloZone(this));
    auto* fasce = new QGroupBox(QStringLiteral("Fasce orarie"), this);
    fasce->setObjectName(QStringLiteral("Frame1"));
    platform::placeTwips(fasce, 60, 60, 2580, 1560);
    for (int r = 0; r < 3; ++r) {
        // The rows lie at 330, 720 and 1110 twips, and each holds a "da" box and an "a" box.
        const int y = 330 + r * 390;
        auto* nome = new QLabel(QStringLiteral("%1 fascia").arg(r + 1), fasce);
        nome->setObjectName(QStringLiteral("Label1_%1").arg(r));
        platform::placeTwips(nome, 90, y + 30, 700, 255);
        for (int lato = 0; lato < 2; ++lato) {
            auto* parola = new QLabel(lato == 0 ? QStringLiteral("da") : QStringLiteral("a"), fasce);
            platform::placeTwips(parola, 810 + lato * 840, y + 30, 200, 255);
            auto* box = new platform::MaskedBox(QStringLiteral("00:00"), fasce);
            // Boxes are numbered r*2 + lato: band 1 is 0 and 1, band 2 is 2 and 3, band 3 is 4 and
            // 5. orario and onLoad use the same order.
            box->setObjectName(QStringLiteral("MaskEdBox1_%1").arg(r * 2 + lato));
            platform::placeTwips(box, 1020 + lato * 840, y, 600, 315);
            m_orari << box;
        }
    }

    auto* giorni = new QGroupBox(QStringLiteral("Giorni della settimana"), this);
    giorni->setObjectName(QStringLiteral("Frame2"));
    platform::placeTwips(giorni, 2700, 60, 1950, 2340);
    const char* nomi[] = {"Lunedi", "Martedi", "Mercoledi", "Giovedi", "Venerdi", "Sabato", "Domenica"};
    for (int i = 0; i < 7; ++i) {
        auto* c = new QCheckBox(QLatin1String(nomi[i]), giorni);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        platform::placeTwips(c, 120, 270 + i * 285, 1700, 270);
        m_giorni << c;
    }

    m_abilita = new QCheckBox(QStringLiteral("Abilita"), this);
    m_abilita->setObjectName(QStringLiteral("Check2"));
    platform::placeTwips(m_abilita, 240, 1800, 1200, 285);

    auto* esci = pulsanteEsci(this, 120, 2520, 4470, 405);
    platform::connectGuarded(esci, &QPushButton::clicked, this, &Form10::esci);
}

QString Form10::orario(int i) const {
    // The index follows m_orari, so 2r is a band's start and 2r+1 its end.
    const QLineEdit* box = m_orari.at(i);
    // An empty masked box still reads its separator.
    return box->text() == QLatin1String(":") ? QString() : box->text();
}

void Form10::onLoad() {
    m_sospensione = std::make_unique<common::SospensioneAggiornamento>();
    const auto socio = socioDellaScheda();
    // With no member on the card, the boxes stay at their mask and the days and "Abilita" stay
    // unticked.
    if (!socio)
        return;
    // fasceSocio gives the enabled flag, seven day flags from Monday and six times in m_orari's
    // order.
    const FasceSocio f = fasceSocio(*socio);
    m_abilita->setChecked(f.abilitate);
    for (int i = 0; i < 7; ++i)
        m_giorni[i]->setChecked(f.giorni[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 6; ++i)
        m_orari[i]->setText(f.orari[static_cast<std::size_t>(i)]);
}

void Form10::esci() {
    routineDisabilitata(QStringLiteral("Routine disabilitata"));
    platform::Forms::unload(QString::fromLatin1(kName));
}

void Form10::onUnload() {
    m_sospensione.reset();
}

} // namespace readers
