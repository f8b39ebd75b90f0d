#include "PredisponiRicevuta.h"

#include "StampaRicevuta.h"
#include "common/MainWindow.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

namespace payments {

namespace {

void mostraErrorePredisponi(int errore, const QString& descrizione, int passo) {
    platform::msgBox(messaggioErrorePredisponi(errore, descrizione, passo));
}

} // namespace

void PredisponiRicevuta::chiedi(const QString& tipo) {
    m_tipo = tipo;
    m_numerata = false;
    m_numero = {};
    m_ultima.clear();
    const common::Impostazioni& imp = common::programma().ImpostazioniProgramma;
    m_decisione = decidiRicevuta(
        imp.Stamparicevuta, imp.Prepararicevuta, imp.Stamparicevutedifferita, [](const QString& domanda) {
            return platform::msgBox(domanda, platform::Buttons::YesNo) == platform::Answer::Yes;
        });
}

void PredisponiRicevuta::numera(const QSqlDatabase& db, qint64 idPagamento, const QString& tipo) {
    m_tipo = tipo;
    m_idPagamento = idPagamento;
    if (!m_decisione.produci)
        return;
    const common::Impostazioni& imp = common::programma().ImpostazioniProgramma;
    // Read, advanced and written under the write lock: another desk on the same file waits for this
    // payment's commit and then reads the number it wrote.
    platform::Transaction unità(db, platform::Transaction::Immediate);
    try {
        m_ultima = leggiUltimaRicevuta(db);
    } catch (const platform::DatabaseError& e) {
        // A database that fails abandons the payment; a missing settings row is the stored value's
        // fault, told after the commit like a value that cannot be read.
        if (e.number() != platform::dberr::RowMissing)
            throw;
        m_numero = {ProssimoNumero::Esito::Errore, {}, 1, e.number(), e.description()};
        unità.commit();
        return;
    }
    m_numero = prossimoNumeroRicevuta(m_ultima, imp.InizioRicevute, platform::clock().today().year());
    if (m_numero.esito == ProssimoNumero::Esito::Numero) {
        assegnaNumeroRicevuta(db, idPagamento, m_numero.numero, imp.Stamparicevutedifferita);
        m_numerata = true;
    }
    unità.commit();
}

void PredisponiRicevuta::stampa() {
    if (m_decisione.produci && m_numero.esito == ProssimoNumero::Esito::Errore) {
        mostraErrorePredisponi(m_numero.errore, m_numero.descrizione, m_numero.passo);
        return;
    }
    if (m_numerata)
        if (common::FinestraPrincipale* p = common::principale())
            p->dataRicevute()->refresh();

    // The card's receipt control is left on the whole table, on the printed payment.
    const bool stampa = m_numerata && m_decisione.stampaOra;
    try {
        if (members::SchedaSoci* scheda = members::schedaCorrente())
            scheda->posizionaRicevuta(stampa ? m_idPagamento : 0);
        // By the row's key: a planted row with the same number is never the one printed.
        if (stampa)
            StampaRicevutaPagamento(common::mainDatabase(), m_idPagamento, m_tipo, platform::printDevice());
    } catch (const platform::NumberedError& e) {
        mostraErrorePredisponi(e.number(), e.description(), 4);
        return;
    } catch (const std::exception& e) {
        mostraErrorePredisponi(0, QString::fromLocal8Bit(e.what()), 4);
        return;
    }

    const QString messaggio = m_decisione.produci && m_numero.esito == ProssimoNumero::Esito::AnnoFuturo
                                  ? messaggioAnnoFuturo(m_ultima)
                                  : m_decisione.messaggio;
    platform::msgBox(messaggio, platform::Buttons::Ok, platform::Icon::Information,
                     QStringLiteral("Messaggio"));
}

std::unique_ptr<ConsegnaRicevuta> nuovaConsegnaRicevuta() {
    return std::make_unique<PredisponiRicevuta>();
}

} // namespace payments
