// The subscription panel on the members' card, driven as the desk uses it: tabs, choice, edit and
// save, suspension, desk entry and lights, on a small register under a fixed clock.
#include "EngineWords.h"
#include "HeldLock.h"
#include "MembersFixture.h"
#include "Rows.h"
#include "WindowClick.h"
#include "common/MemberState.h"
#include "members/FrmSchedeUtenti.h"
#include "members/SchedaSoci.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "subscriptions/AbbonamentiSoci.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>

using members::FrmSchedeUtenti;
using platform::Answer;

namespace {

// Builds a small register in each test, made of subscription types, members and their
// subscriptions, under a fixed clock. It then opens the members' card and drives its subscription
// panel through buttons, tabs, boxes and lights, checking both the widgets and the
// AbbonamentiClienti rows. The fixture supplies the row builders tipo, socio and abbonamento,
// whose returned ids the tests compare against, and looks up the card's child widgets by object
// name. Each test opens the card and moves it to a member with su before pressing
// CmdMostraAbbonamenti, because the panel shows the current member's subscriptions.
class SubscriptionPanelTest : public MembersFixture {
protected:
    void SetUp() override {
        MembersFixture::SetUp();
        // Every date the panel writes or shows derives from this instant, so the expected dates
        // and times in the tests are exact.
        fixedClock->set(QDateTime(QDate(2024, 3, 15), QTime(9, 5)));
    }
    // colonne is copied so the name can be forced over any NomeAbbonamento it carries; the new
    // row's id is returned.
    qint64 tipo(const QString& nome, const QVariantMap& colonne = {}) const {
        QVariantMap c = colonne;
        c.insert(QStringLiteral("NomeAbbonamento"), nome);
        return testsupport::insertRow(db(), QStringLiteral("Abbonamenti"), c);
    }
    // CodiceVisivo is the row count plus one, so members number 1, 2 and so on in insertion order;
    // all share badge 0001 and the name X, and the id comes from lastInsertId.
    qint64 socio(const QString& cognome, bool personale = false) const {
        return platform::exec(
                   db(),
                   QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge, "
                                  "Is_personale) VALUES (?, ?, 'X', '0001', ?)"),
                   {count("SELECT COUNT(*) FROM Anagrafica") + 1, cognome, personale ? 1 : 0})
            .lastInsertId()
            .toLongLong();
    }
    // The shown name is passed apart from the type, so a row can carry a name other than its
    // type's. The start and end default to the first and last day of the year unless colonne gives
    // them.
    qint64 abbonamento(qint64 chi, qint64 codiceTipo, const QString& nome,
                       const QVariantMap& colonne = {}) const {
        QVariantMap c = colonne;
        c.insert("CodiceCliente", chi);
        c.insert("codiceabbonamento", codiceTipo);
        c.insert("NomeAbbonamento", nome);
        if (!c.contains("DataInizioAbbonamento"))
            c.insert("DataInizioAbbonamento", "2024-01-01");
        if (!c.contains("DataFineAbbonamento"))
            c.insert("DataFineAbbonamento", "2024-12-31");
        return testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"), c);
    }
    QVariant colonna(qint64 riga, const char* nome) const {
        // The column name is spliced into the SQL because identifiers cannot be bound; the row is
        // picked by rowid, matching the ids abbonamento returns.
        return value(QStringLiteral("SELECT \"%1\" FROM AbbonamentiClienti WHERE rowid = ?").arg(nome),
                     {riga});
    }

    FrmSchedeUtenti* open() {
        // A failed cast leaves card null and records a failure without stopping the test.
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        EXPECT_NE(card, nullptr);
        return card;
    }
    void su(qint64 codice) {
        // Moves the card's member recordset to the row whose Codice matches, as a desk search
        // would.
        ASSERT_TRUE(card->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), codice));
    }
    // These lookups search the card's children by object name and give nullptr when no child has
    // it.
    QPushButton* button(const char* n) const { return card->findChild<QPushButton*>(QLatin1String(n)); }
    QLineEdit* box(const char* n) const { return card->findChild<QLineEdit*>(QLatin1String(n)); }
    QCheckBox* tick(const char* n) const { return card->findChild<QCheckBox*>(QLatin1String(n)); }
    QGroupBox* frame(const char* n) const { return card->findChild<QGroupBox*>(QLatin1String(n)); }
    QTabBar* tabs() const { return card->findChild<QTabBar*>(QStringLiteral("TabAbbonamenti")); }
    // The tab texts in display order, which is the panel's list of the member's subscriptions.
    QStringList captions() const {
        QStringList c;
        for (int i = 0; i < tabs()->count(); ++i)
            c << tabs()->tabText(i);
        return c;
    }
    QColor colour(const char* n) const {
        // Reads the colour a named Semaforo light currently shows.
        return card->findChild<members::Semaforo*>(QLatin1String(n))->colore();
    }

    // Set by open and null until then.
    FrmSchedeUtenti* card = nullptr;
};

} // namespace

TEST_F(SubscriptionPanelTest, ChoiceForAMemberWithoutSubscriptionsAndTheNewRow) {
    const qint64 zumba = tipo("Zumba");
    tipo("body");
    const qint64 acqua = tipo(
        "Acqua",
        {{"ingressilimitati", 1}, {"periodolimitazioneingressi", "Mese"}, {"ingressiconsentitiperiodo", 8}});
    const qint64 a = socio("Alfa");
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    // With no subscriptions the panel opens straight on the new-subscription frame, and the
    // back-to-list button is disabled because there is no list.
    EXPECT_TRUE(frame("FrameNuovoAbbonamento")->isVisibleTo(card));
    EXPECT_FALSE(frame("FrameComandiAbbonamenti3")->isVisibleTo(card));
    EXPECT_FALSE(button("CmdScegliAbbonamento")->isEnabled());
    EXPECT_EQ(button("CmdScegliAbbonamento")->text(), "Torna A Lista Abbonamenti");
    auto* nomi = card->findChild<QComboBox*>("CmbNomeAbbonamento");
    // Acqua is preselected as the first name in upper-cased order, ahead of BODY and ZUMBA.
    EXPECT_EQ(nomi->currentText(), "Acqua");
    EXPECT_TRUE(button("CmdConfermaSceltaAbbonamento")->isEnabled());

    fixedClock->advance(1000); // the operator reads the choice before confirming
    button("CmdConfermaSceltaAbbonamento")->click();
    EXPECT_EQ(captions(), QStringList{"Acqua"});
    const qint64 riga =
        value("SELECT rowid FROM AbbonamentiClienti WHERE CodiceCliente = ?", {a}).toLongLong();
    // The new row starts on the fixed day with its period counter at zero, and the end box shows
    // that same day.
    EXPECT_EQ(colonna(riga, "DataInizioAbbonamento").toString(), "2024-03-15");
    EXPECT_EQ(colonna(riga, "IngressiEffettuatiPeriodo").toInt(), 0);
    EXPECT_EQ(box("TxtDataFineAbb")->text(), "15/03/2024");
    // The selection holds the type id of the subscription just added.
    EXPECT_EQ(common::AbbonamentoSelezionato, acqua);

    // The same type again is refused; the others come in upper-cased name order.
    button("CmdScegliAbbonamento")->click();
    // Index 0 is Acqua, already held, so confirming shows the refusal and adds nothing.
    nomi->setCurrentIndex(0);
    emit nomi->activated(0);
    dialogs.expectMessage(QString::fromUtf8("Abbonamento già attivo"));
    button("CmdConfermaSceltaAbbonamento")->click();
    // Indexes 1 and 2 are body and Zumba, each added once.
    for (int i : {1, 2}) {
        button("CmdScegliAbbonamento")->click();
        nomi->setCurrentIndex(i);
        emit nomi->activated(i);
        button("CmdConfermaSceltaAbbonamento")->click();
    }
    // The tabs follow the same upper-cased order, so body sits between Acqua and Zumba despite its
    // lower-case initial.
    EXPECT_EQ(captions(), (QStringList{"Acqua", "body", "Zumba"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM AbbonamentiClienti WHERE codiceabbonamento = ?", {zumba}), 1);
}

// A double click on "Situazione Abbonamenti" for a member without subscriptions: the first click
// opens the choice, whose confirm lies under the mouse; the second, within the double-click
// interval, is taken as part of the first and writes nothing. A later click confirms.
TEST_F(SubscriptionPanelTest, AClickOnTheConfirmWithinTheDoubleClickIntervalOfTheOpeningDoesNothing) {
    tipo("Corso Pilates rate", {{"quotarateizzata", 1}});
    tipo("Palestra Open");
    socio("Alfa");
    open();
    // The interval comes from the platform's style hints, so the test holds whatever value is
    // configured.
    const int intervallo = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QPushButton* mostra = button("CmdMostraAbbonamenti");
    QPushButton* conferma = button("CmdConfermaSceltaAbbonamento");
    testsupport::clickOnWindow(mostra);
    ASSERT_TRUE(conferma->isVisible());
    ASSERT_TRUE(conferma->isEnabled());
    // One millisecond short of the interval, the click on the confirm is taken as the second half
    // of a double click and writes nothing.
    fixedClock->advance(intervallo - 1);
    testsupport::clickOnWindow(conferma);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AbbonamentiClienti"), 0);
    // Exactly at the interval the click counts as new and confirms the preselected type, Corso
    // Pilates rate, which comes first in upper-cased order.
    fixedClock->advance(1);
    testsupport::clickOnWindow(conferma);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AbbonamentiClienti"), 1);
    EXPECT_EQ(captions(), QStringList{"Corso Pilates rate"});
}

TEST_F(SubscriptionPanelTest, NoTypesDefined) {
    socio("Alfa");
    open();
    button("CmdMostraAbbonamenti")->click();
    // With no types defined the confirm stays disabled and nothing is written.
    EXPECT_FALSE(button("CmdConfermaSceltaAbbonamento")->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM AbbonamentiClienti"), 0);
}

TEST_F(SubscriptionPanelTest, TypeAheadKeepsTheCaretAfterTheTypedLetters) {
    for (const char* n : {"Nuoto", "Palestra Mattino", "Palestra Open"})
        tipo(QLatin1String(n));
    const qint64 a = socio("Alfa");
    // Giving the member a subscription makes the panel open on the list, so the choice has to be
    // reopened with CmdScegliAbbonamento.
    abbonamento(a, 1, "Nuoto");
    open();
    button("CmdMostraAbbonamenti")->click();
    button("CmdScegliAbbonamento")->click();
    auto* nomi = card->findChild<QComboBox*>("CmbNomeAbbonamento");
    // Typing pal completes to the first match, Palestra Mattino, while the caret stays after the
    // three typed letters.
    QTest::keyClicks(nomi->lineEdit(), "pal");
    EXPECT_EQ(nomi->currentText(), "Palestra Mattino");
    EXPECT_EQ(nomi->lineEdit()->cursorPosition(), 3);
    EXPECT_TRUE(button("CmdConfermaSceltaAbbonamento")->isEnabled());
    // An x matches no type: the text keeps the completed capital as Palx, no item is current and
    // the confirm is disabled.
    QTest::keyClicks(nomi->lineEdit(), "x");
    EXPECT_EQ(nomi->lineEdit()->text(), "Palx");
    EXPECT_EQ(nomi->currentIndex(), -1);
    EXPECT_FALSE(button("CmdConfermaSceltaAbbonamento")->isEnabled());
}

TEST_F(SubscriptionPanelTest, UnlimitedAndRefusedSaves) {
    const qint64 t = tipo("Open");
    const qint64 a = socio("Alfa");
    const qint64 r = abbonamento(a, t, "Open", {{"IngressiConsentitiPeriodo", 5}});
    open();
    button("CmdMostraAbbonamenti")->click();
    // A type without an entry limit shows the word illimitati and 9999 allowed entries, while the
    // row still stores 5 until a save.
    EXPECT_TRUE(box("TxtIllimitati")->isVisibleTo(card));
    EXPECT_EQ(box("TxtIllimitati")->text(), "illimitati");
    EXPECT_EQ(box("TxtIngressiPermessi")->text(), "9999");
    // The same button enters edit mode, which hides entry registration and shows cancel.
    button("CmdModificaDatiAbbonamento")->click();
    EXPECT_FALSE(button("CmdRegitraIngresso")->isVisibleTo(card));
    EXPECT_TRUE(button("CmdAnnullaModificaDatiAbbonamento")->isVisibleTo(card));

    struct Case {
        const char* casella;
        const char* testo;
        const char* messaggio;
    };
    // An empty end date or a non-numeric counter each refuses the save with its own message. The
    // caption staying on Salva shows the panel is still editing, and the box is restored before
    // the next case.
    const Case cases[] = {{"TxtDataFineAbb", "", "Data Fine Abbonamento non valida"},
                          {"TxtIngressiEffettuatiPeriodo", "tre", "Ingressi Utilizzati non validi"}};
    for (const Case& c : cases) {
        const QString prima = box(c.casella)->text();
        box(c.casella)->setText(QLatin1String(c.testo));
        dialogs.expectMessage(QLatin1String(c.messaggio));
        button("CmdModificaDatiAbbonamento")->click();
        EXPECT_EQ(button("CmdModificaDatiAbbonamento")->text(), "Salva dati abbonamento"); // still editing
        box(c.casella)->setText(prima);
    }
    // The refused saves wrote nothing.
    EXPECT_EQ(colonna(r, "IngressiConsentitiPeriodo").toInt(), 5);
    button("CmdModificaDatiAbbonamento")->click();
    EXPECT_EQ(button("CmdModificaDatiAbbonamento")->text(), "Modifica dati abbonamento");
    // A valid save stores the shown 9999 over the stored 5.
    EXPECT_EQ(colonna(r, "IngressiConsentitiPeriodo").toInt(), 9999);
}

TEST_F(SubscriptionPanelTest, AStalePanelFollowsTheCardToTheNextMember) {
    const qint64 t = tipo("Nuoto");
    const qint64 a = socio("Alfa"), b = socio("Beta");
    // The rows carry names other than their type's, so each tab can be told apart by name.
    const qint64 a1 = abbonamento(a, t, "Acqua"),
                 a2 = abbonamento(a, t, "Nuoto", {{"IngressiEffettuatiPeriodo", 4}});
    const qint64 b1 = abbonamento(b, t, "Zumba", {{"IngressiEffettuatiPeriodo", 1}});
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    // Tab 1 is Nuoto, which sorts after Acqua.
    tabs()->setCurrentIndex(1);
    EXPECT_EQ(box("TxtNomeAbbonamento")->text(), "Nuoto");
    button("CmdModificaDatiAbbonamento")->click(); // a pending edit, dropped by the move

    // The move rebuilds the tabs, points the subscription recordset at Beta's only row and ends
    // Alfa's pending edit.
    su(b);
    EXPECT_EQ(captions(), QStringList{"Zumba"});
    EXPECT_EQ(card->dati().AdoAbbonamentiUtenti().bookmark(), b1);
    EXPECT_FALSE(card->pannelloInModifica());
    // With the recovery question answered No, the entry lands on Beta's row alone: its 1 becomes
    // 2, Alfa's Nuoto stays at 4 and Alfa's Acqua gets no last entry.
    dialogs.expectMessage(subscriptions::kDomandaRecupero, Answer::No);
    button("CmdRegitraIngresso")->click();
    EXPECT_EQ(colonna(b1, "IngressiEffettuatiPeriodo").toInt(), 2);
    EXPECT_EQ(colonna(a2, "IngressiEffettuatiPeriodo").toInt(), 4);
    EXPECT_TRUE(colonna(a1, "DataUltimoIngresso").isNull());
    // The transit row is written under Beta's surname.
    EXPECT_EQ(value("SELECT Cognome FROM Transiti").toString(), "Beta");
}

// The subscription selected follows what the card shows: with the panel open a move selects the
// new member's first tab, so nothing typed next lands on a subscription off screen; with the panel
// closed a member with several subscriptions has none selected.
TEST_F(SubscriptionPanelTest, AMoveSelectsTheFirstTabWithThePanelOpenAndNoneWithItClosed) {
    const qint64 nuoto = tipo("Nuoto"), sala = tipo("Sala"), yoga = tipo("Yoga"), corsi = tipo("Corsi");
    const qint64 a = socio("Alfa"), b = socio("Beta");
    abbonamento(a, nuoto, "Nuoto");
    abbonamento(a, sala, "Sala");
    abbonamento(b, corsi, "Corsi");
    abbonamento(b, yoga, "Yoga");
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    // Choosing tab 1 selects Sala by its type id.
    tabs()->setCurrentIndex(1);
    ASSERT_EQ(common::AbbonamentoSelezionato, sala);

    su(b);
    EXPECT_EQ(captions(), (QStringList{"Corsi", "Yoga"}));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(box("TxtNomeAbbonamento")->text(), "Corsi");
    EXPECT_EQ(common::AbbonamentoSelezionato, corsi);

    tabs()->setCurrentIndex(1);
    ASSERT_EQ(common::AbbonamentoSelezionato, yoga);
    // Closing the panel clears the selection to -1, and a move with the panel closed leaves it
    // there for either member.
    button("CmdTornaASchedeUtenti")->click();
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
    su(a);
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
    su(b);
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
}

TEST_F(SubscriptionPanelTest, SuspensionStaysWithItsSubscription) {
    const qint64 t = tipo("Nuoto");
    const qint64 a = socio("Alfa"), b = socio("Beta");
    const qint64 a1 = abbonamento(a, t, "Nuoto");
    abbonamento(b, t, "Nuoto");
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    // A tick suspends at once, writing the fixed day as InizioSospensione without waiting for a
    // save.
    tick("ChkAbbonaMentoSospeso")->click();
    EXPECT_EQ(colonna(a1, "InizioSospensione").toString(), "2024-03-15");
    // The box is read from each subscription's own row as the card moves between members.
    su(b);
    EXPECT_FALSE(tick("ChkAbbonaMentoSospeso")->isChecked());
    su(a);
    EXPECT_TRUE(tick("ChkAbbonaMentoSospeso")->isChecked());

    // After a restart the box still shows it; unticking three days later recovers three days.
    platform::Forms::unload(QStringLiteral("FrmSchedeUtenti"));
    fixedClock->advanceDays(3);
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    EXPECT_TRUE(tick("ChkAbbonaMentoSospeso")->isChecked());
    // Unticking is done in edit mode. The question gives the three suspended days, and Yes moves
    // the shown end from the last day of the year three days into the next year while clearing the
    // suspension start.
    button("CmdModificaDatiAbbonamento")->click();
    dialogs.expectMessage(
        QString::fromUtf8(
            "L' abbonamento è stato sospeso per 3 giorni. Recuperare i giorni di sospensione ?"),
        Answer::Yes);
    tick("ChkAbbonaMentoSospeso")->click();
    EXPECT_EQ(box("TxtDataFineAbb")->text(), "03/01/2025");
    EXPECT_TRUE(colonna(a1, "InizioSospensione").isNull());
    // The save writes the moved end to the row.
    button("CmdModificaDatiAbbonamento")->click();
    EXPECT_EQ(colonna(a1, "DataFineAbbonamento").toString(), "2025-01-03");

    // Ticked and unticked the same day: nothing asked.
    tick("ChkAbbonaMentoSospeso")->click();
    tick("ChkAbbonaMentoSospeso")->click();
}

TEST_F(SubscriptionPanelTest, DeskEntryOfStaffAndAFailure) {
    const qint64 t = tipo("Nuoto");
    const qint64 s = socio("Staff", true);
    // The end date has long passed, yet a staff entry is still registered.
    const qint64 r = abbonamento(s, t, "Nuoto", {{"DataFineAbbonamento", "2023-01-01"}});
    open();
    su(s);
    button("CmdMostraAbbonamenti")->click();
    button("CmdRegitraIngresso")->click(); // no question for staff
    // The transit is noted Personale, and both the row and the box count 1.
    EXPECT_EQ(value("SELECT nota FROM Transiti").toString(), "Personale");
    EXPECT_EQ(colonna(r, "IngressiEffettuatiPeriodo").toInt(), 1);
    EXPECT_EQ(box("TxtIngressiEffettuatiPeriodo")->text(), "1");

    // The trigger aborts every insert into Transiti, so the next registration fails inside the
    // database.
    platform::exec(
        db(), "CREATE TRIGGER guasto BEFORE INSERT ON Transiti BEGIN SELECT RAISE(ABORT, 'guasto'); END");
    // The message carries the fixed clock's time, error 108 and the shared wording for refused
    // data.
    dialogs.expectMessage(
        QString::fromUtf8("15/03/2024 09:05:00 Errore 108  Il database ha rifiutato i dati: ") +
        words::kRefusedData + QStringLiteral(" in registrazione ingresso "));
    button("CmdRegitraIngresso")->click();
    // The counter stays at 1, so no entry is counted without its transit.
    EXPECT_EQ(colonna(r, "IngressiEffettuatiPeriodo").toInt(), 1);
}

TEST_F(SubscriptionPanelTest, AMoveWithThePanelOpenLeavesTheCountersOfTheMemberLeft) {
    // Both entered yesterday under a daily limit; today the card, its panel open, goes from Alfa to
    // Beta: Beta's new day begins, Alfa's only when Alfa is shown.
    const QVariantMap giornaliero{{"ingressilimitati", 1},
                                  {"periodolimitazioneingressi", "Giorno"},
                                  {"IngressiConsentitiPeriodo", 1},
                                  {"IngressiEffettuatiPeriodo", 1},
                                  {"DataUltimoIngresso", "2024-03-15 08:30"}};
    const qint64 t = tipo("Sauna");
    const qint64 a = socio("Alfa"), b = socio("Beta");
    const qint64 a1 = abbonamento(a, t, "Sauna", giornaliero), b1 = abbonamento(b, t, "Sauna", giornaliero);
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    // The clock moves to the next morning, past the daily period of both last entries.
    fixedClock->set(QDateTime(QDate(2024, 3, 16), QTime(8, 0)));
    su(b);
    EXPECT_EQ(captions(), QStringList{"Sauna"});
    EXPECT_EQ(colonna(b1, "IngressiEffettuatiPeriodo").toInt(), 0);
    EXPECT_EQ(colonna(a1, "IngressiEffettuatiPeriodo").toInt(), 1);
    // Shape1 is green for Beta's counter reset to zero.
    EXPECT_EQ(colour("Shape1"), QColor(0, 255, 0));
    su(a);
    EXPECT_EQ(colonna(a1, "IngressiEffettuatiPeriodo").toInt(), 0);
}

TEST_F(SubscriptionPanelTest, LightsResetTurnedPeriodsOnceAndKeepTheTab) {
    const qint64 m = socio("Alfa");
    QList<qint64> righe;
    // Five monthly-limited subscriptions, each having used 8 of 8 entries this month and each with
    // a balance of 12.5 still due.
    for (const char* n : {"A", "B", "C", "D", "E"}) {
        const qint64 t =
            tipo(QLatin1String(n), {{"ingressilimitati", 1}, {"periodolimitazioneingressi", "Mese"}});
        righe << abbonamento(m, t, QLatin1String(n),
                             {{"ingressilimitati", 1},
                              {"periodolimitazioneingressi", "Mese"},
                              {"IngressiConsentitiPeriodo", 8},
                              {"IngressiEffettuatiPeriodo", 8},
                              {"DataUltimoIngresso", "2024-03-01 10:00"},
                              {"ImportoResiduo", 12.5}});
    }
    // Moving the last entry of A and E into the previous month means their period has turned.
    platform::exec(db(),
                   "UPDATE AbbonamentiClienti SET DataUltimoIngresso = '2024-02-20' WHERE rowid IN (?, ?)",
                   {righe[0], righe[4]});
    open();
    su(m);
    EXPECT_EQ(colour("ShapeStatoAbbonamenti"), QColor(255, 128, 0)); // 2 of 5 in order
    // The turned periods are reset when the member is shown, before the panel is opened.
    EXPECT_EQ(colonna(righe[0], "IngressiEffettuatiPeriodo").toInt(), 0);
    EXPECT_EQ(colonna(righe[4], "IngressiEffettuatiPeriodo").toInt(), 0);
    button("CmdMostraAbbonamenti")->click();
    // Tab 2 is C, still at 8 of 8 this month: its entry light and its balance light are red, and
    // its end light is green.
    tabs()->setCurrentIndex(2);
    EXPECT_EQ(colour("Shape1"), QColor(255, 0, 0));
    EXPECT_EQ(colour("ShpImportoResiduo1"), QColor(255, 0, 0));
    EXPECT_EQ(colour("Shape2"), QColor(0, 255, 0));
    // Recomputing the lights does not reset anything again and does not move the recordset off the
    // row of tab 2.
    card->Set_Semafori();
    EXPECT_EQ(card->dati().AdoAbbonamentiUtenti().bookmark(), righe[2]);

    // An empty end box turns the end pair neutral, not the colour of another subscription.
    box("TxtDataFineAbb")->setText("");
    card->Set_Semafori();
    // A neutral grey replaces green once the end box is empty.
    EXPECT_EQ(colour("Shape2"), QColor(192, 192, 192));
}

// "Quote Standard" while another desk's long write holds the register (a process of its own): the
// type could not be read, which is said with why, never "Selezionare Abbonamento"; the fees shown stay.
TEST_F(SubscriptionPanelTest, StandardFeesTheRegisterCannotAnswerAreToldNotTaken) {
    const qint64 palestra = tipo("Palestra", {{"QuotaMensile", 40.0}});
    const qint64 a = socio("Alfa");
    abbonamento(a, palestra, "Palestra", {{"QuotaMensile", 35.0}});
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    tick("ChkVisualizzaquote")->click();
    button("CmdModificaDatiAbbonamento")->click();
    ASSERT_EQ(box("TxtQuotaMensile")->text(), "35,00");
    platform::exec(db(), QStringLiteral("PRAGMA busy_timeout = 100")); // the program's 5 s, shortened
    // An exclusive lock held by another process makes every read of the register wait out
    // busy_timeout and fail.
    HeldLock lock(db().databaseName(), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    // The refusal is told as error 102 with the busy reason and a request to retry.
    dialogs.expectMessage(QStringLiteral("Non è stato possibile completare l'aggiornamento delle quote.\n"
                                         "Errore 102 Il database non ha eseguito la richiesta: ") +
                          platform::busyReason() +
                          QStringLiteral(". Attendere che sia finita, poi ripetere l'operazione."));
    button("CmdAggiornaQuote")->click();
    // Only that one message is shown, and the fee box keeps 35,00 rather than being cleared.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(box("TxtQuotaMensile")->text(), "35,00");
    EXPECT_TRUE(lock.release()); // held by the other process all along

    // With the lock gone, the same button loads the type's 40,00.
    button("CmdAggiornaQuote")->click();
    EXPECT_EQ(box("TxtQuotaMensile")->text(), "40,00");
}

TEST_F(SubscriptionPanelTest, FeeFramesShowStoreAndReloadTheShownType) {
    const qint64 palestra = tipo("Palestra", {{"QuotaMensile", 40.0}, {"giornaliero", 7.0}});
    const qint64 zumba = tipo("Zumba", {{"quotarateizzata", 1}, {"durataabbonamento", 12}});
    const qint64 a = socio("Alfa");
    const qint64 p = abbonamento(a, palestra, "Palestra", {{"QuotaAnnuale", 1200.5}, {"QuotaMensile", 35.0}});
    const qint64 z = abbonamento(a, zumba, "Zumba",
                                 {{"quotarateizzata", 1},
                                  {"quotatotale", 300.0},
                                  {"primarata", 100.0},
                                  {"Numerorate", 3},
                                  {"cadenzarate", 2},
                                  {"durataabbonamento", 12}});
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    tick("ChkVisualizzaquote")->click();
    EXPECT_TRUE(frame("FrameQuote")->isVisibleTo(card));
    EXPECT_FALSE(frame("FrameRate")->isVisibleTo(card));
    // Fees show with a dot for thousands and a comma with two decimals, so 1200.5 reads 1.200,50.
    EXPECT_EQ(box("TxtQuotaAnnuale")->text(), "1.200,50");

    // Entering and leaving edit mode without changes writes back the same values.
    button("CmdModificaDatiAbbonamento")->click();
    button("CmdModificaDatiAbbonamento")->click();
    EXPECT_DOUBLE_EQ(colonna(p, "QuotaAnnuale").toDouble(), 1200.5); // saved unchanged

    // "Quote Standard" takes the shown subscription's type, whatever the name combo says.
    card->findChild<QComboBox*>("CmbNomeAbbonamento")->setCurrentText("Zumba");
    button("CmdModificaDatiAbbonamento")->click();
    button("CmdAggiornaQuote")->click();
    // Palestra's 40 and 7 fill the boxes, and the save stores the 40.
    EXPECT_EQ(box("TxtQuotaMensile")->text(), "40,00");
    EXPECT_EQ(box("TxtIngressoGiornaliero")->text(), "7,00");
    button("CmdModificaDatiAbbonamento")->click();
    EXPECT_DOUBLE_EQ(colonna(p, "QuotaMensile").toDouble(), 40.0);

    // Zumba is paid in instalments, so the instalment frame replaces the fee frame.
    tabs()->setCurrentIndex(1);
    EXPECT_TRUE(frame("FrameRate")->isVisibleTo(card));
    EXPECT_FALSE(frame("FrameQuote")->isVisibleTo(card));
    // The shown 100,00 matches the total of 300 less the first instalment of 100, spread over the
    // two later instalments; with a single instalment nothing follows, so the box shows 0.
    EXPECT_EQ(box("TxtRateSuccessive")->text(), "100,00");
    button("CmdModificaDatiAbbonamento")->click();
    box("TxtNumeroRate")->setText("1");
    EXPECT_EQ(box("TxtRateSuccessive")->text(), "0");
    // The count must be 1 to 10 and the cadence 1 to 12 months: 0 and 11 fail the count, while 3
    // with 13 fails the cadence, and each refusal keeps 3 stored.
    for (const auto& [numero, cadenza] : {std::pair{"0", "2"}, {"11", "1"}, {"3", "13"}}) {
        box("TxtNumeroRate")->setText(QLatin1String(numero));
        box("TxtCadenzaRate")->setText(QLatin1String(cadenza));
        dialogs.expectMessage(QString::fromUtf8(QByteArray(numero) == "3"
                                                    ? "Cadenza Rate non valida (da 1 a 12 mesi)"
                                                    : "Numero Rate non valido (da 1 a 10)"));
        button("CmdModificaDatiAbbonamento")->click();
    }
    EXPECT_EQ(colonna(z, "Numerorate").toInt(), 3);
    // Cancel refills the boxes from the stored row.
    button("CmdAnnullaModificaDatiAbbonamento")->click();
    EXPECT_EQ(box("TxtNumeroRate")->text(), "3");

    // Deleting keeps the panel on the remaining subscription.
    dialogs.expectMessage("Richiesta cancellazione iscrizione abbonamento Zumba Richiesta confermata ?",
                          Answer::Yes);
    button("CmdCancellaIscrizioneAbbonamento")->click();
    EXPECT_EQ(captions(), QStringList{"Palestra"});
    // After the deletion the fee view is unticked.
    EXPECT_FALSE(tick("ChkVisualizzaquote")->isChecked());
}

TEST_F(SubscriptionPanelTest, KeyFiltersOfThePanelBoxes) {
    const qint64 t = tipo("Nuoto");
    const qint64 a = socio("Alfa");
    abbonamento(a, t, "Nuoto");
    open();
    su(a);
    button("CmdMostraAbbonamenti")->click();
    button("CmdModificaDatiAbbonamento")->click();
    struct Case {
        const char* casella;
        const char* tasti;
        const char* atteso;
    };
    // Tolerance days and the instalment count keep only digits, and the annual fee formats as it
    // is typed and drops a third decimal, so 1200,505 shows 1.200,50.
    const Case cases[] = {{"TxtGiorniTolleranzaAggiuntivi", "1a2", "12"},
                          {"TxtNumeroRate", "x3", "3"},
                          {"TxtQuotaAnnuale", "1200,505", "1.200,50"}};
    for (const Case& c : cases) {
        box(c.casella)->clear();
        QTest::keyClicks(box(c.casella), QLatin1String(c.tasti));
        EXPECT_EQ(box(c.casella)->text(), QLatin1String(c.atteso)) << c.casella;
    }
}

// What the other windows announce through the card's data, the card shows without being reached:
// a payment enables it and reloads the panel only when asked, a change of the member's subscriptions
// reloads an open panel, a closed type catalogue rebuilds the type lists.
TEST_F(SubscriptionPanelTest, TheCardShowsWhatTheOtherWindowsAnnounce) {
    const qint64 t = tipo("Nuoto");
    const qint64 a = socio("Alfa");
    abbonamento(a, t, "Nuoto");
    open();
    su(a);
    // The card's data object is the channel the other windows announce through.
    members::SchedaSoci* dati = members::schedaCorrente();
    ASSERT_NE(dati, nullptr);
    button("CmdMostraAbbonamenti")->click();
    ASSERT_EQ(captions(), QStringList{"Nuoto"});

    // A subscription added behind the panel shows only once the panel reloads.
    const qint64 seconda = abbonamento(a, t, "Acqua");
    card->setEnabled(false);
    // With false the card is enabled again but the tabs stay as they were.
    dati->notificaPagamento(false);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(captions(), QStringList{"Nuoto"});
    card->setEnabled(false);
    // With true the card is enabled and the panel reloads, putting Acqua before Nuoto.
    dati->notificaPagamento(true);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(captions(), (QStringList{"Acqua", "Nuoto"}));

    platform::exec(db(), QStringLiteral("DELETE FROM AbbonamentiClienti WHERE rowid = ?"), {seconda});
    // A subscriptions notice reloads the open panel without the deleted row.
    dati->notificaAbbonamenti();
    EXPECT_EQ(captions(), QStringList{"Nuoto"});

    auto* nomi = card->findChild<QComboBox*>(QStringLiteral("CmbNomeAbbonamento"));
    ASSERT_EQ(nomi->count(), 1);
    tipo("Zumba");
    // A type catalogue notice rebuilds the name combo, which now holds two types.
    dati->notificaTipiAbbonamento();
    EXPECT_EQ(nomi->count(), 2);
}
