#pragma once
// The readers' tests: the bus on port 5 with short times, a set of simulated readers behind it, and
// the windows' hooks recording what the bus operations do, in order with the message boxes.
#include "Fixture.h"
#include "LettoriSimulati.h"
#include "common/Settings.h"
#include "readers/BusLettori.h"
#include "readers/FinestreLettori.h"

#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toHex(' ').toStdString() << "\" (" << bytes.toStdString() << ')';
}

class ReadersFixture : public Fixture {
protected:
    static constexpr int kPort = 5;

    void SetUp() override {
        Fixture::SetUp();
        peer = std::make_unique<LettoriSimulati>(kPort);
        ASSERT_TRUE(peer->isValid());
        auto& s = common::ImpostazioniProgramma;
        s.SerialeOnLine = kPort;
        s.PortaLettoriFunzionante = true;
        readers::TempiBus& t = readers::statoLettori().tempi;
        // Short, so that silent readers cost little: the simulated readers answer at the program's
        // first look at the line (SerialPeer), so these times only bound a silence.
        t.primaRisposta = 400;
        t.estensione = 200;
        t.ripetizioneDopoReset = 10000;
    }
    void TearDown() override {
        Fixture::TearDown();
        peer.reset();
    }

    // Registers reader n (1-based) in the settings and on the bus.
    void lettore(int n, const QString& indirizzo, const QString& codice, const QString& luogo = {},
                 const QString& tipo = QStringLiteral("Orion")) {
        auto& s = common::ImpostazioniProgramma;
        common::Lettore& l = s.ElencoLettori[n];
        l.Indirizzo = indirizzo;
        l.Applicazione = codice;
        l.Codice = static_cast<qint16>(n);
        l.Locazione = luogo;
        l.Tipo = tipo;
        s.NumeroLettori = static_cast<qint16>(std::max<int>(s.NumeroLettori, n));
        peer->aggiungiLettore(indirizzo.toLatin1(), codice.toLatin1());
    }
    // Three readers at addresses 01-03, codes 000001-000003.
    void treLettori() {
        lettore(1, "01", "000001", "ingresso");
        lettore(2, "02", "000002", "  palestra  ");
        lettore(3, "03", "000003", "piscina");
    }

    // The installation the windows give.
    readers::Impianto impianto() { return readers::impianto(); }

    // Recording hooks in place of the windows'.
    void registraSchermo() {
        readers::SchermoLettori& s = readers::schermoLettori();
        s.coloraLinea = [this](bool verde) { note(verde ? "green" : "red"); };
        s.abilitaConsole = [this](bool on) { note(on ? "enable console" : "disable console"); };
        s.mostraConsole = [this] { note("show console"); };
        s.mostraAttesa = [this](int) { note("wait"); };
        s.testoAttesa = [this](const QString& t) { note(QStringLiteral("wait:") + t); };
        s.chiudiAttesa = [this] { note("close wait"); };
        s.mostraBanner = [this](const QString& t) { note(QStringLiteral("banner:") + t); };
        s.chiudiBanner = [this] { note("close banner"); };
    }
    void note(const QString& event) {
        syncMessages();
        events << event;
    }
    void note(const char* event) { note(QString::fromLatin1(event)); }
    QStringList log() {
        syncMessages();
        return events;
    }

    std::unique_ptr<LettoriSimulati> peer;
    QStringList events;

private:
    void syncMessages() {
        const auto& m = dialogs.messages();
        for (; seen < m.size(); ++seen)
            events << QStringLiteral("box:") + m[seen].text;
    }
    std::size_t seen = 0;
};
