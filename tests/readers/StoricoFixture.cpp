/*
 * Builds the history tests' two databases and the expected listings they are checked against.
 * SetUp opens the main and reports connections on files in the test folder with their migrations,
 * and TearDown closes them after the base fixture's own teardown. semina writes the ten rows of
 * kRighe into Transiti. passaggi and rimasti turn indices into "date time badge note" strings in
 * listing order, and temp reads back what the code under test wrote in the same format, so the two
 * can be compared directly. rimasti maps each stored indice back to kRighe[indice - 1], so it
 * expects the indices that semina's insertion order gives.
 */
#include "StoricoFixture.h"

#include "Rows.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace {

// One seeded passage, kept as C strings so the whole table stays constant; a nota of " " is a
// single space, not empty.
struct Riga {
    const char* data;
    const char* ora;
    const char* badge;
    const char* cognome;
    const char* nota;
};

// Indice 1 to 10, in insertion order.
const Riga kRighe[] = {
    {"2024-01-15", "10:00", "0012", "Rossi", " "},
    {"2024-03-15", "09:00", "3456", "Verdi", "Ingresso senza badge"},
    {"2024-03-15", "08:00", "0012", "Rossi", " "},
    {"2024-03-15", "09:00", "0012", "Rossi", "Badge non abilitato"},
    {"2024-03-15", "08:30", "3456", "Verdi", "Personale"},
    {"2023-12-31", "10:00", "0012", "Rossi", " "},
    {"2024-01-01", "08:00", "0012", "Rossi", "Ingresso supplementare"},
    {"2024-01-31", "18:00", "0012", "Rossi", " "},
    {"2024-01-15", "12:00", "3456", "Verdi", "Personale"},
    {"2024-01-31", "19:00", "0012", "Rossi", "Badge non abilitato"},
};

// Uses the same layout as passaggio, so an expected string and a row read from temp compare equal;
// cognome is not part of it.
QString chiave(const Riga& r) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(r.data), QLatin1String(r.ora), QLatin1String(r.badge), QString::fromUtf8(r.nota));
}

// Indices are 1-based and must lie in 1 to 10; the vector is taken by value, so the caller's order
// is irrelevant, e.g. {8, 1, 7} comes out as 7 (2024-01-01), 1 (2024-01-15), 8 (2024-01-31).
QStringList inOrdine(std::vector<int> indici) {
    std::sort(indici.begin(), indici.end(), [](int a, int b) {
        const Riga& x = kRighe[a - 1];
        const Riga& y = kRighe[b - 1];
        // A plain string comparison is chronological here because dates are fixed-width YYYY-MM-DD
        // and times HH:MM.
        const int d = qstrcmp(x.data, y.data);
        if (d != 0)
            return d < 0;
        const int o = qstrcmp(x.ora, y.ora);
        // Same date and time fall back to the index: rows 2 and 4, both 2024-03-15 09:00, come out
        // 2 then 4.
        return o != 0 ? o < 0 : a < b;
    });
    QStringList out;
    for (int i : indici)
        out << chiave(kRighe[i - 1]);
    return out;
}

} // namespace

void StoricoFixture::SetUp() {
    Fixture::SetUp();
    platform::openDatabase(QLatin1String(common::kMainConnection), path(QStringLiteral("RidevoRereruza.mdb")),
                           common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           path(QStringLiteral("ReportsRidevoRereruza.mdb")), common::reportsMigrations());
}

void StoricoFixture::TearDown() {
    Fixture::TearDown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
}

qint64 StoricoFixture::count(const QSqlDatabase& db, const QString& table) {
    return platform::scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

// A nota of " " leaves two trailing spaces, e.g. "2024-01-15 10:00 0012  ".
QString StoricoFixture::passaggio(const QString& data, const QString& ora, const QString& badge,
                                  const QString& nota) {
    return data + QLatin1Char(' ') + ora + QLatin1Char(' ') + badge + QLatin1Char(' ') + nota;
}

QStringList StoricoFixture::passaggi(std::initializer_list<int> indici) {
    return inOrdine(std::vector<int>(indici));
}

QStringList StoricoFixture::rimasti() {
    std::vector<int> indici;
    QSqlQuery q = platform::exec(principale(), QStringLiteral("SELECT indice FROM Transiti"));
    while (q.next())
        indici.push_back(q.value(0).toInt());
    return inOrdine(indici);
}

QStringList StoricoFixture::temp() {
    QStringList out;
    QSqlQuery q = platform::exec(
        report(), QStringLiteral("SELECT Data, Ora, NumeroBadge, nota FROM temp ORDER BY rowid"));
    while (q.next())
        out << passaggio(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString());
    return out;
}

void StoricoFixture::semina() {
    for (const Riga& r : kRighe)
        testsupport::insertRow(principale(), QStringLiteral("Transiti"),
                               {{QStringLiteral("Data"), QLatin1String(r.data)},
                                {QStringLiteral("Ora"), QLatin1String(r.ora)},
                                {QStringLiteral("NumeroBadge"), QLatin1String(r.badge)},
                                {QStringLiteral("Cognome"), QLatin1String(r.cognome)},
                                {QStringLiteral("Nome"), QStringLiteral("Nome")},
                                {QStringLiteral("PosizioneLettore"), QStringLiteral("Sala")},
                                {QStringLiteral("nota"), QString::fromUtf8(r.nota)}});
}

// QFile::copy returns false when the destination already exists, so a template can be copied only
// once per test folder, and a failed copy stops the test here.
void StoricoFixture::modello(const QString& nome) const {
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(TEMPLATES_DIR)).filePath(nome), path(nome)));
}
