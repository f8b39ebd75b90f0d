// The history window driven as the desk uses it: the opening from the console, the boxes and
// options, the badge, the period, the deletion, the prints and the presence times.
#include "readers/Form7.h"
#include "EngineWords.h"
#include "HeldRegister.h"
#include "StoricoFixture.h"
#include "platform/Forms.h"
#include "readers/FinestreLettori.h"
#include "readers/Form3.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using readers::Form7;

namespace {
// The title of the listing opened by default, covering one single day.
const QString kOggi = QStringLiteral("Storico del periodo 15/03/2024 - 15/03/2024");
}

// Fixture for the history window, over main and reports databases seeded with ten passages and the
// two report templates the prints use.
class Form7Test : public StoricoFixture {
protected:
    void SetUp() override {
        StoricoFixture::SetUp();
        // Seeds the passages that passaggi() numbers, so each expected list names rows by those
        // numbers.
        semina();
        modello(QStringLiteral("giornata1new.rpt"));
        modello(QStringLiteral("presenze.rpt"));
    }

    // Opens the history as the console does and sends its prints to a PDF in the fixture's folder;
    // returns null if the window did not load.
    Form7* apri() {
        readers::apriStorico();
        auto* f = platform::Forms::find<Form7>(QString::fromLatin1(Form7::kName));
        if (f)
            f->report1().setPdfOutput(path(QStringLiteral("stampa.pdf")));
        return f;
    }
    // The helpers find the window's controls by name; clic() goes through a real mouse click so
    // the button's own handler runs.
    template <class T> T* c(Form7* f, const char* nome) { return f->control<T>(QLatin1String(nome)); }
    void clic(Form7* f, const char* nome) { QTest::mouseClick(c<QPushButton>(f, nome), Qt::LeftButton); }
    void spunta(Form7* f, const char* nome, bool on) { c<QCheckBox>(f, nome)->setChecked(on); }
    void opzione(Form7* f, const char* nome) { c<QRadioButton>(f, nome)->setChecked(true); }
    // The grid's rows, written as the fixture writes passages.
    static QStringList griglia(Form7* f) {
        // Reads the grid's columns 3, 4, 2 and 6 in the order passaggio() takes them, so its rows
        // compare with passaggi().
        auto* m = f->griglia()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << passaggio(m->index(r, 3).data().toString(), m->index(r, 4).data().toString(),
                             m->index(r, 2).data().toString(), m->index(r, 6).data().toString());
        return out;
    }
    // Label3 carries the "Record trovati" count of the current listing.
    QString conteggio(Form7* f) { return c<QLabel>(f, "Label3")->text(); }
    QString stampato(Form7* f) { return f->report1().lastDump(); }
    // The console the history opens from.
    static QWidget* console() { return platform::Forms::find(QLatin1String(readers::Form3::kName)); }
};

// Opening shows today's passages, closes the wait window and disables the console until the
// history closes.
TEST_F(Form7Test, OpeningListsTodayInOrderAndClosesTheWaitWindow) {
    Form7* f = apri();
    ASSERT_TRUE(f);
    // Form24 is the wait window; it must be gone once the listing is shown.
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
    EXPECT_FALSE(console()->isEnabled());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->windowTitle(), kOggi);
    // The two passages at 09:00 in the order they were recorded.
    EXPECT_EQ(griglia(f), passaggi({3, 5, 2, 4}));
    // The reports' temp table holds the same rows as the grid, in the same order.
    EXPECT_EQ(temp(), passaggi({3, 5, 2, 4}));
    EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 4"));
    EXPECT_TRUE(c<QLineEdit>(f, "TxtNumeroBadge")->isHidden());
    EXPECT_TRUE(c<QWidget>(f, "FrameSelezioneDate")->isHidden());
    EXPECT_TRUE(c<QPushButton>(f, "CmdCalcolaTempiPresenze")->isHidden());
    // The title bar has no close button, so Command1 is the only way out.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);

    // Command1 unloads the window and enables the console again.
    clic(f, "Command1");
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromLatin1(Form7::kName)));
    EXPECT_TRUE(console()->isEnabled());
}

// Choices whose combination is refused raise a message and keep the previous listing, title and
// count.
TEST_F(Form7Test, ARefusedCombinationLeavesTheLastListingAsItWas) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_2");
    ASSERT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
    // Staff with entries and refusals: the presence button shows.
    spunta(f, "ChkSoci", false);
    // Unticking members leaves staff entries and refusals, passages 5 and 9, the one listing that
    // shows the presence button.
    EXPECT_EQ(griglia(f), passaggi({5, 9}));
    EXPECT_FALSE(c<QPushButton>(f, "CmdCalcolaTempiPresenze")->isHidden());
    // Staff with entries alone list the same rows, without the button in this version.
    spunta(f, "ChkRifiuti", false);
    EXPECT_EQ(griglia(f), passaggi({5, 9}));
    EXPECT_TRUE(c<QPushButton>(f, "CmdCalcolaTempiPresenze")->isHidden());
    spunta(f, "ChkRifiuti", true);

    const QString dipendenti =
        QString::fromUtf8("Combinazione selezioni non valida. Ai dipendenti è sempre consentito l'ingresso");
    const QString ingressiRifiuti = QStringLiteral("Occorre almeno una selezione tra ingressi e rifiuti");
    // Unticking entries gives the first message and then unticking refusals gives the second, each
    // leaving the listing untouched.
    dialogs.expectMessage(dipendenti).expectMessage(ingressiRifiuti);
    spunta(f, "ChkIngressi", false); // staff with refusals alone: 101
    spunta(f, "ChkRifiuti", false);  // staff alone: 1
    // Both messages appear once each, in order of the two clicks.
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{dipendenti, ingressiRifiuti}));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
    EXPECT_EQ(griglia(f), passaggi({5, 9}));
    EXPECT_EQ(temp(), passaggi({5, 9}));
    EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 2"));
    EXPECT_TRUE(c<QPushButton>(f, "CmdCalcolaTempiPresenze")->isHidden());
    EXPECT_TRUE(f->isEnabled());
}

// One badge is searched by its last four characters, left-padded with zeros when shorter.
TEST_F(Form7Test, ASingleBadgeIsItsLastFourCharacters) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_2");
    // With one-badge search chosen before any typing, the box's "0" lists nothing and is shown as
    // 0000.
    opzione(f, "OptSelSocio_1"); // the box still holds "0"
    EXPECT_TRUE(griglia(f).isEmpty());
    // The title adds "Badge" and the four padded characters to the period's title.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico totale Badge 0000"));

    const struct {
        const char* testo;
        QStringList righe;
        const char* titolo;
    } casi[] = {
        {"12", passaggi({6, 7, 1, 8, 10, 3, 4}), "Storico totale Badge 0012"},
        {"123456", passaggi({9, 5, 2}), "Storico totale Badge 3456"},
        {"12'", {}, "Storico totale Badge 012'"},
    };
    // Three cases: "12" pads to 0012, "123456" keeps 3456, and "12'" pads to 012' and matches
    // nothing.
    auto* box = c<QLineEdit>(f, "TxtNumeroBadge");
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        box->setText(QLatin1String(caso.testo));
        // While the text is being typed the title is four blanks and the grid hidden, until Return
        // runs the search.
        EXPECT_EQ(f->windowTitle(), QStringLiteral("    "));
        EXPECT_TRUE(f->griglia()->isHidden());
        // Return in the box is what runs the search and shows the grid again.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(griglia(f), caso.righe);
        EXPECT_EQ(f->windowTitle(), QLatin1String(caso.titolo));
        EXPECT_FALSE(f->griglia()->isHidden());
    }
    // The quote in the last case changes no row of Transiti and raises no message.
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 10);
    EXPECT_TRUE(dialogs.messages().empty());
}

// A partial period lists only its days, and an end date before the start is refused.
TEST_F(Form7Test, APartialPeriodListsItsDaysAndRefusesBadDates) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_1");
    EXPECT_FALSE(c<QWidget>(f, "FrameSelezioneDate")->isHidden());
    // Choosing a partial period blanks the title with ten spaces until "Presenta" lists it.
    EXPECT_EQ(f->windowTitle(), QString(10, QLatin1Char(' ')));
    auto* iniziale = c<QLineEdit>(f, "TxtDataIniziale");
    auto* finale = c<QLineEdit>(f, "TxtDataFinale");

    iniziale->setText(QStringLiteral("01/02/2024"));
    finale->setText(QStringLiteral("31/01/2024"));
    // 31/01 before 01/02 is refused with this message.
    dialogs.expectMessage(QString::fromUtf8("La data finale non può essere antecedente alla finale"));
    clic(f, "CmdPresenta");
    // After the refusal the date frame stays open and temp keeps today's four passages.
    EXPECT_FALSE(c<QWidget>(f, "FrameSelezioneDate")->isHidden());
    EXPECT_EQ(temp(), passaggi({3, 5, 2, 4}));

    // One member's badge over a month: badge 0012, members' entries, January 2024.
    iniziale->setText(QStringLiteral("01/01/2024"));
    // Changing a box hides the date frame again, so the period is listed with the new choices.
    spunta(f, "ChkPersonale", false);
    spunta(f, "ChkRifiuti", false);
    EXPECT_TRUE(c<QWidget>(f, "FrameSelezioneDate")->isHidden());
    opzione(f, "OptSelSocio_1");
    auto* box = c<QLineEdit>(f, "TxtNumeroBadge");
    box->setText(QStringLiteral("12"));
    QTest::keyClick(box, Qt::Key_Return);
    // Badge 0012 in January, members' entries only: passages 7, 1 and 8.
    EXPECT_EQ(griglia(f), passaggi({7, 1, 8}));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico del periodo 01/01/2024 - 31/01/2024 Badge 0012"));
    EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 3"));
}

// Deleting asks first; a partial period removes its days for every badge and kind, a whole history
// empties the table.
TEST_F(Form7Test, DeletionAsksThenDeletesThePeriodForEveryBadgeAndKind) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_1");
    c<QLineEdit>(f, "TxtDataIniziale")->setText(QStringLiteral("01/01/2024"));
    c<QLineEdit>(f, "TxtDataFinale")->setText(QStringLiteral("31/01/2024"));
    // Unticked members narrow only the listing, not what the deletion removes.
    spunta(f, "ChkSoci", false); // the listing shows staff only; the deletion takes every kind

    // Answering No gives a second message and deletes nothing, as the ten rows of Transiti show.
    dialogs
        .expectMessage(QStringLiteral("Cancellare storico da 01/01/2024 a 31/01/2024 ?"),
                       platform::Answer::No)
        .expectMessage(QStringLiteral("Cancellazione annullata "));
    clic(f, "Command4");
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 10);

    dialogs.expectMessage(QStringLiteral("Cancellare storico da 01/01/2024 a 31/01/2024 ?"),
                          platform::Answer::Yes);
    clic(f, "Command4");
    // January's passages are gone whatever their kind, leaving 2 to 6.
    EXPECT_EQ(rimasti(), passaggi({2, 3, 4, 5, 6}));
    // What remains is listed whole under the kinds chosen.
    EXPECT_TRUE(c<QRadioButton>(f, "OptInteraParziale_2")->isChecked());
    // After the deletion the window switches to the whole history and lists it under the boxes
    // still ticked.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
    EXPECT_EQ(griglia(f), passaggi({5}));
    EXPECT_TRUE(f->isEnabled());

    spunta(f, "ChkSoci", true);
    // With the whole history chosen the question asks to delete everything.
    dialogs.expectMessage(QStringLiteral("Cancellare complertamente storico ?"), platform::Answer::Yes);
    clic(f, "Command4");
    // Both Transiti and the reports' temp table are emptied, and the count reads 0.
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 0);
    EXPECT_EQ(count(report(), QStringLiteral("temp")), 0);
    EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 0"));
}

// A deletion the database refuses is reported and leaves every row, the listing and the title in
// place.
TEST_F(Form7Test, AFailedDeletionIsToldAndLeavesEverythingInPlace) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_2");
    // The trigger aborts the deletion when it reaches row indice 5.
    platform::exec(principale(),
                   QStringLiteral("CREATE TRIGGER guasto BEFORE DELETE ON Transiti WHEN old.indice = 5 "
                                  "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    dialogs.expectMessage(QStringLiteral("Cancellare complertamente storico ?"), platform::Answer::Yes)
        .expectMessage(QString::fromUtf8("Non è stato possibile completare la cancellazione dello storico.\n"
                                         "Errore 108 Il database ha rifiutato i dati: ") +
                       words::kRefusedData);
    clic(f, "Command4");
    // All ten rows remain, so none of the rows before the refused one are lost either.
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 10);
    EXPECT_EQ(griglia(f).size(), 10);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
    EXPECT_TRUE(f->isEnabled());
    // The busy cursor set for the deletion is restored even on failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A listing refused while filling temp is reported, and temp, the grid, count and title keep the
// previous listing.
TEST_F(Form7Test, AFailedListingIsToldAndKeepsThePreviousOne) {
    Form7* f = apri();
    // The trigger refuses any row before March 2024, so only the whole-history listing fails, not
    // today's.
    platform::exec(report(),
                   QStringLiteral("CREATE TRIGGER guasto BEFORE INSERT ON temp WHEN new.Data < '2024-03-01' "
                                  "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    dialogs.expectMessage(QString::fromUtf8("Non è stato possibile completare la lettura dello storico.\n"
                                            "Errore 108 Il database ha rifiutato i dati: ") +
                          words::kRefusedData);
    opzione(f, "OptInteraParziale_2");
    // Temp still holds today's four passages after the failed listing.
    EXPECT_EQ(temp(), passaggi({3, 5, 2, 4}));
    EXPECT_EQ(griglia(f), passaggi({3, 5, 2, 4}));
    EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 4"));
    EXPECT_EQ(f->windowTitle(), kOggi);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Rows of the listing the grid comes to while another desk holds the reports' register: told once, in the
// window's words, after one wait however often the grid is painted; the grid emptied, and the window no
// longer names or counts rows it does not show. Once the register is let go "Cerca" lists them again.
TEST_F(Form7Test, GridRowsTheRegisterDoesNotGiveAreToldOnceAndSetAside) {
    // Adds 2000 passages on one February day to the ten seeded, for 2010 rows: enough that the
    // last rows are fetched only when the grid scrolls to them.
    platform::exec(
        principale(),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Transiti (Data, Ora, NumeroBadge, Cognome, Nome, "
                       "PosizioneLettore, nota) "
                       "SELECT '2024-02-01', '10:00', '0012', 'Rossi', 'Nome', 'Sala', ' ' FROM n"));
    Form7* f = apri();
    ASSERT_TRUE(f);
    opzione(f, "OptInteraParziale_2");
    ASSERT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
    // The count is taken when listing, before the last rows reach the grid.
    ASSERT_EQ(conteggio(f), QStringLiteral("Record trovati : 2010"));
    QTableView* grid = f->griglia();
    // Processing events here lets the first rows be fetched before the register is held.
    QCoreApplication::processEvents(); // the first rows shown
    // The last rows, painted again and again.
    const auto painted = [grid] {
        grid->scrollToBottom();
        for (int i = 0; i < 3; ++i) {
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
    };
    // The register is held on the reports connection only, and the message must name "la lettura
    // dello storico".
    ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(
        dialogs, {.connections = {report()},
                  .operation = "la lettura dello storico",
                  .act = painted,
                  .left =
                      [&] {
                          // While the register is held the grid is emptied, and the count and
                          // title are blanked so they match the empty grid.
                          EXPECT_EQ(grid->model()->rowCount(), 0);
                          EXPECT_TRUE(conteggio(f).isEmpty()) << conteggio(f).toStdString();
                          EXPECT_TRUE(f->windowTitle().trimmed().isEmpty()) << f->windowTitle().toStdString();
                          EXPECT_TRUE(f->isEnabled());
                          EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
                      },
                  .again =
                      [&] {
                          // Once the register is free, "Presenta" lists the whole history again
                          // with its full count.
                          clic(f, "CmdPresenta");
                          EXPECT_EQ(f->windowTitle(), QStringLiteral("Storico totale"));
                          EXPECT_EQ(conteggio(f), QStringLiteral("Record trovati : 2010"));
                          painted();
                          // Scrolling to the bottom again fetches all 2010 rows, the last one at
                          // 09:00 in column 4.
                          EXPECT_EQ(grid->model()->rowCount(), 2010);
                          EXPECT_EQ(grid->model()->index(2009, 4).data().toString(), QStringLiteral("09:00"));
                      }}));
}

// The print uses the window's current title as the report's title formula.
TEST_F(Form7Test, PrintShowsTheListingUnderTheWindowsTitle) {
    Form7* f = apri();
    clic(f, "Command3");
    // Formula 0 sets Titolo to the window's title, quoted.
    EXPECT_EQ(f->report1().formula(0), QStringLiteral("Titolo = \"") + kOggi + QLatin1Char('"'));
    EXPECT_TRUE(stampato(f).contains(QStringLiteral("title ") + kOggi + QStringLiteral(" | Pagina 1")));
    EXPECT_TRUE(stampato(f).contains(QStringLiteral("totals Passaggi: 4")));

    // Right after "CambiaPeriodo" the previous listing prints under ten blanks.
    opzione(f, "OptInteraParziale_1");
    clic(f, "Command3");
    // The ten blanks the title holds after choosing a partial period go to the report, while the
    // rows are still today's four.
    EXPECT_EQ(f->report1().formula(0), QStringLiteral("Titolo = \"          \""));
    EXPECT_TRUE(stampato(f).contains(QStringLiteral("totals Passaggi: 4")));
}

// Presence times are computed from the staff listing into the presenze table and printed.
TEST_F(Form7Test, PresenceTimesOfTheStaffListing) {
    Form7* f = apri();
    opzione(f, "OptInteraParziale_2");
    spunta(f, "ChkSoci", false);
    clic(f, "CmdCalcolaTempiPresenze");
    // The formula's title is the window's title followed by " Tempi presenza personale" and two
    // spaces.
    EXPECT_EQ(f->report1().formula(0),
              QStringLiteral("Titolo = \"Storico totale Tempi presenza personale  \""));
    // Two presenze rows, both with -1 hours and -1 minutes, the values that mark an incomplete
    // day.
    EXPECT_EQ(count(report(), QStringLiteral("presenze")), 2);
    EXPECT_EQ(
        platform::scalar(report(), QStringLiteral("SELECT count(*) FROM presenze WHERE numeroore = -1 AND "
                                                  "numerominuti = -1"))
            .toInt(),
        2);
    // Both staff days have a single stamp: incomplete, and left out of the total.
    EXPECT_TRUE(stampato(f).contains(QStringLiteral("row 15/01/2024 | incompleto | ")));
    EXPECT_TRUE(stampato(f).contains(QStringLiteral("footer Totale dei giorni completi: 0 h 00 min")));

    // An empty listing prints an empty report without a word.
    platform::exec(report(), QStringLiteral("DELETE FROM temp"));
    clic(f, "CmdCalcolaTempiPresenze");
    // With no rows the presenze table stays empty and no message is shown.
    EXPECT_EQ(count(report(), QStringLiteral("presenze")), 0);
    EXPECT_TRUE(dialogs.messages().empty());
}
