#pragma once
// A club's days at the desk, run end to end from the folder and database the program creates on its
// first start: members come and go, pay fees, enrolments, instalments and daily entries (some in
// part, settled later), receipts are printed at once or in batches and a few annulled, prepaid cards
// are recharged, members enter at the desk and through a simulated reader, members of the course
// enrol into its weekly shifts on the board, and each month and the year end run their reports. Every
// operation goes through the commands the windows run when the operator presses their buttons; the run keeps
// its own record of what it did and, at each month's end and at the year's end, checks the program's tables
// and reports against that record to the cent. Deterministic: the same scale gives the same run.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace simulation {

struct Scala {
    QDate inizio;                 // the first desk day
    QDate fine;                   // the last day simulated (month ends and the year end inside run)
    int sociIniziali = 40;        // members enrolled in the first week
    int nuoviASettimana = 5;      // new members each later week
    int eliminatiAlMese = 1;      // members deleted each month
    int ingressiAlGiorno = 60;    // desk entries each desk day
    int transitiAlGiorno = 10;    // passages the reader keeps each day
    int pagamentiAlGiorno = 40;   // renewals and settled debts each desk day, at most
    int giornalieriAlGiorno = 3;  // daily entries paid each desk day
    int ricaricheAlGiorno = 2;    // prepaid recharges each desk day
    int iscrizioniASettimana = 4; // enrolments into shifts asked for each Wednesday
    int postiTurno = 15;          // places of each evening shift
    unsigned seme = 39;

    // About 50 members over a month, across a year's end (the test).
    static Scala mese();
    // About 3,000 members by the year's end, about 1,000 desk entries a day (the benchmark).
    static Scala anno();
};

// What the run did, by kind, for the caller to see that each kind happened.
struct Conteggi {
    int soci = 0, eliminati = 0, quote = 0, giornalieri = 0, iscrizioni = 0, rate = 0, debiti = 0,
        debitiSaldati = 0, annullati = 0, ricariche = 0, sospensioni = 0, ingressi = 0, recuperi = 0,
        scaduti = 0, oltreLimite = 0, transiti = 0, scarichi = 0, ricevuteSubito = 0, ricevuteDifferite = 0,
        lotti = 0, mesiChiusi = 0, chiusureAnno = 0, inattivi = 0, disabilitati = 0, riavvioNumerazione = 0,
        iscrizioniTurno = 0, cancellazioniTurno = 0, iscrizioniRifiutate = 0;
};

// The phases timed.
enum class Fase { Avvio, GiornoSportello, ReportMese, FineAnno };

class AnnoCircolo {
public:
    // `cartella` is the program's folder, empty at the start.
    AnnoCircolo(const Scala& scala, const QString& cartella);
    ~AnnoCircolo();

    // Called after each phase with its day and its duration in milliseconds.
    void misura(std::function<void(Fase, const QDate&, double ms)> callback);
    // Runs from the first start to the last day; false when the start failed.
    bool esegui();

    // Every difference the checks found, and every box the operator was not expecting.
    const QStringList& discrepanze() const;
    const Conteggi& conteggi() const;

private:
    struct Stato;
    std::unique_ptr<Stato> d;
};

} // namespace simulation
