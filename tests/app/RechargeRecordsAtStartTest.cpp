// Prepaid recharges left in suspense by a program that ended while writing a card: the start names
// them once and touches no card.
#include "Fixture.h"
#include "FreshInstall.h"
#include "Rows.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "cards/StatoCarte.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace {

// Fixture for a start that finds suspended prepaid recharges; SetUp leaves the main database open
// on the "setup" connection so each test can insert its records before the program loads.
class RechargeRecordsAtStartTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // A no-op end handler: if the start asks to end, the test still reaches its checks.
        app::setEndProgramHandler([](int) {});
        // A folder whose receipt numbering asks nothing at start.
        writeFile(QString::fromLatin1(common::kSettingsFileName), "[Impostazioni]\nInizioRicevute=40\n");
        auto db = platform::openDatabase("setup", path(QStringLiteral("RidevoRereruza.mdb")),
                                         common::mainMigrations());
        // Database and settings file agree on receipt numbering, so the recharge notice is the
        // start's only message.
        platform::exec(db, "UPDATE Varie SET InizioRicevute = 40, ultimaricevuta = '12/2024'");
    }
    void TearDown() override {
        Fixture::TearDown();
        forgetStartedProgram();
    }
    // Needs the "setup" connection still open, so tests call it before closing that connection.
    static void record(const QVariantMap& columns) {
        testsupport::insertRow(QSqlDatabase::database("setup"), "ricariche_sospese", columns);
    }
};

} // namespace

TEST_F(RechargeRecordsAtStartTest, EachRecordIsNamedInOneNoticeAndNoCardIsTouched) {
    // The expected 10,00 euro matches reading ByteC6 to ByteC8 as one big-endian count of cents:
    // 0x0003E8 = 1000 cents; the expected 160,00 is CreditoNuovo.
    record({{"ByteC6", 0x00},
            {"ByteC7", 0x03},
            {"ByteC8", 0xE8},
            {"CreditoNuovo", 160},
            {"NumeroCarta", "0042"},
            {"Data", "2024-03-01"},
            {"Importo", 150},
            {"Nome", "Anna"},
            {"Cognome", "Rossi"},
            {"CodiceVisivo", 7}});
    // A card whose credit bytes were never written reads 0.
    record({{"ByteC6", 0xFF},
            {"ByteC7", 0xFF},
            {"ByteC8", 0xFF},
            {"CreditoNuovo", 1000.05},
            {"NumeroCarta", "0123"},
            {"Data", "2024-03-04"},
            {"Importo", 1000.05},
            {"Nome", "Luca"},
            {"Cognome", "D'Amico"},
            {"CodiceVisivo", 12}});
    // Closed before the start so the program reads both records through its own connection.
    platform::closeDatabase("setup");

    dialogs.expectMessage(
        "Ricariche del prepagato rimaste in sospeso:\r"
        "Anna Rossi (codice 7), carta 0042: credito precedente 10,00 euro, credito atteso 160,00 euro\r"
        "Luca D'Amico (codice 12), carta 0123: credito precedente 0,00 euro, credito atteso 1.000,05 euro\r"
        "\r"
        "Al prossimo \"Carica prepagato\" di ciascun socio inserire la sua carta: il programma ne leggerà il "
        "credito e registrerà la ricarica solo se la carta la riporta.");
    // Loading this form runs the start that reads the records.
    platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Information);
    EXPECT_EQ(dialogs.messages()[0].title, "Attenzione");
    // The counter line has no owner, so the start claimed no card device.
    EXPECT_EQ(cards::lineaBanco().proprietario(), cards::Dispositivo::Nessuno);
    // The records wait for their cards.
    QSqlQuery q = platform::exec(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)),
                                 "SELECT COUNT(*) FROM ricariche_sospese");
    ASSERT_TRUE(q.next());
    // Both rows remain: the notice neither deletes nor settles them.
    EXPECT_EQ(q.value(0).toInt(), 2);
}
