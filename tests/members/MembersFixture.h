#pragma once
// A register of three members with their badges, payments (one annulled), prepaid rows,
// subscriptions, enrolments and transits, on a fresh main database.
#include "Fixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class MembersFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const;
    // Fills the register; without it the database holds only what a fresh file holds.
    void seed();
    qint64 count(const QString& sql, const QVariantList& params = {}) const;
    QVariant value(const QString& sql, const QVariantList& params = {}) const;
    QStringList catalogue() const;
    // Checks that a deleted member left no row behind but its transits, which stay.
    void expectOnlyTransitsLeft(qint64 codice, int codiceVisivo, qint64 transits) const;

    // Internal keys of the seeded members, in table order.
    qint64 rossi = 0;  // visible 12, badge 0001
    qint64 damico = 0; // visible 40, badge 0012
    qint64 egidi = 0;  // visible 41, badge 0002
};
