// The searches by criteria of the member search window: birthdays, birth dates, name prefixes and
// the start of membership, with their checks and their found and not-found screens; today is
// 15/03/2024.
#include "ListsFixture.h"
#include "Reference.h"
#include "members/CardMenuBar.h"
#include "queries/Form17.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using queries::Form17;

// Builds a register of members with birth dates in several forms and two recent joiners, then
// opens the search window from the card.
class CriteriaListsTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        // Returns the new member's id; every member made by born joined on 01/02/2024, outside the
        // March period that the membership test searches.
        const auto born = [this](const char* surname, const char* name, const QVariant& birth,
                                 bool enabled = true) {
            return member(QString::fromUtf8(surname), QString::fromUtf8(name), enabled,
                          {{"DataNascita", birth}, {"DataInizioIscrizione", "2024-02-01"}});
        };
        born("Marzo", "Uno", "1990-03-01");
        // Although this date is kept day first, Marzo Due is still matched on 31 March by the
        // birthday search.
        born("Marzo", "Due", "31/03/1975"); // day first, as older cards kept it
        // Anna's 29 February is found both by 29/02 alone and inside 20/02 to 05/03.
        born("Bisestile", "Anna", "2000-02-29");
        // Ugo is disabled: the birthday scan still finds him, but the print leaves him out.
        born("Dicembre", "Ugo", "1985-12-25", false); // not enabled
        // This day does not exist, so Eva turns up in none of the date searches.
        born("Sbagliata", "Eva", "31/02/1990");       // no date
        born("D'Amico", "Pia", "1990-03-31");
        born("Vuota", "Ada", QVariant());
        // Rossi joined on 10/03 with two subscriptions, so the membership list gives him two rows.
        const qint64 rossi = member(QStringLiteral("Rossi"), QStringLiteral("Luca"), true,
                                    {{"DataNascita", "1970-06-10"}, {"DataInizioIscrizione", "2024-03-10"}});
        subscription(rossi, QStringLiteral("Sala"), QStringLiteral("2024-03-10"),
                     QStringLiteral("2024-12-31"));
        subscription(rossi, QStringLiteral("Nuoto"), QStringLiteral("2024-03-10"),
                     QStringLiteral("2024-12-31"));
        // Rossini is disabled and joined on 12/03, so the ticked box drops her from the membership
        // list.
        member(QStringLiteral("Rossini"), QStringLiteral("Lia"), false,
               {{"DataNascita", "1999-01-10"}, {"DataInizioIscrizione", "2024-03-12"}});
        openCard();
        members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
        form = platform::Forms::find<Form17>(QString::fromLatin1(Form17::kName));
        ASSERT_NE(form, nullptr);
    }

    // The name test picks Nome e cognome in every round, and after the last round it expects Text1
    // to be unlocked again by that choice.
    void choose(const QString& type) {
        auto* c = form->control<QComboBox>(QStringLiteral("Combo1"));
        c->setCurrentIndex(c->findText(type));
        // Picked again, the same type is a choice too.
        Q_EMIT c->activated(c->currentIndex());
    }
    void type(const char* box, const QString& text) {
        auto* b = form->control<QLineEdit>(QLatin1String(box));
        b->clear();
        b->setText(text);
    }
    // A missing or hidden button fails here, but an ASSERT in a helper ends only the helper, so
    // the caller goes on without the click.
    void click(const char* button) {
        auto* b = form->control<QPushButton>(QLatin1String(button));
        ASSERT_TRUE(b && !b->isHidden()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool shown(const char* name) const { return !form->control(QLatin1String(name))->isHidden(); }
    // The surnames and names the work table holds, in its order.
    static QStringList found() {
        // Cuts each row at its first ' | ', so a row such as Alfa Socio | Sala-Pesi Mattina |
        // Sala- gives Alfa Socio.
        QStringList out;
        for (const QString& row : workRows())
            out << row.section(QStringLiteral(" | "), 0, 0);
        return out;
    }
    // A date search: the type, its two boxes and its button.
    void dates(const char* searchType, const QString& from, const QString& to, const char* button) {
        choose(QString::fromUtf8(searchType));
        type("MaskEdBox1", from);
        type("MaskEdBox2", to);
        click(button);
    }

    Form17* form = nullptr;
};

// Years are ignored: 01/03/2023 to 31/03/1990 runs backwards by year yet yields the three March
// birthdays, and 20/02 to 05/03 reaches both Marzo Uno and Anna.
TEST_F(CriteriaListsTest, BirthdaysTakeMonthAndDayWhateverTheYear) {
    struct Case {
        const char* from;
        const char* to;
        QStringList found;
    };
    const Case cases[] = {
        {"01/03/2023", "31/03/1990", {"Marzo Uno", "Marzo Due", "D'Amico Pia"}},
        {"20/02/2024", "05/03/2024", {"Marzo Uno", "Bisestile Anna"}},
        {"29/02/2024", "29/02/2024", {"Bisestile Anna"}},
        {"25/12/2024", "31/12/2024", {"Dicembre Ugo"}}, // the ticked box plays no part in the scan
    };
    // The box stays ticked in every case, yet the disabled Ugo is still found on 25/12.
    form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        dates("Compleanno", QString::fromUtf8(c.from), QString::fromUtf8(c.to), "Command10");
        EXPECT_EQ(found(), c.found);
        // A search that finds rows shows Command1 and disables the first date box; the title
        // formula quotes the two dates as typed.
        EXPECT_TRUE(shown("Command1"));
        EXPECT_FALSE(form->control(QStringLiteral("MaskEdBox1"))->isEnabled());
        EXPECT_EQ(form->FormulaTitolo(), QStringLiteral("Titolo = \" Soci con compleanno tra %1 e %2\"")
                                             .arg(QString::fromUtf8(c.from), QString::fromUtf8(c.to)));
        click("Command1");
        EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Compleanno"));
        EXPECT_TRUE(card->Report1().selectionFormula().isEmpty());
        // Choosing the type again makes the boxes usable.
        choose(QStringLiteral("Data di nascita"));
        EXPECT_TRUE(form->control(QStringLiteral("MaskEdBox1"))->isEnabled());
        form->control<QPushButton>(QStringLiteral("Command6"))->click();
    }
}

// Ugo, the only December birthday, is in the work table but not on the print, whose total reads 0.
TEST_F(CriteriaListsTest, TheBirthdayPrintShowsOnlyEnabledMembers) {
    dates("Compleanno", QStringLiteral("01/12/2024"), QStringLiteral("31/12/2024"), "Command10");
    EXPECT_EQ(found(), QStringList{"Dicembre Ugo"});
    click("Command1");
    EXPECT_FALSE(card->Report1().lastDump().contains(QStringLiteral("Dicembre")));
    EXPECT_TRUE(card->Report1().lastDump().contains(QStringLiteral("totals Totale: 0")));
}

// Each refused input shows its warning, leaves the work table empty and keeps the search button
// for another try.
TEST_F(CriteriaListsTest, RefusedInputChangesNothing) {
    struct Case {
        const char* type;
        const char* from;
        const char* to;
        const char* button;
        const char* message;
    };
    // A span across the year end, 20/12 to 10/01, is refused like day 32, month 13 and an empty
    // start box; only the birth-date message ends in a full stop.
    const Case cases[] = {
        {"Compleanno", "20/12/2024", "10/01/2025", "Command10", "I dati sono sbagliati"},
        {"Compleanno", "32/01/2024", "10/02/2024", "Command10", "I dati sono sbagliati"},
        {"Data di nascita", "01/13/1990", "01/01/2000", "CmdDataNascita", "I dati sono sbagliati."},
        {"Data inizio associazione", "", "01/01/2000", "CmdInizioAssociazione", "I dati sono sbagliati"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The expected message is registered before the click that raises it.
        dialogs.expectMessage(QString::fromUtf8(c.message));
        dates(c.type, QString::fromUtf8(c.from), QString::fromUtf8(c.to), c.button);
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
        EXPECT_TRUE(workRows().isEmpty());
        EXPECT_TRUE(shown(c.button));
        form->control<QPushButton>(QStringLiteral("Command6"))->click();
    }
}

// Marzo Uno, born 01/03/1990, and D'Amico Pia, born 31/03/1990, sit on the two ends and are both
// found; Marzo Due, born in 1975, is not.
TEST_F(CriteriaListsTest, BirthDatesIncludeBothEndsAndFindNobodyBackwards) {
    dates("Data di nascita", QStringLiteral("01/03/1990"), QStringLiteral("31/03/1990"), "CmdDataNascita");
    EXPECT_EQ(found(), (QStringList{"Marzo Uno", "D'Amico Pia"}));
    EXPECT_EQ(form->FormulaTitolo(), QStringLiteral("Titolo = \" Soci nati tra 01/03/1990 e 31/03/1990\""));
    click("Command1");

    dialogs.expectMessage(QStringLiteral("Nessun record trovato !"));
    // Swapped ends find nobody: the message comes, then Command4 is shown, the first date box is
    // hidden and the type list is free again.
    dates("Data di nascita", QStringLiteral("31/03/1990"), QStringLiteral("01/03/1990"), "CmdDataNascita");
    EXPECT_TRUE(workRows().isEmpty());
    EXPECT_TRUE(shown("Command4"));
    EXPECT_FALSE(shown("MaskEdBox1"));
    EXPECT_FALSE(platform::isLocked(form->control(QStringLiteral("Combo1"))));
}

// Both boxes match the start of the field in any case, so name l with surname ROSSI also takes
// Rossini Lia, while name li alone leaves Rossi Luca out.
TEST_F(CriteriaListsTest, NamePrefixesInAnyCaseApostrophesAsTyped) {
    struct Case {
        const char* name;
        const char* surname;
        QStringList found;
    };
    const Case cases[] = {
        {"", "ros", {"Rossi Luca", "Rossini Lia"}},
        {"l", "ROSSI", {"Rossi Luca", "Rossini Lia"}},
        {"li", "", {"Rossini Lia"}},
        {"", "d'a", {"D'Amico Pia"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surname);
        choose(QStringLiteral("Nome e cognome"));
        type("Text1", QString::fromUtf8(c.name));
        type("Text2", QString::fromUtf8(c.surname));
        click("CmdNomeCognome");
        EXPECT_EQ(found(), c.found);
        // After a search the name box stays locked until the type is chosen again, as the lines
        // after the loop check.
        EXPECT_TRUE(platform::isLocked(form->control(QStringLiteral("Text1"))));
        EXPECT_EQ(form->FormulaTitolo(), QStringLiteral("Titolo = \" Ricerca per nome e cognome  \""));
        click("Command1");
    }
    choose(QStringLiteral("Nome e cognome"));
    EXPECT_FALSE(platform::isLocked(form->control(QStringLiteral("Text1"))));
    type("Text1", QString());
    type("Text2", QString());
    dialogs.expectMessage(QStringLiteral("I dati sono sbagliati"));
    click("CmdNomeCognome");
}

// From 01/03 to 15/03/2024 only Rossi and Rossini joined, and Rossi's two subscriptions give him
// two rows.
TEST_F(CriteriaListsTest, StartOfMembershipPrintsOneRowPerSubscription) {
    dates("Data inizio associazione", QStringLiteral("01/03/2024"), QStringLiteral("15/03/2024"),
          "CmdInizioAssociazione");
    EXPECT_TRUE(matchesReference(card->Report1().lastDump(),
                                 referencePath(__FILE__, QStringLiteral("iscrizionesoci.txt"))));
    keepPdf(QStringLiteral("iscrizionesoci"));
    EXPECT_TRUE(card->Report1().formula(0).isEmpty());
    EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Data inizio associazione"));
    // The button stays for another period; the ticked box keeps the enabled members.
    form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(true);
    click("CmdInizioAssociazione");
    // Rossini, the disabled joiner, is gone, while both of Rossi's rows remain.
    EXPECT_EQ(found(), (QStringList{"Rossi Luca", "Rossi Luca"}));
    // An empty period prints an empty list, without a message.
    type("MaskEdBox1", QStringLiteral("01/01/2020"));
    type("MaskEdBox2", QStringLiteral("31/12/2020"));
    click("CmdInizioAssociazione");
    EXPECT_TRUE(card->Report1().lastDump().contains(QStringLiteral("totals Totale: 0")));
}

} // namespace
