/*
 * Runs a whole simulated club period through the program's own windows and functions, with a fixed
 * clock, a scripted operator answering the message boxes, a printer that only counts pages and a
 * simulated reader on the bus. AnnoCircolo owns a Stato that keeps the run's own record of
 * members, payments, recharges and shift enrolments. Each desk day opens and fills the real
 * dialogs and compares what they propose with the ClubFees proposals, then records what was paid.
 * At each month's last day, and in December also at the year's close, reports are built and
 * printed and checked against that record. Every difference becomes a dated line in the
 * discrepancy list, and esegui must follow construction.
 */
#include "ClubYear.h"

#include "ClubFees.h"
#include "LettoriSimulati.h"
#include "activities/FinestreTurni.h"
#include "activities/FrmAddTurni.h"
#include "activities/FrmAttivita.h"
#include "activities/GestioneTurni.h"
#include "activities/IscrizioniTurni.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "cards/Prepagato.h"
#include "common/MemberState.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/CardMenuBar.h"
#include "members/CardRules.h"
#include "members/FrmSchedeUtenti.h"
#include "members/MemberRecord.h"
#include "payments/CornicePagamento.h"
#include "payments/FrmPagaIscrizione.h"
#include "payments/FrmPagaQuote.h"
#include "payments/FrmPagamentiRateizzati.h"
#include "payments/RegolePagamento.h"
#include "payments/Ricevute.h"
#include "payments/RicevuteLotto.h"
#include "payments/VersamentiSocio.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Money.h"
#include "platform/Printer.h"
#include "platform/ReportControl.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "queries/CriteriSoci.h"
#include "queries/Disabilitazione.h"
#include "queries/Frequentatori.h"
#include "queries/RicercaSoci.h"
#include "queries/SociInattivi.h"
#include "readers/BusLettori.h"
#include "readers/FinestreLettori.h"
#include "readers/ScaricoTransiti.h"
#include "reports/PagamentiReport.h"
#include "subscriptions/AbbonamentiSoci.h"
#include "subscriptions/TipiAbbonamento.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

namespace simulation {

using platform::Answer;
using platform::Money;

namespace {

// The operator at the desk: answers each box by the rule set for the operation under way; a box
// no rule expects is a discrepancy of its own.
class Sportellista : public platform::Dialogs {
public:
    // Keeps a reference to the run's discrepancy list, so that list must outlive the operator; in
    // Stato, discrepanze is declared before sportello and is therefore destroyed after it.
    explicit Sportellista(QStringList& discrepanze) : m_discrepanze(discrepanze) {}
    // A box whose text holds `testo` is answered `risposta` until the rules are cleared.
    void regola(const QString& testo, Answer risposta) { m_regole.emplace_back(testo, risposta); }
    // Each desk operation starts with this, so the answers set for one operation can never answer
    // a box raised by the next.
    void pulisci() { m_regole.clear(); }
    // Counts every box shown, matched or not; iscrizioniTurni compares the count before and after
    // a board action to tell whether the program raised a box at all.
    int mostrati() const { return m_mostrati; }

    // The text of the last box shown.
    const QString& ultimo() const { return m_ultimo; }
    // Counts the box and records its text before the rules are tried, so ultimo() holds the text
    // even of a box that no rule expected.
    Answer message(const platform::MessageRequest& r) override {
        ++m_mostrati;
        m_ultimo = r.text;
        // Substring match against the box's full text: "Creata Nuov" answers any box whose text
        // contains those characters.
        for (const auto& [testo, risposta] : m_regole)
            if (r.text.contains(testo))
                return risposta;
        // The unexpected box is logged with the clock's date and time, not just the day, so
        // several boxes on one day can be told apart.
        m_discrepanze << QStringLiteral("%1: box not expected: %2")
                             .arg(platform::clock().now().toString(Qt::ISODate), r.text);
        // With no rule, a yes/no question is answered No so the program takes its negative path,
        // and any other box is acknowledged with Ok.
        return r.buttons == platform::Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    // No desk operation of the run expects an input box; each one is logged and cancelled by
    // returning no text.
    std::optional<QString> input(const platform::InputRequest& r) override {
        m_discrepanze << QStringLiteral("input box not expected: ") + r.prompt;
        return std::nullopt;
    }

private:
    QStringList& m_discrepanze;
    // The active rules, replaced by pulisci and regola at the start of each operation.
    std::vector<std::pair<QString, Answer>> m_regole;
    int m_mostrati = 0;
    QString m_ultimo;
};

// The printer: counts the pages sent, keeping none.
class StampanteContatore : public platform::PrintDevice {
public:
    // Reports the same line height as the recording device, so pages break at the same rows as
    // they do where that device is used.
    double lineHeight() override { return platform::RecordingPrintDevice::kLineHeight; }
    // Only counts the pages; pagaQuota and stampaDifferite read the count before and after
    // printing to tell whether pages went out.
    void sendPage(const std::vector<platform::PrintedText>&) override { ++pagine; }
    int pagine = 0;
};

// A fixed-sequence generator: the same seed gives the same club on every machine.
class Caso {
public:
    // The seed is multiplied and offset before the first step, so nearby seeds such as scala.seme
    // and scala.seme + 1 start from states far apart.
    explicit Caso(unsigned seme) : m_x(seme * 2654435761u + 1) {}
    // Three xorshift steps on the 32-bit state; the sequence depends only on the seed, not on a
    // library generator.
    unsigned prossimo() {
        m_x ^= m_x << 13;
        m_x ^= m_x >> 17;
        m_x ^= m_x << 5;
        return m_x;
    }
    // A draw from 0 to n - 1 by remainder; for n of zero or less it returns 0 without advancing
    // the state, so the rest of the sequence is not moved.
    int fino(int n) { return n <= 0 ? 0 : static_cast<int>(prossimo() % static_cast<unsigned>(n)); }
    // True when the draw is 0: su(4) is true about one time in four, su(1) is always true, and
    // su(0) is true without drawing.
    bool su(int n) { return fino(n) == 0; } // one time in n

private:
    unsigned m_x;
};

// The kinds of subscription the club sells.
struct TipoCircolo {
    // The type's name as saved; iscrizioniTurni and creaTipi compare it with kCorsoTurni to pick
    // the course by shifts.
    const char* nome;
    // Instalment types are paid through the instalment dialog and given the price list's plan in
    // creaTipi.
    bool rateizzato;
    const char* periodo; // entries' limit period; nullptr: not limited
    // Entries allowed in each period; 9999 for the types that are not limited, where creaTipi
    // leaves the limit off.
    int consentiti;
    // The type's key, filled by creaTipi from what salvaTipo returns; nuovoSocio gives it to each
    // new subscription.
    qint64 codice = 0;
};

// What the run recorded of one payment.
struct Versamento {
    // The payment's Id in Pagamenti_1, read back by registraVersamento after the dialog saved.
    qint64 id = 0;
    // The member's visible code; eliminaSocio negates it, so later checks can tell a deleted
    // member's payments from the others by the sign.
    qint64 visivo = 0;
    // The payment's day, and the period the proposal gave it: inizio and fine are the same day for
    // a daily entry or a debt settled.
    QDate data, inizio, fine;
    Money importo;
    // False for any means but the cash option of the fee dialog; the cash sheet sums the two sides
    // apart.
    bool contanti = true;
    bool periodo = false; // covers a paid period (the subscribers per day count it)
    // numerata when a receipt number was given, by printing or preparing; subito when printed at
    // once; differita when it waits for the evening batch.
    bool numerata = false, subito = false, differita = false;
    // Set by annulla, and by eliminaSocio for every payment of a deleted member, so the sums and
    // counts of the checks leave it out.
    bool annullato = false;
    // pagaRata reads the latest kept one to foresee the instalment the dialog should propose.
    int rata = 0; // the instalment paid; 0 for any other payment
};

// What the run keeps of a member and the member's one subscription.
struct Socio {
    // codice is the Anagrafica key used by the card and the enrolments; visivo is the visible code
    // the payments, recharges and prepaid rows carry.
    qint64 codice = 0, visivo = 0;
    QString badge, cognome, nome;
    // personale for every member whose index gives remainder 5 when divided by 97; eliminato once
    // deleted, after which the member is skipped everywhere.
    bool personale = false, eliminato = false;
    // Index into tipi, given round robin by nuovoSocio: member n gets type n % 7 with the seven
    // types of creaTipi.
    int tipo = 0;
    // The rowid of the member's row in AbbonamentiClienti, the key every subscription query of the
    // run uses.
    qint64 riga = 0;
    // The entry allowance as the run expects it.
    int effettuati = 0;
    // The day of the last desk entry that counted against the allowance; empty before any, where
    // azzeraSeNuovoPeriodo uses a day in 2000 in its place.
    std::optional<QDate> ultimoIngresso;
    std::multiset<QDate> ingressiAmmessi; // the days of the admitted passages (attendance lists)
    bool smette = false;                  // pays the enrolment and never a fee
    Conto conto;                          // the subscription's end and debt, the membership's end
};

// The fees members choose, a month more often than the others.
const char* const kQuote[] = {"mensile",         "mensile",    "mensile",   "bimestrale", "trimestrale",
                              "quadrimestrale ", "semestrale", "nove mesi", "annuale"};

// The subscription type whose members enrol into the activity's shifts.
constexpr const char* kCorsoTurni = "Corso Turno";

// Fourteen surnames; nuovoSocio appends n / 14 to surname n % 14, so no two members get the same
// surname text.
const char* const kCognomi[] = {"Rossi",   "Bianchi", "Verdi",  "Russo", "Ferrari", "Esposito", "Romano",
                                "Colombo", "Ricci",   "Marino", "Greco", "Bruno",   "Gallo",    "Conti"};
// First names are drawn at random and may repeat; only the surname tells members apart.
const char* const kNomi[] = {"Mario",  "Anna",   "Luca",   "Giulia", "Marco",  "Sara", "Paolo", "Elena",
                             "Andrea", "Chiara", "Davide", "Marta",  "Franco", "Ivo",  "Gina"};

// ISO date text, used for the discrepancy lines and to print expected and found dates alike.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

} // namespace

// Everything one run holds; AnnoCircolo owns it through d and every phase of the run is a member
// function here.
struct AnnoCircolo::Stato {
    Scala scala;
    QString cartella;
    QStringList discrepanze;
    Conteggi conteggi;
    // The optional timing callback: phase, day and elapsed milliseconds, called by esegui after
    // each timed phase.
    std::function<void(Fase, const QDate&, double)> misura;
    // Replaced in the AnnoCircolo constructor by a generator seeded from scala.seme; the 39 only
    // holds until then.
    Caso caso{39};
    // The fixed clock every oggi() reads; esegui sets it each morning, ora sets the time of day
    // and avanti moves it on.
    std::unique_ptr<platform::FixedClock> orologio;
    std::unique_ptr<Sportellista> sportello;
    // Installed as the print device by avvia and uninstalled by the destructor before Stato itself
    // goes.
    StampanteContatore stampante;
    // The simulated readers; left in place even when no pseudo-terminal was had, so
    // scaricaTransiti checks isValid before each download.
    std::unique_ptr<LettoriSimulati> lettori;
    // The members' card opened by avvia; the forms framework holds the window, the run only points
    // at it.
    members::FrmSchedeUtenti* scheda = nullptr;
    qint64 sullaScheda = 0; // the member the card shows

    // The club's types in creaTipi's order; Socio::tipo indexes this vector.
    std::vector<TipoCircolo> tipi;
    // The members in creation order; a member's index n is what nuovoSocio uses for the name,
    // birth date, staff flag and type.
    std::vector<Socio> soci;
    // Payments in the order made; annulla walks it backwards to find today's latest, pagaRata to
    // find the latest instalment.
    std::vector<Versamento> versamenti;
    // Payment Id to its index in versamenti; registraVersamento uses it to notice a save that
    // wrote no new row.
    std::map<qint64, std::size_t> versamentoPerId;
    // Ids already printed by an evening batch, to catch a deferred receipt printed twice.
    std::set<qint64> differiteStampate;
    // The recharges recorded: member, date and amount.
    struct Ricarica {
        qint64 visivo;
        QDate data;
        Money importo;
    };
    // A deleted member's recharges keep their row here with the visible code negated, so the cash
    // sheet leaves them out.
    std::vector<Ricarica> ricariche;
    // Running total of passages sent to the reader, compared by controllaTransiti with the rows
    // stored.
    int transitiInviati = 0;

    // The activity's weekly shifts, and the enrolments as the run made them: each member's shifts
    // text and each shift's enrolled count.
    struct TurnoCircolo {
        // The shift's name as typed in the new shift window; creaTurni reads the shift's number
        // back by it.
        const char* nome;
        int giorno; // 0 Monday
        QTime inizio, fine;
        // Places typed for the shift; iscrizioniTurni expects the "shift full" refusal once
        // iscrittiTurno reaches it.
        int posti;
        // The shift's number in Turni, 0 until creaTurni has read it back; iscrizioniTurni creates
        // the shifts the first time the front one is 0.
        qint16 numero = 0;
    };
    std::vector<TurnoCircolo> turni;
    // Member key to the shifts text the enrolments should leave, as "-01-03-": a dash, then each
    // shift's two digits followed by a dash.
    std::map<qint64, QString> turniSocio;
    // Shift number to members enrolled, raised and lowered with each stored change and by
    // lasciaTurni.
    std::map<int, int> iscrittiTurno;
    // The enrolments draw from their own sequence, so the rest of the run stays as it was.
    Caso casoTurni{0};

    // The main database, through the program's own connection, so the run sees what the program
    // wrote.
    QSqlDatabase db() const { return common::mainDatabase(); }
    // The reports database, found by the connection name the program uses for it.
    QSqlDatabase report() const { return QSqlDatabase::database(QLatin1String(common::kReportsConnection)); }
    QDate oggi() const { return orologio->today(); }
    // Every discrepancy starts with the clock's day, so a line shows when the difference was seen.
    void diff(const QString& testo) { discrepanze << iso(oggi()) + QStringLiteral(": ") + testo; }
    // Values of any type QVariant can hold, compared with != and printed through QVariant text on
    // a mismatch.
    template <class T> void confronta(const char* cosa, const T& atteso, const T& trovato) {
        if (atteso != trovato)
            diff(QStringLiteral("%1: expected %2, found %3")
                     .arg(QLatin1String(cosa), QVariant::fromValue(atteso).toString(),
                          QVariant::fromValue(trovato).toString()));
    }
    // Amounts are printed through Money::toString, in the program's own format.
    void confrontaImporti(const QString& cosa, Money atteso, Money trovato) {
        if (atteso != trovato)
            diff(cosa + QStringLiteral(": expected %1, found %2").arg(atteso.toString(), trovato.toString()));
    }

    // ---- The start ------------------------------------------------------------------------------

    bool avvia();
    // Saves the seven types through subscriptions::salvaTipo, each with the price list of
    // ClubFees.
    void creaTipi();
    void creaAttivita();
    void configuraLettore();

    // ---- The desk -------------------------------------------------------------------------------

    void giornoSportello();
    void nuovoSocio();
    void eliminaSocio(Socio& s);
    // The member's enrolment rows gone (deleted or disabled): each of its shifts counts one less.
    void lasciaTurni(qint64 codice);
    bool mostraSocio(Socio& s);
    // The card's "Pagamento quote" or the enrolment entry, the dialog filled and saved.
    void pagaQuota(Socio& s, const QString& tipoQuota, std::optional<Money> versato);
    void pagaIscrizione(Socio& s);
    void pagaRata(Socio& s, std::optional<Money> versato);
    // Records a payment just saved, reading its Id back from Pagamenti_1; rata is 0 for anything
    // but an instalment.
    void registraVersamento(const Socio& s, Money importo, bool contanti, bool periodo, QDate inizio,
                            QDate fine, bool stampa, bool prepara, int rata = 0);
    // The dialog's amount due, residual after `versato` and period (boxes `inizio` and `fine`, none
    // when hidden) against the run's own proposal.
    void confrontaProposta(platform::Form* dialogo, const Socio& s, const Proposta& attesa, Money versato,
                           const char* inizio, const char* fine);
    void regoleRicevuta(bool stampa, bool prepara);
    // Presses the dialog's save button; false (told) when the dialog stayed open.
    bool salva(platform::Form* dialogo, const char* pulsante);
    void annulla();
    void ricarica(const Socio& s);
    void sospendi(Socio& s);
    void ingresso(Socio& s);
    // What showing the member on the card does to the run's record of the allowance.
    void azzeraSeNuovoPeriodo(Socio& s);
    // Scripts the day's passages on the simulated reader, downloads them and checks the rows
    // stored.
    void scaricaTransiti();
    void stampaDifferite();
    // The week's enrolments into the activity's shifts, through the board opened from the card.
    void iscrizioniTurni();
    activities::FrmAttivita* apriTabellone(Socio& s);
    void chiudiTabellone();
    void creaTurni(activities::FrmAttivita* t);
    // Right click on the shift's cell, then the pop-up's item; false (told) when the shift is not drawn.
    bool voceTurno(activities::FrmAttivita* t, const TurnoCircolo& turno, const char* voce);

    // ---- The reports and the checks -------------------------------------------------------------

    void fineMese(const QDate& primo, const QDate& ultimo);
    // The annual report, the members' payment views, the inactive members and the disabling of
    // members no subscription keeps.
    void fineAnno(int anno);
    void controllaCassa(const QDate& da, const QDate& a);
    void controllaCalendario(const QString& cosa, const reports::LimitiIso& limiti, const QDate& da,
                             const QDate& a);
    void controllaVisioneSoci(int anno);
    void controllaFrequentatori(const QDate& da, const QDate& a);
    void controllaRicevute();
    void controllaContatori();
    void controllaAbbonamenti();
    void controllaConformita();
    // A template printed from the reports database, its text dump; nothing (told) when it failed.
    std::optional<QString> stampaModello(const QString& modello, const QString& formula, const QString& cosa,
                                         const std::function<void(platform::ReportControl&)>& prepara = {});
    void controllaFrequenza(const QDate& da, const QDate& a);
    void controllaIntegrita();
    void controllaTransiti();
    void controllaIscrizioni();
    void controllaInattivi(const QDate& riferimento, const QDate& recupero, Money minimo);
    void controllaFoglioCassa(const QDate& da, const QDate& a, Money contanti, Money altri, int righe);

    // Up to 20 draws, each skipping a deleted member; null when the list is empty or every draw
    // fell on a deleted member, and every caller then skips its step.
    Socio* socioACaso() {
        for (int tentativo = 0; !soci.empty() && tentativo < 20; ++tentativo) {
            Socio& s = soci[static_cast<std::size_t>(caso.fino(static_cast<int>(soci.size())))];
            if (!s.eliminato)
                return &s;
        }
        return nullptr;
    }
    // A failure the program throws is a discrepancy; the run goes on with the next day.
    void prova(const std::function<void()>& passo) {
        // Only std::exception is caught and logged; the step is abandoned and the run goes on with
        // the next phase.
        try {
            passo();
        } catch (const std::exception& e) {
            diff(QStringLiteral("failure: ") + QString::fromLocal8Bit(e.what()));
        }
    }
    // Sets the time on today's date, leaving the day as esegui set it.
    void ora(int h, int m) { orologio->set(QDateTime(oggi(), QTime(h, m))); }
    // Seconds, turned into the milliseconds the fixed clock advances by.
    void avanti(int secondi) { orologio->advance(secondi * 1000LL); }
};

// From Monday 8 December 2025 to 9 January 2026, 33 days: 20 members on the first day and 7 on
// each of the four later Mondays make at most 48 members, if every save succeeds.
Scala Scala::mese() {
    // Across a year's end, so the month's and the year's closings both run.
    Scala s;
    // A Monday, so the first day's members are the initial 20 and the weekly newcomers start the
    // following Monday.
    s.inizio = QDate(2025, 12, 8);
    s.fine = QDate(2026, 1, 9);
    s.sociIniziali = 20;
    s.nuoviASettimana = 7;
    s.ingressiAlGiorno = 20;
    s.transitiAlGiorno = 4;
    s.giornalieriAlGiorno = 1;
    s.ricaricheAlGiorno = 1;
    return s;
}

// From 2 January 2025 to 10 January 2026, with more members, entries and payments a day and the
// shifts' places from postiTurno.
Scala Scala::anno() {
    // A year and its turn into the next one.
    Scala s;
    s.inizio = QDate(2025, 1, 2);
    s.fine = QDate(2026, 1, 10);
    s.sociIniziali = 400;
    s.nuoviASettimana = 50;
    s.eliminatiAlMese = 4;
    s.ingressiAlGiorno = 1000;
    s.transitiAlGiorno = 200;
    s.pagamentiAlGiorno = 200;
    s.iscrizioniASettimana = 8;
    s.postiTurno = 150;
    return s;
}

// The enrolments draw from seme + 1, so adding or removing a shift enrolment leaves every other
// draw of the run unchanged.
AnnoCircolo::AnnoCircolo(const Scala& scala, const QString& cartella) : d(std::make_unique<Stato>()) {
    d->scala = scala;
    d->cartella = cartella;
    d->caso = Caso(scala.seme);
    d->casoTurni = Caso(scala.seme + 1);
}

// Tears down in an order that needs care: the program is reset, deferred deletions are run so no
// form still holds a query, both connections close, and only then are the globals that point into
// Stato cleared and the readers released.
AnnoCircolo::~AnnoCircolo() {
    app::resetProgram();
    // Forms closed during reset are deleted only when their deferred deletion runs; this runs it
    // before the databases close under them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
    app::releaseSingleStart();
    // The print device, dialogs and clock were given pointers to objects Stato owns; clearing them
    // before d goes leaves no global pointing at freed memory.
    platform::setPrintDevice(nullptr);
    platform::setDialogs(nullptr);
    platform::setClock(nullptr);
    d->lettori.reset();
}

void AnnoCircolo::misura(std::function<void(Fase, const QDate&, double)> callback) {
    d->misura = std::move(callback);
}

const QStringList& AnnoCircolo::discrepanze() const {
    return d->discrepanze;
}

const Conteggi& AnnoCircolo::conteggi() const {
    return d->conteggi;
}

// False only when the start fails; a run with discrepancies still returns true, and the caller
// reads them from discrepanze().
bool AnnoCircolo::esegui() {
    Stato& s = *d;
    QElapsedTimer t;
    t.start();
    // A failed start has already logged its reason; no day runs.
    if (!s.avvia())
        return false;
    if (s.misura)
        s.misura(Fase::Avvio, s.oggi(), static_cast<double>(t.nsecsElapsed()) / 1e6);
    // Every day from inizio to fine, both included.
    for (QDate giorno = s.scala.inizio; giorno <= s.scala.fine; giorno = giorno.addDays(1)) {
        // The day starts at 8:00; the desk steps move the clock on from there.
        s.orologio->set(QDateTime(giorno, QTime(8, 0)));
        // No desk on Sundays; a month's end that falls on a Sunday still closes below.
        if (giorno.dayOfWeek() != Qt::Sunday) {
            t.restart();
            s.prova([&s] { s.giornoSportello(); });
            if (s.misura)
                s.misura(Fase::GiornoSportello, giorno, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        // The last day of a month is the one whose next day has another month: 31 December gives 1
        // January, so December closes.
        if (giorno.addDays(1).month() != giorno.month()) {
            // The month's reports run at 21:00, after the desk day's batch at 21:30 only when no
            // desk ran; the clock is set back if it had moved past.
            s.orologio->set(QDateTime(giorno, QTime(21, 0)));
            t.restart();
            s.prova([&s, giorno] { s.fineMese(QDate(giorno.year(), giorno.month(), 1), giorno); });
            if (s.misura)
                s.misura(Fase::ReportMese, giorno, static_cast<double>(t.nsecsElapsed()) / 1e6);
            // December's closing is followed by the year's, on the same day and after the monthly
            // checks.
            if (giorno.month() == 12) {
                t.restart();
                s.prova([&s, giorno] { s.fineAnno(giorno.year()); });
                if (s.misura)
                    s.misura(Fase::FineAnno, giorno, static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
        }
    }
    // The last checks on the day the run ends.
    s.prova([&s] {
        s.controllaRicevute();
        s.controllaContatori();
        s.controllaAbbonamenti();
        s.controllaIntegrita();
    });
    return true;
}

// ---- The start ----------------------------------------------------------------------------------

bool AnnoCircolo::Stato::avvia() {
    // Starts from a reset program, then points it at the run's empty folder and installs the run's
    // clock, operator and printer before any form loads.
    app::resetProgram();
    platform::setProgramFolder(cartella);
    // The clock starts at 7:30 of the first day, before the desk's 8:00, so the start's own writes
    // are dated that day.
    orologio = std::make_unique<platform::FixedClock>(QDateTime(scala.inizio, QTime(7, 30)));
    platform::setClock(orologio.get());
    sportello = std::make_unique<Sportellista>(discrepanze);
    platform::setDialogs(sportello.get());
    platform::setPrintDevice(&stampante);
    // No sound during the run.
    platform::sound::setSilent(true);

    // The first start on an empty folder creates both databases and asks nothing.
    auto* principale = platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
    // A refused start, or none at all, stops the run here: nothing else can be driven without the
    // main window.
    if (principale == nullptr || principale->startRefused()) {
        diff(QStringLiteral("the first start failed"));
        return false;
    }
    // The members' card is where every desk operation begins; without it the run cannot go on.
    scheda =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    if (scheda == nullptr) {
        diff(QStringLiteral("the members' card did not open"));
        return false;
    }
    // Both receipt questions are asked on every payment, so regoleRicevuta decides each payment's
    // printing and preparing by its answers.
    common::ImpostazioniProgramma.Stamparicevuta = common::RicevutaChiedi;
    common::ImpostazioniProgramma.Prepararicevuta = common::RicevutaChiedi;
    // An enrolment runs a year from the membership's end.
    common::ImpostazioniProgramma.TipoIscrizione = common::Annuale;
    // The activity comes before the types, since the course by shifts allows activity 1, and the
    // reader is configured last.
    creaAttivita();
    creaTipi();
    configuraLettore();
    return true;
}

// Seven types, one per kind of limit, all with the same prices from ClubFees.
void AnnoCircolo::Stato::creaTipi() {
    // One of each kind the types allow: free, limited by month, week, day, shift day and over the
    // paid period, and paid in instalments.
    tipi = {{"Sala Libera", false, nullptr, 9999},      {"Fitness Mese", false, "MESE", 8},
            {"Nuoto Settimana", false, "SETTIMANA", 2}, {"Sauna Giorno", false, "GIORNO", 1},
            {"Corso Turno", false, "TURNO", 1},         {"Carnet Dieci", false, "Durata Abbonamento", 10},
            {"Corso Rate", true, nullptr, 9999}};
    // Every type carries the same price list, so ClubFees can foresee every fee without knowing
    // the member's type.
    const Listino& prezzi = listino();
    for (TipoCircolo& t : tipi) {
        subscriptions::TipoAbbonamento tipo;
        tipo.nome = QLatin1String(t.nome);
        tipo.quotaMensile = prezzi.mensile;
        tipo.quotaBimestrale = prezzi.bimestrale;
        tipo.quotaTrimestrale = prezzi.trimestrale;
        tipo.quotaQuadrimestrale = prezzi.quadrimestrale;
        tipo.quotaSemestrale = prezzi.semestrale;
        tipo.quotaNoveMesi = prezzi.noveMesi;
        tipo.quotaAnnuale = prezzi.annuale;
        tipo.giornaliero = prezzi.giornaliero;
        // Any activity, through the one reader, as the type window saves a new type's choices; the
        // course by shifts allows the activity the desk enrols into.
        tipo.attività = QLatin1String(t.nome) == QLatin1String(kCorsoTurni)
                            ? subscriptions::listaAttività({1}, false)
                            : subscriptions::listaAttività({}, true);
        // All types pass through reader 1, the one configuraLettore sets up.
        tipo.tornelli = subscriptions::mascheraDaLettori({1});
        tipo.quotaRateizzata = t.rateizzato;
        // Only the instalment type gets a plan: four months in three instalments, one a month.
        if (t.rateizzato) {
            tipo.durataAbbonamento = prezzi.durataMesi;
            tipo.numeroRate = prezzi.numeroRate;
            tipo.cadenzaRate = prezzi.cadenzaMesi;
            tipo.quotaTotale = prezzi.quotaTotale;
            tipo.primaRata = prezzi.primaRata;
        }
        // The limit is on only for a type with a period; the unlimited ones still store their
        // 9999.
        tipo.ingressiLimitati = t.periodo != nullptr;
        if (t.periodo)
            tipo.periodoLimitazioneIngressi = QLatin1String(t.periodo);
        tipo.ingressiConsentitiPeriodo = t.consentiti;
        // The code returned is what nuovoSocio gives each new subscription of this type.
        t.codice = subscriptions::salvaTipo(db(), tipo, std::nullopt).codice;
    }
}

namespace {

// Clears the box, then types key by key, so the box's key handlers run as if the operator had
// typed; the box must exist by that name.
void scriviCasella(QWidget* finestra, const char* casella, const QString& testo) {
    auto* e = finestra->findChild<QLineEdit*>(QString::fromUtf8(casella));
    e->clear();
    QTest::keyClicks(e, testo);
}

// Clicks the named button; the button must exist.
void premi(QWidget* finestra, const char* pulsante) {
    finestra->findChild<QPushButton*>(QString::fromUtf8(pulsante))->click();
}

} // namespace

// Creates the resource group and the activity through their catalogue windows, then sets the run's
// three shifts, which the board creates later.
void AnnoCircolo::Stato::creaAttivita() {
    // The resource group and the activity, typed in their catalogue windows from the card's menu.
    sportello->pulisci();
    // The catalogue windows confirm each creation with a box containing this text.
    sportello->regola(QStringLiteral("Creata Nuov"), Answer::Ok);
    // Runs the card's menu item, presses the window's create button, types the boxes, confirms,
    // closes, and runs deferred deletions so the next find does not meet the old window.
    const auto catalogo = [this](const char* voce, const char* nome, const char* crea,
                                 std::initializer_list<std::pair<const char*, QString>> caselle,
                                 const char* ok) {
        members::eseguiVoceScheda(*scheda, QString::fromUtf8(voce));
        platform::Form* f = platform::Forms::find(QString::fromUtf8(nome));
        if (f == nullptr) {
            diff(QString::fromUtf8(nome) + QStringLiteral(" did not open"));
            return;
        }
        premi(f, crea);
        for (const auto& [casella, testo] : caselle)
            scriviCasella(f, casella, testo);
        premi(f, ok);
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Three times postiTurno places, room for the three shifts; the group is made before the
    // activity that uses it.
    catalogo("mnuCreaGuppoRisorse", "FrmCreaGruppoRisorse", "CmdCreaGruppoRisorse",
             {{"TxtNomeGruppoRisorse", QStringLiteral("Sala corsi")},
              {"TxtNumeroRisorse", QStringLiteral("1")},
              {"TxtNumeroPosti", QString::number(3 * scala.postiTurno)}},
             "CmdOKCreaGruppoRisorse");
    catalogo("mnuCreaAttività", "FrmCreaAttività", "CmdCreaAttività",
             {{"TxtNomeAttività", QStringLiteral("Yoga")}}, "CmdOKCreaAttività");
    // Exactly one activity must exist afterwards; the course type and the shifts assume its number
    // is 1.
    confronta("activities in the catalogue", qint64{1},
              platform::scalar(db(), QString::fromUtf8("SELECT count(*) FROM \"Attività\"")).toLongLong());
    // A catalogue window left the card disabled would block every later desk step.
    if (!scheda->isEnabled())
        diff(QStringLiteral("the card stayed disabled after the catalogues"));
    // Three weekly shifts; the morning one has two places, so it fills.
    turni = {{"Lunedi sera", 0, QTime(18, 0), QTime(19, 0), scala.postiTurno},
             {"Mercoledi sera", 2, QTime(18, 0), QTime(19, 0), scala.postiTurno},
             {"Venerdi mattina", 4, QTime(9, 0), QTime(10, 0), 2}};
}

// Port 7 is given both to the simulated bus and to the settings; reader 1 answers at address "01"
// with application "000001", the pair the download's scripts use.
void AnnoCircolo::Stato::configuraLettore() {
    // The reader bus on a pseudo-terminal with one simulated reader, opened in code as the reader
    // tests open it: the program itself never sets these.
    constexpr int kPorta = 7;
    lettori = std::make_unique<LettoriSimulati>(kPorta);
    // Without a pseudo-terminal the settings stay as they were and scaricaTransiti skips every
    // download.
    if (!lettori->isValid()) {
        diff(QStringLiteral("no pseudo-terminal for the reader"));
        return;
    }
    auto& imp = common::ImpostazioniProgramma;
    imp.SerialeOnLine = kPorta;
    imp.PortaLettoriFunzionante = true;
    // Index 1 of the readers' list, with NumeroLettori 1, is the only reader the program knows.
    common::Lettore& l = imp.ElencoLettori[1];
    l.Indirizzo = QStringLiteral("01");
    l.Applicazione = QStringLiteral("000001");
    l.Codice = 1;
    l.Locazione = QStringLiteral("ingresso");
    l.Tipo = QStringLiteral("Orion");
    imp.NumeroLettori = 1;
    // The simulated reader answers only to the address and application given to the settings
    // above.
    lettori->aggiungiLettore("01", "000001");
    // The bus's response times are set before the bus opens.
    readers::TempiBus& t = readers::statoLettori().tempi;
    t.primaRisposta = 400;
    t.estensione = 200;
    // apriBus returns an error text when the bus did not open, nothing when it did.
    if (const auto errore = readers::apriBus(imp.SerialeOnLine))
        diff(QStringLiteral("the reader bus did not open: ") + *errore);
}

// ---- The desk -----------------------------------------------------------------------------------

void AnnoCircolo::Stato::giornoSportello() {
    // The day's settings change by the date: deferred receipts on Saturdays, rounding of the fees
    // of more than a month on even days.
    const QDate g = oggi();
    // Saturdays the receipts wait for the evening's batch.
    common::ImpostazioniProgramma.Stamparicevutedifferita = g.dayOfWeek() == Qt::Saturday;
    // On even days the fees of more than a month are rounded to whole euros.
    common::ImpostazioniProgramma.Arrotondamenti = g.day() % 2 == 0;
    // New members arrive at 8:00, each moving the clock by two minutes and more as they pay.
    ora(8, 0);
    // On the first day the list is empty and all initial members arrive; after that, newcomers
    // only on Mondays.
    const int nuovi =
        soci.empty() ? scala.sociIniziali : (g.dayOfWeek() == Qt::Monday ? scala.nuoviASettimana : 0);
    for (int i = 0; i < nuovi; ++i)
        nuovoSocio();

    // Payments: the members whose subscription has run out pay again, a few each day, and debts are
    // settled; by the run's own record of ends and debts. A member in debt only settles it: the fee
    // dialog opens on the debt and offers no other kind.
    int pagamenti = 0;
    // Each member pays at most once a day; past pagamentiAlGiorno the loop keeps going but skips
    // everyone.
    for (Socio& s : soci) {
        if (s.eliminato || pagamenti >= scala.pagamentiAlGiorno)
            continue;
        // A member in debt settles it half the time; debt mode offers nothing else.
        if (s.conto.residuo > Money()) {
            if (!caso.su(2))
                continue;
            // An instalment member settles through the instalment dialog, anyone else through the
            // fee dialog with no kind chosen, since debt mode fixes the kind.
            if (tipi[static_cast<std::size_t>(s.tipo)].rateizzato)
                pagaRata(s, std::nullopt);
            else
                pagaQuota(s, QString(), std::nullopt);
            // Counted on opening the dialog; a dialog that did not open or save has already logged
            // its own discrepancy.
            ++conteggi.debitiSaldati;
            ++pagamenti;
            continue;
        }
        // Pays when the end is before today plus 0, 1 or 2 days: with an end on 11 December, today
        // the 10th, a draw of 2 pays, a draw of 0 or 1 waits.
        if (s.smette || s.conto.fine >= g.addDays(caso.fino(3)))
            continue;
        if (caso.su(4))
            continue; // comes another day
        // One payment in twelve is partial: 50 euros of an instalment or 20 of a fee, leaving a
        // debt.
        const bool parziale = caso.su(12);
        if (tipi[static_cast<std::size_t>(s.tipo)].rateizzato) {
            pagaRata(s, parziale ? std::optional<Money>(Money::fromUnits(50)) : std::nullopt);
        } else {
            // kQuote holds "mensile" three times in nine, so about a third of the fees are
            // monthly.
            pagaQuota(s, QLatin1String(kQuote[caso.fino(std::size(kQuote))]),
                      parziale ? std::optional<Money>(Money::fromUnits(20)) : std::nullopt);
        }
        if (parziale)
            ++conteggi.debiti;
        ++pagamenti;
    }
    // Daily entries, recharges, a suspension now and then, an annulment.
    // A member paying in instalments has no daily entry: the card opens the instalment dialog; nor
    // has one in debt: the fee dialog opens on the debt.
    for (int i = 0; i < scala.giornalieriAlGiorno; ++i)
        if (Socio* s = socioACaso();
            s && !tipi[static_cast<std::size_t>(s->tipo)].rateizzato && s->conto.residuo == Money())
            pagaQuota(*s, payments::kIngressoGiornaliero, std::nullopt);
    // Recharges go straight through the prepaid register, without the card.
    for (int i = 0; i < scala.ricaricheAlGiorno; ++i)
        if (Socio* s = socioACaso())
            ricarica(*s);
    // A suspension one day in four and an annulment one day in three.
    if (caso.su(4))
        if (Socio* s = socioACaso())
            sospendi(*s);
    if (caso.su(3))
        annulla();
    // Wednesdays only, so the week's enrolments are spread through the month.
    if (g.dayOfWeek() == Qt::Wednesday)
        iscrizioniTurni();

    // The desk entries through the day.
    ora(9, 0);
    // Entries spread over twelve hours: with 20 a day each is 2160 seconds, 36 minutes, after the
    // last, from 9:00 to past 20:00.
    for (int i = 0; i < scala.ingressiAlGiorno; ++i) {
        if (Socio* s = socioACaso())
            ingresso(*s);
        // At least one second between entries, even with more entries than seconds in twelve
        // hours.
        avanti(std::max(1, 12 * 3600 / std::max(1, scala.ingressiAlGiorno)));
    }
    // A deletion now and then, near the month's end.
    if (g.day() == 20 || (g.day() == 21 && g.dayOfWeek() == Qt::Monday))
        for (int i = 0; i < scala.eliminatiAlMese; ++i)
            if (Socio* s = socioACaso())
                eliminaSocio(*s);

    // The evening: the reader's passages are downloaded, then on Saturdays the waiting receipts
    // are printed.
    ora(21, 30);
    scaricaTransiti();
    if (common::ImpostazioniProgramma.Stamparicevutedifferita)
        stampaDifferite();
    // Cleared so the month's end checks and the next day's start see receipts printed at once
    // until the next Saturday sets it.
    common::ImpostazioniProgramma.Stamparicevutedifferita = false;
}

// Saves the member through the card's own functions, gives the subscription of type n % 7, then
// pays the enrolment and, unless the member never pays a fee, the first fee.
void AnnoCircolo::Stato::nuovoSocio() {
    Socio s;
    const int n = static_cast<int>(soci.size());
    // Member 15 is "Bianchi1": surname 15 % 14, number 15 / 14.
    s.cognome = QLatin1String(kCognomi[n % std::size(kCognomi)]) + QString::number(n / 14);
    s.nome = QLatin1String(kNomi[caso.fino(std::size(kNomi))]);
    // Every 97th member from the sixth is staff: in the month's run only member 5.
    s.personale = n % 97 == 5;
    // The next visible code is read before saving, so it must be the one salvaSchedaNuova stores.
    const qint32 visivo = members::ultimoCodiceVisivo(db()) + 1;
    // The card's defaults for a new card, which also give the badge number.
    QVariantMap campi = members::valoriNuovaScheda(visivo, n + 1, oggi(), QSqlRecord());
    campi.insert(QStringLiteral("Cognome"), s.cognome);
    campi.insert(QStringLiteral("Nome"), s.nome);
    campi.insert(QStringLiteral("DataNascita"), iso(QDate(1960 + n % 45, 1 + n % 12, 1 + n % 28)));
    campi.insert(QStringLiteral("Is_personale"), s.personale ? 1 : 0);
    // The card saves the boxes bound to the member's fields; the subscription's boxes are not.
    const QSqlRecord colonne = db().record(QStringLiteral("Anagrafica"));
    // Only the fields that are columns of Anagrafica are kept, as the card saves only its bound
    // boxes.
    for (auto it = campi.begin(); it != campi.end();)
        it = colonne.contains(it.key()) ? std::next(it) : campi.erase(it);
    // A refused save logs the reason and the member is not added to the run.
    const members::Salvataggio salvato = members::salvaSchedaNuova(db(), campi, true);
    if (salvato.esito != members::EsitoSalvataggio::Salvato) {
        diff(QStringLiteral("new member not saved: ") + salvato.errore);
        return;
    }
    s.codice = salvato.codice;
    s.visivo = visivo;
    // Read after the filter, so the badge is the one saved; an empty one makes the member unusable
    // for the reader.
    s.badge = campi.value(QStringLiteral("NumeroBadge")).toString();
    s.tipo = n % static_cast<int>(tipi.size());
    // One member in eight pays only the enrolment and never a fee.
    s.smette = caso.su(8);
    // The subscription starts today; a refusal leaves the member saved in the database but not in
    // the run.
    const subscriptions::NuovoAbbonamento a = subscriptions::aggiungiAbbonamento(
        db(), s.codice, tipi[static_cast<std::size_t>(s.tipo)].codice, oggi());
    if (a.esito != subscriptions::EsitoNuovoAbbonamento::Creato) {
        diff(QStringLiteral("subscription not given"));
        return;
    }
    s.riga = a.riga;
    // The new card's membership and the new subscription both end today.
    s.conto.fine = s.conto.fineIscrizione = oggi();
    // The member is stored before paying; pagaIscrizione and the fee then work on soci.back(), not
    // on the local copy.
    soci.push_back(s);
    ++conteggi.soci;
    // Two minutes at the desk before the enrolment is paid.
    avanti(120);
    // The new member pays the enrolment and the first fee at once.
    pagaIscrizione(soci.back());
    // A member who only ever pays daily entries has no fee at all.
    if (s.smette)
        return;
    // One first fee in eight is partial; the debt is counted before the dialog is driven.
    const bool parziale = caso.su(8);
    conteggi.debiti += parziale ? 1 : 0;
    if (tipi[static_cast<std::size_t>(s.tipo)].rateizzato)
        pagaRata(soci.back(), parziale ? std::optional<Money>(Money::fromUnits(50)) : std::nullopt);
    else
        pagaQuota(soci.back(), QLatin1String(kQuote[caso.fino(std::size(kQuote))]),
                  parziale ? std::optional<Money>(Money::fromUnits(20)) : std::nullopt);
}

// Deletes through the program, then updates the run's records so every later check leaves the
// member out.
void AnnoCircolo::Stato::eliminaSocio(Socio& s) {
    members::eliminaSocio(db(), s.codice);
    s.eliminato = true;
    ++conteggi.eliminati;
    // What the member paid leaves the register with the member.
    for (Versamento& v : versamenti)
        if (v.visivo == s.visivo)
            v.annullato = true, v.visivo = -v.visivo;
    // The deleted member's recharges keep their rows here with a negative code, which the cash
    // sheet skips.
    for (Ricarica& r : ricariche)
        if (r.visivo == s.visivo)
            r.visivo = -r.visivo;
    // The enrolment rows go with the member, so the shifts' counts drop.
    lasciaTurni(s.codice);
}

// Splits the shifts text on dashes: "-01-03-" gives "01" and "03", and shifts 1 and 3 each count
// one less.
void AnnoCircolo::Stato::lasciaTurni(qint64 codice) {
    const auto socio = turniSocio.find(codice);
    if (socio == turniSocio.end())
        return;
    for (const QString& voce : socio->second.split(u'-', Qt::SkipEmptyParts))
        --iscrittiTurno[voce.toInt()];
    turniSocio.erase(socio);
}

// Puts the member on the card and shows the subscriptions; false, logged, when the member cannot
// be found even after a refresh.
bool AnnoCircolo::Stato::mostraSocio(Socio& s) {
    // A refresh of the card shows the register's first member, with the lights; the member it left
    // is not shown again.
    const auto rimostra = [this] {
        for (Socio& x : soci)
            if (!x.eliminato) {
                azzeraSeNuovoPeriodo(x);
                sullaScheda = x.codice;
                return;
            }
    };
    // A disabled card is logged, then enabled again so the run can go on.
    if (!scheda->isEnabled()) {
        diff(QStringLiteral("the members' card is disabled"));
        scheda->setEnabled(true);
    }
    // A member saved outside the card is not in its data until refresh; the first search fails for
    // every new member.
    if (!scheda->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), s.codice)) {
        scheda->dati().DataAnagrafica().refresh();
        rimostra();
        if (!scheda->dati().DataAnagrafica().findFirst(QStringLiteral("Codice"), s.codice)) {
            diff(QStringLiteral("member %1 not found on the card").arg(s.visivo));
            return false;
        }
    }
    // Showing the subscriptions recolours the lights, which starts a new period of the allowance
    // if one is due.
    scheda->CmdMostraAbbonamenti_Click();
    azzeraSeNuovoPeriodo(s);
    sullaScheda = s.codice;
    return true;
}

// The dialog's name is taken before the click, since a successful save unloads the dialog.
bool AnnoCircolo::Stato::salva(platform::Form* dialogo, const char* pulsante) {
    // A successful save closes the dialog; one left open is closed as "Esci" would.
    const QString nome = dialogo->objectName();
    dialogo->findChild<QPushButton*>(QLatin1String(pulsante))->click();
    // A dialog no longer loaded is taken as saved.
    if (!platform::Forms::isLoaded(nome))
        return true;
    diff(nome + QStringLiteral(" stayed open after its save"));
    dialogo->close();
    return false;
}

// Reads the dialog's boxes by name: the amount due, the residual and, unless inizio is null, the
// period.
void AnnoCircolo::Stato::confrontaProposta(platform::Form* dialogo, const Socio& s, const Proposta& attesa,
                                           Money versato, const char* inizio, const char* fine) {
    const auto testo = [dialogo](const char* n) {
        return dialogo->findChild<QLineEdit*>(QLatin1String(n))->text();
    };
    // The kind is trimmed since "quadrimestrale " carries a trailing space.
    const QString cosa = QStringLiteral("%1 of member %2").arg(attesa.tipo.trimmed()).arg(s.visivo);
    // Compares the amount the box holds, parsed as the program parses it, not its text.
    const auto importo = [&](const char* casella, const char* nome, Money atteso) {
        if (payments::leggiCasellaImporto(testo(casella)) != atteso)
            diff(QStringLiteral("%1, %2: expected %3, found '%4'")
                     .arg(cosa, QLatin1String(nome), atteso.toString(), testo(casella)));
    };
    importo("TxtImporto", "amount due", attesa.dovuta);
    // The residual after paying: 44,60 due and 20 paid must show 24,60.
    importo("TxtQuotaResidua", "residual", attesa.dovuta - versato);
    // A daily entry's period boxes are hidden and not checked.
    if (inizio == nullptr)
        return;
    // The period boxes hold day-first dates.
    const auto data = [&](const char* casella) { return platform::readDayFirstDate(testo(casella)); };
    if (data(inizio) != attesa.inizio || data(fine) != attesa.fine)
        diff(QStringLiteral("%1, period: expected %2 - %3, found '%4' - '%5'")
                 .arg(cosa, platform::showDate(attesa.inizio), platform::showDate(attesa.fine), testo(inizio),
                      testo(fine)));
}

// Clears every earlier rule and sets those of a payment: the two receipt questions by the
// arguments, the save's confirmation and the first-payment and restoring questions answered Yes.
void AnnoCircolo::Stato::regoleRicevuta(bool stampa, bool prepara) {
    sportello->pulisci();
    sportello->regola(QLatin1String(payments::kDomandaStampa), stampa ? Answer::Yes : Answer::No);
    sportello->regola(QLatin1String(payments::kDomandaPrepara), prepara ? Answer::Yes : Answer::No);
    sportello->regola(QStringLiteral("I dati sono stati salvati"), Answer::Ok);
    sportello->regola(payments::kDomandaPrimoPagamento, Answer::Yes);
    sportello->regola(payments::kDomandaRipristino, Answer::Yes);
    sportello->regola(QStringLiteral("Versamento quota "), Answer::Yes); // a month paid again
}

// Takes the table's highest Id as the new row's; an Id of 0 or one already recorded means the save
// wrote nothing.
void AnnoCircolo::Stato::registraVersamento(const Socio& s, Money importo, bool contanti, bool periodo,
                                            QDate inizio, QDate fine, bool stampa, bool prepara, int rata) {
    const qint64 id = platform::scalar(db(), QStringLiteral("SELECT max(Id) FROM Pagamenti_1")).toLongLong();
    if (id == 0 || versamentoPerId.count(id)) {
        diff(QStringLiteral("the payment of member %1 was not recorded").arg(s.visivo));
        return;
    }
    Versamento v;
    v.id = id;
    v.visivo = s.visivo;
    v.data = oggi();
    v.inizio = inizio;
    v.fine = fine;
    v.importo = importo;
    v.contanti = contanti;
    v.periodo = periodo;
    v.rata = rata;
    // The deferred setting at the moment of the payment decides whether its receipt waits.
    const bool differita = common::ImpostazioniProgramma.Stamparicevutedifferita;
    // A prepared receipt is numbered even though it is not printed.
    v.numerata = stampa || prepara;
    v.subito = stampa && !differita;
    // With deferred printing every numbered receipt waits for the batch, the prepared ones too.
    v.differita = v.numerata && differita;
    conteggi.ricevuteSubito += v.subito ? 1 : 0;
    conteggi.ricevuteDifferite += v.differita ? 1 : 0;
    // The index is taken before push_back, so it is the new element's.
    versamentoPerId[id] = versamenti.size();
    versamenti.push_back(v);
}

// Drives the card's fee dialog and checks its proposal against propostaQuota with today's
// rounding; on a successful save it records the payment and moves the member's account.
void AnnoCircolo::Stato::pagaQuota(Socio& s, const QString& tipoQuota, std::optional<Money> versato) {
    if (!mostraSocio(s))
        return;
    // Four payments in five print the receipt; of the rest, half prepare it: one in ten overall.
    const bool stampa = !caso.su(5);
    const bool prepara = !stampa && caso.su(2);
    regoleRicevuta(stampa, prepara);
    // Over the whole paid period, the entries not used are carried over now and then.
    const bool riporto = caso.su(2);
    // The carry-over question of a type limited over the paid period, answered by the draw above.
    sportello->regola(QStringLiteral(" non utilizzati. Riportarli"), riporto ? Answer::Yes : Answer::No);
    // The confirmation after carrying over, acknowledged.
    sportello->regola(QStringLiteral("Ingressi utilizzati riportati a - "), Answer::Ok);
    // Pages before the save, to tell whether a receipt printed at once actually printed.
    const int paginePrima = stampante.pagine;
    // For a type without instalments the card's button opens the fee dialog.
    scheda->findChild<QPushButton*>(QStringLiteral("CmdPagaQuota"))->click();
    auto* dialogo =
        platform::Forms::find<payments::FrmPagaQuote>(QLatin1String(payments::FrmPagaQuote::kName));
    if (dialogo == nullptr) {
        diff(QStringLiteral("the fee dialog did not open for member %1").arg(s.visivo));
        return;
    }
    // Looks up a box of the dialog by name.
    auto casella = [dialogo](const char* n) { return dialogo->findChild<QLineEdit*>(QLatin1String(n)); };
    // On a subscription in debt the list of kinds is disabled: the operator takes the debt.
    QComboBox* elenco = dialogo->findChild<QComboBox*>(QStringLiteral("CmbTipoQuota"));
    // The kind is chosen only out of debt and when one is given; in debt the list is left as the
    // dialog set it.
    if (s.conto.residuo == Money() && !tipoQuota.isEmpty())
        elenco->setCurrentIndex(elenco->findText(tipoQuota));
    // The proposal uses the rounding setting of today, as the dialog does.
    const Proposta attesa =
        propostaQuota(s.conto, tipoQuota, common::ImpostazioniProgramma.Arrotondamenti, oggi());
    // The kind shown must be the one proposed: the chosen one, or the debt's kind in debt mode.
    if (elenco->currentText() != attesa.tipo)
        diff(QStringLiteral("fee dialog of member %1: expected the kind '%2', found '%3'")
                 .arg(s.visivo)
                 .arg(attesa.tipo, elenco->currentText()));
    // A partial payment pays the amount given; otherwise the full amount due.
    const Money importo = versato.value_or(attesa.dovuta);
    casella("TxtQuotaVersata")->setText(payments::formatoVersato(importo));
    // A daily entry's period boxes are hidden: its row covers the day it is paid.
    const bool giornaliero = attesa.genere == Proposta::Genere::Giornaliero;
    confrontaProposta(dialogo, s, attesa, importo, giornaliero ? nullptr : "TxtInizioPeriodo",
                      giornaliero ? nullptr : "TxtFinePeriodo");
    // Two payments in three are in cash, option 3; one in three draws any of options 0 to 4, cash
    // among them.
    const int mezzo = caso.su(3) ? caso.fino(5) : 3;
    dialogo->findChild<QRadioButton*>(QStringLiteral("OptTipopagamento(%1)").arg(mezzo))->click();
    // The other means need a bank and a cheque number.
    if (mezzo != 3) {
        casella("TxtBanca")->setText(QStringLiteral("Banca Uno"));
        casella("TxtAssegno")->setText(QStringLiteral("1234"));
    }
    avanti(40);
    // A failed save is logged by salva and nothing is recorded.
    if (!salva(dialogo, "Command2"))
        return;
    // Recorded before the account moves, with the proposal's period; contanti is true only for
    // option 3.
    registraVersamento(s, importo, mezzo == 3, true, attesa.inizio, attesa.fine, stampa, prepara);
    registra(s.conto, attesa, importo, oggi());
    const TipoCircolo& tipo = tipi[static_cast<std::size_t>(s.tipo)];
    // Only a period fee on a type limited over the paid period resets or carries over the
    // allowance.
    if (!giornaliero && tipo.periodo && QLatin1String(tipo.periodo) == QLatin1String("Durata Abbonamento")) {
        // A first payment before any entry fills the allowance, so nothing is left to carry over.
        const int nonUsati = s.ultimoIngresso ? tipo.consentiti - s.effettuati : 0;
        // Carnet Dieci allows 10: with 7 used, 3 are left; carried over, the counter starts at -3,
        // so 13 entries are allowed before the limit; refused, it starts at 0.
        s.effettuati = nonUsati > 0 && riporto ? -nonUsati : 0;
    }
    // Only when the payment just recorded printed at once; a prepared or deferred receipt prints
    // no page now.
    if (!versamenti.empty() && versamenti.back().subito && stampante.pagine == paginePrima)
        diff(QStringLiteral("the receipt printed at once did not print"));
    // Daily entries and period fees are counted apart.
    ++(giornaliero ? conteggi.giornalieri : conteggi.quote);
}

// Drives the enrolment dialog from the card's menu, typing 30 euros, and records a year of
// membership.
void AnnoCircolo::Stato::pagaIscrizione(Socio& s) {
    if (!mostraSocio(s))
        return;
    // No preparing: the receipt is printed or not at all.
    const bool stampa = !caso.su(5);
    regoleRicevuta(stampa, false);
    // The enrolment is opened from the card's menu, not from its button.
    members::eseguiVoceScheda(*scheda, QStringLiteral("mnuPagaIscrizione"));
    auto* dialogo =
        platform::Forms::find<payments::FrmPagaIscrizione>(QLatin1String(payments::FrmPagaIscrizione::kName));
    if (dialogo == nullptr) {
        diff(QStringLiteral("the enrolment dialog did not open"));
        return;
    }
    // The proposal runs from the day after the membership's end to a year after that end.
    const Proposta attesa = propostaIscrizione(s.conto, Money::fromUnits(30));
    // The enrolment's amount is typed key by key: its key handler takes it as the amount due and
    // proposes it as paid.
    auto* dovuta = dialogo->findChild<QLineEdit*>(QStringLiteral("TxtImporto"));
    // Typed key by key so the amount's key handler proposes the same amount as paid.
    dovuta->clear();
    // Typed without thousands grouping, as an operator types it.
    QTest::keyClicks(dovuta, attesa.dovuta.toString(Money::Grouping::None));
    // The row's period runs from the day after the membership's end to its new end.
    confrontaProposta(dialogo, s, attesa, attesa.dovuta, "TxtInizioPeriodo", "TxtFineIscrizione");
    avanti(30);
    if (!salva(dialogo, "Command2"))
        return;
    // In cash and covering a period, so the subscribers per day count it over the membership's
    // year.
    registraVersamento(s, attesa.dovuta, true, true, attesa.inizio, attesa.fine, stampa, false);
    // An enrolment moves only the membership's end; the subscription and its debt stay.
    registra(s.conto, attesa, attesa.dovuta, oggi());
    ++conteggi.iscrizioni;
}

// Drives the instalment dialog and checks the instalment proposed, its amount and its period
// against propostaRata.
void AnnoCircolo::Stato::pagaRata(Socio& s, std::optional<Money> versato) {
    if (!mostraSocio(s))
        return;
    const bool stampa = !caso.su(5);
    regoleRicevuta(stampa, false);
    // For the instalment type the same card button opens the instalment dialog.
    scheda->findChild<QPushButton*>(QStringLiteral("CmdPagaQuota"))->click();
    auto* dialogo = platform::Forms::find<payments::FrmPagamentiRateizzati>(
        QLatin1String(payments::FrmPagamentiRateizzati::kName));
    if (dialogo == nullptr) {
        diff(QStringLiteral("the instalment dialog did not open"));
        return;
    }
    // The proposal follows the member's latest instalment kept (the member's only payments of the
    // subscription are its instalments).
    const auto ultimo = std::find_if(versamenti.rbegin(), versamenti.rend(), [&s](const Versamento& v) {
        // A deleted member's payments carry a negative code and never match; annulled ones are
        // skipped.
        return v.visivo == s.visivo && !v.annullato && v.rata > 0;
    });
    // With no instalment kept, the proposal starts from the first.
    const int ultima = ultimo == versamenti.rend() ? 0 : ultimo->rata;
    const Proposta attesa = propostaRata(s.conto, ultima);
    // The dialog's number of the instalment, compared as text.
    const QString numero = dialogo->findChild<QComboBox*>(QStringLiteral("CmbNumeroRata"))->currentText();
    if (numero != QString::number(attesa.rata))
        diff(QStringLiteral("instalment proposed to member %1: expected %2, found %3")
                 .arg(s.visivo)
                 .arg(attesa.rata)
                 .arg(numero));
    // A partial payment is capped at the amount due: 50 on a first instalment of 133,33 stays 50,
    // but on a debt of 30 it pays 30.
    const Money importo = versato ? std::min(*versato, attesa.dovuta) : attesa.dovuta;
    dialogo->findChild<QLineEdit*>(QStringLiteral("TxtQuotaVersata"))
        ->setText(payments::formatoVersato(importo));
    // The instalment dialog names its period boxes Text7 and Text8.
    confrontaProposta(dialogo, s, attesa, importo, "Text7", "Text8");
    avanti(40);
    if (!salva(dialogo, "CmdRegistraPagamento"))
        return;
    // The instalment's number is kept so the next proposal can follow it.
    registraVersamento(s, importo, true, true, attesa.inizio, attesa.fine, stampa, false, attesa.rata);
    registra(s.conto, attesa, importo, oggi());
    ++conteggi.rate;
}

// Annuls today's latest payment not annulled yet, through the payments module; nothing and no
// count when today has none.
void AnnoCircolo::Stato::annulla() {
    // The member's payment view annuls one of today's payments.
    for (auto it = versamenti.rbegin(); it != versamenti.rend(); ++it) {
        if (it->annullato || it->data != oggi())
            continue;
        payments::annullaVersamento(db(), it->id);
        it->annullato = true;
        ++conteggi.annullati;
        return;
    }
}

// Ten to fifty euros in steps of ten, recorded in one transaction, committed before the run keeps
// it.
void AnnoCircolo::Stato::ricarica(const Socio& s) {
    const Money importo = Money::fromUnits(10 + 10 * caso.fino(5));
    platform::Transaction t(db());
    cards::registraRicarica(db(), {s.nome, s.cognome, s.visivo, s.badge, oggi(), importo});
    t.commit();
    ricariche.push_back({s.visivo, oggi(), importo});
    ++conteggi.ricariche;
}

// Suspends the subscription from the card and takes it back at once; the start of the suspension
// must be stored in between.
void AnnoCircolo::Stato::sospendi(Socio& s) {
    if (!mostraSocio(s))
        return;
    // No rules: any box during the suspension is a discrepancy.
    sportello->pulisci();
    // Back the same day: no days to give back, nothing asked.
    QCheckBox* box = scheda->findChild<QCheckBox*>(QStringLiteral("ChkAbbonaMentoSospeso"));
    // The first click suspends; the stored start is read from the subscription row.
    box->click();
    const QVariant inizio = platform::scalar(
        db(), QStringLiteral("SELECT InizioSospensione FROM AbbonamentiClienti WHERE rowid = ?"), {s.riga});
    if (subscriptions::leggiData(inizio) != oggi())
        diff(QStringLiteral("the suspension's start was not stored"));
    // The second click ends the suspension on its first day.
    box->click();
    ++conteggi.sospensioni;
}

// Mirrors when the program starts a new period of the allowance: the run's counter goes to 0 when
// the period of the last entry is over.
void AnnoCircolo::Stato::azzeraSeNuovoPeriodo(Socio& s) {
    // The allowance's period by its text: a new month, a later week (from Monday), a later day.
    const TipoCircolo& tipo = tipi[static_cast<std::size_t>(s.tipo)];
    if (!tipo.periodo)
        return;
    const QDate g = oggi();
    // Before any entry, a day in 2000 stands in, so the first entry always starts a new period.
    const QDate ultimo = s.ultimoIngresso.value_or(QDate(2000, 1, 1));
    // "Durata Abbonamento" matches none of the cases and is never reset here; pagaQuota resets or
    // carries it on each period fee.
    const QString p = QString::fromLatin1(tipo.periodo).trimmed().toUpper();
    bool nuovo = false;
    // Month and year must both match: January after December is a new period.
    if (p == QLatin1String("MESE"))
        nuovo = ultimo.month() != g.month() || ultimo.year() != g.year();
    else if (p == QLatin1String("SETTIMANA"))
        nuovo = ultimo.addDays(1 - ultimo.dayOfWeek()) < g.addDays(1 - g.dayOfWeek());
    else if (p == QLatin1String("GIORNO") || p == QLatin1String("TURNO"))
        nuovo = ultimo < g;
    if (nuovo)
        s.effettuati = 0;
}

// Registers a desk entry through subscriptions::registraIngresso and checks its note; the
// allowance, attendance and counts follow the run's expectations.
void AnnoCircolo::Stato::ingresso(Socio& s) {
    const QDate g = oggi();
    const TipoCircolo& tipo = tipi[static_cast<std::size_t>(s.tipo)];
    // The subscription's end decides whether the entry is on an expired subscription.
    QSqlQuery q = platform::exec(db(),
                                 QStringLiteral("SELECT DataFineAbbonamento, IngressiConsentitiPeriodo FROM "
                                                "AbbonamentiClienti WHERE rowid = ?"),
                                 {s.riga});
    // A subscription row gone is a discrepancy and no entry is made.
    if (!q.next()) {
        diff(QStringLiteral("subscription of member %1 missing").arg(s.visivo));
        return;
    }
    const auto fine = subscriptions::leggiData(q.value(0));
    // Showing the member recolours the lights, which starts a new period of the allowance.
    azzeraSeNuovoPeriodo(s);
    // The program checks the member's subscriptions before and after the entry, as the desk does.
    subscriptions::verificaAbbonamentiSocio(db(), s.codice, g);

    // One non-staff entry in 25 is a recovery entry, which does not count against the allowance.
    const bool recupero = !s.personale && caso.su(25);
    subscriptions::SocioIngresso chi;
    chi.cognome = s.cognome;
    chi.nome = s.nome;
    chi.codiceVisivo = s.visivo;
    chi.numeroBadge = s.badge;
    chi.personale = s.personale;
    const subscriptions::Ingresso i =
        subscriptions::registraIngresso(db(), s.riga, chi, recupero, orologio->now());
    // A refused entry is logged with the program's reason; nothing is counted.
    if (i.esito != subscriptions::EsitoIngresso::Registrato) {
        diff(QStringLiteral("desk entry of member %1 refused: %2").arg(s.visivo).arg(i.descrizione));
        return;
    }
    // The expected note, by precedence: staff, then recovery, then an end before today, then the
    // plain desk entry; a subscription with no end counts as not expired.
    QString nota;
    if (s.personale)
        nota = QStringLiteral("Personale");
    else if (recupero)
        nota = QStringLiteral("Ingresso supplementare");
    else if (fine && *fine < g)
        nota = QStringLiteral("Ingresso con abbonamento scaduto");
    else
        nota = QStringLiteral("Ingresso senza badge");
    // The note the program stored must be the one expected.
    confronta("desk entry note", nota, i.nota);
    if (!recupero) {
        // An entry past the allowance is admitted and counted apart.
        if (tipo.periodo && s.effettuati >= tipo.consentiti)
            ++conteggi.oltreLimite;
        ++s.effettuati;
        s.ultimoIngresso = g;
    } else {
        ++conteggi.recuperi;
    }
    // Staff entries stay out of the attendance lists.
    if (!s.personale)
        s.ingressiAmmessi.insert(g);
    // Counted by the note, so only entries noted as expired count.
    conteggi.scaduti += nota.endsWith(QLatin1String("scaduto")) ? 1 : 0;
    subscriptions::verificaAbbonamentiSocio(db(), s.codice, g);
    ++conteggi.ingressi;
}

// Builds the day's passages from members whose badges the reader can send, scripts them on reader
// 1, downloads, and checks that the rows stored grew by exactly that many.
void AnnoCircolo::Stato::scaricaTransiti() {
    if (!lettori || !lettori->isValid())
        return;
    // The passages the reader kept today, then "F".
    std::vector<LettoriSimulati::Risposta> passaggi;
    for (int i = 0; i < scala.transitiAlGiorno; ++i) {
        // The reader sends three-digit badges: members from 0001 to 0999.
        Socio* s = socioACaso();
        // Up to ten more draws to find a badge starting with '0'.
        for (int tentativo = 0; s && !s->badge.startsWith(u'0') && tentativo < 10; ++tentativo)
            s = socioACaso();
        // No usable member: the day sends fewer passages.
        if (s == nullptr || !s->badge.startsWith(u'0'))
            break;
        // Spread over eleven hours from 9:00: with 4 passages they fall at 9:00, 11:45, 14:30 and
        // 17:15.
        const int minuti = 9 * 60 + i * (11 * 60) / std::max(1, scala.transitiAlGiorno);
        // The reader's record: the badge's last three digits, hour and minute, day and month, then
        // "00"; badge "0042" at 11:45 on 10 December gives "042" "1145" "10" "12" "00".
        const QByteArray dati = s->badge.right(3).toLatin1() +
                                QByteArray::number(minuti / 60).rightJustified(2, '0') +
                                QByteArray::number(minuti % 60).rightJustified(2, '0') +
                                QByteArray::number(oggi().day()).rightJustified(2, '0') +
                                QByteArray::number(oggi().month()).rightJustified(2, '0') + "00";
        passaggi.push_back({LettoriSimulati::Risposta::Forma::Intera, 'Z', dati, 1, 0, {}});
        // Every passage at the reader is admitted, staff's too; only the desk marks staff.
        s->ingressiAmmessi.insert(oggi());
    }
    // Rows before the download, so only the day's rows are compared.
    const qint64 prima = platform::scalar(db(), QStringLiteral("SELECT count(*) FROM Transiti WHERE "
                                                               "PosizioneLettore = 'ingresso'"))
                             .toLongLong();
    const int inviati = static_cast<int>(passaggi.size());
    // Reader 1 answers with the passages in order, then always with the 'F' status.
    lettori->copione("01000001S", std::move(passaggi));
    lettori->sempre("01000001S", LettoriSimulati::stato('F'));
    sportello->pulisci();
    // The completion box is acknowledged; any other box is a discrepancy.
    sportello->regola(readers::kOperazioneCompletata, Answer::Ok);
    readers::ScaricaTransiti(readers::impianto(), {1});
    // The transcript is cleared so it does not grow through the run.
    lettori->clearTranscript();
    const qint64 dopo = platform::scalar(db(), QStringLiteral("SELECT count(*) FROM Transiti WHERE "
                                                              "PosizioneLettore = 'ingresso'"))
                            .toLongLong();
    // The rows stored must equal the passages sent.
    confronta("transits stored by the download", static_cast<qint64>(inviati), dopo - prima);
    transitiInviati += inviati;
    conteggi.transiti += inviati;
    ++conteggi.scarichi;
}

// Opens the board from the card's menu for the member shown; null, logged, when no board opened.
activities::FrmAttivita* AnnoCircolo::Stato::apriTabellone(Socio& s) {
    // "Attività", "Attuali", then "Tutte le attività" of the pop-up, for the member on the card.
    if (!mostraSocio(s))
        return nullptr;
    members::eseguiVoceScheda(*scheda, QString::fromUtf8("mnuAttvivtàAttuali"));
    // The sub-menu that the first item shows is hidden so it does not stay open over the board.
    if (auto* sotto = scheda->findChild<QMenu*>(QString::fromUtf8("mnuSottomenù")))
        sotto->hide();
    members::eseguiVoceScheda(*scheda, QString::fromUtf8("mnuAttivitàGenerali"));
    // The board open now, or null.
    activities::FrmAttivita* t = activities::tabellone();
    if (t == nullptr)
        diff(QStringLiteral("the board did not open for member %1").arg(s.visivo));
    return t;
}

// Unloads the board and runs deferred deletions; the card must be usable again afterwards.
void AnnoCircolo::Stato::chiudiTabellone() {
    platform::Forms::unload(QString::fromUtf8(activities::FrmAttivita::kName));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!scheda->isEnabled())
        diff(QStringLiteral("the card stayed disabled after the board"));
}

// Creates the run's three shifts through the board's menu and reads each number back; a 0 is
// logged as not created.
void AnnoCircolo::Stato::creaTurni(activities::FrmAttivita* t) {
    // "CreaTurno" of the board's menu bar, the shift's day and times chosen in its lists.
    sportello->pulisci();
    for (TurnoCircolo& turno : turni) {
        t->voceMenu(QStringLiteral("mnucreaturno"))->trigger();
        auto* f =
            platform::Forms::find<activities::FrmAddTurni>(QLatin1String(activities::FrmAddTurni::kName));
        if (f == nullptr) {
            diff(QStringLiteral("the new shift window did not open"));
            return;
        }
        // The lists are set by position: the day 0 to 6 from Monday, the times by posizioneOra.
        f->LstGiorno()->setTopIndex(turno.giorno);
        f->LstOraInizio()->setTopIndex(activities::posizioneOra(turno.inizio));
        f->LstOraFine()->setTopIndex(activities::posizioneOra(turno.fine));
        scriviCasella(f, "TxtNomeTurno", QString::fromUtf8(turno.nome));
        scriviCasella(f, "TxtPosti", QString::number(turno.posti));
        premi(f, "CmdCreaTurno");
        f->close();
        // Deferred deletions run so the next find meets a fresh window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Looked up by name in activity 1; no row gives 0.
        turno.numero = static_cast<qint16>(
            platform::scalar(db(),
                             QString::fromUtf8("SELECT NumeroTurno FROM Turni WHERE \"NumeroAttività\" = 1 "
                                               "AND NomeTurno = ?"),
                             {QString::fromUtf8(turno.nome)})
                .toInt());
        if (turno.numero == 0)
            diff(QStringLiteral("shift %1 not created").arg(QString::fromUtf8(turno.nome)));
    }
}

// Scans every cell of the board for the shift: a cell holds its number, or 100 times the current
// activity plus the number, 3 or 103 for shift 3 of activity 1.
bool AnnoCircolo::Stato::voceTurno(activities::FrmAttivita* t, const TurnoCircolo& turno, const char* voce) {
    const activities::Tabellone& b = activities::pianificazione().TabelloneTurni;
    for (int r = 1; r <= activities::Tabellone::kUltimaRiga; ++r)
        for (int c = 1; c <= b.ultimaColonna(); ++c) {
            const int v = b.cella(r, c);
            if (v != turno.numero && v != 100 * t->AttivitàCorrente() + turno.numero)
                continue;
            // A right click selects the cell's shift and opens the pop-up, which is hidden since
            // the item is triggered directly.
            t->premiCella(r, c, Qt::RightButton, {});
            t->mnuPopUPmenu1()->hide();
            // A cell whose click selected another shift ends that row's scan; the search goes on
            // with the next row.
            if (t->TurnoCorrente() != turno.numero)
                break;
            t->voceMenu(QString::fromUtf8(voce))->trigger();
            return true;
        }
    // No cell selected the shift: logged, and the caller closes the board.
    diff(QStringLiteral("shift %1 not found on the board").arg(turno.numero));
    return false;
}

// The week's enrolments through the board: each picks a member and a shift, foresees the program's
// answer, drives the menu and checks the box shown against that answer.
void AnnoCircolo::Stato::iscrizioniTurni() {
    // Members of the course by shifts and the others, staff left out.
    std::vector<Socio*> corso, altri;
    for (Socio& s : soci)
        if (!s.eliminato && !s.personale)
            (QLatin1String(tipi[static_cast<std::size_t>(s.tipo)].nome) == QLatin1String(kCorsoTurni) ? corso
                                                                                                      : altri)
                .push_back(&s);
    // Both groups must have members, since either may be drawn from.
    if (corso.empty() || altri.empty())
        return;
    for (int i = 0; i < scala.iscrizioniASettimana; ++i) {
        // Now and then a member whose subscription allows no activity asks too.
        const bool escluso = i == 0 && casoTurni.su(2);
        const auto& fra = escluso ? altri : corso;
        Socio& s = *fra[static_cast<std::size_t>(casoTurni.fino(static_cast<int>(fra.size())))];
        const TurnoCircolo& turno =
            turni[static_cast<std::size_t>(casoTurni.fino(static_cast<int>(turni.size())))];
        activities::FrmAttivita* t = apriTabellone(s);
        if (t == nullptr)
            return;
        // The shifts are created through the first board opened.
        if (turni.front().numero == 0)
            creaTurni(t);
        sportello->pulisci();
        // The four refusals are acknowledged; the check below compares which one was shown.
        for (const QString& m : {activities::kAttivitàNonCompatibile, activities::kTurnoPieno,
                                 activities::kGiàIscritto, activities::kNonIscrittoTurno})
            sportello->regola(m, Answer::Ok);
        // Boxes shown so far; a change means the program raised one.
        const int mostrati = sportello->mostrati();
        // Shift 3 gives "-03-".
        const QString voce = QStringLiteral("-%1-").arg(turno.numero, 2, 10, QLatin1Char('0'));
        QString lista = turniSocio.count(s.codice) ? turniSocio[s.codice] : QString();
        QString atteso; // the refusal the desk should see; empty when the change is stored
        // A member already in the shift is removed half the time; the other half asks again and
        // should be refused as already enrolled.
        if (lista.contains(voce) && casoTurni.su(2)) {
            if (!voceTurno(t, turno, "mnuCancellaDaTurno"))
                return chiudiTabellone();
            // The entry's dash and two digits go, its closing dash stays.
            lista.remove(lista.indexOf(voce), 3);
            // The shift counts one less, and the member's text drops the entry: "-01-03-" becomes
            // "-01-".
            --iscrittiTurno[turno.numero];
            ++conteggi.cancellazioniTurno;
        } else {
            // The refusal expected, by precedence: an excluded member, a full shift, an enrolment
            // already held.
            if (escluso)
                atteso = activities::kAttivitàNonCompatibile;
            else if (iscrittiTurno[turno.numero] >= turno.posti)
                atteso = activities::kTurnoPieno;
            else if (lista.contains(voce))
                atteso = activities::kGiàIscritto;
            if (!voceTurno(t, turno, "mnuIscrivi"))
                return chiudiTabellone();
            if (atteso.isEmpty()) {
                // The first enrolment of shift 3 gives "-03-"; adding shift 1 to it gives
                // "-03-01-".
                lista = (lista.isEmpty() ? QStringLiteral("-") : lista) + voce.mid(1);
                ++iscrittiTurno[turno.numero];
                ++conteggi.iscrizioniTurno;
            } else {
                ++conteggi.iscrizioniRifiutate;
            }
        }
        // A box must appear exactly when a refusal is expected, and its text must be that refusal.
        const bool mostrato = sportello->mostrati() != mostrati;
        if (mostrato != !atteso.isEmpty() || (mostrato && sportello->ultimo() != atteso))
            diff(QStringLiteral("enrolment of member %1 in shift %2: expected '%3', shown '%4'")
                     .arg(s.visivo)
                     .arg(turno.numero)
                     .arg(atteso, mostrato ? sportello->ultimo() : QString()));
        // A member left without shifts has no row.
        if (lista.isEmpty() || lista == QLatin1String("-"))
            turniSocio.erase(s.codice);
        else
            turniSocio[s.codice] = lista;
        // Each enrolment closes its board, so the next opens afresh for its member.
        chiudiTabellone();
    }
}

// Prints the evening batch and checks it holds exactly the waiting receipts of members not
// deleted, one page each, none printed twice, none left waiting.
void AnnoCircolo::Stato::stampaDifferite() {
    // The evening's batch of the receipts that waited.
    std::set<qint64> attese;
    // A deleted member's receipts are no longer waiting.
    for (const Versamento& v : versamenti)
        if (v.differita && !differiteStampate.count(v.id) && v.visivo > 0)
            attese.insert(v.id);
    // The program's own list of waiting receipts.
    const std::vector<payments::RicevutaInLotto> lotto = payments::ricevuteDifferite(db());
    std::set<qint64> trovate;
    for (const auto& r : lotto)
        trovate.insert(r.id);
    // Sets of Ids are compared; the message gives only the sizes.
    if (trovate != attese)
        diff(QStringLiteral("deferred receipts waiting: expected %1, found %2")
                 .arg(attese.size())
                 .arg(trovate.size()));
    const int pagine = stampante.pagine;
    // One page per receipt: both the receipts and the pages must equal the batch's size.
    const int stampate = payments::stampaRicevuteLotto(db(), lotto, stampante);
    confronta("receipts printed by the batch", static_cast<int>(lotto.size()), stampate);
    confronta("pages printed by the batch", static_cast<int>(lotto.size()), stampante.pagine - pagine);
    // An Id already printed by an earlier batch is logged.
    for (const auto& r : lotto)
        if (!differiteStampate.insert(r.id).second)
            diff(QStringLiteral("deferred receipt %1 printed twice").arg(r.id));
    // After the batch nothing waits.
    confronta("receipts still waiting", std::size_t{0}, payments::ricevuteDifferite(db()).size());
    ++conteggi.lotti;
}

// ---- The reports and the checks -----------------------------------------------------------------

void AnnoCircolo::Stato::fineMese(const QDate& primo, const QDate& ultimo) {
    // The checks run in this order on the month's reports and tables; each logs its own
    // differences.
    controllaCassa(primo, ultimo);
    controllaCalendario(QStringLiteral("monthly report"), reports::limitiMese(primo.year(), primo.month()),
                        primo, ultimo);
    controllaFrequentatori(primo, ultimo);
    controllaConformita();
    controllaFrequenza(primo, ultimo);
    controllaRicevute();
    controllaContatori();
    controllaAbbonamenti();
    controllaTransiti();
    controllaIscrizioni();
    controllaIntegrita();
    ++conteggi.mesiChiusi;
}

// The year's checks, then the members whose subscriptions have all ended are disabled and their
// shifts released.
void AnnoCircolo::Stato::fineAnno(int anno) {
    controllaCalendario(QStringLiteral("annual report"), reports::limitiAnno(QString::number(anno)),
                        QDate(anno, 1, 1), QDate(anno, 12, 31));
    // Each member's payment view for the calendar year.
    controllaVisioneSoci(anno);

    // Inactive members: none paid since the summer and their periods ended before December.
    // Inactive members, looking past the year's memberships (which end a year after they are paid):
    // those paying in cash only and less than 100 euros in December.
    controllaInattivi(QDate(anno + 2, 1, 1), QDate(anno, 11, 30), Money::fromUnits(100));

    // Members none of whose subscriptions still runs are disabled.
    const queries::SelezioneNonFrequentanti sel = queries::selezionaNonFrequentanti(db(), oggi());
    // Expected: every member neither deleted nor staff whose subscription has no end or ended
    // before today.
    int attesi = 0;
    int esaminati = 0;
    for (const Socio& s : soci) {
        if (s.eliminato || s.personale)
            continue;
        ++esaminati;
        const auto fine = subscriptions::leggiData(platform::scalar(
            db(), QStringLiteral("SELECT DataFineAbbonamento FROM AbbonamentiClienti WHERE rowid = ?"),
            {s.riga}));
        if (!fine || *fine < oggi())
            ++attesi;
    }
    // The program examines the members neither deleted nor staff, the same as the loop above.
    confronta("members examined for disabling", esaminati, sel.esaminati);
    confronta("members not attending", attesi, static_cast<int>(sel.selezionati.size()));
    // Disabled members lose their enrolment rows, so the shifts count them no more.
    queries::disabilitaSoci(db(), sel.selezionati);
    for (const qint64 codice : sel.selezionati)
        lasciaTurni(codice);
    conteggi.disabilitati += static_cast<int>(sel.selezionati.size());
    ++conteggi.chiusureAnno;
}

// Sums the month's payments not annulled, cash apart from other means, and the recharges of
// members not deleted, then builds the cash sheet and compares it row by row, printed, and without
// recharges.
void AnnoCircolo::Stato::controllaCassa(const QDate& da, const QDate& a) {
    // The cash sheet of the month: the payments not annulled, cash and other means, and the recharges.
    Money contanti, altri, cariche;
    int righe = 0;
    // A payment counts by its date from da to a, both included.
    for (const Versamento& v : versamenti)
        if (!v.annullato && v.data >= da && v.data <= a) {
            (v.contanti ? contanti : altri) += v.importo;
            ++righe;
        }
    for (const Ricarica& r : ricariche)
        if (r.visivo > 0 && r.data >= da && r.data <= a) {
            cariche += r.importo;
            ++righe;
        }
    // The sheet with every row, payments and recharges.
    const auto esito = reports::riempiPeriodo(report(), db(), da, a, QStringLiteral("Periodo"),
                                              reports::RighePeriodo::Tutto);
    if (esito != reports::EsitoPeriodo::Riempito) {
        diff(QStringLiteral("cash sheet not built"));
        return;
    }
    // The built rows; a recharge is told by its subscription type, the prepaid one.
    QSqlQuery q = platform::exec(
        report(), QStringLiteral("SELECT Importo, Contanti, tipo_abbonamento FROM pagamenti2"));
    Money trovatiContanti, trovatiAltri, trovateCariche;
    int trovate = 0;
    while (q.next()) {
        // An amount the database cannot give counts as zero.
        const Money importo = Money::fromDatabase(q.value(0)).value_or(Money());
        ++trovate;
        if (q.value(2).toString() == reports::abbonamentoPrepagato())
            trovateCariche += importo;
        else
            (q.value(1).toInt() != 0 ? trovatiContanti : trovatiAltri) += importo;
    }
    confronta("cash sheet rows", righe, trovate);
    confrontaImporti(QStringLiteral("cash sheet, cash"), contanti, trovatiContanti);
    confrontaImporti(QStringLiteral("cash sheet, other means"), altri, trovatiAltri);
    confrontaImporti(QStringLiteral("cash sheet, prepaid recharges"), cariche, trovateCariche);
    // Printed, a recharge stands under the other means: it has no cash flag.
    controllaFoglioCassa(da, a, contanti, altri + cariche, righe);
    // Without the recharges the sheet holds the payments alone.
    reports::riempiPeriodo(report(), db(), da, a, QStringLiteral("Periodo"),
                           reports::RighePeriodo::NoPrepagato);
    // Built again without recharges: the total must be the payments alone.
    confrontaImporti(
        QStringLiteral("cash sheet without prepaid"), contanti + altri,
        Money::fromDatabase(platform::scalar(report(), QStringLiteral("SELECT total(Importo) FROM "
                                                                      "pagamenti2")))
            .value_or(Money()));
}

// The calendar report holds only payments, no recharges, from da to a; both its rows and its total
// are compared.
void AnnoCircolo::Stato::controllaCalendario(const QString& cosa, const reports::LimitiIso& limiti,
                                             const QDate& da, const QDate& a) {
    Money atteso;
    int righe = 0;
    for (const Versamento& v : versamenti)
        if (!v.annullato && v.data >= da && v.data <= a) {
            atteso += v.importo;
            ++righe;
        }
    // Copies the report's rows into the reports database under this header.
    const int copiate = reports::riempiCalendario(report(), db(), limiti, QStringLiteral("Intestazione"));
    confronta(qPrintable(cosa + QStringLiteral(" rows")), righe, copiate);
    confrontaImporti(
        cosa, atteso,
        Money::fromDatabase(platform::scalar(report(), QStringLiteral("SELECT total(Importo) FROM "
                                                                      "pagamenti2")))
            .value_or(Money()));
}

// Compares each member's payment view for the year with the run's own count and total.
void AnnoCircolo::Stato::controllaVisioneSoci(int anno) {
    // Each member's payment view, the calendar year as its report prints it.
    std::map<qint64, Money> perSocio;
    std::map<qint64, int> numero;
    // By visible code; deleted members' payments carry a negative one and are never looked up.
    for (const Versamento& v : versamenti)
        if (!v.annullato && v.data.year() == anno) {
            perSocio[v.visivo] += v.importo;
            ++numero[v.visivo];
        }
    for (const Socio& s : soci) {
        if (s.eliminato)
            continue;
        // The calendar year, in the total view.
        const payments::CriterioPagamenti c =
            payments::criterioAnnoSolare(s.visivo, anno, payments::TipoVisione::Totale);
        QSqlQuery q = platform::exec(db(), payments::queryVersamenti(c), c.valori);
        std::vector<payments::RigaVersamento> righe;
        while (q.next()) {
            const QSqlRecord r = q.record();
            righe.push_back({subscriptions::leggiData(r.value(QStringLiteral("Data"))).value_or(QDate()),
                             r.value(QStringLiteral("rata")).toString(),
                             r.value(QStringLiteral("tipo_rata")).toString(),
                             Money::fromDatabase(r.value(QStringLiteral("Importo"))).value_or(Money())});
        }
        const payments::Riepilogo riepilogo =
            payments::riepilogoVersamenti(righe, payments::TipoVisione::Totale);
        // Both as the view prints them: the count as text, the total through formatoQuota.
        confronta("payments in the member's view", QString::number(numero[s.visivo]),
                  riepilogo.numeroVersamenti);
        confronta("total of the member's view", payments::formatoQuota(perSocio[s.visivo]), riepilogo.totale);
    }
}

// Rebuilds the attendance by subscriptions over the period and checks each day's subscribers
// against the run's payments covering that day.
void AnnoCircolo::Stato::controllaFrequentatori(const QDate& da, const QDate& a) {
    queries::costruisciFrequentatori(report(), db(), queries::ListaFrequentatori::Totali, da, a);
    std::map<QString, qint64> trovati;
    // Sums per day as stored, in whatever date text the table holds.
    QSqlQuery q = platform::exec(report(), QStringLiteral("SELECT data, sum(numabbonati) FROM frequentatori "
                                                          "GROUP BY data"));
    while (q.next())
        trovati[q.value(0).toString()] = q.value(1).toLongLong();
    // Every payment covering a period counts on each day from inizio to fine: a daily entry on its
    // day only.
    for (QDate g = da; g <= a; g = g.addDays(1)) {
        qint64 attesi = 0;
        for (const Versamento& v : versamenti)
            if (!v.annullato && v.periodo && v.inizio <= g && v.fine >= g)
                ++attesi;
        qint64 letti = 0;
        // Dates are parsed before comparing, so the table's text format does not matter.
        for (const auto& [data, n] : trovati)
            if (subscriptions::leggiData(data) == g)
                letti += n;
        if (attesi != letti)
            diff(QStringLiteral("subscribers on %1: expected %2, found %3")
                     .arg(iso(g))
                     .arg(attesi)
                     .arg(letti));
    }
}

// Checks the receipt numbers: unnumbered payments have none, numbered ones "N/year" with their own
// year, no number twice, and each year's range fitting its count.
void AnnoCircolo::Stato::controllaRicevute() {
    // Each numbered payment has one number, distinct in its year, consecutive from the year's first.
    std::map<int, std::set<int>> perAnno;
    // All the table's numbers by Id, deleted members' rows not among them.
    QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT Id, numeroricevuta FROM Pagamenti_1"));
    std::map<qint64, QString> numeri;
    while (q.next())
        numeri[q.value(0).toLongLong()] = q.value(1).toString().trimmed();
    for (const Versamento& v : versamenti) {
        // A deleted member's payments are gone from the table.
        if (v.visivo < 0)
            continue; // deleted with the member
        const QString n = numeri.count(v.id) ? numeri[v.id] : QString();
        // An unnumbered payment may hold nothing or "0".
        if (!v.numerata) {
            if (!n.isEmpty() && n != QLatin1String("0"))
                diff(QStringLiteral("payment %1 numbered %2 without a receipt").arg(v.id).arg(n));
            continue;
        }
        // "12/2025" splits into number 12 and year 2025, which must be the payment's year.
        const QStringList parti = n.split(u'/');
        if (parti.size() != 2 || parti[1].toInt() != v.data.year()) {
            diff(QStringLiteral("payment %1 of %2 has receipt number '%3'").arg(v.id).arg(iso(v.data), n));
            continue;
        }
        // A number already taken in that year is logged.
        if (!perAnno[parti[1].toInt()].insert(parti[0].toInt()).second)
            diff(QStringLiteral("receipt number %1 given twice").arg(n));
    }
    // Deleted members' numbers are gone from the table but were used: they fill the sequence.
    std::map<int, int> usatiEliminati;
    // Numbers used by deleted members count toward the year's range.
    for (const Versamento& v : versamenti)
        if (v.visivo < 0 && v.numerata)
            ++usatiEliminati[v.data.year()];
    // Every year starts again at the first number of the settings.
    const int primo = common::ImpostazioniProgramma.InizioRicevute;
    // Recounted from scratch at each call.
    conteggi.riavvioNumerazione = 0;
    for (const auto& [anno, numeriAnno] : perAnno) {
        const int totale = static_cast<int>(numeriAnno.size()) + usatiEliminati[anno];
        // A year after the first that starts at the first number has restarted the numbering.
        if (anno > scala.inizio.year() && *numeriAnno.begin() == primo)
            ++conteggi.riavvioNumerazione;
        // Lowest at least the first number, highest within the count: starting from 1 with 40
        // numbers kept and 2 deleted, the highest may be 42.
        if (*numeriAnno.begin() < primo || *numeriAnno.rbegin() > primo + totale - 1)
            diff(QStringLiteral("receipts of %1 run from %2 to %3 over %4 numbers")
                     .arg(anno)
                     .arg(*numeriAnno.begin())
                     .arg(*numeriAnno.rbegin())
                     .arg(totale));
    }
}

// Each member's entries counter in the subscription row must equal the run's own.
void AnnoCircolo::Stato::controllaContatori() {
    for (Socio& s : soci) {
        if (s.eliminato)
            continue;
        const QVariant v = platform::scalar(
            db(), QStringLiteral("SELECT IngressiEffettuatiPeriodo FROM AbbonamentiClienti WHERE rowid = ?"),
            {s.riga});
        const TipoCircolo& tipo = tipi[static_cast<std::size_t>(s.tipo)];
        if (v.toInt() != s.effettuati)
            diff(QStringLiteral("entries counter of member %1 (%2, last entry %5): expected %3, found %4")
                     .arg(s.visivo)
                     .arg(QLatin1String(tipo.nome))
                     .arg(s.effettuati)
                     .arg(v.toInt())
                     .arg(s.ultimoIngresso ? iso(*s.ultimoIngresso) : QStringLiteral("none")));
    }
}

// Each member's subscription end, debt flag, residual and membership end, against the run's
// account.
void AnnoCircolo::Stato::controllaAbbonamenti() {
    // Each subscription's end and debt, and each membership's end, as the payments left them.
    struct Riga {
        // The subscription's end; none when the row holds no date.
        std::optional<QDate> fine;
        // The program's flag of a payment not completed, expected whenever the run's residual is
        // above zero.
        bool incompleto;
        Money residuo;
        std::optional<QDate> fineIscrizione;
    };
    std::map<qint64, Riga> righe;
    // One row per subscription, joined to its member for the membership's end.
    QSqlQuery q = platform::exec(
        db(),
        QStringLiteral("SELECT a.rowid, a.DataFineAbbonamento, a.PagamentoIncompleto, a.ImportoResiduo, "
                       "g.DataFineIscrizione FROM AbbonamentiClienti a JOIN Anagrafica g "
                       "ON g.Codice = a.CodiceCliente"));
    while (q.next())
        righe[q.value(0).toLongLong()] = {subscriptions::leggiData(q.value(1)), q.value(2).toBool(),
                                          Money::fromDatabase(q.value(3)).value_or(Money()),
                                          subscriptions::leggiData(q.value(4))};
    const auto testo = [](const std::optional<QDate>& d) { return d ? iso(*d) : QStringLiteral("none"); };
    for (const Socio& s : soci) {
        if (s.eliminato)
            continue;
        const auto r = righe.find(s.riga);
        if (r == righe.end()) {
            diff(QStringLiteral("subscription of member %1 missing").arg(s.visivo));
            continue;
        }
        const Conto& c = s.conto;
        const Riga& t = r->second;
        // Any of the four different logs the whole line, expected beside found.
        if (t.fine != c.fine || t.incompleto != (c.residuo > Money()) || t.residuo != c.residuo ||
            t.fineIscrizione != c.fineIscrizione)
            diff(QStringLiteral("member %1: expected the subscription to end %2 owing %3 and the membership "
                                "to end %4, found %5 owing %6%7 and %8")
                     .arg(s.visivo)
                     .arg(iso(c.fine), c.residuo.toString(), iso(c.fineIscrizione), testo(t.fine),
                          t.residuo.toString(), t.incompleto ? QString() : QStringLiteral(" (no debt)"),
                          testo(t.fineIscrizione)));
    }
}

// Prints a template from the reports database to a PDF in the run's folder and returns its text
// dump.
std::optional<QString>
AnnoCircolo::Stato::stampaModello(const QString& modello, const QString& formula, const QString& cosa,
                                  const std::function<void(platform::ReportControl&)>& prepara) {
    platform::ReportControl rc;
    // Templates come from the build's templates folder, not from the program's.
    rc.setReportFile(QDir(QStringLiteral(TEMPLATES_DIR)).filePath(modello));
    rc.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport);
    rc.setFormula(0, formula);
    // The caller may set parameters before the run.
    if (prepara)
        prepara(rc);
    rc.setPdfOutput(QDir(cartella).filePath(QStringLiteral("stampa.pdf")));
    try {
        // A failure while printing logs the reason and returns nothing.
        rc.run();
    } catch (const std::exception& e) {
        diff(cosa + QStringLiteral(" not printed: ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
    return rc.lastDump();
}

// Counts the subscriptions in order by the template's rule and compares with the compliance list's
// printed total.
void AnnoCircolo::Stato::controllaConformita() {
    // The members in order: the compliance list's rows, by its template's rule, against the rule
    // applied here to the subscriptions as the run left them.
    queries::riempiSociAbbonamenti(report(), db(), queries::ElencoSoci::Conformita);
    const std::optional<QString> dump =
        stampaModello(QStringLiteral("sociinregola.rpt"), QStringLiteral("Titolo = \" Soci in regola \""),
                      QStringLiteral("compliance list"), [](platform::ReportControl& rc) {
                          rc.setParameter(QStringLiteral("GiorniTolleranza"),
                                          common::ImpostazioniProgramma.GiorniTolleranza);
                      });
    if (!dump)
        return;
    // In order: started, not incomplete, and with the end plus both tolerances not past today; an
    // end of 31 December with 5 days of the settings and 2 of the row is in order through 7
    // January.
    int attesi = 0;
    const int tolleranza = common::ImpostazioniProgramma.GiorniTolleranza;
    QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT DataInizioAbbonamento, DataFineAbbonamento, "
                                                      "giornitolleranza, PagamentoIncompleto FROM "
                                                      "AbbonamentiClienti"));
    while (q.next()) {
        const auto inizio = subscriptions::leggiData(q.value(0));
        const auto fine = subscriptions::leggiData(q.value(1));
        if (inizio && fine && *inizio <= oggi() && fine->addDays(tolleranza + q.value(2).toInt()) >= oggi() &&
            !q.value(3).toBool())
            ++attesi;
    }
    // The last total line of the dump.
    const qsizetype at = dump->lastIndexOf(QStringLiteral("Totale generale: "));
    // The count groups its thousands ("1.089").
    const int trovati =
        at < 0
            ? -1
            : QStringView(*dump).mid(at + 17).split(u'\n').front().trimmed().toString().remove(u'.').toInt();
    // A dump without the total gives -1, which never matches a count.
    confronta("members in order", attesi, trovati);
}

// The attendance list of the period: each member with passages, and how many, against the run's
// admitted passages.
void AnnoCircolo::Stato::controllaFrequenza(const QDate& da, const QDate& a) {
    // The attendance list: the members with an admitted passage in the month.
    queries::riempiFrequenza(report(), db(), queries::Frequenza::ConIngressi, {da, a}, false);
    // Only members not deleted and with at least one passage in the period.
    std::map<qint64, qint64> attesi; // member's key -> admitted passages
    for (const Socio& s : soci) {
        if (s.eliminato)
            continue;
        // Passages from da to a, both included, counted in the multiset.
        const auto n = std::distance(s.ingressiAmmessi.lower_bound(da), s.ingressiAmmessi.upper_bound(a));
        if (n > 0)
            attesi[s.codice] = n;
    }
    std::map<qint64, qint64> trovati;
    QSqlQuery q =
        platform::exec(report(), QStringLiteral("SELECT CodiceCliente, NumeroIngressi FROM ReportIngressi"));
    while (q.next())
        trovati[q.value(0).toLongLong()] = q.value(1).toLongLong();
    // Both maps as a whole; the message gives only the members and passages each side holds.
    if (attesi != trovati)
        diff(QStringLiteral("members attending in the month: expected %1 with %2 entries, found %3 with %4")
                 .arg(attesi.size())
                 .arg(std::accumulate(attesi.begin(), attesi.end(), qint64{0},
                                      [](qint64 t, const auto& c) { return t + c.second; }))
                 .arg(trovati.size())
                 .arg(std::accumulate(trovati.begin(), trovati.end(), qint64{0},
                                      [](qint64 t, const auto& c) { return t + c.second; })));
}

// Each member's shifts text as stored, one row a member, against the run's; then each shift's
// enrolled count.
void AnnoCircolo::Stato::controllaIscrizioni() {
    // Each member's shifts text as the board enrolled and removed them, and each shift's count. A
    // deleted or disabled member's rows go with the member, and the shifts count the member no more.
    std::map<qint64, QString> trovati;
    QSqlQuery q = platform::exec(
        db(),
        QString::fromUtf8("SELECT IdUtente, Turni FROM \"IscrizioniAttività\" WHERE \"NumeroAttività\" = 1"));
    // A second row for one member is logged and the first kept.
    while (q.next())
        if (!trovati.emplace(q.value(0).toLongLong(), q.value(1).toString()).second)
            diff(QStringLiteral("member %1 has two enrolment rows").arg(q.value(0).toLongLong()));
    // Each expected text must be stored as is.
    for (const auto& [codice, lista] : turniSocio)
        if (trovati.count(codice) == 0 || trovati[codice] != lista)
            diff(QStringLiteral("shifts of member %1: expected %2, found %3")
                     .arg(codice)
                     .arg(lista, trovati.count(codice) ? trovati[codice] : QStringLiteral("no row")));
    // A row the run did not expect is logged.
    for (const auto& [codice, lista] : trovati)
        if (turniSocio.count(codice) == 0)
            diff(QStringLiteral("member %1 enrolled in %2 unexpectedly").arg(codice).arg(lista));
    // Only shifts created, number not 0.
    for (const TurnoCircolo& t : turni)
        if (t.numero != 0)
            confronta(
                "members enrolled in the shift", iscrittiTurno[t.numero],
                platform::scalar(db(),
                                 QString::fromUtf8("SELECT Iscritti FROM Turni WHERE \"NumeroAttività\" = 1 "
                                                   "AND NumeroTurno = ?"),
                                 {t.numero})
                    .toInt());
}

// Foresees the inactive extraction, with the year's arguments: the reference two years on, past
// every membership, recovery after 30 November and a minimum of 100 euros.
void AnnoCircolo::Stato::controllaInattivi(const QDate& riferimento, const QDate& recupero, Money minimo) {
    // A member is inactive without a payment left, or with only cash payments whose periods all
    // ended before the reference date and which, after the recovery date, add up to less than the
    // minimum. Staff and disabled members count as anyone; deleted ones are gone with their payments.
    struct Pagato {
        // qualcuno once any payment is left; soloContanti until a payment by other means.
        bool qualcuno = false, soloContanti = true;
        // The latest end of any period paid.
        QDate ultimaFine;
        // Paid after the recovery date, not on it.
        Money dopo;
    };
    std::map<qint64, Pagato> perSocio;
    for (const Versamento& v : versamenti) {
        if (v.annullato || v.visivo < 0)
            continue;
        Pagato& p = perSocio[v.visivo];
        p.qualcuno = true;
        p.soloContanti = p.soloContanti && v.contanti;
        // The latest end over every payment kept, daily entries and enrolments too.
        p.ultimaFine = std::max(p.ultimaFine, v.fine);
        if (v.data > recupero)
            p.dopo += v.importo;
    }
    std::set<qint64> attesi;
    for (const Socio& s : soci) {
        if (s.eliminato)
            continue;
        const Pagato& p = perSocio[s.visivo];
        // Inactive without any payment left, or with cash only, every period ended before the
        // reference and less than the minimum after recovery.
        if (!p.qualcuno || (p.soloContanti && p.ultimaFine < riferimento && p.dopo < minimo))
            attesi.insert(s.visivo);
    }
    // Fills sociinattivi and returns how many.
    const int estratti = queries::estraiSociInattivi(db(), {riferimento, recupero, minimo});
    std::set<qint64> trovati;
    QSqlQuery q = platform::exec(db(), QStringLiteral("SELECT codice FROM sociinattivi"));
    while (q.next())
        trovati.insert(q.value(0).toLongLong());
    confronta("inactive members", static_cast<int>(attesi.size()), estratti);
    std::vector<qint64> diversi;
    // The members on one side only; the first is logged.
    std::set_symmetric_difference(attesi.begin(), attesi.end(), trovati.begin(), trovati.end(),
                                  std::back_inserter(diversi));
    if (!diversi.empty())
        diff(QStringLiteral("inactive members differ, first member %1").arg(diversi.front()));
    // Added up over every year's end.
    conteggi.inattivi += estratti;
}

// Prints the cash sheet just built and reads its totals line: count, cash, other means and total
// against the run's sums.
void AnnoCircolo::Stato::controllaFoglioCassa(const QDate& da, const QDate& a, Money contanti, Money altri,
                                              int righe) {
    // The cash sheet as printed from the rows just built: its totals line against the run's own sums.
    const reports::StampaPeriodo stampa = reports::stampaPeriodo(
        reports::kTipoFoglioCassa, reports::RighePeriodo::Tutto, reports::DettaglioCassa::Completo);
    const std::optional<QString> dump =
        stampaModello(stampa.modello, stampa.formula, QStringLiteral("cash sheet"));
    if (!dump)
        return;
    // The last line starting "totals "; the eight characters of the newline and "totals " are
    // skipped.
    const qsizetype at = dump->lastIndexOf(QStringLiteral("\ntotals "));
    const QStringList parti =
        at < 0 ? QStringList()
               : QStringView(*dump).mid(at + 8).split(u'\n').front().toString().split(QStringLiteral(" | "));
    // "Totale: 6 pagamenti | Contanti 1.334,56 | Altri mezzi 165,60 | Importo 1.500,16"
    const auto numero = [&parti](int i, const QString& prima) -> std::optional<Money> {
        if (parti.size() != 4 || !parti[i].startsWith(prima))
            return std::nullopt;
        const QString testo = parti[i].mid(prima.size()).section(QLatin1Char(' '), 0, 0);
        return testo.isEmpty() ? Money() : Money::parse(testo);
    };
    // The count parses like an amount: "6" gives 600 cents, which read back as 6 payments.
    const auto n = numero(0, QStringLiteral("Totale: "));
    const auto c = numero(1, QStringLiteral("Contanti "));
    const auto x = numero(2, QStringLiteral("Altri mezzi "));
    const auto t = numero(3, QStringLiteral("Importo "));
    // Any part missing or malformed logs the whole line as missing.
    if (!n || !c || !x || !t) {
        diff(QStringLiteral("printed cash sheet %1 - %2 has no totals line").arg(iso(da), iso(a)));
        return;
    }
    // The count prints like an amount's units ("1.089").
    confronta("printed cash sheet, payments", righe, static_cast<int>(n->cents() / 100));
    // Cash as the run summed it.
    confrontaImporti(QStringLiteral("printed cash sheet, cash"), contanti, *c);
    // Other means here include the recharges, which print without a cash flag.
    confrontaImporti(QStringLiteral("printed cash sheet, other means"), altri, *x);
    confrontaImporti(QStringLiteral("printed cash sheet, total"), contanti + altri, *t);
}

// All transits at the entrance reader ever stored, against every passage the run sent.
void AnnoCircolo::Stato::controllaTransiti() {
    const qint64 trovati =
        platform::scalar(db(),
                         QStringLiteral("SELECT count(*) FROM Transiti WHERE PosizioneLettore = 'ingresso'"))
            .toLongLong();
    confronta("transits downloaded", static_cast<qint64>(transitiInviati), trovati);
}

// SQLite's integrity check on the main database, then no row of the tables named may belong to a
// member not in Anagrafica.
void AnnoCircolo::Stato::controllaIntegrita() {
    confronta("integrity check", QStringLiteral("ok"),
              platform::scalar(db(), QStringLiteral("PRAGMA integrity_check")).toString());
    // A deleted member leaves no payment, subscription, prepaid or enrolment row; the transits stay.
    const qint64 orfani =
        platform::scalar(
            db(), QStringLiteral("SELECT (SELECT count(*) FROM Pagamenti_1 WHERE Codice NOT IN "
                                 "(SELECT CodiceVisivo FROM Anagrafica)) + (SELECT count(*) FROM "
                                 "AbbonamentiClienti WHERE CodiceCliente NOT IN (SELECT Codice FROM "
                                 "Anagrafica)) + (SELECT count(*) FROM prepagato WHERE CodiceVisivo "
                                 "NOT IN (SELECT CodiceVisivo FROM Anagrafica)) + (SELECT count(*) FROM "
                                 "\"IscrizioniAttività\" WHERE IdUtente NOT IN (SELECT Codice FROM "
                                 "Anagrafica))"))
            .toLongLong();
    // Any orphan row in payments, subscriptions, prepaid or enrolments.
    confronta("rows of deleted members", qint64{0}, orfani);
}

} // namespace simulation
