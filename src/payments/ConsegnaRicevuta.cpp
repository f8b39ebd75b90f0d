#include "ConsegnaRicevuta.h"

namespace payments {

namespace {

// Until receipts are numbered and printed, a payment hands nothing over.
class NessunaRicevuta : public ConsegnaRicevuta {
public:
    void chiedi(const QString&) override {}
    void numera(const QSqlDatabase&, qint64, const QString&) override {}
    void stampa() override {}
};

} // namespace

std::unique_ptr<ConsegnaRicevuta> nuovaConsegnaRicevuta() {
    return std::make_unique<NessunaRicevuta>();
}

} // namespace payments
