// The board's enrolment, planning and report commands as the desk uses them: the member enrolled and
// removed through the shift's pop-up, the whole enrolment in an activity deleted, the future planning
// copied, activated, confirmed and pruned, and the four enrolment reports in both plannings, checked
// by what they printed.
#include "EnrolmentFixture.h"
#include "Reference.h"
#include "activities/CopiePianificazione.h"
#include "activities/IscrizioniTurni.h"
#include "common/MemberState.h"
#include "common/ProgramContext.h"
#include "members/MemberRecord.h"
#include "queries/Disabilitazione.h"
#include "queries/SociInattivi.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableWidget>

using namespace activities;

namespace {

// The settings point the main and report databases at files under the test's path. Each member
// gets a subscription to activities 1 and 2, so enrolments made through the board pass the
// subscription check.
class EnrolmentWindow : public EnrolmentFixture {
protected:
    void SetUp() override {
        EnrolmentFixture::SetUp();
        auto& s = common::ImpostazioniProgramma;
        s.PercorsoDBPrincipale = path(QStringLiteral("RidevoRereruza.mdb"));
        s.PercorsoDBReport = path(QStringLiteral("ReportsRidevoRereruza.mdb"));
        for (const qint32 chi : {rossi, bianchi, verdi})
            abbonamentoSocio(chi, QStringLiteral("1-2-"));
    }
    // By default this opens the current planning's general view. The card's report is then set to
    // print into report.pdf under the test's path, which happens only when the card opened.
    FrmAttivita* apri(qint64 chi, const char* pianificazione = "mnuAttvivtàAttuali",
                      const char* voce = "mnuAttivitàGenerali") {
        FrmAttivita* t = apriTabelloneDaScheda(scheda, chi, pianificazione, voce);
        if (scheda)
            scheda->Report1().setPdfOutput(path(QStringLiteral("report.pdf")));
        return t;
    }
    static void chiudi() { platform::Forms::unload(QString::fromUtf8(FrmAttivita::kName)); }
    static void voce(FrmAttivita* t, const char* nome) { t->voceMenu(QString::fromUtf8(nome))->trigger(); }
    // A right click on the cell, as the operator opens the shift's pop-up, then the item.
    static void dalMenu(FrmAttivita* t, int riga, int colonna, const char* nome) {
        t->premiCella(riga, colonna, Qt::RightButton, {});
        t->mnuPopUPmenu1()->hide();
        voce(t, nome);
    }
    static QRgb colore(FrmAttivita* t, int riga, int colonna) {
        return t->FlGrTabellone()->item(riga, colonna)->background().color().rgb();
    }
    static void copiaModelli() {
        const QDir modelli(QStringLiteral(TEMPLATES_DIR));
        // QFile::copy does not overwrite an existing file, so a template already in the program
        // folder is kept.
        for (const QString& file : modelli.entryList({QStringLiteral("iscrizioniturni*.rpt")}, QDir::Files))
            QFile::copy(modelli.filePath(file), QDir(platform::programFolder()).filePath(file));
    }
    // Kept when REPORT_PDF_DIR is set, to look at a report as printed.
    void tieniPdf(const QString& nome) const {
        const QString cartella = qEnvironmentVariable("REPORT_PDF_DIR");
        if (!cartella.isEmpty()) {
            // The old file is removed first because QFile::copy would refuse to overwrite it.
            QFile::remove(QDir(cartella).filePath(nome + QStringLiteral(".pdf")));
            QFile::copy(path(QStringLiteral("report.pdf")),
                        QDir(cartella).filePath(nome + QStringLiteral(".pdf")));
        }
    }
    // Saved when SCREENSHOT_DIR is set (a run under Xvfb), to look at the board as drawn.
    static void fotografa(QWidget* w, const QString& nome) {
        const QString cartella = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!cartella.isEmpty())
            w->grab().save(QDir(cartella).filePath(nome + QStringLiteral(".png")));
    }

    // Set by apri, and read by the report checks through the card's Report1.
    members::FrmSchedeUtenti* scheda = nullptr;
};

// Yoga's shift 3 stands on Tuesday's first lane from 9.00: rows 13 to 24 of column 3.
constexpr int kRigaTurno3 = 13;
constexpr int kColonnaTurno3 = 3;

// The shift starts with one of its two places taken. Enrolling Rossi fills it: the cell turns red
// and the member's mark is white. A second attempt is refused and the count stays 2. Leaving frees
// a place, so the cell turns green and the mark blue. With Posti raised to 10 in Turni, enrolling
// again brings the count back to 2, and the repeat is expected to be refused with kGiàIscritto.
TEST_F(EnrolmentWindow, EnrolAndRemoveThroughTheShiftsPopUp) {
    contaIscritti(false, 1, 3, 1); // one place left of two
    FrmAttivita* t = apri(rossi);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->AttivitàCorrente(), 1);
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuIscrivi");
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-03-"));
    EXPECT_EQ(iscritti(false, 1, 3), 2);
    EXPECT_EQ(colore(t, kRigaTurno3, kColonnaTurno3), QColor(Qt::red).rgb()) << "full";
    EXPECT_EQ(colore(t, kRigaTurno3 + 1, kColonnaTurno3), QColor(Qt::white).rgb()) << "the member's mark";
    fotografa(t, QStringLiteral("iscrizione-turno-pieno"));

    dialogs.expectMessage(kTurnoPieno);
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuIscrivi");
    EXPECT_TRUE(dialogs.messages().back().title.isEmpty());
    EXPECT_EQ(iscritti(false, 1, 3), 2);

    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuCancellaDaTurno");
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("none"));
    EXPECT_EQ(iscritti(false, 1, 3), 1);
    EXPECT_EQ(colore(t, kRigaTurno3, kColonnaTurno3), QColor(Qt::green).rgb()) << "places free";
    EXPECT_EQ(colore(t, kRigaTurno3 + 1, kColonnaTurno3), QColor(Qt::blue).rgb());
    dialogs.expectMessage(kNonIscrittoTurno);
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuCancellaDaTurno");

    platform::exec(db(), QStringLiteral("UPDATE Turni SET Posti = 10"));
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuIscrivi");
    dialogs.expectMessage(kGiàIscritto);
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuIscrivi");
    EXPECT_EQ(iscritti(false, 1, 3), 2);
}

// In the resource view, cell (1, 1) is Zumba's shift 1, so the enrolment goes to activity 2.
TEST_F(EnrolmentWindow, TheResourceViewEnrolsInTheClickedShiftsActivity) {
    FrmAttivita* t = apri(rossi, "mnuAttvivtàAttuali", "mnuStatoRisorse");
    ASSERT_NE(t, nullptr);
    // Zumba's shift 1 stands on Monday's first block from 8.00.
    dalMenu(t, 1, 1, "mnuIscrivi");
    EXPECT_EQ(turniDi(false, rossi, 2), QStringLiteral("-01-"));
    EXPECT_EQ(iscritti(false, 2, 1), 1);
    fotografa(t, QStringLiteral("iscrizione-vista-risorse"));
}

// No question is queued before the first trigger, so the item must delete at once. Rossi's shift 3
// drops from 1 to 0, Bianchi's shift 5 keeps 1, the board reloads, and the report work table is
// rebuilt with Bianchi's single row. A second try finds no enrolment and shows
// kNonIscrittoAttività.
TEST_F(EnrolmentWindow, DeletingTheMembersEnrolmentAsksNothingAndFreesTheShift) {
    iscrivi(false, rossi, 1, QStringLiteral("-03-"));
    iscrivi(false, bianchi, 1, QStringLiteral("-05-"));
    contaIscritti(false, 1, 3, 1);
    contaIscritti(false, 1, 5, 1);
    FrmAttivita* t = apri(rossi);
    ASSERT_NE(t, nullptr);
    voce(t, "mnudeliscrcurruser");
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("none"));
    EXPECT_EQ(iscritti(false, 1, 3), 0);
    EXPECT_EQ(iscritti(false, 1, 5), 1);
    EXPECT_EQ(pianificazione().turno(1, 3).Iscritti, 0) << "the board reloaded";
    EXPECT_EQ(platform::scalar(report(), QStringLiteral("SELECT count(*) FROM IscrizioniTurni")).toInt(), 1);

    dialogs.expectMessage(kNonIscrittoAttività);
    voce(t, "mnudeliscrcurruser");
}

// A member leaving the register or the activities gives the place back in both plannings at once:
// the next member enrols without waiting for a recount.
struct Uscita {
    const char* come;
    // A plain function pointer, which each lambda in kUscite can convert to because none of them
    // captures anything.
    void (*esegui)(const QSqlDatabase& db, qint32 socio);
};
// Three ways for a member to leave: deleted from the register, disabled, or removed as inactive.
// Each one must free the member's places in both plannings at once.
const Uscita kUscite[] = {
    {"deleted", [](const QSqlDatabase& db, qint32 socio) { members::eliminaSocio(db, socio); }},
    {"disabled", [](const QSqlDatabase& db, qint32 socio) { queries::disabilitaSoci(db, {socio}); }},
    {"removedAsInactive",
     [](const QSqlDatabase& db, qint32 socio) {
         // The extraction's row of the member, confirmed; the enrolment rows stay with the removal.
         platform::exec(db,
                        QString::fromUtf8("INSERT INTO sociinattivi (codice, \"confermainattività\") "
                                          "SELECT CodiceVisivo, 1 FROM Anagrafica WHERE Codice = ?"),
                        {socio});
         queries::rimuoviSociInattivi(db);
     }},
};

// Makes gtest print a parameter as its come text instead of its raw bytes.
void PrintTo(const Uscita& u, std::ostream* os) {
    *os << u.come;
}

class LeavingMember : public EnrolmentWindow, public testing::WithParamInterface<Uscita> {};

// In both plannings, Rossi holds shifts 5 and 3 and Bianchi shift 3, so shift 3 is full at 2 of 2.
// Once Rossi leaves, shift 3 must read 1 and shift 5 must read 0. Verdi then finds a place through
// the board and fills the shift again.
TEST_P(LeavingMember, FreesItsPlaceInEveryShiftOfBothPlannings) {
    for (const bool futura : {false, true}) {
        iscrivi(futura, rossi, 1, QStringLiteral("-05-03-"));
        iscrivi(futura, bianchi, 1, QStringLiteral("-03-"));
        contaIscritti(futura, 1, 3, 2); // full
        contaIscritti(futura, 1, 5, 1);
    }
    GetParam().esegui(db(), rossi);
    for (const bool futura : {false, true}) {
        EXPECT_EQ(iscritti(futura, 1, 3), 1) << futura;
        EXPECT_EQ(iscritti(futura, 1, 5), 0) << futura;
    }

    FrmAttivita* t = apri(verdi);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(colore(t, kRigaTurno3, kColonnaTurno3), QColor(Qt::green).rgb()) << "a place free";
    dalMenu(t, kRigaTurno3, kColonnaTurno3, "mnuIscrivi");
    EXPECT_EQ(turniDi(false, verdi, 1), QStringLiteral("-03-"));
    EXPECT_EQ(iscritti(false, 1, 3), 2);
    EXPECT_EQ(colore(t, kRigaTurno3, kColonnaTurno3), QColor(Qt::red).rgb()) << "full again";
}

// The fourth argument names each instance after its way out, for example
// LeavingMember.FreesItsPlaceInEveryShiftOfBothPlannings/deleted.
INSTANTIATE_TEST_SUITE_P(EnrolmentWindow, LeavingMember, testing::ValuesIn(kUscite),
                         [](const testing::TestParamInfo<Uscita>& c) { return std::string(c.param.come); });

TEST_F(EnrolmentWindow, CopyAndActivateAskFirst) {
    iscrivi(false, rossi, 1, QStringLiteral("-03-"));
    FrmAttivita* t = apri(rossi);
    ASSERT_NE(t, nullptr);
    const QStringList prima = pianificazioni();
    // The dialogs are queued and answered in order, so each trigger below uses up the next
    // entries. A No on any question ends with kOperazioneAnnullata and writes nothing.
    dialogs.expectMessage(domandaCopiaTutte(), platform::Answer::No).expectMessage(kOperazioneAnnullata);
    voce(t, "mnucopy2FuturaTutteAttività");
    // Queues two runs of the current-activity copy, one answered Yes and one No, which the two
    // triggers below use up in that order. Answering Yes leads to kFunzioneBloccata.
    for (const platform::Answer risposta : {platform::Answer::Yes, platform::Answer::No})
        dialogs.expectMessage(domandaCopiaAttività(QStringLiteral("Yoga")), risposta)
            .expectMessage(risposta == platform::Answer::Yes ? kFunzioneBloccata : kOperazioneAnnullata);
    voce(t, "mnucopy2FuturoSoloAttivitàCorrente");
    voce(t, "mnucopy2FuturoSoloAttivitàCorrente");
    dialogs.expectMessage(domandaAttivazione(QStringLiteral("Yoga")), platform::Answer::No)
        .expectMessage(kOperazioneAnnullata);
    voce(t, "CopyFromFuturaAttivitàCorrente");
    EXPECT_EQ(pianificazioni(), prima);
    EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::Question);

    // Answering Yes copies Rossi's current "-03-" into the future as unconfirmed. After that text
    // is changed to "-05-", activating every activity moves Rossi to shift 5, recounts 5 to 1 and
    // 3 to 0, reloads the board and keeps Yoga selected.
    dialogs.expectMessage(domandaCopiaTutte(), platform::Answer::Yes);
    voce(t, "mnucopy2FuturaTutteAttività");
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")),
              QStringList{QStringLiteral("%1|1|-03-|0").arg(rossi)});

    platform::exec(db(), QString::fromUtf8("UPDATE \"IscrizioniAttivitàNew\" SET Turni = '-05-'"));
    dialogs.expectMessage(domandaAttivazione(std::nullopt), platform::Answer::Yes);
    voce(t, "mnucopyfromFuturaTutteAttività");
    EXPECT_EQ(turniDi(false, rossi, 1), QStringLiteral("-05-"));
    EXPECT_EQ(iscritti(false, 1, 5), 1);
    EXPECT_EQ(iscritti(false, 1, 3), 0);
    EXPECT_EQ(pianificazione().turno(1, 5).Iscritti, 1) << "the board reloaded";
    EXPECT_EQ(t->CmbAttività()->currentText(), QStringLiteral("Yoga"));
}

// Rossi's unconfirmed future row shows yellow at the mark and white once confirmed. Deleting every
// unconfirmed row is declined. Deleting only this activity's unconfirmed rows removes Bianchi and
// clears shift 5, both in the table and in the loaded planning.
TEST_F(EnrolmentWindow, TheFuturePlanningConfirmsAndPrunes) {
    iscrivi(true, rossi, 1, QStringLiteral("-03-"));
    iscrivi(true, bianchi, 1, QStringLiteral("-05-"));
    contaIscritti(true, 1, 5, 1);
    FrmAttivita* t = apri(rossi, "mnuAttivitàFuture");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(colore(t, kRigaTurno3 + 1, kColonnaTurno3), QColor(Qt::yellow).rgb()) << "not confirmed";
    voce(t, "mnuConfermaIscrizionSocio");
    EXPECT_EQ(colore(t, kRigaTurno3 + 1, kColonnaTurno3), QColor(Qt::white).rgb());
    fotografa(t, QStringLiteral("futura-confermata"));

    dialogs.expectMessage(domandaEliminaNonConfermate(true), platform::Answer::No)
        .expectMessage(kCancellazioneNonEseguita);
    voce(t, "mnueliminatuttenonconfermate");
    dialogs.expectMessage(domandaEliminaNonConfermate(false), platform::Answer::Yes);
    voce(t, "mnuEliminanonconfermateattività");
    EXPECT_EQ(righe(QString::fromUtf8("IscrizioniAttivitàNew")),
              QStringList{QStringLiteral("%1|1|-03-|1").arg(rossi)});
    EXPECT_EQ(iscritti(true, 1, 5), 0);
    EXPECT_EQ(pianificazione().turno(1, 5).Iscritti, 0);
}

// ---- The enrolment reports

class EnrolmentReports : public EnrolmentWindow {
protected:
    // Both plannings are filled with counts that match their rows, and the report templates are
    // copied into the program folder, so every report below prints real data.
    void SetUp() override {
        EnrolmentWindow::SetUp();
        copiaModelli();
        iscrivi(false, rossi, 1, QStringLiteral("-03-05-"));
        iscrivi(false, bianchi, 1, QStringLiteral("-05-"));
        iscrivi(false, bianchi, 2, QStringLiteral("-01-"));
        iscrivi(true, verdi, 1, QStringLiteral("-07-"), true);
        iscrivi(true, bianchi, 1, QStringLiteral("-07-12-"), false);
        for (const auto& [futura, a, n, quanti] : {std::tuple{false, 1, 3, 1},
                                                   {false, 1, 5, 2},
                                                   {false, 2, 1, 1},
                                                   {true, 1, 7, 2},
                                                   {true, 1, 12, 1}})
            contaIscritti(futura, a, n, quanti);
    }
    struct Stampa {
        const char* voce;
        const char* modello;
        const char* riferimento;
    };
    // Each print is checked on its template file, on a data file that is the report database, on
    // having no formula and no selection formula, and on a dump that must match the reference file
    // stored beside this source. chopped(4) removes ".txt", so "iscritti-soci.txt" keeps its PDF
    // as "iscritti-soci".
    void stampa(FrmAttivita* t, const Stampa& s) {
        SCOPED_TRACE(s.riferimento);
        voce(t, s.voce);
        platform::ReportControl& r = scheda->Report1();
        EXPECT_EQ(QFileInfo(r.reportFile()).fileName(), QString::fromUtf8(s.modello));
        EXPECT_EQ(r.dataFile(0), common::ImpostazioniProgramma.PercorsoDBReport);
        EXPECT_TRUE(r.formula(0).isEmpty());
        EXPECT_TRUE(r.selectionFormula().isEmpty());
        EXPECT_TRUE(
            matchesReference(r.lastDump(), referencePath(__FILE__, QString::fromUtf8(s.riferimento))));
        tieniPdf(QString::fromUtf8(s.riferimento).chopped(4));
    }
};

// The two activity items share one template and the two member items share another; only the
// reference dumps tell their output apart.
TEST_F(EnrolmentReports, TheFourReportsOfTheCurrentPlanning) {
    FrmAttivita* t = apri(rossi);
    ASSERT_NE(t, nullptr);
    for (const Stampa& s :
         {Stampa{"mnuiscrizioniturniattività", "iscrizioniturniattività.rpt", "iscritti-attivita.txt"},
          Stampa{"mnuiscrizioniturniattivitàcorrente", "iscrizioniturniattività.rpt",
                 "iscritti-attivita-corrente.txt"},
          Stampa{"mnuiscrizioniturniutentiglobale", "iscrizioniturnisoci.rpt", "iscritti-soci.txt"},
          Stampa{"mnuiscrizioniturniutentecorrente", "iscrizioniturnisoci.rpt",
                 "iscritti-socio-corrente.txt"}})
        stampa(t, s);
}

// The future planning uses its own two templates. Zumba has no future enrolment, so its activity
// report still runs and prints the "nessuno" reference.
TEST_F(EnrolmentReports, TheFourReportsOfTheFuturePlanning) {
    FrmAttivita* t = apri(bianchi, "mnuAttivitàFuture");
    ASSERT_NE(t, nullptr);
    for (const Stampa& s : {Stampa{"mnuiscrizioniturniattività", "iscrizioniturniattivitàfuture.rpt",
                                   "iscritti-futuri-attivita.txt"},
                            Stampa{"mnuiscrizioniturniattivitàcorrente", "iscrizioniturniattivitàfuture.rpt",
                                   "iscritti-futuri-attivita-corrente.txt"},
                            Stampa{"mnuiscrizioniturniutentiglobale", "iscrizioniturnifuturisoci.rpt",
                                   "iscritti-futuri-soci.txt"},
                            Stampa{"mnuiscrizioniturniutentecorrente", "iscrizioniturnifuturisoci.rpt",
                                   "iscritti-futuri-socio-corrente.txt"}})
        stampa(t, s);
    // An activity without enrolments, while another has some: the report runs and selects nothing.
    t->CmbAttività()->setCurrentIndex(t->CmbAttività()->findText(QStringLiteral("Zumba")));
    stampa(t, {"mnuiscrizioniturniattivitàcorrente", "iscrizioniturniattivitàfuture.rpt",
               "iscritti-futuri-nessuno.txt"});
}

// With only Verdi's future row left, Bianchi's own report says she is not enrolled (the expected
// text ends in a space). Once every row is gone, the other three items say "Non ci sono iscritti".
// No report is dumped, and the last message box has no title.
TEST_F(EnrolmentReports, NothingToPrintIsSaidAndNothingRuns) {
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"IscrizioniAttivitàNew\" WHERE IdUtente <> ?"),
                   {verdi});
    FrmAttivita* t = apri(bianchi, "mnuAttivitàFuture");
    ASSERT_NE(t, nullptr);
    dialogs.expectMessage(QStringLiteral("Utente non iscritto a nessun turno "));
    voce(t, "mnuiscrizioniturniutentecorrente");
    platform::exec(db(), QString::fromUtf8("DELETE FROM \"IscrizioniAttivitàNew\""));
    for (const char* v : {"mnuiscrizioniturniattività", "mnuiscrizioniturniattivitàcorrente",
                          "mnuiscrizioniturniutentiglobale"}) {
        dialogs.expectMessage(QStringLiteral("Non ci sono iscritti"));
        voce(t, v);
    }
    dialogs.expectMessage(QStringLiteral("Utente non iscritto a nessun turno "));
    voce(t, "mnuiscrizioniturniutentecorrente");
    EXPECT_TRUE(scheda->Report1().lastDump().isEmpty());
    EXPECT_TRUE(dialogs.messages().back().title.isEmpty());
}

} // namespace
