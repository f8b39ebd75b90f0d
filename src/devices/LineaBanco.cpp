/*
 * Opens the shared serial line for one device at a time and runs request-reply exchanges on it.
 * porta() creates the port object on first use, and chiudi() destroys it. apri closes whatever was
 * open and records the new owner. scambia writes a request and gathers the reply under a deadline
 * that each chunk moves. m_inAttesa refuses a second exchange that the window events, processed
 * during the wait, could start. Failures write the system's text to the log and return a sentence
 * for the operator.
 */
#include "LineaBanco.h"

#include "platform/Clock.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>

namespace devices {

namespace {

// The port as the settings number it ("COM 3") and the system's device behind it.
QString nomePorta(const platform::SerialLine& p) {
    return QStringLiteral("COM %1 (%2)")
        .arg(p.port())
        .arg(QDir::toNativeSeparators(platform::SerialLine::deviceForPort(p.port())));
}

// The system's words for the line's failure go to the log; the operator reads `frase`.
QString annotaGuasto(const platform::SerialLine& p, const QString& frase) {
    qWarning().noquote() << "linea del banco:" << nomePorta(p) << p.errorString();
    return frase;
}

// What the operator reads of a line that failed during an exchange.
QString guastoDuranteLoScambio(const platform::SerialLine& p) {
    return annotaGuasto(
        p, QStringLiteral("La porta seriale %1 ha smesso di funzionare durante lo scambio con la "
                          "periferica: va controllato che la periferica sia collegata e accesa; poi "
                          "ripetere l'operazione.")
               .arg(nomePorta(p)));
}

} // namespace

QString impostazioniVelocita(int baud) {
    return QStringLiteral("%1,n,8,1").arg(baud);
}

platform::SerialLine& LineaBanco::porta() {
    // After chiudi, the next call makes a fresh port with no port number or settings.
    if (!m_porta)
        m_porta = std::make_unique<platform::SerialLine>();
    return *m_porta;
}

std::optional<QString> LineaBanco::apri(Dispositivo dispositivo, int numeroPorta,
                                        const QString& impostazioni) {
    platform::SerialLine& p = porta();
    p.close();
    // The owner is recorded before opening, so it stays the owner even when opening fails.
    m_proprietario = dispositivo;
    if (!p.setPort(numeroPorta) || !p.setSettings(impostazioni) || !p.open())
        return annotaGuasto(
            p, QStringLiteral("La porta seriale %1 non si è potuta aprire: va controllato che ci sia su "
                              "questo computer, che la periferica vi sia collegata e che nessun altro "
                              "programma la stia usando; poi ripetere l'operazione.")
                   .arg(nomePorta(p)));
    return std::nullopt;
}

bool LineaBanco::impostaVelocita(int baud) {
    return porta().setSettings(impostazioniVelocita(baud));
}

void LineaBanco::chiudi() {
    if (m_porta)
        m_porta->close();
    m_porta.reset();
    m_proprietario = Dispositivo::Nessuno;
    m_inAttesa = false;
}

EsitoScambio LineaBanco::scambia(const QByteArray& uscita, int primaRisposta, int estensione,
                                 const std::function<bool(const QByteArray&)>& completa) {
    // The longest the windows wait for their events while the line is silent.
    constexpr qint64 kFettaAttesa = 10;
    EsitoScambio esito;
    // Window events run during the wait, and a handler calling scambia again would otherwise
    // interleave its bytes on the same line.
    if (m_inAttesa) {
        esito.rifiutato = true;
        return esito;
    }
    m_inAttesa = true;
    // The guard clears the flag on every return, including the early failures.
    struct Fine {
        bool& flag;
        ~Fine() { flag = false; }
    } fine{m_inAttesa};

    platform::SerialLine& p = porta();
    bool guasto = false;
    // A read with no wait only drains the bytes already pending.
    p.readPending(&guasto); // what came after the last exchange is stale
    if (guasto || !p.write(uscita)) {
        esito.guasto = true;
        esito.descrizione = guastoDuranteLoScambio(p);
        return esito;
    }
    QElapsedTimer trascorso;
    trascorso.start();
    qint64 limite = primaRisposta;
    for (;;) {
        platform::clock().processEvents();
        // Example: with a 500 ms limit, a read at 100 ms waits at most 10 ms, at 495 ms it waits 5
        // ms, and past the limit it does not wait at all.
        const qint64 resta = std::clamp<qint64>(limite - trascorso.elapsed(), 0, kFettaAttesa);
        const QByteArray pezzo = p.readPending(&guasto, static_cast<int>(resta));
        if (guasto) {
            esito.guasto = true;
            esito.descrizione = guastoDuranteLoScambio(p);
            return esito;
        }
        if (!pezzo.isEmpty()) {
            esito.dati += pezzo;
            // The deadline moves to now plus estensione. It can move earlier too: a chunk at 120
            // ms with estensione 50 sets the limit to 170 ms, even if primaRisposta was 500.
            limite = trascorso.elapsed() + estensione;
            // The size is checked before completa, so an overlong reply is never taken as
            // complete.
            if (esito.dati.size() > kRispostaMassima) {
                esito.troppoLunga = true;
                break;
            }
            // With no completa, the exchange ends only when the line stays silent or the reply
            // grows too long.
            if (completa && completa(esito.dati))
                break;
            continue;
        }
        if (trascorso.elapsed() >= limite)
            break;
    }
    // On timeout no flag is set, and dati holds whatever arrived, possibly nothing.
    return esito;
}

} // namespace devices
