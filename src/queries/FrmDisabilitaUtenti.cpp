/*
 * Disables members who have stopped attending, after a date check, a count and a confirmation. The
 * window reads a date from a masked box and asks selezionaNonFrequentanti, on the main database,
 * which members to disable. It then shows the operator how many were selected out of how many were
 * examined and, on Yes, passes that same selection to disabilitaSoci. Reading and disabling are
 * separate steps, each under its own wait cursor, and a DatabaseError in either is shown and ends
 * the click. registraFinestreFrequenza registers the three windows' factories by name and installs
 * the two card commands that open them.
 */
#include "FrmDisabilitaUtenti.h"

#include "CaselleDate.h"
#include "Disabilitazione.h"
#include "FrmNonattivi.h"
#include "FrmNumAbbonamenti.h"
#include "common/Helpers.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/MaskedBox.h"
#include "platform/WaitCursor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace queries {

FrmDisabilitaUtenti::FrmDisabilitaUtenti() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("Disabilita Utenti Non Frequentanti"));
    // No control box: "Esci" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* riga = new QHBoxLayout;
    auto* disabilita = new QPushButton(QStringLiteral("Disabilita se abbonamento scaduto prima del"), this);
    disabilita->setObjectName(QStringLiteral("CmdDisabilitaScaduti"));
    // The mask gives two, two and four digit positions separated by slashes, with underscores for
    // blanks; dataCasella later turns that text into a date, or into nothing.
    m_data = new platform::MaskedBox(QStringLiteral("99/99/9999;_"), this);
    m_data->setObjectName(QStringLiteral("MskDataScadenza"));
    // Stretch factors 3 and 1 give the button three quarters of the row and the date box one
    // quarter.
    riga->addWidget(disabilita, 3);
    riga->addWidget(m_data, 1);
    layout->addLayout(riga);
    auto* esci = new QPushButton(QStringLiteral("Esci"), this);
    esci->setObjectName(QStringLiteral("CmdFine"));
    layout->addWidget(esci);
    platform::connectGuarded(disabilita, &QPushButton::clicked, this,
                             [this] { CmdDisabilitaScaduti_Click(); });
    platform::connectGuarded(esci, &QPushButton::clicked, this, [this] {
        // The card comes back enabled through the opener's watch on this window.
        m_uscitaConsentita = true;
        platform::Forms::unload(QString::fromLatin1(kName));
    });
    // The position given here does not last, since onLoad centres the window.
    setTwipsGeometry(0, 0, 6300, 1500);
}

void FrmDisabilitaUtenti::onLoad() {
    common::CentraForm(*this);
    // The window opens on the date, which the operator types before the button can run.
    m_data->setFocus();
}

void FrmDisabilitaUtenti::CmdDisabilitaScaduti_Click() {
    // A date that does not parse stops the click before anything is read.
    const std::optional<QDate> data = dataCasella(m_data->text());
    if (!data) {
        platform::msgBox(QStringLiteral("Data non valida"));
        return;
    }
    // The selection is declared outside the try so that the list counted in the question is
    // exactly the list disabled; nothing is read again between the question and the disablement.
    SelezioneNonFrequentanti selezione;
    try {
        const platform::WaitCursor attesa;
        selezione = selezionaNonFrequentanti(common::mainDatabase(), *data);
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la lettura dei soci"), e);
        return;
    }
    // The question carries both counts, for example 12 selected of 340 examined; any answer other
    // than Yes only reports the cancellation.
    if (platform::msgBox(
            domandaDisabilitazione(static_cast<int>(selezione.selezionati.size()), selezione.esaminati),
            platform::Buttons::YesNo) != platform::Answer::Yes) {
        platform::msgBox(QStringLiteral("Disabilitazione annullata"));
        return;
    }
    try {
        const platform::WaitCursor attesa;
        // A failure here is shown, and the window stays open for another attempt.
        disabilitaSoci(common::mainDatabase(), selezione.selezionati);
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("la disabilitazione dei soci"), e);
    }
}

void registraFinestreFrequenza() {
    using platform::Forms;
    // Each factory is registered under its window's kName, the same string that Forms::unload and
    // apriDaScheda use to reach it.
    Forms::registerForm(QString::fromLatin1(FrmNumAbbonamenti::kName), [] { return new FrmNumAbbonamenti; });
    Forms::registerForm(QString::fromLatin1(FrmNonattivi::kName), [] { return new FrmNonattivi; });
    Forms::registerForm(QString::fromLatin1(FrmDisabilitaUtenti::kName),
                        [] { return new FrmDisabilitaUtenti; });
    // Neither command does anything when there is no current card. The members count window opens
    // modal, while the disabling window opens with the card disabled.
    common::impostaComandoScheda(QStringLiteral("MnuNumAbbonamenti"), [] {
        if (members::SchedaSoci* scheda = members::schedaCorrente())
            common::apriDaScheda(scheda->finestra().finestra(), QString::fromLatin1(FrmNumAbbonamenti::kName),
                                 common::Apertura::Modale);
    });
    common::impostaComandoScheda(QStringLiteral("mnuDisabilitanonfreq"), [] {
        if (members::SchedaSoci* scheda = members::schedaCorrente())
            common::apriDaScheda(scheda->finestra().finestra(),
                                 QString::fromLatin1(FrmDisabilitaUtenti::kName),
                                 common::Apertura::Disabilita);
    });
}

} // namespace queries
