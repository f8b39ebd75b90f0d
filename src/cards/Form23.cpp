/*
 * Shows the prepaid payment history of the member on the members' card and lets the operator
 * delete all of it. VisionePrepagato is the way in: it checks that a member is shown and that the
 * prepaid register holds something, then opens the window from the card. On load the window reads
 * the member's name, surname, badge and CodiceVisivo from the card's register and fills the list
 * with righeStorico lines. It enables Opzioni only when there are lines. Opzioni deletes by the
 * CodiceVisivo kept at load, then rereads the card's prepaid rows.
 */
#include "Form23.h"

#include "Prepagato.h"
#include "Titoli.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace cards {

namespace {

// The main database connection, looked up by name on each call; every read and delete in this file
// goes through it.
QSqlDatabase principale() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

} // namespace

Form23::Form23() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Visione dati prepagato"));

    auto* dati = new QGridLayout;
    // The caption and object name of each locked box; onLoad and opzioni find the boxes again by
    // these object names.
    const char* const righe[][2] = {{"Nome", "Text1"}, {"Cognome", "Text2"}, {"Numero Carta", "Text3"}};
    int r = 0;
    for (const auto& riga : righe) {
        dati->addWidget(new QLabel(QString::fromUtf8(riga[0]), this), r, 0);
        auto* c = new QLineEdit(this);
        c->setObjectName(QLatin1String(riga[1]));
        platform::setLocked(c, true);
        dati->addWidget(c, r, 1);
        ++r;
    }
    auto* titolo = new QLabel(QStringLiteral("Storico dei pagamenti relativi al prepagato"), this);
    QFont grassetto = titolo->font();
    grassetto.setBold(true);
    titolo->setFont(grassetto);
    auto* intestazione = new QLabel(QStringLiteral(" Giorno/Mese/Anno  Importo accreditato"), this);
    auto* lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("List1"));
    // Both the heading and the list get a fixed-pitch font, so the heading's columns line up with
    // the history lines.
    QFont fisso(QStringLiteral("Courier New"));
    fisso.setStyleHint(QFont::TypeWriter);
    fisso.setFixedPitch(true);
    fisso.setPointSizeF(8.25);
    lista->setFont(fisso);
    intestazione->setFont(fisso);
    auto* conteggio = new QLabel(this);
    conteggio->setObjectName(QStringLiteral("Label6"));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto* opzioni = new QPushButton(QStringLiteral("Opzioni"), this);
    opzioni->setObjectName(QStringLiteral("Command2"));
    platform::connectGuarded(ok, &QPushButton::clicked, this,
                             [] { platform::Forms::unload(QString::fromLatin1(kName)); });
    platform::connectGuarded(opzioni, &QPushButton::clicked, this, [this] { this->opzioni(); });
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ok);
    pulsanti->addWidget(opzioni);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dati);
    layout->addWidget(titolo);
    layout->addWidget(intestazione);
    layout->addWidget(lista, 1);
    layout->addWidget(conteggio);
    layout->addLayout(pulsanti);
    setFixedSize(380, 420);
}

void Form23::onLoad() {
    const auto* scheda = members::schedaCorrente();
    QStringList righe;
    // With no card, or no current member, the boxes and the list stay empty and Opzioni ends up
    // disabled, so the delete cannot be asked for.
    if (scheda && scheda->DataAnagrafica().hasCurrent()) {
        try {
            const platform::DataControl& a = scheda->DataAnagrafica();
            const QString nome = a.value(QStringLiteral("Nome")).toString();
            const QString cognome = a.value(QStringLiteral("Cognome")).toString();
            const QString badge = a.value(QStringLiteral("NumeroBadge")).toString();
            m_codiceVisivo = a.value(QStringLiteral("CodiceVisivo")).toLongLong();
            // The history is read before any box is filled, so a failed read leaves the boxes
            // untouched before the window unloads.
            righe = righeStorico(principale(), m_codiceVisivo);
            control<QLineEdit>(QStringLiteral("Text1"))->setText(nome);
            control<QLineEdit>(QStringLiteral("Text2"))->setText(cognome);
            control<QLineEdit>(QStringLiteral("Text3"))->setText(badge);
        } catch (const platform::DatabaseError& e) {
            // A history not read is not an empty one: the window does not open on it.
            platform::showFailure(QStringLiteral("la lettura dello storico del prepagato"), e);
            platform::Forms::unload(QString::fromLatin1(kName));
            return;
        }
    }
    control<QListWidget>(QStringLiteral("List1"))->addItems(righe);
    // The count label's text comes from testoConteggio with the number of lines, zero included.
    control<QLabel>(QStringLiteral("Label6"))->setText(testoConteggio(static_cast<int>(righe.size())));
    control<QPushButton>(QStringLiteral("Command2"))->setEnabled(!righe.isEmpty());
    common::CentraForm(*this);
}

void Form23::opzioni() {
    const QString nome = control<QLineEdit>(QStringLiteral("Text1"))->text();
    const QString cognome = control<QLineEdit>(QStringLiteral("Text2"))->text();
    // The confirmation text names the member from the boxes as they were filled at load, and its
    // lines are joined with carriage returns.
    const QString domanda =
        QStringList{QStringLiteral("Attraverso questa operazione è possibile cancellare"),
                    QStringLiteral("dall'intero storico dei pagamenti relativi alle operazioni"),
                    QStringLiteral("del prepagato tutti i dati associati al cliente:"),
                    nome + QLatin1Char(' ') + cognome + QLatin1Char('.'),
                    QStringLiteral("Sei sicuro di voler continuare ?")}
            .join(QLatin1Char('\r'));
    if (platform::msgBox(domanda, platform::Buttons::YesNo, platform::Icon::Question,
                         QStringLiteral("Attenzione")) != platform::Answer::Yes)
        return;
    try {
        // A failed delete is reported and the window stays open; nothing after it runs.
        cancellaStorico(principale(), m_codiceVisivo);
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la cancellazione dello storico del prepagato"), e);
        return;
    }
    // A failure of the reread is held, and is shown only after the completion message and the
    // unload, so the operator first learns that the delete went through.
    std::optional<platform::DatabaseError> rilettura;
    if (auto* scheda = members::schedaCorrente()) {
        try {
            scheda->DataPrepagato().refresh();
        } catch (const platform::DatabaseError& e) {
            // A control not bound yet has nothing to show again; a register that did not answer
            // leaves the card's prepaid rows as they were, and that is said.
            if (!e.notThere())
                rilettura = e;
        }
    }
    platform::msgBox(QStringLiteral("Operazione completata !!!"), platform::Buttons::Ok,
                     platform::Icon::Information, kMessaggio);
    platform::Forms::unload(QString::fromLatin1(kName));
    if (rilettura)
        platform::showFailure(QStringLiteral("la rilettura del prepagato della scheda"), *rilettura);
}

// Every early return leaves the window closed: no card, a card with no member (told), an empty
// prepaid register (told), or a failed check of the register (reported).
void VisionePrepagato() {
    auto* scheda = members::schedaCorrente();
    if (!scheda)
        return;
    if (!scheda->DataAnagrafica().hasCurrent()) {
        platform::msgBox(QStringLiteral("L'archivio anagrafico è vuoto."), platform::Buttons::Ok,
                         platform::Icon::Information, kMessaggio);
        return;
    }
    try {
        if (prepagatoVuoto(principale())) {
            platform::msgBox(QStringLiteral("L'archivio del prepagato è vuoto."), platform::Buttons::Ok,
                             platform::Icon::Information, kMessaggio);
            return;
        }
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la lettura dello storico del prepagato"), e);
        return;
    }
    // The form opens from the card's window, and its onLoad then reads the same current member
    // that was checked here.
    common::apriDaScheda(scheda->finestra().finestra(), QString::fromLatin1(Form23::kName));
}

} // namespace cards
