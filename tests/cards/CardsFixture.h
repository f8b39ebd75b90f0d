#pragma once
// The cards' tests: the desk line on port 3 with shortened times, a site code, and the windows'
// hooks recording what the operations do, in order with the message boxes.
#include "Fixture.h"
#include "SimulatedDevices.h"
#include "cards/FinestreCarte.h"
#include "cards/StatoCarte.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QDir>
#include <QSqlDatabase>

#include <QStringList>
#include <ostream>

// Readable lists and texts in failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

// Both registers opened in the program folder `cartella`, one member (Rossi Anna, number 7, with the
// badge given) and the members' card shown and active on it.
inline members::FrmSchedeUtenti* schedaSuRossi(const QDir& cartella, const QString& badge) {
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           cartella.filePath(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           cartella.filePath(QStringLiteral("ReportsRidevoRereruza.mdb")),
                           common::reportsMigrations());
    platform::exec(QSqlDatabase::database(QLatin1String(common::kMainConnection)),
                   QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge) "
                                  "VALUES (7, 'Rossi', 'Anna', ?)"),
                   {badge});
    auto* card =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    if (card)
        card->activate();
    return card;
}

class CardsFixture : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        common::ImpostazioniProgramma.Seriale = kPort;
        common::ImpostazioniProgramma.CodiceChip = QStringLiteral("2143");
        cards::TempiLinea& t = cards::statoCarte().tempi;
        // Short, for a quick suite: the simulated devices answer at the program's first look at the
        // line (SerialPeer), so these times only bound a silence.
        t.primaRispostaBreve = 300;
        t.primaRispostaLunga = 1500;
        t.estensioneGate = 250;
        t.estensioneMagnetica = 80;
        t.rispostaMagnetica = 150;
        t.rispostaLentaImbocco = 150;
        t.attesaCartaImbocco = 600;
        t.limiteStrisciata = 600;
        cards::SchermoCarte& s = cards::schermoCarte();
        s.mostraAvanzamento = [this](const QString& t) { note(QStringLiteral("progress:") + t); };
        s.testoAvanzamento = [this](const QString& t) { note(QStringLiteral("text:") + t); };
        s.chiudiAvanzamento = [this] { note(QStringLiteral("close")); };
        s.mostraScheda = [this] { note(QStringLiteral("show card")); };
        s.abilitaScheda = [this](bool on) {
            note(on ? QStringLiteral("enable card") : QStringLiteral("disable card"));
        };
        s.mostraLettura = [this](const QString& a, const QString& b, const QString& c) {
            note(QStringLiteral("readout:") + a.trimmed() + QLatin1Char('|') + b + QLatin1Char('|') + c);
        };
    }

    // The desk the windows give, with the recording hooks.
    cards::Banco banco() { return cards::banco(); }

    // A hook's event, after the boxes shown so far.
    void note(const QString& event) {
        syncMessages();
        events << event;
    }
    // Every event and box so far, in order ("box:" + text).
    QStringList log() {
        syncMessages();
        return events;
    }

    // Forgets the events and boxes so far.
    void resetLog() {
        dialogs.clear();
        events.clear();
        seen = 0;
    }

    QStringList events;

private:
    void syncMessages() {
        const auto& m = dialogs.messages();
        for (; seen < m.size(); ++seen)
            events << QStringLiteral("box:") + m[seen].text;
    }
    std::size_t seen = 0;
};
