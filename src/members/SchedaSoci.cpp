#include "SchedaSoci.h"

#include "platform/Database.h"
#include "platform/NumberedError.h"

#include <QPointer>

namespace members {

namespace {

QPointer<SchedaSoci>& corrente() {
    static QPointer<SchedaSoci> scheda;
    return scheda;
}

} // namespace

SchedaSoci* schedaCorrente() {
    return corrente().data();
}

void impostaSchedaCorrente(SchedaSoci* scheda) {
    corrente() = scheda;
}

SchedaSoci::SchedaSoci(FinestraScheda& finestra, QObject* parent) : QObject(parent), m_finestra(finestra) {
    setObjectName(QStringLiteral("SchedaSoci"));
    const auto nuovo = [this](const char* name) {
        auto* c = new platform::DataControl(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    m_dataAnagrafica = nuovo("DataAnagrafica");
    m_adoAbbonamentiUtenti = nuovo("AdoAbbonamentiUtenti");
    m_dataAbbonamenti = nuovo("DataAbbonamenti");
    m_dataPagamenti_1 = nuovo("DataPagamenti_1");
    m_dataPagamenti_1Sel = nuovo("DataPagamenti_1Sel");
    m_dataPagamenti2 = nuovo("DataPagamenti2");
    m_dataReport = nuovo("DataReport");
    m_dataToReport = nuovo("DataToReport");
    m_dataBadges = nuovo("DataBadges");
    m_dataNumeroCodice = nuovo("DataNumeroCodice");
    m_dataPrepagato = nuovo("DataPrepagato");
    m_dataAnaDefault = nuovo("DataAnaDefault");
    connect(m_dataAnagrafica, &platform::DataControl::repositioned, this, &SchedaSoci::socioCambiato);
}

SchedaSoci::~SchedaSoci() {
    if (corrente() == this)
        corrente() = nullptr;
}

qint64 SchedaSoci::socioInMano() const {
    return m_dataAnagrafica->hasCurrent() ? m_dataAnagrafica->value(QStringLiteral("Codice")).toLongLong()
                                          : 0;
}

qint64 SchedaSoci::abbonamentoInMano() const {
    return m_adoAbbonamentiUtenti->hasCurrent() ? m_adoAbbonamentiUtenti->bookmark() : 0;
}

bool SchedaSoci::vaiAlSocio(qint64 codice) {
    return m_dataAnagrafica->findFirst(QStringLiteral("Codice"), codice);
}

void SchedaSoci::posizionaRicevuta(qint64 idPagamento) {
    m_dataPagamenti_1Sel->setRecordSource(QStringLiteral("pagamenti_1"));
    m_dataPagamenti_1Sel->refresh();
    if (idPagamento != 0)
        m_dataPagamenti_1Sel->findFirst(QStringLiteral("Id"), idPagamento);
}

void SchedaSoci::notificaPagamento(bool ricaricaAbbonamenti, bool rileggiSocio) {
    QString motivo; // the first read the register did not answer
    if (rileggiSocio) {
        try {
            const qint64 codice = socioInMano();
            m_dataAnagrafica->refresh();
            vaiAlSocio(codice);
        } catch (const platform::DatabaseError& e) {
            // The card shows what the register last gave (the member it showed, or the first of the
            // list read again when only the way back to the member failed), and says why.
            if (!e.notThere())
                motivo = platform::errorText(e);
        }
    }
    for (platform::DataControl* c : {m_dataPagamenti_1, m_dataPagamenti2}) {
        try {
            c->refresh();
        } catch (const platform::DatabaseError& e) {
            // A table not made yet has nothing to show again; a register that did not answer (another
            // desk's long write) leaves the payments shown as they were, and the card says why.
            if (!e.notThere() && motivo.isEmpty())
                motivo = platform::errorText(e);
        } catch (const std::exception&) {
            // A cursor not bound yet has nothing to show again.
        }
    }
    emit pagamentoRegistrato(ricaricaAbbonamenti, motivo);
}

void SchedaSoci::notificaAbbonamenti() {
    emit abbonamentiCambiati();
}

void SchedaSoci::notificaTipiAbbonamento() {
    emit tipiAbbonamentoCambiati();
}

} // namespace members
