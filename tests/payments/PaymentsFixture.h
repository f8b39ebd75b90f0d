#pragma once
// One member with one subscription on a fresh main database, under a clock standing on 10 March
// 2010: what the payment rules and the fee dialog work on. A recording printer stands in for the
// system's, and the receipt settings row is at hand.
#include "Fixture.h"
#include "payments/ConsegnaRicevuta.h"
#include "platform/Database.h"
#include "platform/Printer.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QWidget;

// The payment dialogs' receipt preparation in tests: records its three calls; its numbering fails
// when asked to.
class RicevutaRegistrata : public payments::ConsegnaRicevuta {
public:
    RicevutaRegistrata(QStringList& registro, bool guasta) : m_registro(registro), m_guasta(guasta) {}
    void chiedi(const QString& tipo) override { m_registro << QStringLiteral("chiedi ") + tipo; }
    void numera(const QSqlDatabase&, qint64 riga, const QString& tipo) override {
        m_registro << QStringLiteral("numera %1 ").arg(riga) + tipo;
        if (m_guasta)
            throw platform::DatabaseError(platform::dberr::StatementFailed, QStringLiteral("numerazione"));
    }
    void stampa() override { m_registro << QStringLiteral("stampa"); }

private:
    QStringList& m_registro;
    bool m_guasta;
};

class PaymentsFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const;
    QVariant value(const QString& sql, const QVariantList& params = {}) const;
    qint64 count(const QString& sql, const QVariantList& params = {}) const;
    void exec(const QString& sql, const QVariantList& params = {}) const;

    // Rossi Mario, visible number 12, badge 0001, membership ending `fineIscrizione` (ISO).
    qint64 addMember(const QString& fineIscrizione = QStringLiteral("2010-08-31")) const;
    // Subscription "Palestra" (type code 7) of `member`, ending 28/02/2010, monthly fee 50 and annual
    // fee 400; `columns` override or add.
    qint64 addSubscription(qint64 member, const QVariantMap& columns = {}) const;
    // A payment row of the member with visible number 12.
    void addPayment(const QVariantMap& columns) const;
    QVariant subscription(qint64 row, const char* column) const;
    QVariant member(qint64 code, const char* column) const;
    // Every row of the three tables a payment writes, as text: to compare before and after.
    QString snapshot() const;

    // A whole payment for a receipt: a monthly fee of Rossi Mario unless `columns` says otherwise;
    // its key.
    qint64 addReceiptPayment(const QVariantMap& columns = {}) const;
    // Sets fields of the receipt settings row.
    void setVarie(const QVariantMap& columns) const;
    // Every layout field at 0, then the ones given.
    void setLayout(const QVariantMap& columns) const;

    // Saved when SCREENSHOT_DIR is set (a run under Xvfb), to look at the windows and pages as drawn.
    static void screenshot(QWidget* w, const char* name);
    static void savePdf(const std::vector<platform::PrintedText>& page, const char* name);

    platform::RecordingPrintDevice printer;
};
