// A register damaged on disk where the start's check does not look: the members' card finds it when it
// loads, tells the operator and opens empty; the program stays up.
#include "FreshInstall.h"
#include "app/FrmTrelossa.h"
#include "common/DatabaseDamage.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/CardRules.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/IntegrityCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QtEndian>

namespace {

class DamagedRegisterTest : public FreshInstall {
protected:
    // A register of `members` members made with the program's schema, and settings that ask nothing at
    // the start.
    void makeRegister(int members) {
        writeFile(QString::fromLatin1(common::kSettingsFileName), "[Impostazioni]\nInizioRicevute=40\n");
        {
            auto db = platform::openDatabase("setup", registerPath(), common::mainMigrations());
            platform::exec(db, "UPDATE Varie SET InizioRicevute = 40, ultimaricevuta = '12/2024'");
            platform::Transaction unit(db);
            for (int i = 1; i <= members; ++i)
                platform::exec(db,
                               "INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, DataNascita, Indirizzo, "
                               "Citta, NumeroBadge) VALUES (?, ?, ?, '1990-04-12', 'Via Roma 1', 'Roma', ?)",
                               {i, QStringLiteral("Cognome%1").arg(i), QStringLiteral("Nome%1").arg(i),
                                QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))});
            unit.commit();
        }
        platform::closeDatabase("setup");
    }

    QString registerPath() const { return path(QString::fromLatin1(common::kMainDatabaseFileName)); }

    // The page holding the table's last rows, found by following the right-most child down from its
    // root; zeroed on disk as a failing disk leaves it.
    void zeroLastLeafPage(const QString& table) {
        qint64 page = 0;
        {
            auto db = platform::openDatabase("pagine", registerPath(), {});
            page = platform::scalar(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", {table})
                       .toLongLong();
        }
        platform::closeDatabase("pagine");
        QFile file(registerPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(100);
        const qint64 size = qFromBigEndian<quint16>(header.constData() + 16);
        const qint64 pageSize = size == 1 ? 65536 : size;
        for (;;) {
            ASSERT_GT(page, 0);
            const qint64 start = (page - 1) * pageSize;
            ASSERT_TRUE(file.seek(start + (page == 1 ? 100 : 0)));
            const QByteArray btree = file.read(12);
            ASSERT_EQ(btree.size(), 12);
            if (static_cast<quint8>(btree[0]) == 0x0D) { // a leaf of a table
                ASSERT_TRUE(file.seek(start));
                ASSERT_EQ(file.write(QByteArray(pageSize, '\0')), pageSize);
                return;
            }
            ASSERT_EQ(static_cast<quint8>(btree[0]), 0x05); // an interior page of a table
            page = qFromBigEndian<quint32>(btree.constData() + 8);
        }
    }
};

} // namespace

TEST_F(DamagedRegisterTest, TheCardToldOfTheDamageOpensEmptyAndTheProgramStaysUp) {
    makeRegister(400);
    zeroLastLeafPage(QStringLiteral("Anagrafica"));
    ASSERT_TRUE(platform::quickCheckProblem(registerPath()).has_value());

    dialogs.expectMessage(common::damagedDatabaseMessage(registerPath(), common::unreadablePartReason()));
    start();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(card->modo(), members::ModoScheda::Vuota);
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(), QString());

    // The card goes on: a new entry begun and given up reads the register again, and neither that
    // nor the background check of every page opens a second box on the same damage.
    press(card, "CmdIscrizione");
    ASSERT_EQ(card->modo(), members::ModoScheda::NuovoIscritto);
    press(card, "CmdIscrizione");
    EXPECT_EQ(card->modo(), members::ModoScheda::Vuota);
    auto* main = platform::Forms::find<app::FrmTrelossa>(app::FrmTrelossa::kName);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->integrityCheck(), nullptr);
    main->integrityCheck()->start();
    main->integrityCheck()->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages().size(), 1u);
}
