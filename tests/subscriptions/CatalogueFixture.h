#pragma once
// A small catalogue on a fresh main database: readers 1 "Sala pesi", 2 "Ingresso", 5 "Piscina",
// 6 "Ingresso" and 32 "Spa"; activities 3 "Yoga", 7 "Aerobica" and 9 "Pilates"; three types, the
// first held by three members, one of whom has a payment and transits.
#include "Fixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class CatalogueFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const;
    QVariant value(const QString& sql, const QVariantList& params = {}) const;
    qint64 count(const QString& sql, const QVariantList& params = {}) const;
    void exec(const QString& sql, const QVariantList& params = {}) const;
    // Adds a type with the given columns (the rest at their defaults); its code.
    qint64 addType(const QString& name, const QVariantMap& columns = {}) const;
    // Empties the catalogue of readers and keeps only the one given.
    void onlyReader(int code, const QString& place) const;

    // Codes of the seeded types: "Età libera" (fees, held by three members), "Nuoto rate"
    // (instalments, activities 3 and 7, areas of readers 1 and 5) and "Sauna" (nobody holds it).
    qint64 etàLibera = 0;
    qint64 nuotoRate = 0;
    qint64 sauna = 0;
    QList<qint64> members; // the members holding "Età libera"
};
