/*
 * Gives each members test fresh main and reports databases, opened with their migrations in the
 * test folder, and closes both connections afterwards. The query helpers all go through the main
 * connection, looked up by name. seed builds a small register in dependency order: the member rows
 * come first, because the payments, subscriptions and enrolments bind the internal keys those
 * inserts return. Some tables link to a member by internal key and others by visible number, and
 * expectOnlyTransitsLeft checks each table by the key that table uses.
 */
#include "MembersFixture.h"

#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"

#include <QSqlQuery>

// The base set-up runs first because folder and path() belong to Fixture; the Foto setting is
// pointed at the test folder before either database opens.
void MembersFixture::SetUp() {
    Fixture::SetUp();
    common::ImpostazioniProgramma.Foto = folder.path();
    platform::openDatabase(QLatin1String(common::kMainConnection), path(QStringLiteral("RidevoRereruza.mdb")),
                           common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           path(QStringLiteral("ReportsRidevoRereruza.mdb")), common::reportsMigrations());
}

// Closing both named connections lets the next test's SetUp open new files under the same names.
void MembersFixture::TearDown() {
    Fixture::TearDown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
}

// Looks the open connection up by name on each call, so it is only usable between SetUp and
// TearDown.
QSqlDatabase MembersFixture::db() const {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

// Returns the first column of the first row as an integer, as for a COUNT(*) query.
qint64 MembersFixture::count(const QString& sql, const QVariantList& params) const {
    return platform::scalar(db(), sql, params).toLongLong();
}

QVariant MembersFixture::value(const QString& sql, const QVariantList& params) const {
    return platform::scalar(db(), sql, params);
}

// Sorting the text works as a numeric sort only because every stored number is padded to four
// digits.
QStringList MembersFixture::catalogue() const {
    QStringList numeri;
    QSqlQuery q =
        platform::exec(db(), QStringLiteral("SELECT Num_Badge FROM catalogo_badge ORDER BY Num_Badge"));
    while (q.next())
        numeri << q.value(0).toString();
    return numeri;
}

void MembersFixture::seed() {
    // Returns lastInsertId, the internal Codice the database assigned, which later rows use to
    // link to the member.
    const auto socio = [this](int visivo, const char* cognome, const char* nome, const char* nascita,
                              const char* badge) {
        const QSqlQuery q = platform::exec(
            db(),
            QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, DataNascita, NumeroBadge, "
                           "DataInizioIscrizione, DataFineIscrizione, Citta, Abilitato) "
                           "VALUES (?, ?, ?, ?, ?, '2023-09-01', '2024-08-31', 'Roma', 1)"),
            {visivo, QString::fromUtf8(cognome), QString::fromUtf8(nome), QString::fromUtf8(nascita),
             QString::fromUtf8(badge)});
        return q.lastInsertId().toLongLong();
    };
    // Visible numbers 12, 40 and 41 with badges 0001, 0012 and 0002; inserting in this order gives
    // rossi the smallest internal key.
    rossi = socio(12, "Rossi", "Mario", "1980-05-10", "0001");
    damico = socio(40, "D'Amico", "Lucia", "1990-01-20", "0012");
    egidi = socio(41, "Ègidi", "Ugo", "1975-11-02", "0002");

    // The catalogue holds exactly the three badges in use, so later tests can see one freed or
    // refused.
    for (const char* badge : {"0001", "0002", "0012"})
        platform::exec(db(), QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"),
                       {QLatin1String(badge)});
    // Sets the counter to the highest visible number in use; as an UPDATE it only has an effect if
    // the fresh database already holds a numero_codice row.
    platform::exec(db(), QStringLiteral("UPDATE numero_codice SET Codice = 41"));

    // Pagamenti_1 stores the visible number in Codice and the internal key in codicecliente, so a
    // deletion must clear it by the visible number.
    const auto pagamento = [this](int visivo, qint64 codice, double importo, bool annullato) {
        platform::exec(
            db(),
            QStringLiteral(
                "INSERT INTO Pagamenti_1 (Codice, codicecliente, Data, Importo, Ricevutaannullata) "
                "VALUES (?, ?, '2024-02-01', ?, ?)"),
            {visivo, codice, importo, annullato ? 1 : 0});
    };
    // D'Amico gets two payments, one annulled, and Rossi gets one, so the deletion test can tell
    // D'Amico's rows from the others.
    pagamento(40, damico, 50.0, false);
    pagamento(40, damico, 50.0, true);
    pagamento(12, rossi, 30.0, false);

    // Prepaid rows carry only the visible number; D'Amico has two and Rossi one.
    const auto prepagato = [this](int visivo, int importo) {
        platform::exec(db(),
                       QStringLiteral("INSERT INTO prepagato (NumeroCarta, Data, Importo, CodiceVisivo) "
                                      "VALUES ('0000', '2024-01-10', ?, ?)"),
                       {importo, visivo});
    };
    prepagato(40, 20);
    prepagato(40, 10);
    prepagato(12, 5);

    const auto abbonamento = [this](qint64 codice, int tipo, const char* nome) {
        platform::exec(
            db(),
            QStringLiteral(
                "INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento) "
                "VALUES (?, ?, ?)"),
            {codice, tipo, QLatin1String(nome)});
    };
    // Subscriptions link by internal key: one for D'Amico and two for Rossi.
    abbonamento(damico, 7, "Sala pesi");
    abbonamento(rossi, 3, "Nuoto");
    abbonamento(rossi, 4, "Yoga");

    // The table and column names are quoted because they contain an accented letter; the
    // enrolments link by internal key.
    platform::exec(db(),
                   QStringLiteral("INSERT INTO \"IscrizioniAttività\" (IdUtente, \"NumeroAttività\", Turni) "
                                  "VALUES (?, 1, '-05-'), (?, 2, '-01-')"),
                   {damico, rossi});
    platform::exec(
        db(),
        QStringLiteral("INSERT INTO \"IscrizioniAttivitàNew\" (IdUtente, \"NumeroAttività\", Turni) "
                       "VALUES (?, 1, '-07-')"),
        {damico});
    // Transits record the visible number and badge: two for D'Amico (40) and one for Rossi (12); a
    // deletion keeps them.
    platform::exec(
        db(), QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, nota) "
                             "VALUES ('2024-03-01', '09:00', 'D''Amico', 'Lucia', 40, '0012', ' '), "
                             "('2024-03-02', '09:10', 'D''Amico', 'Lucia', 40, '0012', ' '), "
                             "('2024-03-02', '10:00', 'Rossi', 'Mario', 12, '0001', ' ')"));
}

// Each table is checked by the key it links members with: internal code for Anagrafica,
// subscriptions and enrolments, and visible number for prepaid rows, payments and transits.
void MembersFixture::expectOnlyTransitsLeft(qint64 codice, int codiceVisivo, qint64 transits) const {
    const QVariantList byCode{codice};
    const QVariantList byNumber{codiceVisivo};
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica WHERE Codice = ?"), byCode), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prepagato WHERE CodiceVisivo = ?"), byNumber), 0);
    // Annulled payments go too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1 WHERE Codice = ?"), byNumber), 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE CodiceCliente = ?"), byCode), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"IscrizioniAttività\" WHERE IdUtente = ?"), byCode),
              0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ?"), byCode),
        0);
    // Transits are the only rows kept, so their count must equal the number the caller expects.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transiti WHERE Codice = ?"), byNumber), transits);
}
