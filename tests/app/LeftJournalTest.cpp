#include "Fixture.h"
#include "app/DatabaseStart.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using app::FrmTrelossa;
using platform::Answer;

// A write cut short leaves its journal beside the database; the start plays back only a journal
// that can be the file's, keeping a copy of both first, and refuses any other without changing
// either file.

namespace {

const QString kRegisterName = QStringLiteral("RidevoRereruza.mdb");
constexpr int kMembers = 3000;

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeContent(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString journalOf(const QString& db) {
    return db + QStringLiteral("-journal");
}

// A register of `members` members with a payment each, written in `commits` units.
void makeRegister(const QString& db, int members, int commits, int pageSize = 0) {
    if (pageSize > 0) {
        {
            QSqlDatabase plain =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pagine"));
            plain.setDatabaseName(db);
            ASSERT_TRUE(plain.open());
            platform::exec(plain, QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
            platform::exec(plain, "CREATE TABLE primo (a)");
            platform::exec(plain, "DROP TABLE primo");
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pagine"));
    }
    {
        auto made = platform::openDatabase("registro", db, common::mainMigrations());
        const int each = members / commits;
        for (int c = 0; c < commits; ++c) {
            platform::Transaction unit(made);
            platform::exec(made,
                           "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome) "
                           "SELECT i, 'Rossi ' || i, 'Mario' FROM n",
                           {c * each + 1, (c + 1) * each});
            platform::exec(made,
                           "INSERT INTO Pagamenti_1 (Codice, Cognome, Data, Importo) "
                           "SELECT Codice, Cognome, '2024-03-01', 84 FROM Anagrafica WHERE CodiceVisivo > ?",
                           {c * each});
            unit.commit();
        }
    }
    platform::closeDatabase("registro");
}

// A write in a process of its own, killed before its commit: the statements run in one unit over a
// cache so small that their pages spill into the file, as a large write's do.
void killWriteMidway(const QString& db, const QStringList& statements) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("uccisa"));
        c.setDatabaseName(db);
        c.open();
        QSqlQuery q(c);
        q.exec(QStringLiteral("PRAGMA cache_size = 2"));
        q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString& statement : statements)
            q.exec(statement);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(QFileInfo(journalOf(db)).size(), 0);
}

// The journal of a write another connection holds open, taken as it stands; the write is then
// rolled back. `cacheSize` 2 spills the pages (the journal's header is then complete).
QByteArray journalOfHeldWrite(const QString& db, const QStringList& statements, int cacheSize) {
    QByteArray journal;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tenuta"));
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open());
        platform::exec(c, QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
        platform::exec(c, "BEGIN IMMEDIATE");
        for (const QString& statement : statements)
            platform::exec(c, statement);
        journal = contentOf(journalOf(db));
        platform::exec(c, "ROLLBACK");
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tenuta"));
    return journal;
}

QStringList statementsOf(const std::vector<platform::Migration>& migrations) {
    QStringList all;
    for (const auto& m : migrations)
        all << m.statements;
    return all;
}

// Rows counted on a read-only connection, which never plays a journal back; nothing when the file
// does not read.
std::optional<int> rowsOf(const QString& db, const QString& table) {
    platform::ReadOnlyConnection c(QStringLiteral("conta"), db);
    if (!c.open())
        return std::nullopt;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + platform::quotedName(table)) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool connectionOpen(const char* name) {
    const QString n = QString::fromLatin1(name);
    return QSqlDatabase::contains(n) && QSqlDatabase::database(n, false).isOpen();
}

// The start run as an ordinary user, where a folder's permissions hold (tests may run as root).
class OrdinaryUser {
public:
    explicit OrdinaryUser(const QString& tree, const QString& testFolder) {
        if (::geteuid() != 0)
            return;
        ::chmod(QFile::encodeName(testFolder).constData(), 0711);
        QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        m_ok = ::chown(QFile::encodeName(tree).constData(), kNobody, kNobody) == 0;
        while (it.hasNext())
            m_ok = ::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && m_ok;
        m_ok = m_ok && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        m_dropped = true;
    }
    ~OrdinaryUser() {
        if (m_dropped) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    bool ok() const { return m_ok; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_dropped = false;
    bool m_ok = true;
};

class LeftJournalTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        app::setEndProgramHandler([](int) {});
    }
    void TearDown() override {
        Fixture::TearDown();
        app::setEndProgramHandler(nullptr);
        app::releaseSingleStart();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
        common::resetImpostazioniProgramma();
    }

    // A new start in a program folder of its own, with the register in its folder "dati".
    QString caseFolder(const QString& name) {
        TearDown();
        dialogs.clear();
        SetUp();
        const QString dir = path(name);
        EXPECT_TRUE(QDir().mkpath(QDir(dir).filePath(QStringLiteral("dati"))));
        platform::setProgramFolder(dir);
        writeContent(common::settingsFilePath(), "[Server]\nDirDB=" + QDir(dir).filePath("dati").toUtf8() +
                                                     "\n[Impostazioni]\nOnLine=Si\n");
        return dir;
    }

    // A start after the last one, on the same program folder.
    void startAgain(const QString& dir) {
        TearDown();
        dialogs.clear();
        SetUp();
        platform::setProgramFolder(dir);
    }

    void expectNumberingQuestion() {
        dialogs.expectMessage(
            "Richiesta modifica numero inizio ricevute per l' anno in corso a 1. Ciò provocherà mancato "
            "utilizzo delle numerazioni da 1 a 0. Modifica confermata ? ",
            Answer::No);
    }

    FrmTrelossa* load() { return platform::Forms::load<FrmTrelossa>(FrmTrelossa::kName); }
};

} // namespace

TEST_F(LeftJournalTest, OnlyAJournalThatCanBeTheFilesOwnIsPlayedBack) {
    enum class Left {
        KilledWrite,          // a write on the register killed midway
        KilledRewrite,        // the same, a write that rewrites pages in place and changes no page 1
        Creation,             // the journal of a database being made, copied beside the register
        OtherRegister,        // the journal of a write on another register
        OtherRegisterGrowing, // the same, on a register with as many writes behind it (same change counter)
        OtherRegisterRewrite, // the same, a write that rewrites pages in place and changes no page 1
        LargerPages,          // the same, from a register with 8 KB pages
        BackupOverCrash,      // a crash's journal, then the register copied back from an older backup
        HeaderNeverCompleted, // the journal of a write caught before its first sync
        ReadOnlyFolder,       // a write killed midway, in a folder the user cannot write
        UndoneMaking,         // the making in place of an empty file killed midway
        ReportsMaking,        // the reports database's making in place killed midway
    };
    enum class Then { PlayedBack, Refused, RefusedUncopied, LeftAlone, Emptied, ReportsPlayedBack };
    using F = app::ForeignJournal;
    const struct {
        const char* name;
        Left left;
        Then then;
        F why; // for Refused
    } cases[] = {
        {"own write killed midway", Left::KilledWrite, Then::PlayedBack, {}},
        {"own rewrite killed midway", Left::KilledRewrite, Then::PlayedBack, {}},
        {"creation journal", Left::Creation, Then::Refused, F::Creation},
        {"another register's journal", Left::OtherRegister, Then::Refused, F::OtherVersion},
        {"another register growing", Left::OtherRegisterGrowing, Then::Refused, F::OtherVersion},
        {"another register rewritten", Left::OtherRegisterRewrite, Then::Refused, F::OtherVersion},
        {"larger pages", Left::LargerPages, Then::Refused, F::PageSize},
        {"backup over a crash", Left::BackupOverCrash, Then::Refused, F::OtherVersion},
        {"header never completed", Left::HeaderNeverCompleted, Then::LeftAlone, {}},
        {"read-only folder", Left::ReadOnlyFolder, Then::RefusedUncopied, {}},
        {"undone making", Left::UndoneMaking, Then::Emptied, {}},
        {"reports making killed", Left::ReportsMaking, Then::ReportsPlayedBack, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString data = QDir(dir).filePath(QStringLiteral("dati"));
        const QString db = QDir(data).filePath(kRegisterName);
        const QString reports = QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        // Writes that change page 1 (pages freed or taken are counted there) and one that rewrites
        // pages in place and leaves page 1 as it was until its commit.
        const QStringList spoil = {"UPDATE Anagrafica SET Cognome = hex(randomblob(40))",
                                   "DELETE FROM Pagamenti_1"};
        const QString grow =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Transiti (Codice, NumeroBadge) SELECT i, hex(randomblob(20)) FROM n";
        const QString rewrite = "UPDATE Anagrafica SET Nome = 'Luigi'";

        if (c.left == Left::UndoneMaking) {
            // An empty file written first, then the schema in one unit.
            {
                QSqlDatabase plain =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vuoto"));
                plain.setDatabaseName(db);
                ASSERT_TRUE(plain.open());
                platform::exec(plain, "CREATE TABLE primo (a)");
                platform::exec(plain, "DROP TABLE primo");
                plain.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("vuoto"));
            killWriteMidway(db, statementsOf(common::mainMigrations()));
        } else if (c.left == Left::BackupOverCrash) {
            makeRegister(db, kMembers, 3);
        } else {
            makeRegister(db, kMembers, 1);
        }
        const QByteArray backup = contentOf(db);
        switch (c.left) {
        case Left::KilledWrite:
        case Left::ReadOnlyFolder:
            killWriteMidway(db, spoil);
            break;
        case Left::KilledRewrite:
            killWriteMidway(db, {rewrite});
            break;
        case Left::Creation:
            writeContent(journalOf(db), journalOfHeldWrite(other, statementsOf(common::mainMigrations()), 2));
            break;
        case Left::OtherRegister:
            makeRegister(other, 500, 4); // its change counter ahead of the register's
            writeContent(journalOf(db), journalOfHeldWrite(other, spoil, 2));
            break;
        case Left::OtherRegisterGrowing:
            makeRegister(other, 500, 1);
            writeContent(journalOf(db), journalOfHeldWrite(other, {grow}, 2));
            break;
        case Left::OtherRegisterRewrite:
            makeRegister(other, 2000, 1);
            writeContent(journalOf(db), journalOfHeldWrite(other, {rewrite}, 2));
            break;
        case Left::LargerPages:
            makeRegister(other, 500, 1, 8192);
            writeContent(journalOf(db), journalOfHeldWrite(other, spoil, 2));
            break;
        case Left::BackupOverCrash: {
            {
                auto later = platform::openDatabase("dopo", db, common::mainMigrations());
                for (int i = 0; i < 5; ++i)
                    platform::exec(later, "UPDATE Anagrafica SET Nome = ? WHERE CodiceVisivo = ?",
                                   {"Luigi", i + 1});
            }
            platform::closeDatabase("dopo");
            killWriteMidway(db, spoil);
            writeContent(db, backup);
            break;
        }
        case Left::HeaderNeverCompleted:
            writeContent(journalOf(db),
                         journalOfHeldWrite(db, {"UPDATE Anagrafica SET Nome = 'x' WHERE Codice = 1"}, 2000));
            break;
        case Left::UndoneMaking:
            break;
        case Left::ReportsMaking:
            killWriteMidway(reports, statementsOf(common::reportsMigrations()));
            break;
        }
        const QString copy = app::journalCopyPath(db);
        const QString reportsCopy = app::journalCopyPath(reports);
        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        const QByteArray reportsFile = contentOf(reports);
        const QByteArray reportsJournal = contentOf(journalOf(reports));
        if (c.left != Left::HeaderNeverCompleted && c.left != Left::ReportsMaking) {
            ASSERT_NE(journal.left(1), QByteArray(1, '\0')); // a header the engine takes as complete
        }

        switch (c.then) {
        case Then::PlayedBack:
            dialogs.expectMessage(app::rolledBackMessage(db, copy));
            break;
        case Then::Refused:
            dialogs.expectMessage(
                app::unusableDatabaseMessage(db, app::foreignJournalReason(journalOf(db), c.why)));
            expectNumberingQuestion();
            break;
        case Then::RefusedUncopied:
            dialogs.expectMessage(app::unusableDatabaseMessage(
                db, app::uncopiedJournalReason(journalOf(db), copy,
                                               QString::fromLocal8Bit(std::strerror(EACCES)))));
            expectNumberingQuestion();
            break;
        case Then::Emptied:
            dialogs.expectMessage(app::unusableDatabaseMessage(db, app::emptiedRegisterReason(), copy));
            expectNumberingQuestion();
            break;
        case Then::ReportsPlayedBack:
            dialogs.expectMessage(app::rolledBackMessage(reports, reportsCopy));
            break;
        case Then::LeftAlone:
            break;
        }
        if (c.left == Left::ReadOnlyFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
            OrdinaryUser user(dir, folder.path());
            ASSERT_TRUE(user.ok());
            load();
        } else {
            load();
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        EXPECT_EQ(dialogs.pending(), 0);
        const bool refused =
            c.then == Then::Refused || c.then == Then::RefusedUncopied || c.then == Then::Emptied;
        EXPECT_EQ(connectionOpen(common::kMainConnection), !refused);

        if (c.then == Then::Refused || c.then == Then::RefusedUncopied) {
            // Neither file touched, no copy made; the journal taken away, every row is there.
            EXPECT_EQ(contentOf(db), file);
            EXPECT_EQ(contentOf(journalOf(db)), journal);
            EXPECT_FALSE(QFileInfo::exists(copy));
            if (c.then == Then::RefusedUncopied)
                continue; // the journal is the register's own: without it the file is half-written
            QFile::remove(journalOf(db));
            EXPECT_EQ(rowsOf(db, "Anagrafica"), kMembers);
            EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kMembers);
            continue;
        }
        if (c.then == Then::Emptied) {
            // Played back, so changed, and said so; not made into an empty register.
            EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
            EXPECT_EQ(contentOf(copy), file);
            EXPECT_EQ(contentOf(journalOf(copy)), journal);
            EXPECT_EQ(rowsOf(db, "Anagrafica"), std::nullopt);
            continue;
        }
        // The register holds every row as before the write cut short.
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        EXPECT_EQ(rowsOf(db, "Anagrafica"), kMembers);
        EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kMembers);
        platform::ReadOnlyConnection check(QStringLiteral("verifica"), db);
        ASSERT_TRUE(check.open());
        EXPECT_EQ(platform::scalar(check.db(), "SELECT count(*) FROM Anagrafica WHERE Cognome LIKE 'Rossi %'")
                      .toInt(),
                  kMembers);
        if (c.then == Then::PlayedBack) {
            // The copy is the file and its journal as found.
            EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
            EXPECT_EQ(contentOf(copy), file);
            EXPECT_EQ(contentOf(journalOf(copy)), journal);
        }
        if (c.then == Then::ReportsPlayedBack) {
            EXPECT_TRUE(connectionOpen(common::kReportsConnection));
            EXPECT_EQ(contentOf(reportsCopy), reportsFile);
            EXPECT_EQ(contentOf(journalOf(reportsCopy)), reportsJournal);
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
        if (c.then == Then::LeftAlone) {
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
        if (c.then == Then::PlayedBack || c.then == Then::ReportsPlayedBack) {
            // Told once: the next start says nothing.
            startAgain(dir);
            load();
            EXPECT_TRUE(dialogs.messages().empty());
        }
    }
}
