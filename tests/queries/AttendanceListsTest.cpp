// The attendance lists of the member search window's "Ok" (Command9), on a register with staff, a
// disabled member, members with none, one and two subscriptions, and passages of every kind.
#include "ListsFixture.h"
#include "Reference.h"
#include "members/CardMenuBar.h"
#include "queries/CriteriSoci.h"
#include "queries/Form17.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

using queries::Form17;

// Member codes follow creation order, as the transit calls assume: 1 for Anna up to 7 for Gino.
class AttendanceListsTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        // Anna: two subscriptions, desk entries on the first and last day of March and one the day before.
        const qint64 anna = member(QStringLiteral("Anna"), QStringLiteral("Due"));
        subscription(anna, QStringLiteral("Sala-Pesi"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-12-31"), {{"DataUltimoIngresso", "2024-03-10 18:00"}});
        subscription(anna, QStringLiteral("Nuoto"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-12-31"), {{"DataUltimoIngresso", "2024-03-11 09:00"}});
        // The 29 February entry lies just outside March, so a March period counts Anna's first and
        // last day only.
        transit(1, "2024-02-29", "Ingresso senza badge");
        transit(1, "2024-03-01", "Ingresso supplementare");
        transit(1, "2024-03-31", "Ingresso senza badge");
        // Bruno: one subscription, only turnstile passages, and a refusal.
        subscription(member(QStringLiteral("Bruno"), QStringLiteral("Uno")), QStringLiteral("Corso - Yoga"),
                     QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        transit(2, "2024-03-05", " ");
        // A refused passage, which the counts below leave out.
        transit(2, "2024-03-06", "Abbonamento scaduto");
        // Carla: no subscription, one desk entry.
        member(QStringLiteral("Carla"), QStringLiteral("Zero"));
        transit(3, "2024-03-07", "Ingresso senza badge");
        // Dario: one subscription never used, no passage.
        subscription(member(QStringLiteral("Dario"), QStringLiteral("Mai")), QStringLiteral("Nuoto"),
                     QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        // Elio: staff, desk entries and staff passages.
        member(QStringLiteral("Elio"), QStringLiteral("Staff"), true, {{"Is_personale", 1}});
        transit(5, "2024-03-08", "Ingresso senza badge");
        // A "Personale" passage, which the counts leave out, so Fabio, who has only one, appears
        // in no entry list.
        transit(5, "2024-03-09", "Personale");
        // Fabio: staff without entries; Gino: disabled, with an entry.
        member(QStringLiteral("Fabio"), QStringLiteral("Staff"), true, {{"Is_personale", 1}});
        transit(6, "2024-03-09", "Personale");
        subscription(member(QStringLiteral("Gino"), QStringLiteral("Off"), false),
                     QStringLiteral("Sala-Pesi"), QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"),
                     {{"DataUltimoIngresso", "2024-03-16 10:00"}});
        transit(7, "2024-03-12", "Ingresso senza badge");
        openCard();
        // Opens the parametric search from the card's menu entry; the window is then found by its
        // registered name.
        members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
        form = platform::Forms::find<Form17>(QString::fromLatin1(Form17::kName));
        ASSERT_NE(form, nullptr);
    }
    void transit(int visible, const char* day, const char* note) {
        testsupport::insertRow(main(), QStringLiteral("Transiti"),
                               {{"Codice", visible}, {"Data", day}, {"Ora", "10:00"}, {"nota", note}});
    }
    void run(const char* type, const QString& from, const QString& to) {
        // findText needs the item's exact text, spacing included; with no match it gives -1 and
        // the combo is left with nothing chosen.
        auto* c = form->control<QComboBox>(QStringLiteral("Combo1"));
        c->setCurrentIndex(c->findText(QString::fromUtf8(type)));
        // Picked again, the same type is a choice too.
        Q_EMIT c->activated(c->currentIndex());
        form->control<QLineEdit>(QStringLiteral("MaskEdBox1"))->setText(from);
        form->control<QLineEdit>(QStringLiteral("MaskEdBox2"))->setText(to);
        QTest::mouseClick(form->control<QPushButton>(QStringLiteral("Command9")), Qt::LeftButton);
    }
    // ReportIngressi as "NomeAbbonamento | Cognome | count | group", in stored order.
    static QStringList entries() {
        QStringList out;
        QSqlQuery q =
            platform::exec(reports(), QStringLiteral("SELECT NomeAbbonamento, Cognome, NumeroIngressi, "
                                                     "CodiceCliente, gruppoabbonamento FROM ReportIngressi "
                                                     "ORDER BY rowid"));
        // A null CodiceCliente shows as "-" and any other value as "k", so the rows can be
        // compared without depending on the codes themselves.
        while (q.next())
            out << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).isNull() ? QStringLiteral("-") : QStringLiteral("k"),
                            q.value(4).toString());
        return out;
    }
    // The text the report last rendered, compared with the stored reference files.
    QString dump() const { return card->Report1().lastDump(); }

    Form17* form = nullptr;
};

// Counted for March: Anna 2 (both ends of the period), Bruno 1 (his refusal left out), Carla 1,
// Elio 1 (his "Personale" passage left out), and Gino 1, since the box is unticked. Dario has no
// passage and Fabio only a staff one, so neither is listed.
TEST_F(AttendanceListsTest, WithEntriesCountsAdmittedPassagesBothEndsIncluded) {
    run("Utenti con ingressi nel periodo", QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    EXPECT_EQ(entries(), (QStringList{" | Anna | 2 | k | ", " | Bruno | 1 | k | ", " | Carla | 1 | k | ",
                                      " | Elio | 1 | k | ", " | Gino | 1 | k | "}));
    EXPECT_EQ(form->FormulaTitolo(),
              QStringLiteral("Titolo = \" Utenti con ingressi nel periodo 01-03-2024 - 31-03-2024\""));
    EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Utenti con ingressi nel periodo"));
    EXPECT_TRUE(card->Report1().formula(0).isEmpty());
    EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, QStringLiteral("ingressiperiodo.txt"))));
    keepPdf(QStringLiteral("ingressiperiodo"));
    // The controls stay for another period.
    EXPECT_FALSE(form->control(QStringLiteral("Command9"))->isHidden());
}

// With one row per subscription, each row carries the member's total over all subscriptions, so
// both of Anna's rows say 2 and Carla, who has no subscription, drops out.
TEST_F(AttendanceListsTest, BySubscriptionEachRowCarriesTheMembersWholeCount) {
    run("Utenti con ingressi nel periodo x Abbonamento", QStringLiteral("01/03/2024"),
        QStringLiteral("31/03/2024"));
    EXPECT_EQ(
        entries(),
        (QStringList{"Corso - Yoga | Bruno | 1 | k | Corso -", "Nuoto | Anna | 2 | k | Abbonamenti Vari",
                     "Sala-Pesi | Anna | 2 | k | Sala-", "Sala-Pesi | Gino | 1 | k | Sala-"}));
    EXPECT_TRUE(
        matchesReference(dump(), referencePath(__FILE__, QStringLiteral("ingressiperiodoabbonamento.txt"))));
    keepPdf(QStringLiteral("ingressiperiodoabbonamento"));
    run("Utenti con ingressi nel periodo  x gruppo abbonamenti", QStringLiteral("01/03/2024"),
        QStringLiteral("31/03/2024"));
    EXPECT_TRUE(matchesReference(
        dump(), referencePath(__FILE__, QStringLiteral("ingressiperiodoxgruppoabbonamenti.txt"))));
    keepPdf(QStringLiteral("ingressiperiodoxgruppoabbonamenti"));
}

// In March only Dario, whose subscription was never used, has no entry; staff are left out even
// without entries.
TEST_F(AttendanceListsTest, WithoutEntriesLeavesStaffOutAndListsEachSubscription) {
    run("Utenti senza ingressi nel periodo", QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    EXPECT_EQ(entries(), QStringList{"Nuoto | Dario |  | - | Abbonamenti Vari"});
    // A day outside every passage: every member but staff, once per subscription.
    run("Utenti senza ingressi nel periodo x Abbonamento", QStringLiteral("01/04/2024"),
        QStringLiteral("30/04/2024"));
    // In April nobody has an entry, so every non-staff member is listed once per subscription;
    // Carla, who has none, appears once with an empty subscription name, and each count is empty.
    EXPECT_EQ(entries(),
              (QStringList{"Sala-Pesi | Anna |  | - | Sala-", "Nuoto | Anna |  | - | Abbonamenti Vari",
                           "Corso - Yoga | Bruno |  | - | Corso -", " | Carla |  | - | Abbonamenti Vari",
                           "Nuoto | Dario |  | - | Abbonamenti Vari", "Sala-Pesi | Gino |  | - | Sala-"}));
    EXPECT_EQ(form->FormulaTitolo(),
              QStringLiteral("Titolo = \" Utenti senza ingressi nel periodo 01-04-2024 - 30-04-2024\""));
    EXPECT_TRUE(matchesReference(
        dump(), referencePath(__FILE__, QStringLiteral("noningressiperiodoabbonamento.txt"))));
    keepPdf(QStringLiteral("noningressiperiodoabbonamento"));
    run("Utenti senza ingressi nel periodo", QStringLiteral("01/04/2024"), QStringLiteral("30/04/2024"));
    EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, QStringLiteral("noningressiperiodo.txt"))));
    keepPdf(QStringLiteral("noningressiperiodo"));
}

// A start after the end matches no passage, so no one has entries and the without-list holds all
// six subscription rows seen for April.
TEST_F(AttendanceListsTest, APeriodBackwardsFindsNoEntriesAndEveryoneWithout) {
    run("Utenti con ingressi nel periodo", QStringLiteral("31/03/2024"), QStringLiteral("01/03/2024"));
    EXPECT_TRUE(entries().isEmpty());
    run("Utenti senza ingressi nel periodo", QStringLiteral("31/03/2024"), QStringLiteral("01/03/2024"));
    EXPECT_EQ(entries().size(), 6);
}

// Ticking the box drops the disabled Gino; the March without-list is unchanged, since Gino had an
// entry anyway.
TEST_F(AttendanceListsTest, TheTickedBoxKeepsEnabledMembersOnly) {
    form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(true);
    run("Utenti con ingressi nel periodo", QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    EXPECT_EQ(entries().filter(QStringLiteral("Gino")), QStringList());
    run("Utenti senza ingressi nel periodo", QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    EXPECT_EQ(entries(), QStringList{"Nuoto | Dario |  | - | Abbonamenti Vari"});
}

// A month of 13 and an empty date are each refused with a warning, and the report table keeps the
// rows of the previous valid run.
TEST_F(AttendanceListsTest, AnInvalidOrEmptyDateIsRefused) {
    run("Utenti con ingressi nel periodo", QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    const QStringList before = entries();
    for (const QString& bad : {QStringLiteral("01/13/2024"), QString()}) {
        dialogs.expectMessage(QStringLiteral("Data non valida"));
        run("Utenti con ingressi nel periodo", bad, QStringLiteral("31/03/2024"));
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
        EXPECT_EQ(entries(), before);
    }
}

// Unlike run, no activated signal is sent here; the combo's index is only set before the click.
TEST_F(AttendanceListsTest, LastEntryNeverOnTheDateOrTheDayAfter) {
    auto* c = form->control<QComboBox>(QStringLiteral("Combo1"));
    c->setCurrentIndex(c->findText(QStringLiteral("Data ultimo ingresso")));
    form->control<QLineEdit>(QStringLiteral("MaskEdBox2"))->setText(QStringLiteral("15/03/2024"));
    QTest::mouseClick(form->control<QPushButton>(QStringLiteral("Command9")), Qt::LeftButton);
    // Anna's two (10 and 11 March), Bruno's and Dario's never used; Gino's 16 March is after.
    EXPECT_EQ(workRows(), (QStringList{"Anna Due | Sala-Pesi | ", "Anna Due | Nuoto | ",
                                       "Bruno Uno | Corso - Yoga | ", "Dario Mai | Nuoto | "}));
    EXPECT_EQ(form->FormulaTitolo(), QStringLiteral("Titolo = \" Ultimo ingresso non oltre  15-03-2024\""));
    EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, QStringLiteral("ultimoingresso.txt"))));
    keepPdf(QStringLiteral("ultimoingresso"));
    // Moving the date to 16 March brings in Gino's entry made that day, giving five rows.
    form->control<QLineEdit>(QStringLiteral("MaskEdBox2"))->setText(QStringLiteral("16/03/2024"));
    QTest::mouseClick(form->control<QPushButton>(QStringLiteral("Command9")), Qt::LeftButton);
    EXPECT_EQ(workRows().size(), 5);
}

} // namespace
