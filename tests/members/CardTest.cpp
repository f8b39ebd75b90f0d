// The members' card driven as the front desk uses it: buttons clicked, boxes typed, boxes answered.
#include "EngineWords.h"
#include "HeldLock.h"
#include "MembersFixture.h"
#include "common/MemberState.h"
#include "common/Settings.h"
#include "members/BadgeCatalogue.h"
#include "members/CardRules.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using members::FrmSchedeUtenti;
using platform::Answer;

namespace {

// These texts are matched exactly by dialogs.expectMessage and expectInput, so any rewording in
// the card must be made here too.
const QString kDati = QStringLiteral("Dati Immessi Errati.");
const QString kBadgeAssegnato = QStringLiteral("Il numero di badge è già stato assegnato.");
const QString kRicerca = QStringLiteral("Inserire il cognome o il numero di carta del socio da ricercare :");

// Drives the card through its widgets, found by object name as the form builds them, in the same
// way the desk would use them.
class CardTest : public MembersFixture {
protected:
    // Opens the form by name through platform::Forms, then calls activate() so the card loads its
    // first member as it does when the desk opens it.
    FrmSchedeUtenti* open() {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        EXPECT_NE(card, nullptr);
        card->activate();
        return card;
    }
    QPushButton* button(const char* name) const { return card->findChild<QPushButton*>(QLatin1String(name)); }
    QLineEdit* box(const char* name) const { return card->findChild<QLineEdit*>(QLatin1String(name)); }
    QCheckBox* tick(const char* name) const { return card->findChild<QCheckBox*>(QLatin1String(name)); }
    // Menu actions are looked up inside the menu bar by object name; a missing name gives nullptr.
    QAction* menu(const char* name) const {
        return card->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8(name));
    }
    // The navigation widget is the child named after the DataAnagrafica data control it drives.
    QWidget* navigation() const { return card->findChild<QWidget*>(QStringLiteral("DataAnagrafica")); }
    // The enabled check comes first because a mouse click on a disabled button does nothing, and a
    // test would otherwise go on as if it had been pressed. The ASSERT returns from click() only,
    // but it still marks the test failed.
    void click(const char* name) {
        QPushButton* b = button(name);
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Clears the box, then sends key presses so the card receives edits as typed, not a
    // programmatic setText.
    void type(const char* name, const QString& text) {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
    QString shown(const char* name = "TxtCognome") const { return box(name)->text(); }
    // Goes back to the first row, then presses Next once per step so each move loads the card as
    // at the desk. Position 0 is Rossi, 1 is D'Amico and 2 is Ègidi.
    void goToMember(int position) {
        card->dati().DataAnagrafica().moveFirst();
        for (int i = 0; i < position; ++i)
            click("DataAnagraficaSuccessivo");
    }

    qint32 ultimo() const { return value(QStringLiteral("SELECT Codice FROM numero_codice")).toInt(); }
    // Expected badge text comes from the card's own formatting rule, so "34" is compared as the
    // card would show it.
    static QString formatted(const char* typed) { return members::formattaBadge(QString::fromUtf8(typed)); }

    FrmSchedeUtenti* card = nullptr;
};

using members::ModoScheda;
constexpr ModoScheda kBrowse = ModoScheda::Consultazione;
constexpr ModoScheda kEmpty = ModoScheda::Vuota;
constexpr ModoScheda kNew = ModoScheda::NuovoIscritto;
constexpr ModoScheda kEdit = ModoScheda::Modifica;

// The card is in the mode and shows what the mode table says of it.
void expectMode(const FrmSchedeUtenti* card, ModoScheda modo,
                const std::function<QPushButton*(const char*)>& button,
                const std::function<QLineEdit*(const char*)>& box,
                const std::function<QAction*(const char*)>& menu, QWidget* navigation) {
    // Checks every widget the mode table covers against the table entry that the CardModes test
    // pins, so the card and the table cannot drift apart.
    const members::AspettoModo& m = members::aspettoModo(modo);
    SCOPED_TRACE(m.nome);
    EXPECT_EQ(card->modo(), modo);
    EXPECT_EQ(button("CmdIscrizione")->text(), m.didascaliaIscrizione);
    // CmdIscrizione stays enabled in every mode because it both starts and cancels an entry.
    EXPECT_TRUE(button("CmdIscrizione")->isEnabled());
    EXPECT_EQ(button("CmdModificaDati")->text(), m.didascaliaModifica);
    EXPECT_EQ(button("CmdModificaDati")->isEnabled(), m.modificaAttivo);
    EXPECT_EQ(button("CmdSalvaNuovo")->isEnabled(), m.salvaNuovoAttivo);
    for (const char* name : members::kComandiSocio)
        EXPECT_EQ(button(name)->isEnabled(), m.comandiSocioAttivi) << name;
    for (const char* name : members::kComandiGenerali)
        EXPECT_EQ(button(name)->isEnabled(), m.comandiGeneraliAttivi) << name;
    EXPECT_EQ(navigation->isEnabled(), m.navigazioneAttiva);
    // Both the navigation widget and the data control behind it must follow the flag.
    EXPECT_EQ(card->dati().DataAnagrafica().isEnabled(), m.navigazioneAttiva);
    for (const char* name : {"abbonamenti", "v_incassi", "clienti_mensile", "rtnpassword"})
        EXPECT_EQ(menu(name)->isEnabled(), m.menuAttivo) << name;
    EXPECT_EQ(platform::isLocked(box("TxtCognome")), m.caselleBloccate);
    EXPECT_EQ(platform::isLocked(box("TxtDataNascita")), m.caselleBloccate);
    EXPECT_EQ(platform::isLocked(card->findChild<QComboBox*>(QStringLiteral("CmbProfessione"))),
              m.caselleBloccate);
    EXPECT_EQ(card->findChild<QGroupBox*>(QStringLiteral("FrameQuote"))->isEnabled(), m.quoteAttive);
    // isHidden reads the button's own hidden flag, so the check holds even while a parent widget
    // is hidden.
    EXPECT_EQ(!button("CmdAggiornaQuote")->isHidden(), m.quoteAttive);
    EXPECT_EQ(button("Command10")->isEnabled(), m.selezioneAttiva);
    EXPECT_EQ(button("Command11")->isEnabled(), m.selezioneAttiva);
}

// expectMode is a free function and the finders are protected fixture members, so the macro hands
// them over as lambdas capturing this.
#define EXPECT_MODE(m)                                                                                       \
    expectMode(                                                                                              \
        card, m, [this](const char* n) { return button(n); }, [this](const char* n) { return box(n); },      \
        [this](const char* n) { return menu(n); }, navigation())

TEST_F(CardTest, FourModesShowTheirCaptionsAndCommands) {
    seed();
    open();
    EXPECT_MODE(kBrowse);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));

    // The captions are also checked as literals, so an error in the mode table itself shows up
    // here.
    EXPECT_EQ(button("CmdIscrizione")->text(), QStringLiteral("Nuovo Iscritto"));
    EXPECT_EQ(button("CmdModificaDati")->text(), QStringLiteral("Modifica Dati"));

    click("CmdIscrizione");
    EXPECT_MODE(kNew);
    EXPECT_EQ(button("CmdIscrizione")->text(), QStringLiteral("Annulla Iscrizione"));
    click("CmdIscrizione");
    EXPECT_MODE(kBrowse);

    click("CmdModificaDati");
    EXPECT_MODE(kEdit);
    EXPECT_EQ(button("CmdIscrizione")->text(), QStringLiteral("Annulla Modifica"));
    EXPECT_EQ(button("CmdModificaDati")->text(), QStringLiteral("Salva Dati"));
    click("CmdIscrizione");
    EXPECT_MODE(kBrowse);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
}

// No seed, so the register is empty: the card opens in Vuota, with no current member and no
// subscription selected.
TEST_F(CardTest, EmptyRegisterGivesAClearedCard) {
    open();
    EXPECT_MODE(kEmpty);
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(common::SocioCorrente.Codice, 0);
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
    // Commands that need a member do nothing without one.
    card->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    card->findChild<QPushButton*>(QStringLiteral("CmdRicercaIscritto"))->click();
    EXPECT_MODE(kEmpty);
}

TEST_F(CardTest, LoadFillsTheCurrentMemberSubscriptionsAndPhoto) {
    seed();
    // The photo file is named after D'Amico's CodiceVisivo 40, so only D'Amico's card shows a
    // picture and Rossi's label stays empty.
    QImage foto(8, 8, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    ASSERT_TRUE(foto.save(path(QStringLiteral("foto40.jpg"))));
    open();
    EXPECT_EQ(common::SocioCorrente.Codice, rossi);
    EXPECT_EQ(common::SocioCorrente.NumeroAbbonamenti, 2);
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().isNull());

    click("DataAnagraficaSuccessivo");
    EXPECT_EQ(shown(), QStringLiteral("D'Amico"));
    EXPECT_EQ(shown("TxtCodiceVisivo"), QStringLiteral("40"));
    EXPECT_EQ(shown("TxtNumeroBadge"), QStringLiteral("0012"));
    EXPECT_EQ(shown("TxtDataNascita"), QStringLiteral("20/01/1990"));
    EXPECT_TRUE(tick("ChkBadgeAbilitato")->isChecked());
    EXPECT_EQ(common::SocioCorrente.Codice, damico);
    EXPECT_EQ(common::SocioCorrente.CodiceVisivo, 40);
    EXPECT_EQ(common::SocioCorrente.NumeroBadge, QStringLiteral("0012"));
    EXPECT_EQ(common::SocioCorrente.NumeroAbbonamenti, 1);
    EXPECT_EQ(common::AbbonamentoSelezionato, 7);
    EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().isNull());
    // The payment control holds the payments not annulled.
    card->dati().DataPagamenti_1().refresh();
    EXPECT_EQ(card->dati().DataPagamenti_1().recordCount(), 2);

    // While the flag is set a move leaves the card as it was.
    common::AggiornamentoSchedaSospeso = true;
    click("DataAnagraficaSuccessivo");
    EXPECT_EQ(shown(), QStringLiteral("D'Amico"));
    common::AggiornamentoSchedaSospeso = false;
    click("DataAnagraficaPrimo");
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
}

TEST_F(CardTest, BrowseModeTickBoxesAreLocked) {
    seed();
    open();
    QCheckBox* staff = tick("ChkPersonalePalestra");
    ASSERT_FALSE(staff->isChecked());
    // Six pixels from the left edge, at half height, lands the click on the tick's indicator. In
    // browse mode the click is ignored; in edit mode it toggles the tick.
    const QPoint indicator(6, staff->height() / 2);
    QTest::mouseClick(staff, Qt::LeftButton, {}, indicator);
    EXPECT_FALSE(staff->isChecked());
    click("CmdModificaDati");
    QTest::mouseClick(staff, Qt::LeftButton, {}, indicator);
    EXPECT_TRUE(staff->isChecked());
}

TEST_F(CardTest, NewMemberCardShowsDefaultsAndSavesThemTrimmed) {
    seed();
    platform::exec(
        db(), QStringLiteral("UPDATE AnagDefault SET CittaNascita = 'Roma', Cap = '00100', Citta = 'Roma'"));
    // Rossi is given a CF so the new card can be seen to clear it rather than carry it over.
    platform::exec(db(), QStringLiteral("UPDATE Anagrafica SET CF = 'RSSMRA80E10H501Z' WHERE Codice = ?"),
                   {rossi});
    open();
    ASSERT_EQ(shown("Text1"), QStringLiteral("RSSMRA80E10H501Z"));
    click("CmdIscrizione");
    EXPECT_EQ(shown("Text1"), QString()); // nothing of the member shown before is carried over
    EXPECT_EQ(shown("TxtCodiceVisivo"), QStringLiteral("42"));
    EXPECT_EQ(shown("TxtNumeroBadge"), QStringLiteral("0003"));
    // The box shows the trailing space added to the default value; the save removes it.
    EXPECT_EQ(shown("TxtCittaNascita"), QStringLiteral("Roma "));
    EXPECT_EQ(shown("TxtCap"), QStringLiteral("00100")); // the box holds no more than the field
    for (const char* date : {"TxtDataInizioIscrizione", "TxtDataFineIscrizione", "TxtDataFineCer"})
        EXPECT_EQ(shown(date), QStringLiteral("15/03/2024")) << date;
    EXPECT_TRUE(tick("ChkBadgeAbilitato")->isChecked());
    EXPECT_EQ(shown(), QString());

    // Surrounding spaces and an unpadded d/m/yyyy date test the trimming and date parsing of the
    // save.
    type("TxtCognome", QStringLiteral("  Verdi "));
    type("TxtNome", QStringLiteral("Anna"));
    type("TxtDataNascita", QStringLiteral("1/2/1985"));
    click("CmdSalvaNuovo");

    // After saving, the card returns to browse on the new member: the surname trimmed to "Verdi",
    // the date shown padded and stored as ISO.
    EXPECT_MODE(kBrowse);
    EXPECT_EQ(shown(), QStringLiteral("Verdi"));
    EXPECT_EQ(shown("TxtDataNascita"), QStringLiteral("01/02/1985"));
    EXPECT_EQ(shown("TxtCittaNascita"), QStringLiteral("Roma"));
    EXPECT_EQ(common::SocioCorrente.CodiceVisivo, 42);
    // Saving issued code 42 and added 0003 to the catalogue, keeping the catalogue sorted.
    EXPECT_EQ(ultimo(), 42);
    EXPECT_EQ(catalogue(), (QStringList{"0001", "0002", "0003", "0012"}));
    const QString row = QStringLiteral("SELECT %1 FROM Anagrafica WHERE CodiceVisivo = 42");
    EXPECT_EQ(value(row.arg("Cognome")).toString(), QStringLiteral("Verdi"));
    EXPECT_EQ(value(row.arg("DataNascita")).toString(), QStringLiteral("1985-02-01"));
    EXPECT_EQ(value(row.arg("DataFineCer")).toString(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(value(row.arg("CittaNascita")).toString(), QStringLiteral("Roma"));
    EXPECT_EQ(value(row.arg("Cap")).toString(), QStringLiteral("00100"));
    // Boxes never typed into are stored empty, and the CF shown before the entry was not saved
    // with the new member.
    EXPECT_EQ(value(row.arg("Telefono")).toString(), QString());
    EXPECT_EQ(value(row.arg("CF")).toString(), QString());
    EXPECT_EQ(value(row.arg("NumeroBadge")).toString(), QStringLiteral("0003"));
    EXPECT_EQ(value(row.arg("Abilitato")).toInt(), 1);
    EXPECT_EQ(value(row.arg("OkCertificato")).toInt(), 0);

    // The next proposal skips the number just taken.
    click("CmdIscrizione");
    EXPECT_EQ(shown("TxtNumeroBadge"), QStringLiteral("0004"));
    EXPECT_EQ(shown("TxtCodiceVisivo"), QStringLiteral("43"));
    // Cancels the second proposal, so the test ends in browse mode having issued nothing more.
    click("CmdIscrizione");
}

TEST_F(CardTest, UnreadableCatalogueStopsTheNewEntry) {
    seed();
    // Without the badge catalogue, the card cannot prepare the next badge number for a new entry.
    platform::exec(db(), QStringLiteral("DROP TABLE catalogo_badge"));
    open();
    // The operation in words and the engine's reason; the statement goes to the log only.
    dialogs.expectMessage(
        QStringLiteral("Non è stato possibile completare la preparazione della scheda del "
                       "nuovo socio.\nErrore %1 Il database non ha accettato la richiesta: %2")
            .arg(platform::dberr::StatementFailed)
            .arg(words::kNoSuchTable));
    click("CmdIscrizione");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    // The failed preparation leaves the card in browse on the member it showed, opens no further
    // form, and clears the suspension flag.
    EXPECT_MODE(kBrowse);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
}

TEST_F(CardTest, CancelledNewEntryIssuesNothingAndShowsTheFirstMember) {
    seed();
    open();
    // The entry starts from Ègidi, but cancelling returns to the first member, not the one shown
    // before.
    goToMember(2);
    click("CmdIscrizione");
    type("TxtCognome", QStringLiteral("Verdi"));
    click("CmdIscrizione");
    // The typed surname is discarded: no code is issued, no row is added and no badge is
    // catalogued.
    EXPECT_EQ(ultimo(), 41);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);
    EXPECT_EQ(catalogue().size(), 3);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
}

TEST_F(CardTest, RefusedCardKeepsItsMode) {
    seed();
    open();
    click("CmdIscrizione");
    // A surname of spaces only counts as empty, so the save is refused with kDati and the card
    // stays in new-entry mode.
    type("TxtCognome", QStringLiteral("   "));
    type("TxtNome", QStringLiteral("Anna"));
    type("TxtDataNascita", QStringLiteral("1/2/1985"));
    dialogs.expectMessage(kDati);
    click("CmdSalvaNuovo");
    EXPECT_MODE(kNew);

    // A badge already held: the number stays as typed.
    type("TxtCognome", QStringLiteral("Verdi"));
    type("TxtNumeroBadge", QStringLiteral("12"));
    dialogs.expectMessage(kBadgeAssegnato);
    click("CmdSalvaNuovo");
    EXPECT_MODE(kNew);
    // After a refusal the box keeps the badge exactly as typed, unpadded.
    EXPECT_EQ(shown("TxtNumeroBadge"), QStringLiteral("12"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);
    EXPECT_EQ(ultimo(), 41);
}

TEST_F(CardTest, DuplicateIsAskedAndOnYesTheCardShowsTheNewMember) {
    seed();
    open();
    click("CmdIscrizione");
    // A lowercase surname with the same name and birth date still counts as the seeded Rossi.
    type("TxtCognome", QStringLiteral("rossi"));
    type("TxtNome", QStringLiteral("Mario"));
    type("TxtDataNascita", QStringLiteral("10/05/1980"));
    const QString question = QStringLiteral("Il socio è già presente nel database. Continuare ?");
    // Answering No keeps the entry open with nothing written and the suspension flag cleared.
    dialogs.expectMessage(question, Answer::No);
    click("CmdSalvaNuovo");
    EXPECT_MODE(kNew);
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);

    dialogs.expectMessage(question, Answer::Yes);
    click("CmdSalvaNuovo");
    EXPECT_MODE(kBrowse);
    // The IN accepts either spelling the save may store; two rows means the duplicate was added
    // beside the original.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica WHERE Cognome IN ('Rossi', 'rossi')")),
              2);
    EXPECT_EQ(shown("TxtCodiceVisivo"), QStringLiteral("42"));
    EXPECT_EQ(common::SocioCorrente.CodiceVisivo, 42);
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
    // The first message was the one answered No. The second, answered Yes, is checked for its
    // question icon, yes/no buttons and title.
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1].icon, platform::Icon::Question);
    EXPECT_EQ(dialogs.messages()[1].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("Attenzione"));
}

TEST_F(CardTest, EditRoundTripKeepsEmptyFieldsEmpty) {
    seed();
    open();
    click("CmdModificaDati");
    // Emptying Citta tests that an emptied field is stored empty on save.
    type("TxtCitta", QString());
    type("TxtTelefono", QStringLiteral("06 1234567"));
    // A day without padding and a two-digit year are read as 31 August 2024 and stored in ISO
    // form.
    type("TxtDataFineIscrizione", QStringLiteral("31/8/24"));
    click("CmdModificaDati"); // "Salva Dati"
    EXPECT_MODE(kBrowse);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
    EXPECT_EQ(value(QStringLiteral("SELECT Citta FROM Anagrafica WHERE Codice = ?"), {rossi}).toString(),
              QString());
    EXPECT_EQ(value(QStringLiteral("SELECT Telefono FROM Anagrafica WHERE Codice = ?"), {rossi}).toString(),
              QStringLiteral("06 1234567"));
    EXPECT_EQ(value(QStringLiteral("SELECT DataFineIscrizione FROM Anagrafica WHERE Codice = ?"), {rossi})
                  .toString(),
              QStringLiteral("2024-08-31"));
    // Moving away and back reloads from the database, so the boxes show what was stored, not what
    // was typed.
    click("DataAnagraficaUltimo");
    click("DataAnagraficaPrimo");
    EXPECT_EQ(shown("TxtCitta"), QString());
    EXPECT_EQ(shown("TxtDataFineIscrizione"), QStringLiteral("31/08/2024"));
}

// One badge edit case: a label, the member's position, the text typed, whether kBadgeAssegnato is
// expected, the catalogue afterwards and the badge stored in the member's row.
struct BadgeEdit {
    const char* what;
    int member; // position in the register
    const char* typed;
    bool refused;
    QStringList catalogue;
    const char* stored;
};

class BadgeEditTest : public CardTest, public ::testing::WithParamInterface<BadgeEdit> {};

TEST_P(BadgeEditTest, MovesTheNumberInTheCatalogue) {
    const BadgeEdit& c = GetParam();
    seed();
    // Ègidi holds no card.
    platform::exec(db(), QStringLiteral("UPDATE Anagrafica SET NumeroBadge = '0000' WHERE Codice = ?"),
                   {egidi});
    platform::exec(db(), QStringLiteral("DELETE FROM catalogo_badge WHERE Num_Badge = '0002'"));
    open();
    goToMember(c.member);
    // The surname finds the member's row again after the save.
    const QString before = shown();
    click("CmdModificaDati");
    type("TxtNumeroBadge", QString::fromUtf8(c.typed));
    if (c.refused)
        dialogs.expectMessage(kBadgeAssegnato);
    click("CmdModificaDati");
    EXPECT_MODE(c.refused ? kEdit : kBrowse);
    EXPECT_EQ(shown(), before);
    // In either outcome the box shows the typed number as formattaBadge formats it.
    EXPECT_EQ(shown("TxtNumeroBadge"), formatted(c.typed));
    EXPECT_EQ(catalogue(), c.catalogue);
    EXPECT_EQ(
        value(QStringLiteral("SELECT NumeroBadge FROM Anagrafica WHERE Cognome = ?"), {before}).toString(),
        QString::fromUtf8(c.stored));
}

// D'Amico, at position 1, holds 0012, and Ègidi holds 0000, which is not in the catalogue. Moving
// 0000 to 7 therefore only adds 0007, while 0012 to 34 swaps one number for the other. Cases are
// named by index because the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgeEditTest,
    ::testing::Values(BadgeEdit{"0012 to 0034", 1, "34", false, {"0001", "0034"}, "0034"},
                      BadgeEdit{"0012 to a taken number", 1, "1", true, {"0001", "0012"}, "0012"},
                      BadgeEdit{"0000 to a taken number", 2, "12", true, {"0001", "0012"}, "0000"},
                      BadgeEdit{"0000 to a free number", 2, "7", false, {"0001", "0007", "0012"}, "0007"},
                      BadgeEdit{"unchanged", 1, "0012", false, {"0001", "0012"}, "0012"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(CardTest, DeleteRemovesTheMemberWithItsRowsAndKeepsTransits) {
    seed();
    open();
    goToMember(1);
    const QString question =
        QStringLiteral("Eliminare DEFINITIVAMENTE E TOTALMENTE il socio : D'Amico Lucia ?\n"
                       "N.B. Verranno cancellati anche tutti i pagamenti registrati per questo socio");
    // Answering No deletes nothing and leaves the card on D'Amico. The question is critical and
    // its default is the second button.
    dialogs.expectMessage(question, Answer::No);
    click("Command3");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);
    EXPECT_EQ(shown(), QStringLiteral("D'Amico"));
    EXPECT_EQ(dialogs.messages().back().defaultButton, 2);
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);

    dialogs.expectMessage(question, Answer::Yes);
    click("Command3");
    // After Yes, the badge 0012 leaves the catalogue and the card shows the first member, Rossi.
    expectOnlyTransitsLeft(damico, 40, 2);
    EXPECT_EQ(catalogue(), (QStringList{"0001", "0002"}));
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
    EXPECT_MODE(kBrowse);
}

TEST_F(CardTest, DeletingTheLastMemberLeavesAnEmptyCard) {
    // A lone member without seed(), so the delete empties the register.
    platform::exec(db(), QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge) "
                                        "VALUES (1, 'Solo', 'Uno', '0000')"));
    open();
    dialogs.expectMessage(
        QStringLiteral("Eliminare DEFINITIVAMENTE E TOTALMENTE il socio : Solo Uno ?\n"
                       "N.B. Verranno cancellati anche tutti i pagamenti registrati per questo socio"),
        Answer::Yes);
    click("Command3");
    EXPECT_MODE(kEmpty);
    EXPECT_EQ(shown(), QString());
}

TEST_F(CardTest, FailedDeleteLeavesEverythingInPlace) {
    seed();
    // The trigger aborts deletes from one table late in the removal.
    platform::exec(db(), QStringLiteral("CREATE TRIGGER guasto BEFORE DELETE ON \"IscrizioniAttivitàNew\" "
                                        "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    open();
    goToMember(1);
    dialogs.expectMessage(
        QStringLiteral("Eliminare DEFINITIVAMENTE E TOTALMENTE il socio : D'Amico Lucia ?\n"
                       "N.B. Verranno cancellati anche tutti i pagamenti registrati per questo socio"),
        Answer::Yes);
    dialogs.expectMessage(QStringLiteral("Non è stato possibile completare l'eliminazione del socio.\n"
                                         "Errore %1 Il database ha rifiutato i dati: %2")
                              .arg(platform::dberr::Constraint)
                              .arg(words::kRefusedData));
    click("Command3");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    // Every table keeps its rows and the catalogue keeps all three numbers, so the removal's steps
    // are undone together when one fails.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prepagato")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"IscrizioniAttività\"")), 2);
    EXPECT_EQ(catalogue().size(), 3);
    EXPECT_EQ(shown(), QStringLiteral("D'Amico"));
}

// One search: the operator's answer, or nullopt for a cancelled input box; the error expected, or
// nullptr; and the surname shown afterwards.
struct Search {
    std::optional<QString> answer;
    const char* message; // nullptr: none
    const char* shownAfter;
};

TEST_F(CardTest, SearchFindsByCardNumberOrSurnamePrefix) {
    seed();
    // The member shown lacks a birth date: the search does not check the card first.
    platform::exec(db(), QStringLiteral("UPDATE Anagrafica SET DataNascita = NULL WHERE Codice = ?"),
                   {egidi});
    open();
    // Digits are read as a card number and letters as a surname prefix matched without regard to
    // case, including the accented È. "12" finds badge 0012 on D'Amico. An empty or cancelled
    // answer changes nothing.
    const Search cases[] = {
        {QStringLiteral("12"), nullptr, "D'Amico"},
        {QStringLiteral("012345"), "Numero carta inesistente.", "Ègidi"},
        {QStringLiteral("ros"), nullptr, "Rossi"},
        {QStringLiteral("D'Am"), nullptr, "D'Amico"},
        {QStringLiteral("d'AM"), nullptr, "D'Amico"},
        {QStringLiteral("ÈG"), nullptr, "Ègidi"},
        {QString(), nullptr, "Ègidi"},
        {std::nullopt, nullptr, "Ègidi"},
        {QStringLiteral("9999"), "Numero carta inesistente.", "Ègidi"},
        {QStringLiteral("zzz"), "Cognome inesistente.", "Ègidi"},
    };
    for (const Search& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("<cancel>")).toStdString());
        // Each case starts from the last member, so whatever is shown afterwards comes from the
        // search alone.
        click("DataAnagraficaUltimo");
        ASSERT_EQ(shown(), QStringLiteral("Ègidi"));
        dialogs.expectInput(kRicerca, c.answer);
        if (c.message)
            dialogs.expectMessage(QString::fromUtf8(c.message));
        click("CmdRicercaIscritto");
        // No dialog left pending means every expected box was shown, and no unexpected one was.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(shown(), QString::fromUtf8(c.shownAfter));
        EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
        if (c.message) {
            EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);
            EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
        }
    }
    EXPECT_EQ(dialogs.inputs().front().title, QStringLiteral("Ricerca"));
    // After a cancelled search a move reloads the card as usual.
    click("DataAnagraficaPrimo");
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
}

// What the operator sees of the card: every box's text, every tick, every button enabled or not.
QStringList cardFace(const FrmSchedeUtenti* card) {
    QStringList face;
    for (const QLineEdit* b : card->findChildren<QLineEdit*>())
        face << b->objectName() + u'=' + b->text();
    for (const QCheckBox* t : card->findChildren<QCheckBox*>())
        face << t->objectName() + (t->isChecked() ? u'+' : u'-');
    for (const QPushButton* b : card->findChildren<QPushButton*>())
        face << b->objectName() + (b->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    return face;
}

// Another desk's long write holds the register, in a process of its own: no desk reads it until the
// commit. A search then finds nothing because it could not look: it says so, with why and what to
// do, never "Cognome inesistente.", and the card keeps the member it shows, fields and buttons as
// they were. Once the lock is gone the same search finds the member.
TEST_F(CardTest, ASearchTheRegisterCannotAnswerIsToldNotDoneAndTheCardKeepsItsMember) {
    seed();
    open();
    click("DataAnagraficaUltimo");
    ASSERT_EQ(shown(), QStringLiteral("Ègidi"));
    const QStringList before = cardFace(card);
    // The busy wait is shortened to 100 ms so each blocked search gives up quickly.
    platform::waitWhenBusy(db(), 100); // the program's 5 s, shortened
    // The exclusive lock is taken from another process, so the test's own connection is kept out
    // just as another desk's would be.
    HeldLock lock(db().databaseName(), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());

    // A surname and a card number go down different lookups, and each must report the lock, not
    // that nothing was found.
    for (const char* answer : {"Rossi", "0012"}) {
        SCOPED_TRACE(answer);
        dialogs.expectInput(kRicerca, QString::fromUtf8(answer));
        dialogs.expectMessage(QStringLiteral(
            "Non è stato possibile completare la ricerca del socio.\n"
            "Errore 102 Il database non ha eseguito la richiesta: il database è occupato da un'altra "
            "postazione, o da un altro programma, che vi sta eseguendo un'operazione lunga (come la "
            "cancellazione dello storico dei passaggi). Attendere che sia finita, poi ripetere "
            "l'operazione."));
        // The expiry counter grows by exactly one per search, so one click costs one wait and not
        // one for each query.
        const int waited = platform::waitsRunOut();
        click("CmdRicercaIscritto");
        QCoreApplication::processEvents(); // any box the card would show once the click is over
        EXPECT_EQ(platform::waitsRunOut() - waited, 1) << "waits for the register, each as long";
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
        EXPECT_EQ(cardFace(card), before);
        // The data control is still on Ègidi, so a later move starts from the member shown.
        EXPECT_EQ(card->dati().DataAnagrafica().value(QStringLiteral("Codice")).toLongLong(), egidi);
        EXPECT_FALSE(common::AggiornamentoSchedaSospeso);
    }
    // A payment recorded just before: the member's payments read again are told not read, once for
    // both lists, and the card keeps what it shows.
    dialogs.expectMessage(QStringLiteral(
        "Non è stato possibile completare la rilettura dei dati della scheda.\n"
        "Errore 102 Il database non ha eseguito la richiesta: il database è occupato da un'altra "
        "postazione, o da un altro programma, che vi sta eseguendo un'operazione lunga (come la "
        "cancellazione dello storico dei passaggi). Attendere che sia finita, poi ripetere "
        "l'operazione."));
    // A payment notice rereads both payment lists. The third message overall shows that a single
    // error is reported for the pair.
    card->dati().notificaPagamento(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.messages().size(), 3u);
    EXPECT_EQ(cardFace(card), before);
    EXPECT_TRUE(lock.release()); // held by the other process all along

    // With the lock released, the same search now finds the member.
    dialogs.expectInput(kRicerca, QStringLiteral("Rossi"));
    click("CmdRicercaIscritto");
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Rossi"));
}

TEST_F(CardTest, MenusFollowTheSettingsAgainAfterAnEntry) {
    seed();
    // With both settings off, the chip menus must stay disabled and the inactive-members menu
    // hidden, even in browse mode, where the mode table enables the other menus.
    common::ImpostazioniProgramma.Chip = false;
    common::ImpostazioniProgramma.Inattivi = false;
    open();
    const auto chipOff = [this] {
        for (const char* name : {"carta_chip", "visioneprepagato", "prepagato"})
            EXPECT_FALSE(menu(name)->isEnabled()) << name;
        EXPECT_FALSE(menu("mnusocinonattivi")->isVisible());
        EXPECT_TRUE(menu("abbonamenti")->isEnabled());
    };
    chipOff();
    // Each round trip through new-entry and edit mode, back to browse, must reapply the settings
    // rather than enable every menu.
    click("CmdIscrizione");
    click("CmdIscrizione");
    chipOff();
    click("CmdModificaDati");
    click("CmdIscrizione");
    chipOff();

    common::ImpostazioniProgramma.Chip = true;
    common::ImpostazioniProgramma.Inattivi = true;
    // The settings are read again on each return to browse, so after one edit round trip the
    // changed values show.
    click("CmdModificaDati");
    click("CmdIscrizione");
    EXPECT_TRUE(menu("carta_chip")->isEnabled());
    EXPECT_TRUE(menu("mnusocinonattivi")->isVisible());
}

TEST_F(CardTest, EsciClosesTheCard) {
    seed();
    open();
    click("CmdEsci");
    QCoreApplication::processEvents();
    // Closing deletes the form later; flushing the deferred deletions lets Forms::isLoaded see it
    // gone without a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("FrmSchedeUtenti")));
}

} // namespace
