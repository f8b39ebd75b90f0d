#include "LineaBanco.h"

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <algorithm>

namespace devices {

QString impostazioniVelocita(int baud) {
    return QStringLiteral("%1,n,8,1").arg(baud);
}

platform::SerialLine& LineaBanco::porta() {
    if (!m_porta)
        m_porta = std::make_unique<platform::SerialLine>();
    return *m_porta;
}

std::optional<QString> LineaBanco::apri(Dispositivo dispositivo, int numeroPorta,
                                        const QString& impostazioni) {
    platform::SerialLine& p = porta();
    p.close();
    m_proprietario = dispositivo;
    if (!p.setPort(numeroPorta) || !p.setSettings(impostazioni) || !p.open())
        return p.errorString();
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
    if (m_inAttesa) {
        esito.rifiutato = true;
        return esito;
    }
    m_inAttesa = true;
    struct Fine {
        bool& flag;
        ~Fine() { flag = false; }
    } fine{m_inAttesa};

    platform::SerialLine& p = porta();
    bool guasto = false;
    p.readPending(&guasto); // what came after the last exchange is stale
    if (guasto || !p.write(uscita)) {
        esito.guasto = true;
        esito.descrizione = p.errorString();
        return esito;
    }
    QElapsedTimer trascorso;
    trascorso.start();
    qint64 limite = primaRisposta;
    for (;;) {
        platform::clock().processEvents();
        const qint64 resta = std::clamp<qint64>(limite - trascorso.elapsed(), 0, kFettaAttesa);
        const QByteArray pezzo = p.readPending(&guasto, static_cast<int>(resta));
        if (guasto) {
            esito.guasto = true;
            esito.descrizione = p.errorString();
            return esito;
        }
        if (!pezzo.isEmpty()) {
            esito.dati += pezzo;
            limite = trascorso.elapsed() + estensione;
            if (esito.dati.size() > kRispostaMassima) {
                esito.troppoLunga = true;
                break;
            }
            if (completa && completa(esito.dati))
                break;
            continue;
        }
        if (trascorso.elapsed() >= limite)
            break;
    }
    return esito;
}

} // namespace devices
