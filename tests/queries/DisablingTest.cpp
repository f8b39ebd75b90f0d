// The disabling of non-attending members (FrmDisabilitaUtenti), opened from the card's "Disabilita
// non frequentanti": the selection by the subscriptions' ends, the question, and the disabling.
#include "EngineWords.h"
#include "ListsFixture.h"
#include "members/CardMenuBar.h"
#include "queries/Disabilitazione.h"
#include "queries/FrmDisabilitaUtenti.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using queries::FrmDisabilitaUtenti;

// Six members are built so that each one tests a different way a subscription can run or not run
// on the typed date of 10/05/2024. Elio is staff. Dario is already disabled. The two Brunos share
// a first name and are told apart by surname.
class DisablingTest : public ListsFixture {
protected:
    // Every member, subscription and enrolment is written before the card opens. The card's menu
    // entry must run with the card open, and the form it opens is found by name only after the
    // entry has run.
    void SetUp() override {
        ListsFixture::SetUp();
        // Typed date 10/05/2024.
        anna = member(QStringLiteral("Anna"), QStringLiteral("Due")); // the day before and the day itself
        subscription(anna, QStringLiteral("Nuoto"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-05-09"));
        subscription(anna, QStringLiteral("Sala"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-05-10"));
        bruno = member(QStringLiteral("Bruno"), QStringLiteral("Uno")); // ended the day before
        subscription(bruno, QStringLiteral("Nuoto"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-05-09"));
        carla = member(QStringLiteral("Carla"), QStringLiteral("Zero"));          // no subscription
        dario = member(QStringLiteral("Dario"), QStringLiteral("Spento"), false); // disabled, ended long ago
        subscription(dario, QStringLiteral("Nuoto"), QStringLiteral("2020-01-01"),
                     QStringLiteral("2020-12-31"));
        elio = member(QStringLiteral("Elio"), QStringLiteral("Staff"), true, {{"Is_personale", 1}});
        subscription(elio, QStringLiteral("Nuoto"), QStringLiteral("2020-01-01"),
                     QStringLiteral("2020-12-31"));
        // Bruno's second row, stored after every other: an end that runs, day first.
        subscription(bruno, QStringLiteral("Sala"), QStringLiteral("01/01/2024"),
                     QStringLiteral("31/12/2024"));
        // Bruno Bis has one end on the day before and one end, "non so", that is no date. Neither
        // runs, so he is expected among the selected.
        bruno2 = member(QStringLiteral("Bruno"), QStringLiteral("Bis"));
        subscription(bruno2, QStringLiteral("Nuoto"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-05-09"));
        subscription(bruno2, QStringLiteral("Vuoto"), QStringLiteral("2024-01-01"), QStringLiteral("non so"));
        // Only these four members get one row in each enrolment table. This lets state() show
        // which of them lose their rows. Bruno Uno and Dario have none to lose.
        for (const qint64 m : {anna, bruno2, carla, elio}) {
            testsupport::insertRow(main(), QString::fromUtf8("IscrizioniAttività"),
                                   {{"IdUtente", m}, {QString::fromUtf8("NumeroAttività"), 1}});
            testsupport::insertRow(main(), QString::fromUtf8("IscrizioniAttivitàNew"),
                                   {{"IdUtente", m}, {QString::fromUtf8("NumeroAttività"), 1}});
        }
        openCard();
        members::eseguiVoceScheda(*card, QStringLiteral("mnuDisabilitanonfreq"));
        // The assertion stops the test at setup if the menu entry did not open
        // FrmDisabilitaUtenti.
        form = platform::Forms::find<FrmDisabilitaUtenti>(QString::fromLatin1(FrmDisabilitaUtenti::kName));
        ASSERT_NE(form, nullptr);
    }
    // The date goes into the box as the operator types it, day first, and the button is then
    // clicked. Each expected dialog must be queued before this call.
    void run(const QString& date) const {
        form->control<QLineEdit>(QStringLiteral("MskDataScadenza"))->setText(date);
        QTest::mouseClick(form->control<QPushButton>(QStringLiteral("CmdDisabilitaScaduti")), Qt::LeftButton);
    }
    // Each member becomes "Cognome Nome" followed by four digits: Abilitato, the rows in
    // IscrizioniAttività, the rows in IscrizioniAttivitàNew and the subscriptions. For example,
    // "Anna Due 1112" is enabled, with one enrolment row in each table and two subscriptions.
    // Ordering by Codice gives insertion order.
    static QString state() {
        QStringList out;
        QSqlQuery q = platform::exec(
            main(), QString::fromUtf8(
                        "SELECT a.Cognome || ' ' || a.Nome, a.Abilitato, "
                        "(SELECT count(*) FROM \"IscrizioniAttività\" i WHERE i.IdUtente = a.Codice), "
                        "(SELECT count(*) FROM \"IscrizioniAttivitàNew\" i WHERE i.IdUtente = a.Codice), "
                        "(SELECT count(*) FROM AbbonamentiClienti s WHERE s.CodiceCliente = a.Codice) "
                        "FROM Anagrafica a ORDER BY a.Codice"));
        while (q.next())
            out << QStringLiteral("%1 %2%3%4%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString());
        return out.join(QStringLiteral(", "));
    }

    FrmDisabilitaUtenti* form = nullptr;
    qint64 anna = 0, bruno = 0, carla = 0, dario = 0, elio = 0, bruno2 = 0;
};

// There are six members and staff is skipped, so 5 are examined. Carla has no subscription and is
// selected. Dario is selected although he is already disabled. Anna's Sala ends on the day itself
// and runs, and Bruno Uno's 31/12/2024 runs, so neither of them is chosen.
TEST_F(DisablingTest, SelectsMembersNoneOfWhoseSubscriptionsRuns) {
    const queries::SelezioneNonFrequentanti s = queries::selezionaNonFrequentanti(main(), QDate(2024, 5, 10));
    // Staff never examined; Bruno's rows stored apart still judged together; an end that is no
    // date never runs.
    EXPECT_EQ(s.esaminati, 5);
    EXPECT_EQ(s.selezionati, (QList<qint64>{carla, dario, bruno2}));
    // The stored value as the driver gives it and as the engine's text: the same judgement.
    const struct {
        QVariant end;
        bool runs;
    } ends[] = {
        {"2024-05-10", true},   {"2024-05-09", false},      {"10/05/2024", true},  {"09/05/24", false},
        {"10/05/24", true},     {QVariant(), false},        {"", false},           {"31/02/2024", false},
        {" 2024-05-10 ", true}, {"2024-05-10 08:30", true}, {"2024-02-30", false}, {"0000-05-10", false},
        {"2024-5-10", false},   {"9999-12-31", true},       {"2024-05-09x", false}};
    // Each end is judged twice, once as a QVariant and once as its UTF-8 bytes. The null QVariant
    // gives empty text, so both forms must refuse it alike.
    for (const auto& e : ends) {
        EXPECT_EQ(queries::abbonamentoInCorso(e.end, QDate(2024, 5, 10)), e.runs)
            << e.end.toString().toStdString();
        const QByteArray text = e.end.toString().toUtf8();
        EXPECT_EQ(queries::abbonamentoInCorso(QByteArrayView(text), QDate(2024, 5, 10)), e.runs)
            << text.toStdString();
    }
}

// Before the run Carla reads "1110" and Bruno Bis "1112". After Yes they read "0000" and "0002":
// they are disabled and their enrolments are gone, but their subscriptions stay. Anna, Bruno Uno,
// Dario and Elio are unchanged.
TEST_F(DisablingTest, YesDisablesTheSelectedAndEmptiesTheirEnrolments) {
    // The card is disabled while the form is open and enabled again once CmdFine unloads the form.
    EXPECT_FALSE(card->isEnabled());
    screenshot(form, QStringLiteral("FrmDisabilitaUtenti"));
    const QString before = state();
    // The expectations are consumed in order. The question answered No must be followed by the
    // cancellation notice, and nothing may change.
    dialogs
        .expectMessage(QStringLiteral("Verrano Disabilitati 3 utenti su 5 Disabilitazione Confernata ?"),
                       platform::Answer::No)
        .expectMessage(QStringLiteral("Disabilitazione annullata"));
    run(QStringLiteral("10/05/2024"));
    EXPECT_EQ(state(), before);
    dialogs.expectMessage(QStringLiteral("Verrano Disabilitati 3 utenti su 5 Disabilitazione Confernata ?"),
                          platform::Answer::Yes);
    run(QStringLiteral("10/05/2024"));
    EXPECT_EQ(state(), QStringLiteral("Anna Due 1112, Bruno Uno 1002, Carla Zero 0000, Dario Spento 0001, "
                                      "Elio Staff 1111, Bruno Bis 0002"));
    // The disabled members are counted again.
    dialogs.expectMessage(QStringLiteral("Verrano Disabilitati 3 utenti su 5 Disabilitazione Confernata ?"),
                          platform::Answer::Yes);
    run(QStringLiteral("10/05/2024"));
    QTest::mouseClick(form->control<QPushButton>(QStringLiteral("CmdFine")), Qt::LeftButton);
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromLatin1(FrmDisabilitaUtenti::kName)));
    EXPECT_TRUE(card->isEnabled());
}

// These are an empty box, a two-digit year, 31 February and month 13. Each one gets "Data non
// valida" and no question, even though stored ends with a two-digit year are judged.
TEST_F(DisablingTest, ADateNotTypedWholeIsRefused) {
    const QString before = state();
    for (const char* date : {"", "10/05/20", "31/02/2024", "10/13/2024"}) {
        dialogs.expectMessage(QStringLiteral("Data non valida"));
        run(QString::fromUtf8(date));
    }
    EXPECT_EQ(state(), before);
}

// Only Elio is left, and staff is not counted. The question still appears with 0 of 0, and Yes
// leaves every row as it was.
TEST_F(DisablingTest, NothingToDisableChangesNothing) {
    platform::exec(main(), QStringLiteral("DELETE FROM Anagrafica WHERE Is_personale = 0"));
    const QString before = state();
    dialogs.expectMessage(QStringLiteral("Verrano Disabilitati 0 utenti su 0 Disabilitazione Confernata ?"),
                          platform::Answer::Yes);
    run(QStringLiteral("10/05/2024"));
    EXPECT_EQ(state(), before);
}

// The trigger refuses only Bruno Bis's row in IscrizioniAttivitàNew, and he is the last one
// selected. Carla and Dario come before him. The state still matching the starting one shows that
// the whole disabling is undone together.
TEST_F(DisablingTest, AFailureChangesNoMember) {
    platform::exec(main(),
                   QString::fromUtf8("CREATE TRIGGER guasto BEFORE DELETE ON \"IscrizioniAttivitàNew\" "
                                     "WHEN old.IdUtente = %1 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                       .arg(bruno2));
    const QString before = state();
    dialogs
        .expectMessage(QStringLiteral("Verrano Disabilitati 3 utenti su 5 Disabilitazione Confernata ?"),
                       platform::Answer::Yes)
        .expectMessage(QString::fromUtf8("Non è stato possibile completare la disabilitazione dei soci.\n"
                                         "Errore 108 Il database ha rifiutato i dati: ") +
                       words::kRefusedData);
    run(QStringLiteral("10/05/2024"));
    EXPECT_EQ(state(), before);
}

} // namespace
