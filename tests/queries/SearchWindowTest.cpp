// The member search window as the operator uses it: opened from the card, a type chosen, the second
// list's search, the buttons that leave it; and the fills of anagrafica_ricerca behind it.
#include "ListsFixture.h"
#include "Reference.h"
#include "members/CardMenuBar.h"
#include "platform/NumberedError.h"
#include "queries/Form17.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using queries::Form17;

// The fixture opens the member search window (Form17) from the card and drives it as an operator
// would: choosing in its lists, clicking visible buttons, and settling deferred deletes.
// seedHolders gives holders of "Sala" and "Corso dell'Ape", one of them not enabled, plus a member
// with no subscription. The tests cover a refused empty register, the type list and the controls
// each type shows, and the F1 date fill. They also cover subscription and certificate searches in
// the work table read by workRows, printing from the window, a failed search leaving the table as
// it was, and the exit buttons giving the card back. The last test calls riempiSociAbbonamenti
// directly to check how subscription groups are cut.
class SearchWindowTest : public ListsFixture {
protected:
    // Opens the window from the card's "Ricerca Parametrica".
    void openSearch() {
        openCard();
        members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
        // The window is kept in form. combo, shown and click dereference it unchecked, so a test
        // must open the search, or set form itself, before using them.
        form = platform::Forms::find<Form17>(QString::fromLatin1(Form17::kName));
        ASSERT_NE(form, nullptr);
    }
    QComboBox* combo(const char* name) const { return form->control<QComboBox>(QLatin1String(name)); }
    // isHidden reflects the control's own flag, so this works even when the window is not actually
    // on screen.
    bool shown(const char* name) const { return !form->control(QLatin1String(name))->isHidden(); }
    void choose(const char* list, const QString& text) {
        QComboBox* c = combo(list);
        const int index = c->findText(text);
        // A missing text stops only this helper. The failure is reported with the text that was
        // not found.
        ASSERT_GE(index, 0) << text.toStdString();
        c->setCurrentIndex(index);
    }
    void click(const char* button) {
        auto* b = form->control<QPushButton>(QLatin1String(button));
        ASSERT_TRUE(b && !b->isHidden()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Closing or unloading the window may only schedule its deletion. Flushing deferred deletes
    // after the event loop has run makes isLoaded see the result.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Three holders of "Sala", one of them not enabled, and one member without subscription.
    void seedHolders() {
        subscriptionType(QStringLiteral("Sala"));
        subscriptionType(QStringLiteral("Corso dell'Ape"));
        subscription(member(QStringLiteral("Verdi"), QStringLiteral("Ugo")), QStringLiteral("Sala"),
                     QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        // The false argument gives this member as not enabled. The ticked-box search later leaves
        // Bianchi out for this reason.
        subscription(member(QStringLiteral("Bianchi"), QStringLiteral("Ada"), false), QStringLiteral("Sala"),
                     QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        // The lower-case surname checks ordering. Case-sensitive order would put "Verdi" before
        // "rossi", but the searches list rossi first, so the order ignores case.
        const qint64 rossi = member(QStringLiteral("rossi"), QStringLiteral("Pia"));
        subscription(rossi, QStringLiteral("Sala"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-12-31"));
        // Rossi is the only holder of "Corso dell'Ape", whose apostrophe is used by the quoting
        // test.
        subscription(rossi, QStringLiteral("Corso dell'Ape"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-12-31"));
        // Neri has no subscription. This member is appended by EstraiRecord and left out of the
        // type searches.
        member(QStringLiteral("Neri"), QStringLiteral("Eva"));
    }

    Form17* form = nullptr;
};

TEST_F(SearchWindowTest, AnEmptyRegisterIsRefusedAndTheWindowStaysClosed) {
    openCard();
    // The message is expected before the menu action that raises it. On an empty register the
    // window must not load at all.
    dialogs.expectMessage(QString::fromUtf8("L'archivio è vuoto."));
    members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromLatin1(Form17::kName)));
    EXPECT_TRUE(card->isEnabled());
}

TEST_F(SearchWindowTest, OpeningShowsTheTwentyOneTypesWithTheCardDisabledOnItsFirstMember) {
    seedHolders();
    openCard();
    // The card is moved to its last member, so the later position check shows that opening the
    // search moves it back to the first.
    card->dati().DataAnagrafica().moveLast();
    members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
    form = platform::Forms::find<Form17>(QString::fromLatin1(Form17::kName));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(card->dati().DataAnagrafica().position(), 0);
    EXPECT_FALSE(card->isEnabled());
    // The flag stays set while the window is open. Leaving through either exit button clears it.
    EXPECT_TRUE(common::AggiornamentoSchedaSospeso);

    QStringList types;
    for (int i = 0; i < combo("Combo1")->count(); ++i)
        types << combo("Combo1")->itemText(i);
    // The list has 21 types, in alphabetical order. The double space in one entry is expected
    // verbatim.
    const QStringList expected = {"Abbonamento",
                                  "Certificato medico",
                                  "Compleanno",
                                  "Data di nascita",
                                  "Data inizio associazione",
                                  "Data ultimo ingresso",
                                  "Nome e cognome",
                                  "Numero utenti in regola",
                                  "Pagamenti in Sospeso",
                                  "Utenti con ingressi nel periodo",
                                  "Utenti con ingressi nel periodo  x gruppo abbonamenti",
                                  "Utenti con ingressi nel periodo x Abbonamento",
                                  "Utenti in regola",
                                  "Utenti in regola x abbonamenti",
                                  "Utenti in regola x gruppo abbonamenti",
                                  "Utenti non in regola",
                                  "Utenti non in regola x abbonamenti",
                                  "Utenti non in regola x abbonamento singolo",
                                  "Utenti non in regola x gruppo abbonamenti",
                                  "Utenti senza ingressi nel periodo",
                                  "Utenti senza ingressi nel periodo x Abbonamento"};
    EXPECT_EQ(types, expected);
    screenshot(form, QStringLiteral("Form17-apertura"));
    // No type is chosen on opening, and Combo1 stays free until a type that locks it is picked.
    EXPECT_EQ(combo("Combo1")->currentIndex(), -1);
    EXPECT_FALSE(platform::isLocked(combo("Combo1")));
    EXPECT_TRUE(shown("Command4"));
    for (const char* hidden : {"Combo2", "Label2", "Label3", "MaskEdBox1", "Text1", "Command1", "Command6",
                               "Command9", "CmdNomeCognome"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_FALSE(form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->isChecked());
}

TEST_F(SearchWindowTest, EachCriteriaTypeShowsItsControls) {
    seedHolders();
    openSearch();
    struct Case {
        const char* type;
        std::vector<const char*> shows;
        bool locks;
    };
    // shows lists the controls a type reveals, and locks tells whether choosing it locks Combo1
    // until Command6 undoes it.
    const Case cases[] = {
        {"Compleanno", {"Label4", "Label5", "MaskEdBox1", "MaskEdBox2", "Command10", "Command6"}, false},
        {"Data di nascita", {"Label4", "MaskEdBox1", "MaskEdBox2", "CmdDataNascita", "Command6"}, true},
        {"Data inizio associazione", {"MaskEdBox1", "CmdInizioAssociazione", "Command6"}, true},
        {"Data ultimo ingresso", {"Label8", "MaskEdBox2", "Command9", "Command6"}, false},
        {"Nome e cognome", {"Label6", "Label7", "Text1", "Text2", "CmdNomeCognome", "Command6"}, true},
        {"Utenti senza ingressi nel periodo", {"MaskEdBox1", "MaskEdBox2", "Command9", "Command6"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        choose("Combo1", QString::fromUtf8(c.type));
        EXPECT_EQ(form->TipoRicerca(), QString::fromUtf8(c.type));
        for (const char* name : c.shows)
            EXPECT_TRUE(shown(name)) << name;
        // Spaces become dashes in the image name, giving for example "Form17-Data-di-nascita".
        screenshot(form, QStringLiteral("Form17-") + QString::fromUtf8(c.type).replace(u' ', u'-'));
        // The full-width "Annulla" gives way to the pair, under the last entry's date too.
        EXPECT_FALSE(shown("Command4"));
        EXPECT_EQ(platform::isLocked(combo("Combo1")), c.locks);
        // Command6 hides every control the type revealed, brings back "Annulla" (Command4), and
        // frees Combo1 again.
        click("Command6");
        for (const char* name : c.shows)
            EXPECT_FALSE(shown(name)) << name;
        EXPECT_TRUE(shown("Command4"));
        EXPECT_FALSE(platform::isLocked(combo("Combo1")));
    }
}

TEST_F(SearchWindowTest, BirthdayPutsTodayInBothBoxesAndF1PutsItInTheBoxWithTheFocus) {
    seedHolders();
    openSearch();
    auto* from = form->control<QLineEdit>(QStringLiteral("MaskEdBox1"));
    auto* to = form->control<QLineEdit>(QStringLiteral("MaskEdBox2"));
    choose("Combo1", QStringLiteral("Data di nascita"));
    // An empty date box shows only its mask's separators.
    EXPECT_EQ(from->text(), QStringLiteral("//"));
    QTest::keyClick(from, Qt::Key_F1);
    // The fixed clock's today is 15/03/2024, and F1 on this box fills only this box.
    EXPECT_EQ(from->text(), QStringLiteral("15/03/2024"));
    EXPECT_EQ(to->text(), QStringLiteral("//"));
    QTest::keyClick(form->control<QLineEdit>(QStringLiteral("Text1")), Qt::Key_F1);
    // Text1 is not a date box, so F1 there leaves it empty.
    EXPECT_EQ(form->control<QLineEdit>(QStringLiteral("Text1"))->text(), QString());
    click("Command6");
    // One day on, "Compleanno" fills both boxes with the new today, 16/03/2024, without any F1.
    fixedClock->advanceDays(1);
    choose("Combo1", QStringLiteral("Compleanno"));
    EXPECT_EQ(from->text(), QStringLiteral("16/03/2024"));
    EXPECT_EQ(to->text(), QStringLiteral("16/03/2024"));
}

TEST_F(SearchWindowTest, SubscriptionWithoutTypesIsRefusedAndTheTypeListStaysFree) {
    member(QStringLiteral("Verdi"), QStringLiteral("Ugo"));
    openSearch();
    // QChar(13) joins the two lines of the message, and the leading spaces are part of the
    // expected text.
    dialogs.expectMessage(QStringLiteral("       Impossibile effettuare la ricerca !") + QChar(13) +
                          QString::fromUtf8("Non è presente nessun tipo di abbonamento"));
    choose("Combo1", QStringLiteral("Abbonamento"));
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
    EXPECT_FALSE(shown("Combo2"));
    EXPECT_FALSE(platform::isLocked(combo("Combo1")));
}

TEST_F(SearchWindowTest, ATypeSearchWithTheBoxTickedKeepsTheEnabledHoldersBySurname) {
    seedHolders();
    openSearch();
    // The box is ticked before the type is chosen, so the search that the second list triggers
    // keeps only enabled holders.
    form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(true);
    choose("Combo1", QStringLiteral("Abbonamento"));
    EXPECT_EQ(form->control<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Abbonamenti"));
    // The two entries are the two seeded subscription types.
    EXPECT_EQ(combo("Combo2")->count(), 2);
    EXPECT_TRUE(platform::isLocked(combo("Combo1")));
    screenshot(form, QStringLiteral("Form17-abbonamenti"));
    choose("Combo2", QStringLiteral("Sala"));
    screenshot(form, QStringLiteral("Form17-risultato"));
    // Bianchi is out as not enabled, and Neri holds no "Sala". rossi comes before Verdi because
    // the order ignores case, and the group column is empty.
    EXPECT_EQ(workRows(), (QStringList{"rossi Pia | Sala | ", "Verdi Ugo | Sala | "}));
    // The double space before "Sala" is part of the expected formula.
    EXPECT_EQ(form->FormulaTitolo(), QStringLiteral("Titolo = \" Iscritti all'abbonamento  Sala\""));
    for (const char* name : {"Command1", "Command2", "Command3"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("Label3"));
    EXPECT_FALSE(shown("Command4"));
    EXPECT_TRUE(platform::isLocked(combo("Combo1")));
    EXPECT_TRUE(platform::isLocked(combo("Combo2")));

    // "Lista utenti" prints the rows found and frees the type list.
    click("Command1");
    // Report1's window is titled with the chosen type.
    EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Abbonamento"));
    keepPdf(QStringLiteral("lista_parametrica"));
    EXPECT_TRUE(
        card->Report1().lastDump().contains(QStringLiteral("title  Iscritti all'abbonamento  Sala |")));
    // The first formula is left empty after the print, while the title has reached the report's
    // dump.
    EXPECT_TRUE(card->Report1().formula(0).isEmpty());
    EXPECT_FALSE(platform::isLocked(combo("Combo1")));

    // Another type that fills the second list makes it usable again.
    choose("Combo1", QStringLiteral("Certificato medico"));
    QStringList kinds;
    for (int i = 0; i < combo("Combo2")->count(); ++i)
        kinds << combo("Combo2")->itemText(i);
    // Choosing this type fills the second list with the certificate kinds, and leaves it unlocked,
    // unlike after the subscription search.
    EXPECT_EQ(kinds, queries::tipiCertificato());
    EXPECT_EQ(form->control<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Certificati"));
    EXPECT_FALSE(platform::isLocked(combo("Combo2")));
}

TEST_F(SearchWindowTest, ANameWithAnApostropheIsSearchedAsTyped) {
    seedHolders();
    openSearch();
    choose("Combo1", QStringLiteral("Utenti non in regola x abbonamento singolo"));
    EXPECT_EQ(form->control<QLabel>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Utenti non in regola x abbonamento singolo"));
    choose("Combo2", QStringLiteral("Corso dell'Ape"));
    // Only rossi holds "Corso dell'Ape". The apostrophe reaches the search as typed and is shown
    // back in the row and the title.
    EXPECT_EQ(workRows(), QStringList{"rossi Pia | Corso dell'Ape | "});
    EXPECT_EQ(form->FormulaTitolo(),
              QStringLiteral("Titolo = \" Soci non in regola per abbonamento  Corso dell'Ape\""));
    click("Command1");
    EXPECT_TRUE(card->Report1().reportFile().endsWith(QStringLiteral("socinoninregolaxabbonamenti.rpt")));
}

TEST_F(SearchWindowTest, ACertificateNobodyHoldsGoesBackToTheTypeList) {
    seedHolders();
    openSearch();
    choose("Combo1", QStringLiteral("Certificato medico"));
    // No member holds the certificate "Altro". After the message the window goes back to the bare
    // type list.
    dialogs.expectMessage(QStringLiteral("Nessun record trovato !"));
    choose("Combo2", QStringLiteral("Altro"));
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
    EXPECT_TRUE(workRows().isEmpty());
    EXPECT_FALSE(shown("Combo2"));
    EXPECT_FALSE(shown("Label2"));
    EXPECT_TRUE(shown("Command4"));
    EXPECT_FALSE(shown("Command1"));
    EXPECT_FALSE(platform::isLocked(combo("Combo1")));
}

TEST_F(SearchWindowTest, AFailedSearchIsReportedAndLeavesTheWorkTableAsItWas) {
    seedHolders();
    openSearch();
    choose("Combo1", QStringLiteral("Abbonamento"));
    choose("Combo2", QStringLiteral("Sala"));
    const QStringList before = workRows();
    click("Command1");
    choose("Combo1", QStringLiteral("Abbonamento"));
    // Renaming the subscriptions table makes the next search fail.
    platform::exec(main(), QStringLiteral("ALTER TABLE AbbonamentiClienti RENAME TO Altro"));
    QString reason;
    try {
        // The reason is taken from a direct call on the broken table, so the expected message can
        // be built with failureMessage exactly as the window shows it.
        queries::cercaPerScelta(reports(), main(), QStringLiteral("Abbonamento"), QStringLiteral("Sala"),
                                false);
    } catch (const platform::DatabaseError& e) {
        reason = platform::errorText(e);
    }
    ASSERT_FALSE(reason.isEmpty());
    dialogs.expectMessage(platform::failureMessage(QStringLiteral("la ricerca dei soci"), reason));
    choose("Combo2", QStringLiteral("Corso dell'Ape"));
    // The failed search leaves the rows of the earlier "Sala" search in place.
    EXPECT_EQ(workRows(), before);
    EXPECT_FALSE(shown("Label3"));
    EXPECT_TRUE(shown("Command4"));
}

TEST_F(SearchWindowTest, EsciAndAnnullaEmptyTheTableAndGiveTheCardBack) {
    seedHolders();
    // Command3 (Esci) is visible after a search. Command4 (Annulla) is visible again only after
    // printing, choosing a new type and pressing Command6, hence the extra steps.
    for (const char* button : {"Command3", "Command4"}) {
        SCOPED_TRACE(button);
        openSearch();
        choose("Combo1", QStringLiteral("Abbonamento"));
        choose("Combo2", QStringLiteral("Sala"));
        ASSERT_FALSE(workRows().isEmpty());
        if (QLatin1String(button) == QLatin1String("Command4")) {
            click("Command1");
            choose("Combo1", QStringLiteral("Utenti senza ingressi nel periodo"));
            click("Command6");
        }
        // The window manager cannot close it.
        form->close();
        settle();
        // After close and settle the window is still loaded, so only the two buttons remove it.
        ASSERT_TRUE(platform::Forms::isLoaded(QString::fromLatin1(Form17::kName)));
        click(button);
        settle();
        EXPECT_FALSE(platform::Forms::isLoaded(QString::fromLatin1(Form17::kName)));
        EXPECT_TRUE(workRows().isEmpty());
        // Either exit clears the suspended-update flag and enables the card again.
        EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
        EXPECT_TRUE(card->isEnabled());
    }
}

TEST_F(SearchWindowTest, LabelsAreUnderRevision) {
    seedHolders();
    openSearch();
    choose("Combo1", QStringLiteral("Abbonamento"));
    choose("Combo2", QStringLiteral("Sala"));
    dialogs.expectMessage(QStringLiteral("Funzione in revisione"));
    click("Command2");
    // The "in revisione" message carries an empty title.
    EXPECT_TRUE(dialogs.messages().back().title.isEmpty());
}

TEST_F(SearchWindowTest, EstraiRecordAppendsTheCardsMemberWithoutSubscription) {
    seedHolders();
    openSearch();
    card->dati().DataAnagrafica().moveLast();
    // After moveLast the card is on Neri. EstraiRecord appends that member with empty subscription
    // and group.
    form->EstraiRecord();
    EXPECT_EQ(workRows(), QStringList{"Neri Eva |  | "});
}

TEST_F(SearchWindowTest, SubscriptionGroupsAreCutAtTheFirstDash) {
    struct Case {
        const char* subscription; // nullptr: none
        const char* group;
    };
    // The group is the subscription up to and including its first dash, after leading spaces are
    // dropped. "  Nuoto - Sera" gives "Nuoto -", and "Corso - Yoga" keeps the space before the
    // dash as "Corso -". With no dash, or no subscription, the group is "Abbonamenti Vari".
    const Case cases[] = {
        {"Sala-Pesi Mattina", "Sala-"}, {"Corso - Yoga", "Corso -"},
        {"Yoga", "Abbonamenti Vari"},   {"-Promo", "-"},
        {nullptr, "Abbonamenti Vari"},  {"  Nuoto - Sera", "Nuoto -"},
    };
    QStringList expected;
    // Surnames run A to F in case order, so the work table's order by surname matches expected.
    char surname = 'A';
    for (const Case& c : cases) {
        const QString name = QString(QLatin1Char(surname++));
        const qint64 codice = member(name, QStringLiteral("x"));
        if (c.subscription)
            subscription(codice, QString::fromUtf8(c.subscription), QStringLiteral("2024-01-01"),
                         QStringLiteral("2024-12-31"));
        // The subscription column shows the text as stored, leading spaces included. Only the
        // group is trimmed.
        expected << QStringLiteral("%1 x | %2 | %3")
                        .arg(name, c.subscription ? QString::fromUtf8(c.subscription) : QString(),
                             QString::fromUtf8(c.group));
    }
    // The call returns the number of rows it filled, one for each member, including the one
    // without a subscription.
    EXPECT_EQ(queries::riempiSociAbbonamenti(reports(), main(), queries::ElencoSoci::Conformita), 6);
    EXPECT_EQ(workRows(), expected);
    // The status list leaves the group empty.
    queries::riempiSociAbbonamenti(reports(), main(), queries::ElencoSoci::Situazione);
    // With Situazione the first row ends in "| ", so the group column is left empty.
    EXPECT_TRUE(workRows().first().endsWith(QStringLiteral("| ")));
}

} // namespace
