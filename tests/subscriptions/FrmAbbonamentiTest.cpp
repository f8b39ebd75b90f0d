// The subscription-type window driven as the front desk would: opened from the card's menu,
// browsed, filled in, saved, propagated and deleted, with the scripted boxes answering.
#include "subscriptions/FrmAbbonamenti.h"
#include "CatalogueFixture.h"
#include "EngineWords.h"
#include "HeldRegister.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/NumberedError.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

using platform::Answer;
using subscriptions::FrmAbbonamenti;
using subscriptions::ModoAbbonamenti;

namespace {

// Builds a QString from UTF-8, so names with accents such as "Età" or "ETÀ LIBERA" compare equal
// to what the window and the database hold.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The prefix of the propagation question. Tests append the type's name and " ?", for example
// kDomanda + "Sauna ?".
const QString kDomanda =
    QStringLiteral("Si desidera aggiornare gli abbonamenti di tutti i soci con l'abbonamento ");
// Shown after the operator answers No to kDomanda. In the tests that follow it comes before the
// message counting the members whose subscription name was updated.
const QString kNonEffettuato = QStringLiteral(
    "Aggiornamento dati abbonamenti soci non effettuato. Per aggiornare gli abbonamenti dei singoli "
    "soci, andare in modifica sui singoli soci ");

// The message a failing write shows.
QString failureText(const QString& operation, const std::function<void()>& write) {
    // Runs the same write that the window will attempt and turns its exception into the exact text
    // the window should show. The tests can then script that message before clicking.
    try {
        write();
    } catch (const std::exception& e) {
        return platform::failureMessage(operation, e);
    }
    // An empty string means the write went through. The callers assert on the text, or script it,
    // so a write that does not throw shows up as a mismatch.
    return {};
}

} // namespace

// Drives the subscription-type window through its real controls. CatalogueFixture supplies the
// database with three types (Età libera, Nuoto rate, Sauna), their members, readers and
// activities, plus the scripted dialogs that answer each box in the order it was queued.
class FrmAbbonamentiTest : public CatalogueFixture {
protected:
    // Points the program's photo setting at the fixture's folder before any window opens.
    void SetUp() override {
        CatalogueFixture::SetUp();
        common::ImpostazioniProgramma.Foto = folder.path();
    }

    // The card, then its "&Abbonamenti".
    void open() {
        // The card is shown by its registered name. The subscription window can only be reached
        // from the card's menu.
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        // Activation comes before the menu trigger, as the operator would bring the card forward
        // first.
        card->activate();
        card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("abbonamenti"))->trigger();
        // The window is looked up through Forms by its kName, so this fails if the menu action
        // opened nothing.
        w = platform::Forms::find<FrmAbbonamenti>(QLatin1String(FrmAbbonamenti::kName));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        // The card stays disabled while the subscription window is open.
        // LeavingByAnyWayRebuildsTheCardsLists checks that it is enabled again after either way of
        // closing.
        EXPECT_FALSE(card->isEnabled());
    }
    // Runs pending events, then the deferred deletes. A window closed with deleteLater is only
    // destroyed by the second call, and until then Forms::find can still return it.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

public:
    // The cases' tables fill the window through these.
    QLineEdit* box(const char* name) const { return w->control<QLineEdit>(u(name)); }
    // Looks the box up by name on every call, so the helpers keep working after the window
    // rebuilds its contents.
    QString text(const char* name) const { return box(name)->text(); }
    void set(const char* name, const QString& value) const { box(name)->setText(value); }
    QCheckBox* tick(const char* name) const { return w->control<QCheckBox>(u(name)); }
    QComboBox* combo(const char* name) const { return w->control<QComboBox>(u(name)); }
    QListWidget* list(const char* name) const { return w->control<QListWidget>(u(name)); }
    QPushButton* button(const char* name) const { return w->control<QPushButton>(u(name)); }
    // isVisibleTo(w) answers whether the control would be visible inside the window, independent
    // of whether the window itself is on screen.
    bool shown(const char* name) const { return w->control(u(name))->isVisibleTo(w); }
    // Clicks only an enabled button. A mouse click on a disabled QPushButton emits nothing, so a
    // button in the wrong mode would otherwise pass unnoticed.
    void click(const char* name) const {
        QPushButton* b = button(name);
        // ASSERT here returns from click() only and not from the test. The calling test goes on
        // with the failure recorded.
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Returns every row's text in list order, header rows included. List1 always starts with "Aree
    // selezionate" and a blank row.
    QStringList rows(const char* name) const {
        QStringList out;
        for (int i = 0; i < list(name)->count(); ++i)
            out << list(name)->item(i)->text();
        return out;
    }
    // Collects only the checked rows of the activities list, in list order rather than tick order.
    QStringList ticked() const {
        QStringList out;
        for (int i = 0; i < list("LstAttività")->count(); ++i)
            if (list("LstAttività")->item(i)->checkState() == Qt::Checked)
                out << list("LstAttività")->item(i)->text();
        return out;
    }
    // Requires exactly one row whose text is the activity. A missing or repeated name stops the
    // helper before anything is ticked.
    void setTicked(const char* activity, bool on) const {
        const auto found = list("LstAttività")->findItems(u(activity), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Chooses the combo's entry, then ticks Check1, as the operator adds an area.
    void addArea(int entry) const {
        // Combo1 lists one entry per reader, sorted by place (see
        // AreasOfReadersSharingAPlaceAreOneRowPerReader). The index therefore picks a reader, not
        // just a place.
        combo("Combo1")->setCurrentIndex(entry);
        tick("Check1")->click();
    }
    // Moves the window's navigation to the type with that codiceabbonamento and asserts that the
    // type was found.
    void showType(qint64 code) const {
        ASSERT_TRUE(w->DataAbbonamenti().findFirst(QStringLiteral("codiceabbonamento"), code));
    }
    // The field name is put inside quotes in the SQL so that names such as "attività" work. The
    // code is bound as a parameter.
    QVariant stored(const char* field, qint64 code) const {
        return value(
            QStringLiteral("SELECT \"%1\" FROM Abbonamenti WHERE codiceabbonamento = ?").arg(u(field)),
            {code});
    }
    QVariant storedByName(const char* field, const QString& name) const {
        return value(QStringLiteral("SELECT \"%1\" FROM Abbonamenti WHERE NomeAbbonamento = ?").arg(u(field)),
                     {name});
    }
    // The fixture starts with three types. Tests that expect nothing was written compare against
    // 3.
    qint64 types() const { return count(QStringLiteral("SELECT COUNT(*) FROM Abbonamenti")); }
    // "Nuovo", a name, "Salva".
    void saveNew(const QString& name) {
        click("Command1");
        set("Text1", name);
        click("Command3");
    }
    // Checks the window against its mode's row.
    void expectMode(ModoAbbonamenti mode, bool typeShown = true) const {
        // aspettoModo is the window's own table of enabled states, captions and visibility per
        // mode. Each EXPECT below compares one control against one field of that row.
        const subscriptions::AspettoModo a = subscriptions::aspettoModo(mode, typeShown);
        EXPECT_EQ(w->modo(), mode);
        EXPECT_EQ(w->control(QStringLiteral("Frame1"))->isEnabled(), a.datiAttivi);
        EXPECT_EQ(w->DataAbbonamenti().isEnabled(), a.navigazioneAttiva);
        EXPECT_EQ(button("Command1")->text(), a.didascaliaNuovo);
        EXPECT_EQ(button("Command1")->isEnabled(), a.nuovoAttivo);
        EXPECT_EQ(button("CmdAggiornaAbbonamento")->text(), a.didascaliaModifica);
        EXPECT_EQ(button("CmdAggiornaAbbonamento")->isEnabled(), a.modificaAttiva);
        EXPECT_EQ(button("Command3")->text(), a.didascaliaElimina);
        EXPECT_EQ(button("Command3")->isEnabled(), a.eliminaAttivo);
        EXPECT_EQ(button("Command2")->isEnabled(), a.esciAttivo);
        EXPECT_EQ(shown("Label3"), a.etichettaAreeVisibile);
        EXPECT_EQ(shown("Combo1"), a.sceltaAreeVisibile);
        EXPECT_EQ(shown("CmdQuoteNormali"), a.quoteNormaliVisibile);
    }
    // The card keeps two parallel combos, names and numbers. Both must have one entry per type, in
    // the same order.
    void expectCardLists(const QStringList& names) const {
        auto* nomi = card->findChild<QComboBox*>(QStringLiteral("CmbNomeAbbonamento"));
        auto* numeri = card->findChild<QComboBox*>(QStringLiteral("CmbNumeroAbbonamento"));
        // Sizes are asserted before indexing, so a short list stops the check instead of reading
        // past its end.
        ASSERT_EQ(nomi->count(), names.size());
        ASSERT_EQ(numeri->count(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(nomi->itemText(i), names.at(i));
            // Each number entry must be the stored code of the name at the same index. The two
            // lists must stay aligned, not just be equal in length.
            EXPECT_EQ(storedByName("codiceabbonamento", names.at(i)).toString(), numeri->itemText(i));
        }
    }
    // The last message shown, with its icon and title, as the save's refusals give them.
    void expectWarning(const QString& message) const {
        // Only the last message is checked. Earlier boxes in the same action are covered by the
        // scripted order.
        ASSERT_FALSE(dialogs.messages().empty());
        const platform::MessageRequest& m = dialogs.messages().back();
        EXPECT_EQ(m.text, message);
        EXPECT_EQ(m.icon, platform::Icon::Information);
        EXPECT_EQ(m.title, QStringLiteral("Attenzione"));
    }

    // Both pointers are set by open(). The register test also reassigns them inside its cases.
    members::FrmSchedeUtenti* card = nullptr;
    FrmAbbonamenti* w = nullptr;
};

// ---- Showing ---------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, ShowsEachTypeFromTheTable) {
    // Browsing starts on the first type, Età libera.
    open();
    expectMode(ModoAbbonamenti::Consultazione);

    // "Età libera": any activity, fees, readers 1 and 5.
    EXPECT_EQ(text("Text1"), u("Età libera"));
    // TxtGiornaliero below shows a thousands dot ("1.234,50"), while other amounts in these tests
    // show none ("1200,00" as total, "2469,00" from CmdQuoteNormali).
    EXPECT_EQ(text("TxtQuotaMensile"), "50,00");
    EXPECT_EQ(text("TxtQuotaAnnuale"), "480,00");
    EXPECT_EQ(text("TxtQuotaBimestrale"), "0,00");
    EXPECT_EQ(text("TxtGiornaliero"), "1.234,50");
    // A type open to any activity hides the activity list frame and shows a single placeholder row
    // among the linked activities.
    EXPECT_TRUE(tick("ChkattivitàLibera")->isChecked());
    EXPECT_FALSE(shown("FrameListaAttività"));
    EXPECT_EQ(rows("LstAttivitàCollegate"), QStringList{u("Attività libera")});
    // "Turno" is absent from the period list for this free-activity type and present for Nuoto
    // rate below.
    EXPECT_FALSE(rows("LstPeriodoLimitazioneIngressi").contains(QStringLiteral("Turno")));
    // Two header rows, then one row per reader with its place: readers 1 and 5 give "Sala pesi"
    // and "Piscina".
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", "", "Sala pesi", "Piscina"}));
    EXPECT_TRUE(shown("FrameQuote"));
    // Fees and instalments are exclusive. A type without instalments shows FrameQuote and hides
    // FramePagamentiRateali, and Nuoto rate shows the reverse.
    EXPECT_FALSE(shown("FramePagamentiRateali"));
    EXPECT_FALSE(shown("FrameIngressiLimitati"));

    // "Nuoto rate": activities 3 and 7, instalments, a weekly limit.
    click("DataAbbonamentiSuccessivo");
    // The navigation's "next" button moves from Età libera to Nuoto rate, which is stored with
    // activities 3 and 7.
    EXPECT_EQ(text("Text1"), "Nuoto rate");
    EXPECT_FALSE(tick("ChkattivitàLibera")->isChecked());
    EXPECT_TRUE(shown("FrameListaAttività"));
    // Shown in list order: Aerobica (7) before Yoga (3).
    EXPECT_EQ(ticked(), (QStringList{"Aerobica", "Yoga"}));
    EXPECT_EQ(rows("LstAttivitàCollegate"), (QStringList{"Aerobica", "Yoga"}));
    EXPECT_TRUE(rows("LstPeriodoLimitazioneIngressi").contains(QStringLiteral("Turno")));
    EXPECT_TRUE(shown("FramePagamentiRateali"));
    EXPECT_FALSE(shown("FrameQuote"));
    EXPECT_EQ(combo("CmbNumeroRate")->currentText(), "5");
    EXPECT_EQ(combo("CmbDurataAbbonamento")->currentText(), "12 mesi");
    EXPECT_EQ(combo("CmbCadenzaRate")->currentText(), "2 mesi");
    // 200 + 4 × 250 = 1200, matching the five instalments shown in CmbNumeroRate.
    EXPECT_EQ(text("TxtQuotaTotale"), "1200,00");
    EXPECT_EQ(text("TxtPrimaRata"), "200,00");
    EXPECT_EQ(text("TxtRateSuccessive"), "250,00");
    EXPECT_TRUE(shown("FrameIngressiLimitati"));
    // The period row matching the stored period is selected, not merely present.
    EXPECT_EQ(list("LstPeriodoLimitazioneIngressi")->currentItem()->text(), "Settimana");
    EXPECT_EQ(text("TxtIngressiConsentitiPeriodo"), "3");

    // "Sauna": no activity, no reader, one instalment.
    click("DataAbbonamentiSuccessivo");
    // A type with no activity shows a placeholder row here instead of an empty list.
    EXPECT_EQ(rows("LstAttivitàCollegate"), QStringList{u("Attività collegate non definite")});
    EXPECT_TRUE(ticked().isEmpty());
    // No reader leaves only the two header rows.
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", ""}));
    // With one instalment the first equals the total and the following ones are 0,00.
    EXPECT_EQ(text("TxtQuotaTotale"), "80,00");
    EXPECT_EQ(text("TxtPrimaRata"), "80,00");
    EXPECT_EQ(text("TxtRateSuccessive"), "0,00");
}

TEST_F(FrmAbbonamentiTest, AreasOfReadersSharingAPlaceAreOneRowPerReader) {
    // addType stores a type with mask 34, which by the comments in StoredListsAndMasks is readers
    // 2 and 6 (2 + 32). Both readers have the place "Ingresso".
    const qint64 ingressi = addType(QStringLiteral("Ingressi"), {{"Tornelli", 34}});
    open();
    showType(ingressi);
    // Two readers with the same place stay two rows. Areas are listed per reader, not per distinct
    // place.
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", "", "Ingresso", "Ingresso"}));
    // The combo offers every reader, sorted by place.
    QStringList entries;
    for (int i = 0; i < combo("Combo1")->count(); ++i)
        entries << combo("Combo1")->itemText(i);
    // The picker keeps both "Ingresso" readers as separate entries, which is why addArea(0) and
    // addArea(1) select different readers.
    EXPECT_EQ(entries, (QStringList{"Ingresso", "Ingresso", "Piscina", "Sala pesi", "Spa"}));
}

// ---- Modes -------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, ModesFollowTheirTable) {
    open();
    // From browsing, Command1 enters new mode and clears the form to its defaults.
    click("Command1");
    expectMode(ModoAbbonamenti::Nuovo);
    EXPECT_EQ(text("Text1"), QString());
    // A new type starts open to any activity, not limited, with TxtIngressiConsentitiPeriodo set
    // to 1 and no area selected.
    EXPECT_TRUE(tick("ChkattivitàLibera")->isChecked());
    EXPECT_FALSE(tick("ChkIngressiLimitati")->isChecked());
    EXPECT_FALSE(tick("Check1")->isChecked());
    EXPECT_EQ(text("TxtIngressiConsentitiPeriodo"), "1");
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", ""}));
    EXPECT_EQ(text("TxtRateSuccessive"), "0,00");

    // In new mode Command1 becomes the cancel button. Cancelling restores the type that was
    // showing.
    click("Command1"); // "Annulla"
    expectMode(ModoAbbonamenti::Consultazione);
    EXPECT_EQ(text("Text1"), u("Età libera"));

    // CmdAggiornaAbbonamento toggles between starting an edit and cancelling it.
    click("CmdAggiornaAbbonamento");
    expectMode(ModoAbbonamenti::Modifica);
    set("Text1", QStringLiteral("Cambiato"));
    click("CmdAggiornaAbbonamento"); // "Annulla": the stored type comes back
    expectMode(ModoAbbonamenti::Consultazione);
    EXPECT_EQ(text("Text1"), u("Età libera"));
    // Cancelling either mode asks nothing and writes nothing.
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(FrmAbbonamentiTest, AnEmptyCatalogueOpensCleared) {
    // With no rows in Abbonamenti the window still opens, with no current type.
    exec(QStringLiteral("DELETE FROM Abbonamenti"));
    open();
    // typeShown false selects the row in which edit and delete are disabled, which the next two
    // lines check directly.
    expectMode(ModoAbbonamenti::Consultazione, false);
    EXPECT_FALSE(button("Command3")->isEnabled());
    EXPECT_FALSE(button("CmdAggiornaAbbonamento")->isEnabled());
    EXPECT_EQ(text("Text1"), QString());
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", ""}));
}

TEST_F(FrmAbbonamentiTest, WithOnePlaceNewTakesItAtOnce) {
    // onlyReader leaves a single reader, so there is only one place to choose from.
    onlyReader(5, QStringLiteral("Piscina"));
    open();
    click("Command1");
    // With one place, entering new mode ticks Check1 and adds that place at once, without the
    // operator picking it.
    EXPECT_TRUE(tick("Check1")->isChecked());
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", "", "Piscina"}));
}

TEST_F(FrmAbbonamentiTest, TheAreaPicker) {
    open();
    click("Command1");
    // Index 3 is the reader whose place is "Sala pesi" in the sorted picker.
    addArea(3); // "Sala pesi"
    EXPECT_EQ(rows("List1").mid(2), QStringList{"Sala pesi"});
    // A typed place that no reader has adds nothing, and the tick box goes back.
    combo("Combo1")->setEditText(QStringLiteral("Palestra"));
    // Check1 is unticked first so the click ticks it and triggers an add for the typed text, which
    // matches no reader.
    tick("Check1")->setChecked(false);
    tick("Check1")->click();
    EXPECT_FALSE(tick("Check1")->isChecked());
    EXPECT_EQ(rows("List1").mid(2), QStringList{"Sala pesi"});
    // A row is removed on Yes; the header rows never ask.
    emit list("List1")->itemClicked(list("List1")->item(1));
    dialogs.expectMessage(QStringLiteral("Rimuovere area associata Sala pesi ?"), Answer::No);
    emit list("List1")->itemClicked(list("List1")->item(2));
    // The No kept the area: two header rows plus Sala pesi.
    EXPECT_EQ(rows("List1").size(), 3);
    dialogs.expectMessage(QStringLiteral("Rimuovere area associata Sala pesi ?"), Answer::Yes);
    // This time Yes removes the row, leaving only the headers.
    emit list("List1")->itemClicked(list("List1")->item(2));
    EXPECT_EQ(rows("List1"), (QStringList{"Aree selezionate", ""}));
}

// ---- Amounts ------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, InstalmentComputations) {
    open();
    // Instalments are ticked explicitly, because a new type starts with whatever state the form
    // was reset to.
    click("Command1");
    tick("ChkPagamentoRateale")->setChecked(true);
    // Index 4 gives five instalments: (1200 − 200) / 4 = 250 below.
    combo("CmbNumeroRate")->setCurrentIndex(4);
    set("TxtQuotaTotale", QStringLiteral("1.200,00"));
    set("TxtPrimaRata", QStringLiteral("200,00"));
    // Changing the total and the first instalment recomputes the following instalments on each
    // change.
    EXPECT_EQ(text("TxtRateSuccessive"), "250,00");

    // Duration and cadence recompute nothing; the number of instalments does.
    set("TxtRateSuccessive", QStringLiteral("9"));
    // A recomputation would overwrite the hand-typed 9. It survives, so duration and cadence are
    // not linked to the amounts.
    combo("CmbDurataAbbonamento")->setCurrentIndex(5);
    combo("CmbCadenzaRate")->setCurrentIndex(2);
    EXPECT_EQ(text("TxtRateSuccessive"), "9");
    combo("CmbNumeroRate")->setCurrentIndex(2);
    // Index 2 gives three instalments: (1200 − 200) / 2 = 500.
    EXPECT_EQ(text("TxtRateSuccessive"), "500,00");
    // Enter in the first instalment recomputes too.
    set("TxtRateSuccessive", QStringLiteral("9"));
    // Return in the first instalment box recomputes the following ones and leaves the first as
    // typed.
    QTest::keyClick(box("TxtPrimaRata"), Qt::Key_Return);
    EXPECT_EQ(text("TxtRateSuccessive"), "500,00");
    EXPECT_EQ(text("TxtPrimaRata"), "200,00");

    // The half cent goes away from zero.
    set("TxtQuotaTotale", QStringLiteral("100,00"));
    set("TxtPrimaRata", QStringLiteral("0,01"));
    // (100 − 0,01) / 2 = 49,995, shown as 50,00: the half cent rounds away from zero.
    EXPECT_EQ(text("TxtRateSuccessive"), "50,00");

    // Equal instalments: 100 / 3 = 33,33 each, and the first takes the leftover cent, 33,34 + 2 ×
    // 33,33 = 100.
    click("CmdRateUguali");
    EXPECT_EQ(text("TxtPrimaRata"), "33,34");
    EXPECT_EQ(text("TxtRateSuccessive"), "33,33");

    set("TxtPrimaRata", QStringLiteral("200,00"));
    // A first instalment above the total is not refused while typing; (100 − 200) / 2 = −50. The
    // save refuses it, as RefusedSavesWriteNothingAndKeepTheMode shows.
    EXPECT_EQ(text("TxtRateSuccessive"), "-50,00");

    // One instalment: the first is the total.
    combo("CmbNumeroRate")->setCurrentIndex(0);
    // Index 0 gives one instalment, so the first becomes the whole total and the following ones
    // 0,00.
    EXPECT_EQ(text("TxtPrimaRata"), "100,00");
    EXPECT_EQ(text("TxtRateSuccessive"), "0,00");
}

TEST_F(FrmAbbonamentiTest, StandardFeesFromTheMonthlyFee) {
    open();
    click("Command1");
    // Standard fees apply only to the fees frame, which is shown when instalments are off.
    tick("ChkPagamentoRateale")->setChecked(false);
    // With the monthly fee empty, every derived fee becomes 0,00.
    click("CmdQuoteNormali");
    for (const char* name : {"TxtQuotaBimestrale", "TxtQuotaTrimestrale", "TxtQuotaQuadrimestrale",
                             "TxtQuotaSemestrale", "TxtQuotaNoveMesi", "TxtQuotaAnnuale"})
        EXPECT_EQ(text(name), "0,00") << name;
    QTest::keyClicks(box("TxtQuotaMensile"), QStringLiteral("1234,5"));
    // Typing inserts the thousands dot as the digits arrive.
    EXPECT_EQ(text("TxtQuotaMensile"), "1.234,5");
    click("CmdQuoteNormali");
    // 2 × 1234,5 = 2469. Below, 12 × 1234,5 = 14814. The results are written without thousands
    // dots.
    EXPECT_EQ(text("TxtQuotaBimestrale"), "2469,00");
    EXPECT_EQ(text("TxtQuotaAnnuale"), "14814,00");
    EXPECT_EQ(text("TxtGiornaliero"), QString()); // untouched, and not rewritten while editing
}

TEST_F(FrmAbbonamentiTest, FeeBoxesFilterKeysAndStopAtNineCharacters) {
    open();
    click("Command1");
    tick("ChkPagamentoRateale")->setChecked(false);
    for (const char* name : {"TxtQuotaMensile", "TxtQuotaTrimestrale", "TxtGiornaliero"}) {
        // The letter is dropped, the dots are grouping, and input stops once the box holds nine
        // characters.
        QTest::keyClicks(box(name), QStringLiteral("12a345.6789"));
        EXPECT_EQ(text(name), "1.234.567") << name;
    }
    // A text set from code is never cut.
    set("TxtQuotaAnnuale", QStringLiteral("1.234.567,89"));
    // The nine-character limit applies to keystrokes only. setText from code keeps the full twelve
    // characters.
    EXPECT_EQ(text("TxtQuotaAnnuale"), "1.234.567,89");
}

// ---- Saving
// ------------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, RefusedSavesWriteNothingAndKeepTheMode) {
    open();
    // Each case fills the new-type form in one way the save must refuse.
    struct Case {
        const char* name;
        std::function<void(FrmAbbonamentiTest&)> fill;
        QString message;
        // The empty-name, bad-fee, over-total and bad-total cases set this, so their last message
        // is checked for the information icon and the "Attenzione" title.
        bool warning; // information icon, "Attenzione"
    };
    const Case cases[] = {
        {"empty name", [](FrmAbbonamentiTest& t) { t.set("Text1", QStringLiteral("   ")); },
         QStringLiteral("Specificare tipo abbonamento."), true},
        {"another type's name in other case", [](FrmAbbonamentiTest& t) { t.set("Text1", u("ETÀ LIBERA")); },
         u("Abbonamento già esistente"), false},
        {"a fee that is no amount",
         [](FrmAbbonamentiTest& t) {
             t.set("Text1", QStringLiteral("Nuovo tipo"));
             t.set("TxtQuotaTrimestrale", QStringLiteral("12a"));
         },
         QStringLiteral("Importo non valido nella casella \"Trimestrale\"."), true},
        {"a first instalment above the total",
         [](FrmAbbonamentiTest& t) {
             t.set("Text1", QStringLiteral("Nuovo tipo"));
             t.tick("ChkPagamentoRateale")->setChecked(true);
             t.combo("CmbNumeroRate")->setCurrentIndex(2);
             t.set("TxtQuotaTotale", QStringLiteral("100,00"));
             t.set("TxtPrimaRata", QStringLiteral("150,00"));
         },
         u("La prima rata non può superare la quota totale."), true},
        {"a total that is no amount",
         [](FrmAbbonamentiTest& t) {
             t.set("Text1", QStringLiteral("Nuovo tipo"));
             t.set("TxtQuotaTotale", QStringLiteral("1.234,5x"));
         },
         QStringLiteral("Importo non valido nella casella \"Quota Totale\"."), true},
    };
    // Each case starts from browsing, because the previous case ends with a cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click("Command1");
        c.fill(*this);
        // The refusal is scripted before the click, so the box that the save shows must carry
        // exactly this text.
        dialogs.expectMessage(c.message);
        click("Command3");
        // The duplicate-name case is checked only through its scripted text, not its icon or
        // title.
        if (c.warning) {
            expectWarning(c.message);
        }
        // Still three types: no refusal writes a row.
        EXPECT_EQ(types(), 3);
        // A refused save stays in new mode, so the operator can correct the form.
        expectMode(ModoAbbonamenti::Nuovo);
        click("Command1"); // "Annulla"
    }
    // An edit refused the same way stays an edit.
    click("CmdAggiornaAbbonamento");
    set("Text1", QStringLiteral("sauna"));
    // "sauna" clashes with "Sauna" regardless of case, which is why the edit is refused.
    dialogs.expectMessage(u("Abbonamento già esistente"));
    click("Command3");
    // A refused edit stays in edit mode, and the stored name of the edited type is unchanged.
    expectMode(ModoAbbonamenti::Modifica);
    EXPECT_EQ(stored("NomeAbbonamento", etàLibera).toString(), u("Età libera"));
}

TEST_F(FrmAbbonamentiTest, ANewTypeStoresWhatTheWindowShows) {
    open();
    click("Command1");
    set("Text1", QStringLiteral("  Nuoto d'estate "));
    // Instalments off, so the fees typed below are the ones stored.
    tick("ChkPagamentoRateale")->setChecked(false);
    QTest::keyClicks(box("TxtQuotaMensile"), QStringLiteral("40"));
    set("TxtQuotaBimestrale", QString()); // an empty fee is 0
    addArea(3);                           // "Sala pesi", reader 1
    addArea(2);                           // "Piscina", reader 5
    // Choosing reader 1 a second time sets its bit only once: readers 1 and 5 give 1 + 16 = 17.
    addArea(3);                           // again: its bit once
    tick("ChkattivitàLibera")->setChecked(false);
    setTicked("Yoga", true);
    setTicked("Aerobica", true);
    tick("ChkIngressiLimitati")->setChecked(true);
    EXPECT_TRUE(shown("FrameIngressiLimitati"));
    // Row 4 of the period list is "Turno", which is offered once the type has activities of its
    // own.
    list("LstPeriodoLimitazioneIngressi")->setCurrentRow(4); // "Turno"
    set("TxtIngressiConsentitiPeriodo", QString());          // limited with an empty box: 0 entries
    // Saving a new type does not ask about propagation, because no member can hold it yet.
    click("Command3");
    EXPECT_TRUE(dialogs.messages().empty()); // nothing is asked after adding
    expectMode(ModoAbbonamenti::Consultazione);

    const QString name = QStringLiteral("Nuoto d'estate");
    // The stored and shown name is trimmed of leading and trailing spaces.
    EXPECT_EQ(text("Text1"), name);
    EXPECT_EQ(storedByName("QuotaMensile", name).toDouble(), 40.0);
    EXPECT_EQ(storedByName("QuotaBimestrale", name).toDouble(), 0.0);
    // Readers 1 and 5 as one bit each: 1 + 16 = 17.
    EXPECT_EQ(storedByName("Tornelli", name).toInt(), 17);
    // List order: "Aerobica" (7) before "Yoga" (3).
    EXPECT_EQ(storedByName("attività", name).toString(),
              QStringLiteral("7-3") + QString(19, QLatin1Char('-')));
    // Limited entries with an empty count store 0, not the unlimited 9999 that StoredListsAndMasks
    // expects.
    EXPECT_EQ(storedByName("ingressilimitati", name).toInt(), 1);
    EXPECT_EQ(storedByName("periodolimitazioneingressi", name).toString(), "Turno");
    EXPECT_EQ(storedByName("ingressiconsentitiperiodo", name).toInt(), 0);
    EXPECT_EQ(storedByName("quotarateizzata", name).toInt(), 0);
}

TEST_F(FrmAbbonamentiTest, StoredListsAndMasks) {
    open();
    struct Case {
        const char* name;
        std::function<void(FrmAbbonamentiTest&)> fill;
        QString attività;
        qint64 tornelli;
    };
    // Each case saves a new type named after the case and checks the activity string and reader
    // mask stored for it.
    const Case cases[] = {
        {"Libera", [](FrmAbbonamentiTest&) {}, QStringLiteral("0"), 0},
        {"Nessuna",
         [](FrmAbbonamentiTest& t) {
             t.tick("ChkattivitàLibera")->setChecked(false);
             // Reader 32 is the top bit of a 32-bit mask, so the stored value reads back as
             // −2147483648.
             t.addArea(4); // "Spa", reader 32
         },
         QString(20, QLatin1Char('-')), -2147483648LL},
        {"Ingressi",
         [](FrmAbbonamentiTest& t) {
             // Two readers with the same place are chosen by index, because the picker keeps both
             // entries.
             t.addArea(0); // "Ingresso", reader 2
             t.addArea(1); // "Ingresso", reader 6
         },
         QStringLiteral("0"), 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh new type from browsing. The previous save left the window
        // browsing.
        click("Command1");
        set("Text1", u(c.name));
        c.fill(*this);
        click("Command3");
        // A type open to any activity stores "0". A closed type stores 20 slots, each ending in
        // "-", with the linked codes first: none gives 20 dashes, and Aerobica then Yoga gives
        // "7-3-" followed by 18 dashes.
        EXPECT_EQ(storedByName("attività", u(c.name)).toString(), c.attività);
        EXPECT_EQ(storedByName("Tornelli", u(c.name)).toLongLong(), c.tornelli);
        // Not limited: " " and 9999 whatever the limits showed.
        EXPECT_EQ(storedByName("periodolimitazioneingressi", u(c.name)).toString(), " ");
        // When not limited, the stored period is a single space and the count 9999.
        EXPECT_EQ(storedByName("ingressiconsentitiperiodo", u(c.name)).toInt(), 9999);
    }
    // Two readers of one place saved unchanged keep both bits.
    showType(storedByName("codiceabbonamento", QStringLiteral("Ingressi")).toLongLong());
    // Editing and saving unchanged still asks the propagation question. The No path renames
    // members holding this name, and here there are none.
    click("CmdAggiornaAbbonamento");
    dialogs.expectMessage(kDomanda + QStringLiteral("Ingressi ?"), Answer::No)
        .expectMessage(kNonEffettuato)
        .expectMessage(QStringLiteral("Aggiornato il nome abbonamento di 0 soci"));
    click("Command3");
    // Saving unchanged keeps both bits of the two "Ingresso" readers: 2 + 32 = 34.
    EXPECT_EQ(storedByName("Tornelli", QStringLiteral("Ingressi")).toInt(), 34);
}

TEST_F(FrmAbbonamentiTest, RenamingATypeToItsOwnNameInCapitalsIsSaved) {
    open();
    // The type shown is Età libera, the first one.
    click("CmdAggiornaAbbonamento");
    set("Text1", u("ETÀ LIBERA"));
    // Changing only the letter case is not refused as a duplicate of itself. Three members carry
    // this type, so the No path renames 3.
    dialogs.expectMessage(kDomanda + u("ETÀ LIBERA ?"), Answer::No)
        .expectMessage(kNonEffettuato)
        .expectMessage(QStringLiteral("Aggiornato il nome abbonamento di 3 soci"));
    click("Command3");
    expectMode(ModoAbbonamenti::Consultazione);
    // The new spelling is stored on the type row.
    EXPECT_EQ(stored("NomeAbbonamento", etàLibera).toString(), u("ETÀ LIBERA"));
    // No carries the name alone: the members' own fee stays.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE NomeAbbonamento = ? AND "
                                   "QuotaMensile = 45"),
                    {u("ETÀ LIBERA")}),
              3);
    // After saving, the window shows the stored name in its new case.
    EXPECT_EQ(text("Text1"), u("ETÀ LIBERA"));
}

// ---- Propagation ------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, YesCopiesTheTypeIntoItsMembersSubscriptions) {
    open();
    click("CmdAggiornaAbbonamento");
    // The box is cleared first, so the keys type a new fee instead of appending to "50,00".
    box("TxtQuotaMensile")->clear();
    QTest::keyClicks(box("TxtQuotaMensile"), QStringLiteral("55"));
    // From any activity to a list of its own: no warning about shift enrolments.
    tick("ChkattivitàLibera")->setChecked(false);
    setTicked("Pilates", true);
    // Yes copies the type into each member subscription that carries its name. Three members carry
    // Età libera.
    dialogs.expectMessage(kDomanda + u("Età libera ?"), Answer::Yes)
        .expectMessage(QStringLiteral("Aggiornati gli abbonamenti di 3 soci"));
    // Command3 saves in edit mode. The scripted boxes answer the propagation question and then the
    // report.
    click("Command3");
    // Every one of the three member rows now has the type's new monthly fee, its annual fee,
    // reader mask and activity string: Pilates alone as "9" followed by 20 dashes.
    EXPECT_EQ(count(QStringLiteral(
                        "SELECT COUNT(*) FROM AbbonamentiClienti WHERE NomeAbbonamento = ? AND "
                        "QuotaMensile = 55 AND QuotaAnnuale = 480 AND Tornelli = 17 AND \"attività\" = ?"),
                    {u("Età libera"), QStringLiteral("9") + QString(20, QLatin1Char('-'))}),
              3);
    // Dates, counters and debt stay.
    EXPECT_EQ(
        value(QStringLiteral("SELECT DataInizioAbbonamento || ' ' || IngressiEffettuatiPeriodo || ' ' || "
                             "ImportoResiduo FROM AbbonamentiClienti WHERE CodiceCliente = ?"),
              {members.at(1)})
            .toString(),
        "2024-01-02 5 10.0");
}

TEST_F(FrmAbbonamentiTest, YesWarnsWhenTheActivitiesChanged) {
    open();
    // Nuoto rate is the second type. No member carries it, hence the report of 0 members below.
    click("DataAbbonamentiSuccessivo"); // "Nuoto rate", activities 3 and 7
    click("CmdAggiornaAbbonamento");
    setTicked("Yoga", false);
    // Unticking an activity between a list and a list adds a warning about shift enrolments
    // between the question and the report.
    dialogs.expectMessage(kDomanda + QStringLiteral("Nuoto rate ?"), Answer::Yes)
        .expectMessage(
            u("Sono state modificate le attività collegate all'abbonamento. Cancellare manualmente le "
              "iscrizioni ai turni di attività non più consentite !"))
        .expectMessage(QStringLiteral("Aggiornati gli abbonamenti di 0 soci"));
    click("Command3");
    // Only Aerobica (7) is left, followed by 20 dashes.
    EXPECT_EQ(stored("attività", nuotoRate).toString(), QStringLiteral("7") + QString(20, QLatin1Char('-')));
}

TEST_F(FrmAbbonamentiTest, AFailedPropagationChangesNoMemberAndIsReported) {
    // The trigger aborts updates of a single member's subscription row. The counts below show that
    // the other two rows are not changed either.
    exec(QStringLiteral(
             "CREATE TRIGGER guasto BEFORE UPDATE ON AbbonamentiClienti WHEN NEW.CodiceCliente = %1 "
             "BEGIN SELECT RAISE(ABORT, 'guasto'); END")
             .arg(members.at(2)));
    // Both messages are produced by the same writes the window performs: the full copy for Yes,
    // the rename for No.
    const QString copyFails = failureText(u("l'aggiornamento degli abbonamenti dei soci"), [this] {
        subscriptions::aggiornaAbbonamentiSoci(db(), etàLibera);
    });
    const QString nameFails = failureText(u("l'aggiornamento degli abbonamenti dei soci"), [this] {
        subscriptions::aggiornaNomiAbbonamenti(db(), etàLibera, QStringLiteral("X"));
    });
    // Stops the test if the trigger did not make the copy throw with the database's refusal
    // message.
    ASSERT_TRUE(copyFails.endsWith(QStringLiteral("Errore 108 Il database ha rifiutato i dati: ") +
                                   words::kRefusedData))
        << copyFails.toStdString();
    open();
    // Each answer takes its own write, and both must be reported and roll back.
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        click("CmdAggiornaAbbonamento");
        set("TxtQuotaMensile", QStringLiteral("60,00"));
        dialogs.expectMessage(kDomanda + u("Età libera ?"), answer);
        // On No the usual notice comes first, then the failed rename's message, instead of the
        // count of renamed members.
        if (answer == Answer::No)
            dialogs.expectMessage(kNonEffettuato).expectMessage(nameFails);
        else
            dialogs.expectMessage(copyFails);
        click("Command3");
        ASSERT_FALSE(dialogs.messages().empty());
        // Both paths end with an error box titled "Errore".
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
        // All three member rows keep the name 'Vecchio' and fee 45, so no member was changed.
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE NomeAbbonamento = 'Vecchio' "
                                 "AND QuotaMensile = 45")),
            3);
        // Forgets the boxes already shown, so the next answer's checks on the last message see
        // only its own.
        dialogs.clear();
    }
}

// ---- Delete
// --------------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, DeleteAsksWithTheMemberCount) {
    open();
    // Sauna has no members, so the question says no member has it. Answering No deletes nothing.
    showType(sauna);
    dialogs.expectMessage(
        u("Sei sicuro di voler eliminare l'abbonamento Sauna ? (Nessun socio con questo abbonamento)"),
        Answer::No);
    click("Command3");
    EXPECT_EQ(types(), 3);

    // Età libera has three members, and the question gives that count.
    showType(etàLibera);
    dialogs.expectMessage(
        u("Sei sicuro di voler eliminare l'abbonamento Età libera ? (3 soci con questo abbonamento)"),
        Answer::Yes);
    click("Command3");
    EXPECT_EQ(types(), 2);
    // Deleting a type also removes its member subscriptions: none are left.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 0);
    // After the delete, Pagamenti_1 still holds one row and Transiti two.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transiti")), 2);
    // After the delete the window moves to the first remaining type.
    EXPECT_EQ(text("Text1"), "Nuoto rate"); // the first type left
    expectMode(ModoAbbonamenti::Consultazione);
}

TEST_F(FrmAbbonamentiTest, DeletingTheLastTypeLeavesTheWindowCleared) {
    // Leaves Sauna as the only type, so deleting it empties the catalogue.
    exec(QStringLiteral("DELETE FROM Abbonamenti WHERE codiceabbonamento <> ?"), {sauna});
    open();
    dialogs.expectMessage(
        u("Sei sicuro di voler eliminare l'abbonamento Sauna ? (Nessun socio con questo abbonamento)"),
        Answer::Yes);
    click("Command3");
    EXPECT_EQ(types(), 0);
    EXPECT_EQ(text("Text1"), QString());
    // With no type left, the window shows the cleared form with edit and delete disabled.
    expectMode(ModoAbbonamenti::Consultazione, false);
}

TEST_F(FrmAbbonamentiTest, AFailedDeleteChangesNothingAndIsReported) {
    // The trigger makes every delete on Abbonamenti abort.
    exec(QStringLiteral(
        "CREATE TRIGGER guasto BEFORE DELETE ON Abbonamenti BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    // The expected error text comes from the same delete called directly, outside the window.
    const QString fails = failureText(u("l'eliminazione dell'abbonamento"),
                                      [this] { subscriptions::eliminaTipo(db(), etàLibera); });
    open();
    dialogs
        .expectMessage(
            u("Sei sicuro di voler eliminare l'abbonamento Età libera ? (3 soci con questo abbonamento)"),
            Answer::Yes)
        .expectMessage(fails);
    click("Command3");
    // Exactly two boxes: the question, then the error. No further confirmation or report follows.
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    EXPECT_EQ(types(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 3);
    // The window still shows the type that could not be deleted.
    EXPECT_EQ(text("Text1"), u("Età libera"));
}

// ---- Leaving
// ---------------------------------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, LeavingByAnyWayRebuildsTheCardsLists) {
    // Kept sorted and extended on each pass, because the type added in the first pass is still
    // stored during the second.
    QStringList expected{u("Età libera"), QStringLiteral("Nuoto rate"), QStringLiteral("Sauna")};
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Esci");
        // Each way of leaving adds a different name, so each pass checks that the card's lists
        // were rebuilt after it.
        const QString added = closeBox ? QStringLiteral("Zumba") : QStringLiteral("Palestra");
        open();
        saveNew(added);
        if (closeBox)
            w->close();
        else
            click("Command2");
        // The closed window is only destroyed once the deferred deletes run, and Forms::find below
        // relies on that.
        settle();
        EXPECT_EQ(platform::Forms::find(QLatin1String(FrmAbbonamenti::kName)), nullptr);
        EXPECT_TRUE(card->isEnabled());
        expected << added;
        // The card's lists are expected in sorted order: Età libera, Nuoto rate, Palestra, Sauna,
        // Zumba.
        std::sort(expected.begin(), expected.end());
        expectCardLists(expected);
    }
}

// ---- The daily price while browsing
// ---------------------------------------------------------------------------

TEST_F(FrmAbbonamentiTest, TheDailyPriceIsRewrittenOnlyWhileBrowsing) {
    open();
    set("TxtGiornaliero", QStringLiteral("12,5"));
    // While browsing, leaving the text reformats it to two decimals.
    EXPECT_EQ(text("TxtGiornaliero"), "12,50");
    click("CmdAggiornaAbbonamento");
    set("TxtGiornaliero", QStringLiteral("12,5"));
    // In edit mode the same text stays as typed.
    EXPECT_EQ(text("TxtGiornaliero"), "12,5");
}

// ---- A register that does not answer
// -------------------------------------------------------------------------------------------

// Another desk's long write holds the register, in a process of its own, before the window opens or
// while it is open. Each operation that reads or writes it is told not done, once, in the operator's
// words, and leaves the window as it was, or shut when it could not open; once the other desk is done,
// the same operation works.
TEST_F(FrmAbbonamentiTest, WhatTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheWindowAsItWas) {
    // Triggers the card's menu entry again without the assertions of open(), because opening may
    // be refused while the register is held.
    const auto menu = [this] {
        card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("abbonamenti"))->trigger();
    };
    const auto window = [] {
        return platform::Forms::find<FrmAbbonamenti>(QLatin1String(FrmAbbonamenti::kName));
    };
    struct Case {
        const char* name;
        const char* operation; // as the box names it
        // When false, the window is not open before the register is held, and opening it is the
        // act under test.
        bool opened;           // the window open before the register is held
        std::function<void()> prepare;
        std::function<void()> act;
        // Runs after the other desk releases the register, repeating the act and checking what it
        // did.
        std::function<void()> done; // after the release: the act again, and what it did
    };
    const Case cases[] = {
        {"opening the window", "l'apertura degli abbonamenti", false, [] {}, [&] { menu(); },
         [&] {
             menu();
             w = window();
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(text("Text1"), u("Età libera"));
         }},
        {"saving a new type", "il salvataggio dell'abbonamento", true,
         [this] {
             click("Command1");
             set("Text1", QStringLiteral("Acquagym"));
         },
         [this] { click("Command3"); },
         [this] {
             // The same save, now answered, adds Acquagym as the fourth type and shows it.
             click("Command3");
             EXPECT_EQ(types(), 4);
             EXPECT_EQ(text("Text1"), QStringLiteral("Acquagym"));
         }},
        {"deleting a type", "la lettura dei soci con l'abbonamento", true, [this] { showType(sauna); },
         [this] { click("Command3"); },
         [this] {
             dialogs.expectMessage(u("Sei sicuro di voler eliminare l'abbonamento Sauna ? (Nessun socio con "
                                     "questo abbonamento)"),
                                   Answer::Yes);
             click("Command3");
             EXPECT_EQ(types(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh card for each case, because the previous case ended with unloadAll.
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        if (c.opened)
            open();
        c.prepare();
        // Checks that the window's presence matches the case before the register is held.
        ASSERT_EQ(window() != nullptr, c.opened);
        // The window left as it was, or not opened and the card usable again.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(
            dialogs, {.connections = {db()},
                      .operation = c.operation,
                      .act = c.act,
                      .left = windowLeftAsItIs(FrmAbbonamenti::kName, [&] { return card; })}));
        c.done();
        // Every scripted box was used: none was left waiting.
        EXPECT_EQ(dialogs.pending(), 0);
        // Closes every form and lets the deferred deletes run, so the next case starts with no
        // window.
        platform::Forms::unloadAll();
        settle();
        // Removes Acquagym so the next case starts again with the fixture's types.
        exec(QStringLiteral("DELETE FROM Abbonamenti WHERE NomeAbbonamento = 'Acquagym'"));
    }
}
