#pragma once
// A fresh main and reports database with a small history of passages: today (15/03/2024, the fixed
// clock's day), 31/12/2023 and 1, 15 and 31 January 2024; notes " ", "Personale", "Ingresso senza
// badge", "Ingresso supplementare" and a refusal; badges 0012 and 3456; two passages of today at
// 09:00 told apart by indice.
#include "ReadersFixture.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QSqlDatabase>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

class StoricoFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static QSqlDatabase principale() {
        return QSqlDatabase::database(QLatin1String(common::kMainConnection));
    }
    static QSqlDatabase report() { return QSqlDatabase::database(QLatin1String(common::kReportsConnection)); }
    static qint64 count(const QSqlDatabase& db, const QString& table);

    // A passage as the listings show it: "date time badge note".
    static QString passaggio(const QString& data, const QString& ora, const QString& badge,
                             const QString& nota);
    // The fixture's passages of the given indices, in listing order (date, time, indice).
    static QStringList passaggi(std::initializer_list<int> indici);
    // Every fixture passage that is still in Transiti, in listing order.
    static QStringList rimasti();
    // The rows of temp in stored order, written as passaggio() writes them.
    static QStringList temp();
    // The fixture's passages added to Transiti (indice 1 to 10).
    static void semina();
    // Copies a template of the program into the test's program folder.
    void modello(const QString& nome) const;
};
