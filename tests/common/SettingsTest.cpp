/*
 * Tests how the settings file and the reader table become the global ImpostazioniProgramma.
 * LeggiPercorsiDB first fixes the database paths from the file. CaricaImpostazioni then reads each
 * key with its own conversion and default, loads the readers from the main database and derives
 * the polling interval, which it also hands to the receiver set with setPollingIntervalReceiver.
 * The fixture clears the settings and the receiver around every test, writes the file byte for
 * byte and builds the main database in the test folder.
 */
#include "common/Settings.h"
#include "Fixture.h"
#include "common/PasswordHash.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>

using common::ImpostazioniProgramma;

namespace {

// One row of Lettori as makeDatabase inserts it; the three checks default to false, so a row can
// be given by its first four values alone.
struct Reader {
    QVariant codice;
    int indirizzo;
    int applicazione;
    QString locazione;
    bool memoria = false;
    bool input = false;
    bool fasce = false;
};

class SettingsTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        common::resetImpostazioniProgramma();
        common::setPollingIntervalReceiver(nullptr);
    }
    // Both the settings and the receiver are cleared on entry and on exit. Dropping the receiver
    // matters: a test may install a lambda that captures one of its locals by reference, and a
    // later load would otherwise call it after that local is gone.
    void TearDown() override {
        common::setPollingIntervalReceiver(nullptr);
        common::resetImpostazioniProgramma();
        Fixture::TearDown();
    }

    // The bytes go out as given, so each test picks its own line endings.
    void writeIni(const QByteArray& content) {
        writeFile(QString::fromLatin1(common::kSettingsFileName), content);
    }

    // A main database in the program's folder holding these readers in this order.
    void makeDatabase(const std::vector<Reader>& readers) {
        {
            // The inner scope ends the database handle before the connection named settings-test
            // is closed, so no handle to it is still alive then.
            auto db = platform::openDatabase(QStringLiteral("settings-test"),
                                             path(QString::fromLatin1(common::kMainDatabaseFileName)),
                                             common::mainMigrations());
            // Rows go in in the order given, with Tipo always 'Orion' and the checks stored as 1
            // or 0; the loading tests expect that same order back, not an order by Codice.
            for (const auto& r : readers)
                platform::exec(
                    db,
                    QStringLiteral("INSERT INTO Lettori (Codice, Indirizzo, Applicazione, Tipo, Locazione, "
                                   "Controllo_memoria, Controllo_input, Controllo_fasce) "
                                   "VALUES (?, ?, ?, 'Orion', ?, ?, ?, ?)"),
                    {r.codice, r.indirizzo, r.applicazione, r.locazione, r.memoria ? 1 : 0, r.input ? 1 : 0,
                     r.fasce ? 1 : 0});
        }
        platform::closeDatabase(QStringLiteral("settings-test"));
    }

    // Paths are read first, as at program start, because the load opens the main database at the
    // path LeggiPercorsiDB sets; a later reload within a test may call CaricaImpostazioni alone
    // and reuse those paths.
    bool load(QString* error = nullptr) {
        common::LeggiPercorsiDB();
        return common::CaricaImpostazioni(error);
    }
};

// One key of the settings file, the value written (nullopt: no such key) and what it becomes.
struct KeyCase {
    const char* section;
    const char* key;
    std::optional<const char*> value;
    // Each case pulls its one field out as a QVariant, so cases of different types share one table
    // and compare by QVariant equality.
    std::function<QVariant(const common::Impostazioni&)> field;
    QVariant expected;
};

QVariant nomiNuovi(const common::Impostazioni& s) {
    return s.NomiNuovi;
}
QVariant chip(const common::Impostazioni& s) {
    return s.Chip;
}
QVariant onLine(const common::Impostazioni& s) {
    return s.OnLine;
}
QVariant stampa(const common::Impostazioni& s) {
    return s.Stamparicevuta;
}
QVariant tipoIscrizione(const common::Impostazioni& s) {
    return s.TipoIscrizione;
}
QVariant inizio(const common::Impostazioni& s) {
    return s.InizioRicevute;
}
QVariant tolleranza(const common::Impostazioni& s) {
    return s.GiorniTolleranza;
}
QVariant password(const common::Impostazioni& s) {
    // Text and flag in one value: "*****abc+" is a password set to *****abc, while a trailing "-"
    // means none was set.
    return s.PasswordOperatore + (s.PasswordImpostata ? "+" : "-");
}
QVariant serialeOnLine(const common::Impostazioni& s) {
    return s.SerialeOnLine;
}

// Opzioni flags compare the first four letters with vero, ignoring case, so Verona is true and VER
// or Verissimo is false. Chip and the magnetic keys take Si, SI and SIM but not si or sI. OnLine
// turns off only for No or NO, so a lowercase no keeps the default. Nome is padded on the left
// with * to eight characters or cut to eight, and ******** counts as no password. CodiceChip is
// trimmed and cut to four characters.
const KeyCase kKeyCases[] = {
    {"Opzioni", "NomiNuovi", "vero", nomiNuovi, true},
    {"Opzioni", "NomiNuovi", "Vero", nomiNuovi, true},
    {"Opzioni", "NomiNuovi", "VERO", nomiNuovi, true},
    {"Opzioni", "NomiNuovi", "Verona", nomiNuovi, true},
    {"Opzioni", "NomiNuovi", "VER", nomiNuovi, false},
    {"Opzioni", "NomiNuovi", std::nullopt, nomiNuovi, false},
    {"Opzioni", "RegistraRifiuti", "vero", [](const auto& s) { return QVariant(s.RegistraRifiuti); }, true},
    {"Opzioni", "Inattivi", "VERO", [](const auto& s) { return QVariant(s.Inattivi); }, true},
    {"Opzioni", "Arrotondamenti", "Vero", [](const auto& s) { return QVariant(s.Arrotondamenti); }, true},
    {"Opzioni", "TipoIscrizione", "fineanno", tipoIscrizione, 1},
    {"Opzioni", "TipoIscrizione", "FineAnnoSociale", tipoIscrizione, 0},
    {"Opzioni", "TipoIscrizione", "illimitata", tipoIscrizione, 3},
    {"Opzioni", "TipoIscrizione", "", tipoIscrizione, 2},
    {"Opzioni", "TipoIscrizione", "semestrale", tipoIscrizione, 2},
    {"Opzioni", "Stamparicevuta", "  mai  ", stampa, 1},
    {"Opzioni", "Stamparicevuta", "Sempre", stampa, 0},
    {"Opzioni", "Stamparicevuta", "Talvolta", stampa, 2},
    {"Opzioni", "Stamparicevuta", std::nullopt, stampa, 2},
    {"Opzioni", "Prepararicevuta", "MAI", [](const auto& s) { return QVariant(s.Prepararicevuta); }, 1},
    {"Opzioni", "Stamparicevutedifferita", "vero",
     [](const auto& s) { return QVariant(s.Stamparicevutedifferita); }, true},
    {"Opzioni", "Stamparicevutedifferita", "FALSO",
     [](const auto& s) { return QVariant(s.Stamparicevutedifferita); }, false},
    {"Opzioni", "Stamparicevutedifferita", "Verissimo",
     [](const auto& s) { return QVariant(s.Stamparicevutedifferita); }, false},
    {"Impostazioni", "CodiceChip", " 12AB99 ", [](const auto& s) { return QVariant(s.CodiceChip); }, "12AB"},
    {"Impostazioni", "SerialeOnLine", "3", serialeOnLine, 3},
    {"Impostazioni", "SerialeOnLine", "2.5", serialeOnLine, 2},
    {"Impostazioni", "SerialeOnLine", "3.5com", serialeOnLine, 4},
    {"Impostazioni", "SerialeOnLine", "COM2", serialeOnLine, 0},
    {"Impostazioni", "SerialeOnLine", "40000", serialeOnLine, 0},
    {"Impostazioni", "Seriale", "-2", [](const auto& s) { return QVariant(s.Seriale); }, -2},
    {"Impostazioni", "Chip", "SI", chip, true},
    {"Impostazioni", "Chip", "Si", chip, true},
    {"Impostazioni", "Chip", "si", chip, false},
    {"Impostazioni", "Chip", "SIM", chip, true},
    {"Impostazioni", "Chip", std::nullopt, chip, false},
    {"Impostazioni", "MagneticaStrisciata", "Si",
     [](const auto& s) { return QVariant(s.MagneticaStrisciata); }, true},
    {"Impostazioni", "MagneticaImbocco", "sI", [](const auto& s) { return QVariant(s.MagneticaImbocco); },
     false},
    {"Impostazioni", "OnLine", "no", onLine, true},
    {"Impostazioni", "OnLine", "No", onLine, false},
    {"Impostazioni", "OnLine", "NO", onLine, false},
    {"Impostazioni", "OnLine", "Si", onLine, true},
    {"Impostazioni", "OnLine", std::nullopt, onLine, true},
    {"Impostazioni", "Nome", "abc", password, "*****abc+"},
    {"Impostazioni", "Nome", "abcdefghijk", password, "abcdefgh+"},
    {"Impostazioni", "Nome", "********", password, "********-"},
    {"Impostazioni", "Nome", std::nullopt, password, "********-"},
    {"Impostazioni", "Foto", " /srv/foto ", [](const auto& s) { return QVariant(s.Foto); }, "/srv/foto"},
    {"Impostazioni", "GiorniTolleranza", "123456", tolleranza, 1234},
    {"Impostazioni", "GiorniTolleranza", "-5", tolleranza, 0},
    {"Impostazioni", "GiorniTolleranza", std::nullopt, tolleranza, 0},
    {"Impostazioni", "InizioRicevute", "0", inizio, 1},
    {"Impostazioni", "InizioRicevute", "-5", inizio, 1},
    {"Impostazioni", "InizioRicevute", std::nullopt, inizio, 1},
    {"Impostazioni", "InizioRicevute", "12abc", inizio, 12},
    {"Impostazioni", "InizioRicevute", "2.5", inizio, 2},
    {"Impostazioni", "InizioRicevute", "99999", inizio, 1},
};

} // namespace

TEST_F(SettingsTest, EachKeyConvertsAsItsRowSays) {
    makeDatabase({});
    for (const auto& c : kKeyCases) {
        const QString label = QStringLiteral("[%1] %2=%3")
                                  .arg(QLatin1String(c.section), QLatin1String(c.key),
                                       c.value ? QString::fromUtf8(*c.value) : QStringLiteral("<missing>"));
        // Each pass writes a whole new file of one section with CRLF endings, so no earlier row's
        // key is left behind.
        QByteArray ini = QByteArray("[") + c.section + "]\r\n";
        if (c.value)
            ini += QByteArray(c.key) + "=" + *c.value + "\r\n";
        writeIni(ini);
        common::resetImpostazioniProgramma();
        ASSERT_TRUE(load()) << label.toStdString();
        EXPECT_EQ(c.field(ImpostazioniProgramma), c.expected) << label.toStdString();
    }
}

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    makeDatabase({});
    ASSERT_TRUE(load());
    const auto& s = ImpostazioniProgramma;
    // With no settings file, DirDB falls back to the program's folder, which is the fixture's
    // folder here, and Foto takes the same folder.
    EXPECT_EQ(s.DirDB, folder.path());
    EXPECT_EQ(s.PercorsoDBPrincipale, QDir(folder.path()).filePath("RidevoRereruza.mdb"));
    EXPECT_EQ(s.PercorsoDBReport, QDir(folder.path()).filePath("ReportsRidevoRereruza.mdb"));
    EXPECT_FALSE(s.NomiNuovi || s.RegistraRifiuti || s.Inattivi || s.Arrotondamenti ||
                 s.Stamparicevutedifferita);
    EXPECT_EQ(s.TipoIscrizione, 2);
    EXPECT_EQ(s.Stamparicevuta, 2);
    EXPECT_EQ(s.Prepararicevuta, 2);
    EXPECT_EQ(s.CodiceChip, "");
    EXPECT_FALSE(s.Chip || s.MagneticaStrisciata || s.MagneticaImbocco || s.BadgeQuattroCifre);
    EXPECT_TRUE(s.OnLine);
    EXPECT_EQ(s.PasswordOperatore, "********");
    EXPECT_FALSE(s.PasswordImpostata);
    EXPECT_EQ(s.Foto, folder.path());
    EXPECT_EQ(s.InizioRicevute, 1);
    EXPECT_EQ(s.NumeroLettori, 0);
    EXPECT_EQ(common::pollingInterval(), 0);
}

TEST_F(SettingsTest, DirDbNamesTheMainDatabaseFolder) {
    const QString other = QDir(folder.path()).filePath("dati");
    writeIni("[Server]\nDirDB=" + other.toUtf8() + "\n");
    // Only the paths are computed here: no database exists, and LeggiPercorsiDB alone does not
    // need one.
    common::LeggiPercorsiDB();
    EXPECT_EQ(ImpostazioniProgramma.PercorsoDBPrincipale, QDir(other).filePath("RidevoRereruza.mdb"));
    // The reports database stays in the program's folder.
    EXPECT_EQ(ImpostazioniProgramma.PercorsoDBReport,
              QDir(folder.path()).filePath("ReportsRidevoRereruza.mdb"));
}

// A key that cannot be taken must not leave the keys after it unread.
TEST_F(SettingsTest, AnOversizedNumberTakesItsDefaultAndTheLaterKeysAreStillRead) {
    makeDatabase({});
    writeIni("[Impostazioni]\nSerialeOnLine=99999\nSeriale=2\nChip=Si\nNome=abc\nInizioRicevute=70000\n");
    // A non-zero start shows that the oversized 99999 writes the default 0, rather than leaving
    // the field as it was.
    ImpostazioniProgramma.SerialeOnLine = 5;
    ASSERT_TRUE(load());
    EXPECT_EQ(ImpostazioniProgramma.SerialeOnLine, 0);
    EXPECT_EQ(ImpostazioniProgramma.Seriale, 2);
    EXPECT_TRUE(ImpostazioniProgramma.Chip);
    EXPECT_TRUE(ImpostazioniProgramma.PasswordImpostata);
    EXPECT_EQ(ImpostazioniProgramma.PasswordOperatore, "*****abc");
    EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, 1);
}

// Cut to eight characters a hash would match no password and lock the operator out of the reports.
TEST_F(SettingsTest, APasswordHashIsKeptWholeAtEveryLoad) {
    makeDatabase({});
    const QString hash = common::hashPassword(QStringLiteral("*****abc"), 3);
    // The blanks around the hash are trimmed, but the hash, far longer than eight characters, is
    // neither cut nor padded.
    writeIni("[Impostazioni]\nNome=  " + hash.toLatin1() + "  \n");
    for (int reload = 0; reload < 2; ++reload) {
        ASSERT_TRUE(load());
        EXPECT_EQ(ImpostazioniProgramma.PasswordOperatore, hash);
        EXPECT_TRUE(ImpostazioniProgramma.PasswordImpostata);
    }
    // A value that only looks like one is an older clear value, read as always.
    writeIni("[Impostazioni]\nNome=pbkdf2-sha256$broken\n");
    ASSERT_TRUE(load());
    // Not being a whole hash, it is cut to its first eight characters, like the Nome rows of the
    // table.
    EXPECT_EQ(ImpostazioniProgramma.PasswordOperatore, "pbkdf2-s");
}

TEST_F(SettingsTest, ReaderTableLoadsInStoredOrderAndSetsThePollingInterval) {
    // The rows have Codice 5, 1 and 9, in that order: ElencoLettori counts from 1 in stored order,
    // so entry 1 holds Codice 5.
    makeDatabase({{5, 3, 1234, "ingresso", true, false, true},
                  {1, 12, 987654, "palestra", false, true, false},
                  {9, 7, 0, "piscina"}});
    writeIni("[Impostazioni]\nPolling=100\n");
    int received = -1;
    common::setPollingIntervalReceiver([&](int ms) { received = ms; });
    ASSERT_TRUE(load());

    const auto& s = ImpostazioniProgramma;
    ASSERT_EQ(s.NumeroLettori, 3);
    // Indirizzo is zero-padded to two digits and Applicazione to six, so 3 becomes 03, 1234
    // becomes 001234 and 0 becomes 000000.
    EXPECT_EQ(s.ElencoLettori[1].Indirizzo, "03");
    EXPECT_EQ(s.ElencoLettori[2].Indirizzo, "12");
    EXPECT_EQ(s.ElencoLettori[3].Indirizzo, "07");
    EXPECT_EQ(s.ElencoLettori[1].Applicazione, "001234");
    EXPECT_EQ(s.ElencoLettori[2].Applicazione, "987654");
    EXPECT_EQ(s.ElencoLettori[3].Applicazione, "000000");
    EXPECT_EQ(s.ElencoLettori[1].Codice, 5);
    EXPECT_EQ(s.ElencoLettori[2].Codice, 1);
    EXPECT_EQ(s.ElencoLettori[1].Tipo, "Orion");
    EXPECT_EQ(s.ElencoLettori[3].Locazione, "piscina");
    EXPECT_TRUE(s.ElencoLettori[1].Controllo_memoria);
    EXPECT_FALSE(s.ElencoLettori[1].Controllo_input);
    EXPECT_TRUE(s.ElencoLettori[1].Controllo_fasce);
    EXPECT_TRUE(s.ElencoLettori[2].Controllo_input);
    // With Polling=100, three readers give 333, and the two readers of the failed-load test give
    // 500: more readers give a shorter interval.
    EXPECT_EQ(common::pollingInterval(), 333);
    EXPECT_EQ(received, 333);
}

TEST_F(SettingsTest, PollingIntervalWithoutReadersAndOutOfRange) {
    makeDatabase({});
    // Without readers, 2 gives 2000 and 1.5 rounds to 2, also giving 2000. A value of 100 stops at
    // 65535, while 0, a non-number or a negative gives 0.
    const struct {
        const char* polling;
        int interval;
    } cases[] = {{"2", 2000}, {"0", 0}, {"abc", 0}, {"1.5", 2000}, {"100", 65535}, {"-3", 0}};
    for (const auto& c : cases) {
        writeIni(QByteArray("[Impostazioni]\nPolling=") + c.polling + "\n");
        ASSERT_TRUE(load());
        EXPECT_EQ(common::pollingInterval(), c.interval) << c.polling;
    }
}

TEST_F(SettingsTest, ThirtyThirdReaderIsLeftOut) {
    std::vector<Reader> readers;
    for (int i = 1; i <= 33; ++i)
        readers.push_back({i, i, i, QStringLiteral("l%1").arg(i)});
    makeDatabase(readers);
    ASSERT_TRUE(load());
    // Only the first 32 rows are kept, so the list runs from entry 1 to entry 32 and row l33 is
    // dropped.
    EXPECT_EQ(ImpostazioniProgramma.NumeroLettori, 32);
    EXPECT_EQ(ImpostazioniProgramma.ElencoLettori[32].Locazione, "l32");
}

// A reader table that cannot be read whole leaves the previous list, its count and the interval.
TEST_F(SettingsTest, FailedReaderLoadKeepsThePreviousList) {
    makeDatabase({{1, 3, 1, "a"}, {2, 4, 2, "b"}});
    writeIni("[Impostazioni]\nPolling=100\n");
    ASSERT_TRUE(load());
    ASSERT_EQ(ImpostazioniProgramma.NumeroLettori, 2);
    ASSERT_EQ(common::pollingInterval(), 500);

    // A later row that cannot be converted: the rows before it must not be half-applied.
    {
        auto db =
            platform::openDatabase("settings-test", path("RidevoRereruza.mdb"), common::mainMigrations());
        platform::exec(db, "DELETE FROM Lettori");
        platform::exec(db, "INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES (7, 9, 'nuovo')");
        // The column takes the text 'sette' at insert, so the failure comes only when the load
        // converts this row, after the good row before it.
        platform::exec(db,
                       "INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES ('sette', 10, 'rotto')");
    }
    platform::closeDatabase("settings-test");
    QString error;
    // The reload uses the paths kept from the first load; it fails with an error text and leaves
    // both earlier readers and the interval of 500 in place.
    EXPECT_FALSE(common::CaricaImpostazioni(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ImpostazioniProgramma.NumeroLettori, 2);
    EXPECT_EQ(ImpostazioniProgramma.ElencoLettori[1].Locazione, "a");
    EXPECT_EQ(common::pollingInterval(), 500);

    // No table Lettori at all.
    {
        auto db =
            platform::openDatabase("settings-test", path("RidevoRereruza.mdb"), common::mainMigrations());
        platform::exec(db, "DROP TABLE Lettori");
    }
    platform::closeDatabase("settings-test");
    EXPECT_FALSE(common::CaricaImpostazioni());
    EXPECT_EQ(ImpostazioniProgramma.NumeroLettori, 2);
}

TEST_F(SettingsTest, MissingDatabaseFailsWithoutCreatingOne) {
    writeIni("[Impostazioni]\nChip=Si\n");
    // No makeDatabase was called, so the load fails for want of a main database.
    EXPECT_FALSE(load());
    EXPECT_TRUE(ImpostazioniProgramma.Chip); // the keys were read all the same
    EXPECT_FALSE(QFile::exists(path("RidevoRereruza.mdb")));
}

// In-memory changes since the last read are lost at a reload: the file's values come back.
TEST_F(SettingsTest, ReloadReturnsLineModeAndFirstReceiptNumberToTheFile) {
    makeDatabase({});
    writeIni("[Impostazioni]\nOnLine=No\nInizioRicevute=100\n");
    ASSERT_TRUE(load());
    ImpostazioniProgramma.OnLine = true;
    ImpostazioniProgramma.InizioRicevute = 1;
    ASSERT_TRUE(common::CaricaImpostazioni());
    EXPECT_FALSE(ImpostazioniProgramma.OnLine);
    EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, 100);
}

TEST_F(SettingsTest, RemovableDiskForcesStandAlone) {
    makeDatabase({});
    // Set before the load, the removable disk turns OnLine off, although with no file it would
    // default to on.
    ImpostazioniProgramma.DiscoMobilePresente = true;
    ASSERT_TRUE(load());
    EXPECT_FALSE(ImpostazioniProgramma.OnLine);
}

TEST_F(SettingsTest, WritesKeepTheRestOfTheFile) {
    // A comment line, a second section and CRLF endings, all of which the single-key writes below
    // must leave as they are.
    writeIni("; gestione\r\n[Opzioni]\r\nNomiNuovi=Vero\r\n[Impostazioni]\r\nOnLine=Si\r\nPolling=5\r\n");
    ASSERT_TRUE(common::writeOnLineSetting(false));
    ASSERT_TRUE(common::writeOperatorPasswordSetting("abc"));
    ASSERT_TRUE(common::writeChipCodeSetting("2301"));
    platform::ProfileFile ini(common::settingsFilePath());
    // OnLine false is stored as No and true as Si, the words the loader accepts.
    EXPECT_EQ(ini.read("Impostazioni", "OnLine"), "No");
    EXPECT_EQ(ini.read("Impostazioni", "Nome"), "abc");
    EXPECT_EQ(ini.read("Impostazioni", "CodiceChip"), "2301");
    EXPECT_EQ(ini.read("Impostazioni", "Polling"), "5");
    EXPECT_EQ(ini.read("Opzioni", "NomiNuovi"), "Vero");
    ASSERT_TRUE(common::writeOnLineSetting(true));
    // The ProfileFile opened earlier still reads the newer value, so its reads see later writes.
    EXPECT_EQ(ini.read("Impostazioni", "OnLine"), "Si");
}

TEST(SettingsText, LeadingNumberAndRounding) {
    using namespace common::settings_text;
    // leadingNumber takes an optional sign, digits and one decimal point, and stops at the first
    // other character: 1.25.3 gives 1.25 and 1e3 gives 1, because no exponent is read; text with
    // no digits gives 0.
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"12abc", 12},    {"-5", -5}, {"+7x", 7}, {".5", 0.5}, {"3.", 3},
                   {"1.25.3", 1.25}, {"abc", 0}, {"", 0},    {"-", 0},    {"1e3", 1}};
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(n.text)), n.value) << n.text;
    // Ties go to the even neighbour, negatives included, while anything past the half, such as
    // 2.51, rounds up.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(1.5), 2);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(2.51), 3);
}
