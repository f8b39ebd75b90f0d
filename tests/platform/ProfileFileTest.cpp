#include "platform/ProfileFile.h"
#include "FileSizeLimit.h"
#include "Fixture.h"

#include <QFile>

using platform::ProfileFile;

class ProfileFileTest : public Fixture {
protected:
    QByteArray content(const QString& fileName) const {
        QFile f(path(fileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ProfileFileTest, ReadsIgnoringCaseBlanksAndQuotes) {
    writeFile("s.ini", "; settings\r\n"
                       "[Opzioni]\r\n"
                       "NomiNuovi = Vero  \r\n"
                       "[Impostazioni]\r\n"
                       "  Polling=  12\r\n"
                       "Nome=\"  abc \"\r\n"
                       "Vuoto=\r\n"
                       ";Seriale=5\r\n"
                       "Seriale=3\r\n"
                       "Seriale=4\r\n"
                       "Citt\xe0=perch\xe9\r\n"); // 8-bit text
    const ProfileFile ini(path("s.ini"));
    struct Case {
        const char* section;
        QString key;
        QString expected;
    };
    const Case cases[] = {
        {"opzioni", "NOMINUOVI", "Vero"},
        {"IMPOSTAZIONI", "polling", "12"},
        {"Impostazioni", "Nome", "  abc "},
        {"Impostazioni", "Vuoto", ""},
        {"Impostazioni", "Seriale", "3"}, // the first of two keys, the commented one skipped
        {"Impostazioni", QString::fromUtf8("CITTÀ"), QString::fromUtf8("perché")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.read(c.section, c.key, "def"), c.expected) << c.section << " " << c.key.toStdString();
}

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    writeFile("s.ini", "[Server]\nDirDB=C:\\dati\n");
    EXPECT_EQ(ProfileFile(path("none.ini")).read("Server", "DirDB", "def"), "def");
    const ProfileFile ini(path("s.ini"));
    EXPECT_EQ(ini.read("Altro", "DirDB", "def"), "def");
    EXPECT_EQ(ini.read("Server", "Altro", "def"), "def");
    EXPECT_EQ(ini.read("Server", "Altro"), "");
    // A key of another section is not found in this one.
    writeFile("t.ini", "[A]\nk=1\n[B]\nj=2\n");
    EXPECT_EQ(ProfileFile(path("t.ini")).read("B", "k", "def"), "def");
}

TEST_F(ProfileFileTest, LongValueIsCutTo255Characters) {
    const QByteArray longValue(300, 'x');
    writeFile("s.ini", "[S]\nk=" + longValue + "\n");
    EXPECT_EQ(ProfileFile(path("s.ini")).read("S", "k"), QString(255, u'x'));
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherByte) {
    const QByteArray before = "; header comment\r\n"
                              "\r\n"
                              "[Estranea]\r\n"
                              "; a comment of its own\r\n"
                              "Chiave=valore ; not a comment here\r\n"
                              "\r\n"
                              "[Impostazioni]\r\n"
                              "OnLine = Si\r\n"
                              "Sconosciuta=1\r\n"
                              "\r\n"
                              "[Coda]\n"
                              "x=y";
    writeFile("s.ini", before);
    ProfileFile ini(path("s.ini"));
    ASSERT_TRUE(ini.write("IMPOSTAZIONI", "online", "No"));
    QByteArray expected = before;
    expected.replace("OnLine = Si", "OnLine=No");
    EXPECT_EQ(content("s.ini"), expected);
    EXPECT_EQ(ini.read("Impostazioni", "OnLine"), "No");
}

TEST_F(ProfileFileTest, WriteCreatesFileSectionAndKey) {
    ProfileFile ini(path("nuovo.ini"));
    ASSERT_TRUE(ini.write("Impostazioni", "CodiceChip", "AB12"));
    EXPECT_EQ(content("nuovo.ini"), "[Impostazioni]\r\nCodiceChip=AB12\r\n");

    // A missing key goes at the end of its section, before the blank line that closes it; a
    // missing section goes at the end, with the file's own line ends.
    writeFile("lf.ini", "[A]\nk=1\n\n; about B\n[B]\nj=2");
    ProfileFile lf(path("lf.ini"));
    ASSERT_TRUE(lf.write("a", "Nome", "***abcde"));
    ASSERT_TRUE(lf.write("C", "z", "3"));
    ASSERT_TRUE(lf.write("B", "w", "4"));
    EXPECT_EQ(content("lf.ini"), "[A]\nk=1\nNome=***abcde\n\n; about B\n[B]\nj=2\nw=4\n\n[C]\nz=3\n");
}

TEST_F(ProfileFileTest, WriteRoundTripsAccentedTextAsEightBit) {
    ProfileFile ini(path("s.ini"));
    const QString value = QString::fromUtf8("Città è già");
    ASSERT_TRUE(ini.write("S", "k", value));
    EXPECT_EQ(content("s.ini"), "[S]\r\nk=Citt\xe0 \xe8 gi\xe0\r\n");
    EXPECT_EQ(ini.read("S", "k"), value);
}

TEST_F(ProfileFileTest, WriteRefusesTextThatWouldBreakTheFile) {
    writeFile("s.ini", "[S]\r\nk=1\r\n");
    ProfileFile ini(path("s.ini"));
    EXPECT_FALSE(ini.write("S", "k", "1\r\n[Altro]"));
    EXPECT_FALSE(ini.write("S", "a=b", "1"));
    EXPECT_FALSE(ini.write("S]", "k", "1"));
    EXPECT_FALSE(ini.write("", "k", "1"));
    EXPECT_EQ(content("s.ini"), "[S]\r\nk=1\r\n");
}

// The file's encoding is found from its bytes; a write puts it back the same way.
TEST_F(ProfileFileTest, EncodingIsTakenFromTheBytesAndKeptByAWrite) {
    const QString euro = QString::fromUtf8("€");
    const struct {
        const char* name;
        QByteArray before;
        QString read;     // value of [S] k
        QByteArray after; // the file once [S] n = "€ à" is written
    } cases[] = {
        {"utf-8 with a mark", "\xEF\xBB\xBF[S]\r\nk=d\xC3\xA0ti\r\n", QString::fromUtf8("dàti"),
         "\xEF\xBB\xBF[S]\r\nk=d\xC3\xA0ti\r\nn=\xE2\x82\xAC \xC3\xA0\r\n"},
        {"utf-8 without a mark", "[S]\nk=d\xC3\xA0ti\n", QString::fromUtf8("dàti"),
         "[S]\nk=d\xC3\xA0ti\nn=\xE2\x82\xAC \xC3\xA0\n"},
        {"windows-1252", "[S]\r\nk=\x80 5\r\n", euro + " 5", "[S]\r\nk=\x80 5\r\nn=\x80 \xE0\r\n"},
        {"plain ascii", "[S]\r\nk=x\r\n", "x", "[S]\r\nk=x\r\nn=\x80 \xE0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("s.ini", c.before);
        ProfileFile ini(path("s.ini"));
        EXPECT_EQ(ini.read("S", "k"), c.read);
        ASSERT_TRUE(ini.write("S", "n", euro + QString::fromUtf8(" à")));
        EXPECT_EQ(content("s.ini"), c.after);
        EXPECT_EQ(ini.read("S", "n"), euro + QString::fromUtf8(" à"));
    }
}

// Each line is decoded on its own, so the program's write of one key never changes how another
// line reads, neither at once nor at the next start (a file read as a whole took one encoding for
// all, and a write removing its only 8-bit byte switched every other line to UTF-8).
TEST_F(ProfileFileTest, EachLineReadsTheSameBeforeAndAfterAWriteOfAnother) {
    const QString citta = QString::fromUtf8("C:\\Città");
    const struct {
        const char* name;
        QByteArray before;
        const char* key; // read before and after the write of OnLine
        QString read;
    } cases[] = {
        {"utf-8 line, the only 8-bit byte on the line written",
         "[Impostazioni]\r\nFoto=C:\\Citt\xC3\xA0\r\nOnLine=S\xEC\r\n", "Foto", citta},
        {"8-bit line beside a utf-8 one",
         "[Impostazioni]\r\nFoto=C:\\Citt\xE0\r\nA=\xC3\xA8\r\nOnLine=Si\r\n", "Foto", citta},
        {"utf-8 line beside an 8-bit one",
         "[Impostazioni]\r\nFoto=C:\\Citt\xC3\xA0\r\nA=\xE8\r\nOnLine=Si\r\n", "Foto", citta},
        {"8-bit key name beside a utf-8 line", "[Impostazioni]\nCitt\xE0=1\nPerch\xC3\xA9=2\nOnLine=Si\n",
         "CITTÀ", "1"},
        {"utf-8 key name beside an 8-bit line", "[Impostazioni]\nCitt\xE0=1\nPerch\xC3\xA9=2\nOnLine=Si\n",
         "perché", "2"},
        {"marked file with an 8-bit line",
         "\xEF\xBB\xBF[Impostazioni]\nFoto=C:\\Citt\xE0\nOnLine=S\xC3\xAC\n", "Foto", citta},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("s.ini", c.before);
        ProfileFile ini(path("s.ini"));
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(ini.read("Impostazioni", key), c.read);
        ASSERT_TRUE(ini.write("Impostazioni", "OnLine", "No"));
        EXPECT_EQ(ini.read("Impostazioni", key), c.read);
        EXPECT_EQ(platform::ProfileContents::load(path("s.ini")).value("Impostazioni", key), c.read);
        // Only the line written changed.
        const QByteArray after = content("s.ini");
        const qsizetype at = c.before.indexOf("OnLine=");
        const qsizetype end = c.before.indexOf('\n', at);
        QByteArray expected = c.before;
        expected.replace(at, end - at, c.before.mid(end - 1, 1) == "\r" ? "OnLine=No\r" : "OnLine=No");
        EXPECT_EQ(after, expected);
    }
}

TEST_F(ProfileFileTest, ValueTheEncodingCannotHoldIsRefusedAndReported) {
    const QByteArray before = "[S]\r\nk=\x80\r\n";
    writeFile("s.ini", before);
    ProfileFile ini(path("s.ini"));
    QString error;
    EXPECT_FALSE(ini.write("S", "n", QString::fromUtf8("Ωmega"), &error));
    EXPECT_TRUE(error.contains("\"n\"")) << error.toStdString();
    EXPECT_EQ(content("s.ini"), before); // nothing stored, no "?" in its place
}

TEST_F(ProfileFileTest, BlanksAroundNamesNeverMakeADuplicateSection) {
    writeFile("s.ini", "[ Impostazioni ]\r\nOnLine=Si\r\n");
    ProfileFile ini(path("s.ini"));
    ASSERT_TRUE(ini.write(" impostazioni ", " online ", "No"));
    ASSERT_TRUE(ini.write("Impostazioni", "Nome", "abc"));
    EXPECT_EQ(content("s.ini"), "[ Impostazioni ]\r\nOnLine=No\r\nNome=abc\r\n");
    EXPECT_EQ(ini.read("  IMPOSTAZIONI", "OnLine  "), "No");
}

// A loader reads the file once and asks it many keys; the first section of a name is the one read.
TEST_F(ProfileFileTest, ContentsReadOnceAnswerEveryKey) {
    writeFile("s.ini", "[A]\nk=1\n[B]\nk=2\nj = 3\n[a]\nk=9\nz=9\n");
    const auto contents = platform::ProfileContents::load(path("s.ini"));
    EXPECT_TRUE(contents.exists());
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {{"A", "k", "1"}, {"b", "K", "2"}, {"B", "j", "3"}, {"A", "z", "def"}, {"C", "k", "def"}};
    for (const auto& c : cases)
        EXPECT_EQ(contents.value(c.section, c.key, "def"), c.expected) << c.section << "." << c.key;
    EXPECT_FALSE(platform::ProfileContents::load(path("none.ini")).exists());
    // Lines ended by a carriage return alone, and a last line without an end.
    writeFile("cr.ini", "[A]\rk=1\r\r[B]\r\nj=2");
    const auto cr = platform::ProfileContents::load(path("cr.ini"));
    EXPECT_EQ(cr.value("A", "k"), "1");
    EXPECT_EQ(cr.value("B", "j"), "2");
}

// The writer finds sections and keys as the reader does: a line that only looks like a header to
// an eye (a no-break space or a byte-order mark before its "[") is none to either of them, so a
// write lands where the next read looks and the value written is the value read.
TEST_F(ProfileFileTest, AWriteGoesWhereTheReaderLooks) {
    const struct {
        const char* name;
        QByteArray before;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"no-break space before the header, 8-bit", "\xA0[Impostazioni]\r\nOnLine=Si\r\n", "OnLine", "No",
         "\xA0[Impostazioni]\r\nOnLine=Si\r\n\r\n[Impostazioni]\r\nOnLine=No\r\n"},
        {"no-break space before the header, utf-8",
         "[A]\nx=\xC3\xA8\n\xC2\xA0[Impostazioni]\nCodiceChip=AB12\n", "CodiceChip", "C904",
         "[A]\nx=\xC3\xA8\n\xC2\xA0[Impostazioni]\nCodiceChip=AB12\n\n[Impostazioni]\nCodiceChip=C904\n"},
        {"byte-order mark before a later header", "[A]\r\nx=1\r\n\xEF\xBB\xBF[Impostazioni]\r\nOnLine=Si\r\n",
         "OnLine", "No",
         "[A]\r\nx=1\r\n\xEF\xBB\xBF[Impostazioni]\r\nOnLine=Si\r\n\r\n[Impostazioni]\r\nOnLine=No\r\n"},
        {"byte-order mark before a key, which names it all the same",
         "[Impostazioni]\r\n\xEF\xBB\xBFOnLine=Si\r\n", "OnLine", "No", "[Impostazioni]\r\nOnLine=No\r\n"},
        {"no-break space before another header inside the section",
         "[Impostazioni]\r\nA=1\r\n\xA0[Altro]\r\nCodiceChip=AB12\r\n", "CodiceChip", "C904",
         "[Impostazioni]\r\nA=1\r\n\xA0[Altro]\r\nCodiceChip=C904\r\n"},
        {"the mark of a file that has one", "\xEF\xBB\xBF[Impostazioni]\nOnLine=Si\n", "OnLine", "No",
         "\xEF\xBB\xBF[Impostazioni]\nOnLine=No\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("s.ini", c.before);
        ProfileFile ini(path("s.ini"));
        QString error;
        ASSERT_TRUE(ini.write("Impostazioni", c.key, c.value, &error)) << error.toStdString();
        EXPECT_EQ(ini.read("Impostazioni", c.key), c.value);
        EXPECT_EQ(content("s.ini"), c.after);
    }
}

TEST_F(ProfileFileTest, AValueThatWouldReadBackOtherwiseIsRefused) {
    const QByteArray before = "[S]\r\nk=1\r\n";
    const QString refused[] = {" x", "x\t", QString::fromUtf8("\xC2\xA0x"), "\"x\"", QString(256, u'x')};
    for (const QString& value : refused) {
        writeFile("s.ini", before);
        ProfileFile ini(path("s.ini"));
        QString error;
        EXPECT_FALSE(ini.write("S", "k", value, &error)) << value.toStdString();
        EXPECT_TRUE(error.contains("\"k\"")) << error.toStdString();
        EXPECT_FALSE(ini.write("S", "n", value)) << value.toStdString();
        EXPECT_EQ(content("s.ini"), before) << value.toStdString();
    }
    // What reads back as written is written: inner blanks, one quote, 255 characters.
    for (const QString& value : {QString("a  b"), QString("\"x"), QString(255, u'x')}) {
        ProfileFile ini(path("s.ini"));
        ASSERT_TRUE(ini.write("S", "k", value)) << value.toStdString();
        EXPECT_EQ(ini.read("S", "k"), value);
    }
}

// A disk that fills during the write: the write fails and the file is left as it was.
TEST_F(ProfileFileTest, AWriteCutShortLeavesTheFileAsItWas) {
    const QByteArray before = "[Impostazioni]\r\nFoto=" + QByteArray(200, 'x') + "\r\nOnLine=Si\r\n";
    writeFile("s.ini", before);
    ProfileFile ini(path("s.ini"));
    QString error;
    {
        const FileSizeLimit full(64);
        ASSERT_TRUE(full.set());
        EXPECT_FALSE(ini.write("Impostazioni", "OnLine", "No", &error));
    }
    EXPECT_EQ(error, "Impossibile scrivere il file delle impostazioni " + path("s.ini") + ".");
    EXPECT_EQ(content("s.ini"), before);
}
