/*
 * Tests the common helpers on the Fixture, whose sound history and fixed clock (standing at
 * 15/03/2024) let them check beeps, waits and today's date. They cover the digit and amount key
 * filters, called directly and installed on boxes that get typed, pasted and time-stamped keys,
 * then amount and date reading and writing, apostrophe doubling, base conversion with its error
 * numbers, record copies between QSqlRecords and between DataControls, window centring and on-top
 * mode, and tones. digita() types through the amount filter one key at a time. RecordCopyTest
 * opens its own database with two tables sharing some field names.
 */
#include "common/Helpers.h"
#include "ErrorNumber.h"
#include "Fixture.h"
#include "WindowKeys.h"
#include "platform/Sound.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

using namespace common;
using platform::SoundEvent;

class HelpersTest : public Fixture {};

// ---- Key filters --------------------------------------------------------------------------------

TEST_F(HelpersTest, DigitFilterKeepsDigitsAndBackspaceAndBeepsOnTheRest) {
    // Each case gives the key fed in, whether backspace is allowed and the key expected back, 0
    // when refused. A refused key leaves exactly one beep, a kept one none; 8 is kept only when
    // backspace is allowed.
    struct Case {
        int key;
        bool backspace;
        int kept;
    } const cases[] = {
        {'7', true, '7'}, {'0', true, '0'}, {8, true, 8},   {8, false, 0},  {'a', true, 0}, {'A', true, 0},
        {13, true, 0},    {'-', true, 0},   {'.', true, 0}, {',', true, 0}, {22, true, 0}, // Ctrl+V
    };
    for (const Case& c : cases) {
        // Cleared per case so the comparison sees only this key's sound.
        platform::sound::clearHistory();
        int key = c.key;
        EXPECT_EQ(FiltraTasto(key, "0123456789", c.backspace), c.kept) << c.key;
        EXPECT_EQ(key, c.kept) << c.key;
        const std::vector<SoundEvent> beep{{SoundEvent::Kind::Beep, {}, 3000, 100}};
        EXPECT_EQ(platform::sound::history(), c.kept ? std::vector<SoundEvent>{} : beep) << c.key;
    }
}

TEST_F(HelpersTest, DigitFilterComparesLettersWithoutCase) {
    int lower = 'x';
    int upper = 'X';
    // The allowed letters are lower case, yet 'X' passes and comes back as typed.
    EXPECT_EQ(FiltraTasto(lower, "xyz", false), 'x');
    EXPECT_EQ(FiltraTasto(upper, "xyz", false), 'X');
}

namespace {

// Types the keys into the box through the amount filter and returns the box's text.
QString digita(QLineEdit& box, const QString& tasti, int larghezza = 0, int decimali = 2) {
    // The filter writes the box text itself, so every key must come back cancelled, with the
    // cursor left at the end.
    for (const QChar c : tasti) {
        int key = c.unicode();
        FiltraTastoImporto(&box, key, larghezza, decimali);
        EXPECT_EQ(key, 0) << "the typed key must always be cancelled";
        EXPECT_EQ(box.cursorPosition(), box.text().size());
    }
    return box.text();
}

} // namespace

TEST_F(HelpersTest, AmountFilterBuildsTheTextKeyByKey) {
    const QString bs = QString(QChar(kTastoBackspace));
    // Start text, keys typed, expected text. Digits are grouped by three with '.', the decimals
    // follow ','; "1234" gives "1.234".
    struct Case {
        QString start, keys, text;
    } const cases[] = {
        {"", "1", "1"},
        {"", "12", "12"},
        {"", "123", "123"},
        {"", "1234", "1.234"},
        {"", "1234,", "1.234,"},
        {"", "1234,5", "1.234,5"},
        {"", "1234,56", "1.234,56"},
        {"", "1234,567", "1.234,56"}, // beyond the decimals
        {"", "1234567", "1.234.567"},
        {"", "12,05", "12,05"}, // the zero after the comma stays
        {"", "12,0", "12,0"},
        {"", "12,00", "12,00"},
        {"", "05", "5"}, // no leading zero
        {"", "0", "0"},
        {"", "0,5", "0,5"},
        {"", ",5", "0,5"},
        {"", "12.3", "123"},      // "." is ignored
        {"", "1a2", "12"},        // so are letters
        {"", "12,,5", "12,5"},    // a second comma too
        {"", "1234" + bs, "123"}, // backspace re-groups
        {"", "12,0" + bs, "12,"},
        {"", "12," + bs, "12"},
        {"", "1" + bs + bs, ""},
        {"1.234,56", bs, "1.234,5"}, // backspace works with the decimals full
        {"1.234,56", "7", "1.234,56"},
        {" 1.234 ", "5", "12.345"}, // blanks around are dropped
    };
    for (const Case& c : cases) {
        QLineEdit box;
        // A fresh box per case, started from the given text.
        box.setText(c.start);
        EXPECT_EQ(digita(box, c.keys), c.text) << c.start.toStdString() << " + " << c.keys.toStdString();
    }
}

TEST_F(HelpersTest, AmountFilterHonoursWidthAndDecimals) {
    QLineEdit box;
    // One decimal stops after "3"; with none the comma is still taken but no digit after it.
    EXPECT_EQ(digita(box, "12,345", 0, 1), "12,3");
    box.clear();
    EXPECT_EQ(digita(box, "12,3", 0, 0), "12,");
    box.clear();
    // Width 6 pads on the left with blanks. The next calls go on in the same box: "    12", then "
    // 12,", then "  12,5".
    EXPECT_EQ(digita(box, "12", 6), "    12"); // right-aligned in the width
    EXPECT_EQ(digita(box, ",", 6), "   12,");
    EXPECT_EQ(digita(box, "5", 6), "  12,5");
    // "123456" fills the width, so "7" is refused; backspace leaves 12345, grouped as "12.345",
    // six characters again.
    box.setText("123456");
    EXPECT_EQ(digita(box, "7", 6), "123456");                             // full
    EXPECT_EQ(digita(box, QString(QChar(kTastoBackspace)), 6), "12.345"); // re-grouped, fills the width
}

// Neither the letter nor the second comma beeps.
TEST_F(HelpersTest, AmountFilterIsSilent) {
    QLineEdit box;
    digita(box, "1x,,9");
    EXPECT_TRUE(platform::sound::history().empty());
}

TEST_F(HelpersTest, InstalledFiltersWorkOnTypedAndPastedKeys) {
    platform::Form form("FrmProva");
    auto* cifre = new QLineEdit(&form);
    auto* importo = new QLineEdit(&form);
    installFiltroCifre(cifre);
    installFiltroImporto(importo);
    form.show();

    // On the digit box, 'a' is refused and the paste of "4-5,6" keeps only its digits, so the
    // beeps are for 'a', '-' and ','.
    QTest::keyClicks(cifre, "12a3");
    QTest::keyClick(cifre, Qt::Key_Backspace);
    EXPECT_EQ(cifre->text(), "12");
    QGuiApplication::clipboard()->setText("4-5,6");
    QTest::keyClick(cifre, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cifre->text(), "12456");
    const SoundEvent beep{SoundEvent::Kind::Beep, {}, 3000, 100};
    EXPECT_EQ(platform::sound::history(), std::vector<SoundEvent>(3, beep)); // a, -, ,

    QTest::keyClicks(importo, "1234,05");
    EXPECT_EQ(importo->text(), "1.234,05");
    // Four backspaces take "5", "0", "," and "4" off "1.234,05", leaving "123".
    QTest::keyClick(importo, Qt::Key_Backspace);
    QTest::keyClick(importo, Qt::Key_Backspace);
    QTest::keyClick(importo, Qt::Key_Backspace);
    QTest::keyClick(importo, Qt::Key_Backspace);
    EXPECT_EQ(importo->text(), "123");
    QGuiApplication::clipboard()->setText("4,5.6");
    // The pasted "4,5.6" goes through the filter: '.' is ignored, so 123 becomes 1234,56.
    QTest::keyClick(importo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(importo->text(), "1.234,56");
    EXPECT_EQ(importo->cursorPosition(), importo->text().size());
}

namespace {

// The window system's stamp of the last key pressed on a window.
class KeyStamps : public QObject {
public:
    // Keeps the stamp of each key press that has one, and returns false so the event still reaches
    // the box.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->timestamp() != 0)
            last = static_cast<QKeyEvent*>(e)->timestamp();
        return false;
    }
    quint64 last = 0;
};

// A key the window system stamped at `stamp`, pressed and released on the window now.
void keyStamped(QWidget* window, quint64 stamp, char c) {
    // The key code is the character's upper-case form, the text its own case. Sent to the window
    // handle so it travels the path of window-system input.
    const int key = QChar(QLatin1Char(c)).toUpper().unicode();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier, QString(QLatin1Char(c)));
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(window->windowHandle(), &e);
    }
}

} // namespace

// Keys the window system stamped while a refused key's beep was sounding, handled once it is over (as
// a key held down or a badge reader's keys are): the refused ones are refused without a beep of their
// own, the digits land in their order. A refused key typed after the beep, or one without a stamp,
// beeps.
TEST_F(HelpersTest, AKeyTypedWhileABeepSoundedIsRefusedWithoutABeepOfItsOwn) {
    platform::setClock(nullptr); // the beep lasts its 100 ms
    platform::Form form("FrmProva");
    auto* cifre = new QLineEdit(&form);
    installFiltroCifre(cifre);
    form.show();
    form.activateWindow();
    cifre->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    KeyStamps stamps;
    cifre->installEventFilter(&stamps);

    // "x" is refused with a beep, and its stamp is the base for the keys below.
    testsupport::typeOnWindow(cifre, "x");
    ASSERT_NE(stamps.last, 0u);
    const quint64 first = stamps.last;
    // Stamped 10 to 40 ms after the first key: during its beep.
    quint64 stamp = first;
    for (const char c : QByteArray("y1z2"))
        keyStamped(&form, stamp += 10, c);
    // y and z were refused with no beep of their own: still only x's beep.
    EXPECT_EQ(cifre->text(), "12");
    const SoundEvent beep{SoundEvent::Kind::Beep, {}, 3000, 100};
    EXPECT_EQ(platform::sound::history(), std::vector<SoundEvent>(1, beep));

    // "w" comes after the beep and beeps; the plain keyClick has no stamp and beeps too, three in
    // all.
    testsupport::typeOnWindow(cifre, "w3");
    QTest::keyClick(cifre, Qt::Key_V);
    EXPECT_EQ(cifre->text(), "123");
    EXPECT_EQ(platform::sound::history(), std::vector<SoundEvent>(3, beep));
}

// ---- Amounts ------------------------------------------------------------------------------------

// The format's cases are in the money type's tests; the helpers keep the procedures' names.
TEST_F(HelpersTest, AmountsAreWrittenAndReadInTheItalianFormat) {
    // Sign, '.' groups and ',' decimals; reading trims blanks, rejects a trailing letter, and each
    // written amount reads back the same.
    EXPECT_EQ(formattaImporto(platform::Money::fromCents(-123450)), "-1.234,50");
    EXPECT_EQ(leggiImporto(" 1.234.567,8 "), platform::Money::fromCents(123456780));
    EXPECT_EQ(leggiImporto("1.234,5x"), std::nullopt);
    for (const qint64 c : {0LL, 1LL, 710LL, 100000LL, 9876543LL, -4242LL})
        EXPECT_EQ(leggiImporto(formattaImporto(platform::Money::fromCents(c))),
                  platform::Money::fromCents(c));
}

// ---- Dates --------------------------------------------------------------------------------------

TEST_F(HelpersTest, TypedDatesAreCheckedDayFirst) {
    // The clock stands at 15/03/2024.
    const std::pair<QString, std::optional<QDate>> cases[] = {
        {"31/12/2024", QDate(2024, 12, 31)},
        {"1/2/2024", QDate(2024, 2, 1)},
        {"01/02/24", QDate(2024, 2, 1)},
        {"1/2/29", QDate(2029, 2, 1)}, // the century window is 1930-2029
        {"1/2/30", QDate(1930, 2, 1)},
        {"1/2/99", QDate(1999, 2, 1)},
        {"5/6", QDate(2024, 6, 5)}, // no year: this year
        {"29/02/2024", QDate(2024, 2, 29)},
        {"29/02/2023", std::nullopt},
        {"5/13/2024", std::nullopt},
        {"05/13/2024", std::nullopt}, // not read month-first
        {"12-05-2024", std::nullopt},
        {"15/1a/2024", std::nullopt},
        {"15/0/2024", std::nullopt},
        {"32/01/2024", std::nullopt},
        {"1/2/2024/3", std::nullopt},
        {"/2/2024", std::nullopt},
        {"1//2024", std::nullopt},
        {"1/2/024", std::nullopt},
        {"abc", std::nullopt},
        {"/", std::nullopt},
    };
    // VerificaData accepts a text exactly when leggiData gives a date for it.
    for (const auto& [testo, data] : cases) {
        EXPECT_EQ(VerificaData(testo), data.has_value()) << testo.toStdString();
        EXPECT_EQ(leggiData(testo), data) << testo.toStdString();
    }
    // An empty text is acceptable, but it is no date.
    EXPECT_TRUE(VerificaData(""));
    EXPECT_EQ(leggiData(""), std::nullopt);
}

TEST_F(HelpersTest, DatesAreShownAndQuoted) {
    // Shown day first with padding, an invalid date empty; the SQL form is month first with a
    // two-digit year between '#': 5 March 2024 gives "#03/05/24#".
    EXPECT_EQ(mostraData(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(mostraData(QDate()), "");
    EXPECT_EQ(FormattaDataSql(QDate(2024, 3, 5)), "#03/05/24#");
    EXPECT_EQ(FormattaDataSql(QDate(1999, 12, 31)), "#12/31/99#");

    // Any text in the box is replaced by the fixed clock's date.
    QLineEdit box("qualcosa");
    InserisciDataOdierna(&box);
    EXPECT_EQ(box.text(), "15/03/2024");
}

TEST_F(HelpersTest, ApostrophesAreDoubled) {
    // Every apostrophe is doubled, leading and trailing ones too.
    const std::pair<QString, QString> cases[] = {
        {"D'Angelo", "D''Angelo"}, {"''", "''''"}, {"Rossi", "Rossi"}, {"", ""}, {"'a'b'", "''a''b''"},
    };
    for (const auto& [testo, atteso] : cases)
        EXPECT_EQ(RaddoppiaApici(testo), atteso);
}

// ---- Bases --------------------------------------------------------------------------------------

TEST_F(HelpersTest, NumbersConvertToAndFromBases) {
    // Digits come out in upper case and 0 as an empty string, which reads back as 0; 2147483647 is
    // the largest qint32.
    struct Case {
        qint32 valore;
        int base;
        QString cifre;
    } const cases[] = {
        {255, 16, "FF"},
        {0, 16, ""},
        {1, 2, "1"},
        {10, 2, "1010"},
        {35, 36, "Z"},
        {36, 36, "10"},
        {2147483647, 16, "7FFFFFFF"},
        {2147483647, 2, "1111111111111111111111111111111"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertiInBase(c.valore, c.base), c.cifre) << c.valore;
        EXPECT_EQ(ConvertiDaBase(c.cifre, c.base), c.valore) << c.cifre.toStdString();
    }
    // Reading also takes lower case and leading zeros.
    EXPECT_EQ(ConvertiDaBase("ff", 16), 255);
    EXPECT_EQ(ConvertiDaBase("00ff", 16), 255);
    EXPECT_EQ(ConvertiDaBase("z", 36), 35);
}

TEST_F(HelpersTest, BadBaseArgumentsFailWithTheirErrorNumbers) {
    // A base outside 2–36, a digit not valid in the base, a sign or a blank give 5; "80000000" in
    // base 16 is 2147483648, one past qint32, and gives 6, as does the 20-digit value. Writing
    // refuses bad bases and negative values with 5.
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("1", 1); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("1", 37); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("G", 16); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("2", 2); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("-1", 10); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase(" 1", 10); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("80000000", 16); }), 6);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiDaBase("FFFFFFFFFFFFFFFFFFFF", 16); }), 6);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiInBase(1, 1); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiInBase(1, 37); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiInBase(-1, 16); }), 5);
    EXPECT_EQ(errorNumber<ErroreEsecuzione>([] { ConvertiInBase(0, 0); }), 5);
}

// ---- Record copies ------------------------------------------------------------------------------

namespace {

// Each field takes the type of its value, so the record looks like one read from a table.
QSqlRecord riga(std::initializer_list<std::pair<const char*, QVariant>> campi) {
    QSqlRecord r;
    for (const auto& [nome, valore] : campi) {
        QSqlField f(nome, valore.metaType());
        f.setValue(valore);
        r.append(f);
    }
    return r;
}

} // namespace

TEST_F(HelpersTest, RecordCopySkipsOnlyWhatTheDestinationCannotTake) {
    const QSqlRecord origine =
        riga({{"Codice", 7}, {"Nome", "Anna"}, {"Solo", "x"}, {"Calcolo", 3}, {"importo", 9.5}});
    QSqlRecord destinazione =
        riga({{"codice", 0}, {"NOME", QString()}, {"Calcolo", 0}, {"Importo", 0.0}, {"Resta", 1}});
    // The destination's first field is made auto-numbered and its third read-only.
    QSqlField chiave = destinazione.field(0);
    chiave.setAutoValue(true);
    destinazione.replace(0, chiave);
    QSqlField calcolato = destinazione.field(2);
    calcolato.setReadOnly(true);
    destinazione.replace(2, calcolato);

    std::vector<std::pair<QString, QVariant>> scritti;
    // Names match without case: Codice hits the auto field, Solo has no counterpart, Calcolo is
    // read-only; Resta has no source field and is left out.
    copiaRecord(origine, destinazione,
                [&](const QString& campo, const QVariant& valore) { scritti.emplace_back(campo, valore); });
    // Source order, destination's spelling; the key, the read-only field and the missing one skipped.
    const std::vector<std::pair<QString, QVariant>> attesi{{"NOME", "Anna"}, {"Importo", 9.5}};
    EXPECT_EQ(scritti, attesi);
}

TEST_F(HelpersTest, RecordCopyReportsARefusedValueAfterCopyingTheRest) {
    const QSqlRecord origine = riga({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    const QSqlRecord destinazione = riga({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}});
    QStringList scritti;
    try {
        // The writer refuses B and D; the copy goes on with C, then throws a single error naming
        // both.
        copiaRecord(origine, destinazione, [&](const QString& campo, const QVariant&) {
            if (campo == "B" || campo == "D")
                throw platform::DatabaseError(3163, "valore troppo lungo");
            scritti << campo;
        });
        FAIL() << "a refused value must be reported";
    } catch (const platform::DatabaseError& e) {
        EXPECT_EQ(e.number(), 3163);
        EXPECT_TRUE(e.description().contains("B, D")) << e.description().toStdString();
    }
    EXPECT_EQ(scritti, QStringList({"A", "C"}));
}

namespace {

// Two tables that share some fields by name, each numbered by its own auto-number.
class RecordCopyTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Tipi and Clienti share Nome and Importo only in spelling of case; Clienti's Resta has a
        // default of 9 and its one row has Codice 7.
        db = platform::openDatabase(
            "copia", path("copia.db"),
            {{1,
              {"CREATE TABLE Tipi (Codice INTEGER PRIMARY KEY, Nome TEXT, Importo REAL, Solo TEXT)",
               "CREATE TABLE Clienti (Codice INTEGER PRIMARY KEY, nome TEXT, IMPORTO REAL, "
               "Resta INTEGER DEFAULT 9)",
               "INSERT INTO Tipi VALUES (41, 'Mensile', 30.5, 'x')",
               "INSERT INTO Clienti VALUES (7, 'Vecchio', 1, 3)"}}});
        // Both controls are bound to this connection and refreshed, each standing on its table's
        // only row.
        for (auto* c : {&origine, &destinazione})
            c->setConnection("copia");
        origine.setRecordSource("Tipi");
        origine.refresh();
        destinazione.setRecordSource("Clienti");
        destinazione.refresh();
    }
    void TearDown() override {
        // The handle is released before the connection is closed, so the fixture holds none of it.
        db = {};
        platform::closeDatabase("copia");
        Fixture::TearDown();
    }
    // The rows of the destination table as "Codice|nome|IMPORTO|Resta".
    std::vector<std::string> clienti() const {
        QSqlQuery q = platform::exec(db, "SELECT Codice, nome, IMPORTO, Resta FROM Clienti ORDER BY Codice");
        std::vector<std::string> out;
        while (q.next())
            out.push_back(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString()}
                              .join('|')
                              .toStdString());
        return out;
    }

    QSqlDatabase db;
    platform::DataControl origine;
    platform::DataControl destinazione;
};

} // namespace

TEST_F(RecordCopyTest, AddedRowTakesTheSharedFieldsAndItsOwnNumber) {
    // The added row gets the next number, 8, not Tipi's 41; Nome and Importo come from the source
    // and Resta takes its default.
    destinazione.addNew();
    CopiaRecordDaoAdo(origine, destinazione);
    destinazione.update();
    EXPECT_EQ(clienti(), (std::vector<std::string>{"7|Vecchio|1|3", "8|Mensile|30.5|9"}));
}

TEST_F(RecordCopyTest, EditedRowKeepsItsNumberAndTheFieldsTheSourceLacks) {
    // The edited row keeps Codice 7 and its Resta of 3, which Tipi lacks.
    destinazione.edit();
    CopiaRecordDaoDao(origine, destinazione);
    destinazione.update();
    EXPECT_EQ(clienti(), (std::vector<std::string>{"7|Mensile|30.5|3"}));
}

TEST_F(RecordCopyTest, ADestinationNotInEditIsReported) {
    try {
        // The destination was neither added to nor edited.
        CopiaRecordAdoDao(origine, destinazione);
        FAIL() << "the copy must not be dropped silently";
    } catch (const platform::DatabaseError& e) {
        EXPECT_EQ(e.number(), platform::dberr::NotEditing);
    }
}

// ---- Windows ------------------------------------------------------------------------------------

TEST_F(HelpersTest, CentringHalvesTheDifferenceDroppingTheFraction) {
    // Origin plus half the difference, truncated toward zero: (15361 − 9600) / 2 = 2880, (9600 −
    // 12001) / 2 = −1200, 450 + (9000 − 6000) / 2 = 1950.
    struct Case {
        int origine, schermo, finestra, atteso;
    } const cases[] = {
        {0, 15360, 9600, 2880},  {0, 15361, 9600, 2880},  {0, 9600, 9600, 0},
        {0, 9600, 12001, -1200}, // larger than the screen: negative, fraction dropped toward zero
        {0, 9600, 9601, 0},      {450, 9000, 6000, 1950},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coordinataCentrata(c.origine, c.schermo, c.finestra), c.atteso)
            << c.schermo << " " << c.finestra;
}

TEST_F(HelpersTest, CentredWindowLiesInTheMiddleOfTheScreenOrBeyondItsCorner) {
    // Sizes in twips from the primary screen's available area; the half-size window must be
    // centred exactly, the oversized one start above and left of the area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int larghezza = platform::pixelsToTwips(area.width());
    const int altezza = platform::pixelsToTwips(area.height());

    platform::Form piccola("FrmPiccola");
    piccola.setTwipsGeometry(0, 0, larghezza / 2, altezza / 2);
    piccola.show();
    CentraForm(piccola);
    EXPECT_EQ(piccola.leftTwips(),
              platform::pixelsToTwips(area.left()) + (larghezza - piccola.widthTwips()) / 2);
    EXPECT_EQ(piccola.topTwips(),
              platform::pixelsToTwips(area.top()) + (altezza - piccola.heightTwips()) / 2);

    platform::Form grande("FrmGrande");
    grande.setTwipsGeometry(0, 0, larghezza + 3000, altezza + 1500);
    grande.show();
    CentraForm(grande);
    EXPECT_LT(grande.leftTwips(), platform::pixelsToTwips(area.left()));
    EXPECT_LT(grande.topTwips(), platform::pixelsToTwips(area.top()));
}

TEST_F(HelpersTest, OnTopModeKeepsPlaceAndVisibility) {
    QWidget finestra;
    finestra.setGeometry(100, 120, 300, 200);
    finestra.show();
    const QRect posto = finestra.geometry();

    // -1 sets the on-top flag, 1 leaves it and 0 clears it. Changing window flags hides a shown
    // widget in Qt, so visibility and place are checked each time; a hidden window stays hidden.
    ImpostaPrimoPiano(&finestra, -1);
    EXPECT_TRUE(finestra.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(finestra.isVisible());
    EXPECT_EQ(finestra.geometry(), posto);

    ImpostaPrimoPiano(&finestra, 1); // plain top: the flag stays as it is
    EXPECT_TRUE(finestra.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    ImpostaPrimoPiano(&finestra, 0);
    EXPECT_FALSE(finestra.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(finestra.isVisible());
    EXPECT_EQ(finestra.geometry(), posto);

    QWidget nascosta;
    ImpostaPrimoPiano(&nascosta, -1);
    EXPECT_TRUE(nascosta.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(nascosta.isVisible());
}

TEST_F(HelpersTest, ToneLastsItsDurationEvenAcrossMidnight) {
    // 23:59:59.800 plus 500 ms is 00:00:00.300 the next day; the clock must pass midnight rather
    // than stop the wait early.
    fixedClock->set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 800)));
    EmettiTono(1000, 500);
    EXPECT_EQ(fixedClock->now(), QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0, 300)));
    EXPECT_EQ(fixedClock->pausedMilliseconds(), 500);
    const std::vector<SoundEvent> tono{{SoundEvent::Kind::Tone, {}, 1000, 500}};
    EXPECT_EQ(platform::sound::history(), tono);
}

TEST_F(HelpersTest, ToneBelowTheSpeakerRangeIsSilentButWaits) {
    // Below 37 no sound is made, yet each call still waits its 200 ms; 37 with no duration adds
    // nothing to the history either.
    for (const int frequenza : {0, -5, 36}) {
        const qint64 prima = fixedClock->pausedMilliseconds();
        EmettiTono(frequenza, 200);
        EXPECT_EQ(fixedClock->pausedMilliseconds() - prima, 200) << frequenza;
    }
    EmettiTono(37, 0);
    EXPECT_TRUE(platform::sound::history().empty());
}
