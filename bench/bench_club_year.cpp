// A club's year, run end to end from the program's first start on an empty folder: about 3,000
// members by the year's end, about 1,000 desk entries each desk day, the payments, receipts,
// downloads, month reports and the year's end, with every check of the run (the test suite runs the
// same simulation over one month). Prints the time of each desk day, each month's reports and the
// year's end, the checks that failed, and the peak memory (VmHWM).
//
//   bench_club_year [--days N] [--entries N] [--members N] [--first N] [--transits N]
// --days cuts the run short (from 2 January), for a quick look.
#include "ClubYear.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

QByteArray picco() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("VmHWM:"))
            return riga.mid(6).trimmed();
    return "?";
}

struct Tempi {
    std::vector<double> ms;
    void stampa(const char* nome) const {
        if (ms.empty())
            return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        double totale = 0;
        for (double m : s)
            totale += m;
        std::printf("%-20s %5zu  mean %9.1f ms  median %9.1f ms  max %9.1f ms  total %8.1f s\n", nome,
                    s.size(), totale / static_cast<double>(s.size()), s[s.size() / 2], s.back(),
                    totale / 1000);
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    simulation::Scala scala = simulation::Scala::anno();
    for (int i = 1; i + 1 < argc; i += 2) {
        const int n = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--days") == 0)
            scala.fine = scala.inizio.addDays(n - 1);
        else if (std::strcmp(argv[i], "--entries") == 0)
            scala.ingressiAlGiorno = n;
        else if (std::strcmp(argv[i], "--members") == 0)
            scala.nuoviASettimana = n;
        else if (std::strcmp(argv[i], "--first") == 0)
            scala.sociIniziali = n;
        else if (std::strcmp(argv[i], "--transits") == 0)
            scala.transitiAlGiorno = n;
    }
    QTemporaryDir cartella;
    std::map<simulation::Fase, Tempi> tempi;
    simulation::AnnoCircolo anno(scala, cartella.path());
    anno.misura([&tempi](simulation::Fase fase, const QDate& giorno, double ms) {
        tempi[fase].ms.push_back(ms);
        if (fase != simulation::Fase::GiornoSportello)
            std::printf("%s %s: %.1f ms\n", qPrintable(giorno.toString(Qt::ISODate)),
                        fase == simulation::Fase::ReportMese ? "month's reports and checks"
                        : fase == simulation::Fase::FineAnno ? "year's end"
                                                             : "first start",
                        ms);
        else if (giorno.day() == 15 || qEnvironmentVariableIsSet("CLUB_EVERY_DAY"))
            std::printf("%s desk day: %.1f ms\n", qPrintable(giorno.toString(Qt::ISODate)), ms);
        std::fflush(stdout);
    });
    if (!anno.esegui()) {
        std::printf("the run did not start\n");
        return 1;
    }
    tempi[simulation::Fase::GiornoSportello].stampa("desk day");
    tempi[simulation::Fase::ReportMese].stampa("month's reports");
    tempi[simulation::Fase::FineAnno].stampa("year's end");
    const simulation::Conteggi& c = anno.conteggi();
    std::printf(
        "members %d (deleted %d), fees %d, daily %d, enrolments %d, instalments %d, debts %d/%d settled, "
        "annulled %d, recharges %d, desk entries %d, transits %d, receipts at once %d, deferred %d, "
        "shift enrolments %d (removed %d, refused %d), inactive %d, disabled %d\n",
        c.soci, c.eliminati, c.quote, c.giornalieri, c.iscrizioni, c.rate, c.debiti, c.debitiSaldati,
        c.annullati, c.ricariche, c.ingressi, c.transiti, c.ricevuteSubito, c.ricevuteDifferite,
        c.iscrizioniTurno, c.cancellazioniTurno, c.iscrizioniRifiutate, c.inattivi, c.disabilitati);
    std::printf("peak memory (VmHWM): %s\n", picco().constData());
    const QStringList& d = anno.discrepanze();
    std::printf("discrepancies: %lld\n", static_cast<long long>(d.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(d.size(), 200); ++i)
        std::printf("  %s\n", qPrintable(d[i]));
    return d.isEmpty() ? 0 : 2;
}
