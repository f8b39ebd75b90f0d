#pragma once
// One member with one subscription on a fresh main database, under a clock standing on 10 March
// 2010: what the payment rules and the fee dialog work on.
#include "Fixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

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
};
