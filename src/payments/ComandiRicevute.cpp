#include "ComandiRicevute.h"

#include "RicevuteLotto.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/WaitCursor.h"

namespace payments {

namespace {

void avvisoLotto(const QString& testo) {
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Messaggio"));
}

// The question with nothing but its text; Cancel is an empty answer.
QString chiediLotto(const char* domanda) {
    return platform::inputBox(QString::fromUtf8(domanda)).value_or(QString());
}

// Asks until the answer is a value; nothing when the operator ended the command.
std::optional<int> chiediFinoAValore(const char* domanda, RispostaLotto (*leggi)(const QString&)) {
    for (;;) {
        const RispostaLotto r = leggi(chiediLotto(domanda));
        if (r.esito == RispostaLotto::Esito::Valore)
            return r.valore;
        avvisoLotto(r.messaggio);
        if (r.esito == RispostaLotto::Esito::Fine)
            return std::nullopt;
    }
}

QDate chiediData(const char* domanda) {
    for (;;) {
        const RispostaData r = rispostaData(chiediLotto(domanda));
        if (r.data)
            return *r.data;
        avvisoLotto(r.messaggio);
    }
}

// Prints the selection; the number printed, or nothing when a failure (shown) stopped the batch.
template <class Selezione> std::optional<int> stampaSelezione(const Selezione& seleziona) {
    const QSqlDatabase db = common::mainDatabase();
    try {
        const platform::WaitCursor attesa;
        return stampaRicevuteLotto(db, seleziona(db), platform::printDevice());
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la stampa delle ricevute"), e);
        return std::nullopt;
    }
}

} // namespace

void StampaRicevutePerNumero() {
    const std::optional<int> anno = chiediFinoAValore(kDomandaAnnoLotto, &rispostaAnno);
    if (!anno)
        return;
    const int primo = *chiediFinoAValore(kDomandaPrimoNumero, &rispostaNumero);
    const int ultimo = *chiediFinoAValore(kDomandaUltimoNumero, &rispostaNumero);
    const std::optional<int> stampate =
        stampaSelezione([&](const QSqlDatabase& db) { return ricevutePerNumero(db, *anno, primo, ultimo); });
    if (stampate)
        platform::msgBox(messaggioRicevuteStampate(*stampate));
}

void StampaRicevutePerData() {
    const QDate dal = chiediData(kDomandaDataIniziale);
    const QDate al = chiediData(kDomandaDataFinale);
    stampaSelezione([&](const QSqlDatabase& db) { return ricevutePerData(db, dal, al); });
}

void StampaRicevuteDifferite() {
    stampaSelezione([](const QSqlDatabase& db) { return ricevuteDifferite(db); });
}

void installaComandiRicevute() {
    common::impostaComandoScheda(QStringLiteral("mnuStampaRicevuteNumero"), &StampaRicevutePerNumero);
    common::impostaComandoScheda(QStringLiteral("mnuStampaRicevuteData"), &StampaRicevutePerData);
    common::impostaComandoScheda(QStringLiteral("mnuStampaRicevuteDifferite"), &StampaRicevuteDifferite);
    // Hidden and disabled on the card; should it ever be reached it only says so.
    common::impostaComandoScheda(QStringLiteral("mnuPrintReceipt"),
                                 [] { platform::msgBox(QStringLiteral("Errore - Comando disabilitato")); });
}

} // namespace payments
