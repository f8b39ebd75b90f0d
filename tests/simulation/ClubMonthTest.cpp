// A month at a small club, from the program's first start on an empty folder, across the year's
// end: every kind of desk operation at least once, and every check of the run holding.
#include "ClubYear.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ClubMonthTest, AMonthAcrossTheYearsEndReconcilesToTheCent) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const simulation::Scala scala = simulation::Scala::mese();
    simulation::Conteggi c;
    QStringList discrepanze;
    {
        simulation::AnnoCircolo anno(scala, cartella.path());
        ASSERT_TRUE(anno.esegui());
        c = anno.conteggi();
        discrepanze = anno.discrepanze();
    }
    EXPECT_TRUE(discrepanze.isEmpty()) << discrepanze.join(QLatin1Char('\n')).toStdString();

    // Each kind of operation happened.
    const std::pair<const char*, int> fatti[] = {
        {"members", c.soci},
        {"deletions", c.eliminati},
        {"fees", c.quote},
        {"daily entries", c.giornalieri},
        {"enrolments", c.iscrizioni},
        {"instalments", c.rate},
        {"debts", c.debiti},
        {"debts settled", c.debitiSaldati},
        {"annulments", c.annullati},
        {"recharges", c.ricariche},
        {"suspensions", c.sospensioni},
        {"desk entries", c.ingressi},
        {"recovery entries", c.recuperi},
        {"entries after the end", c.scaduti},
        {"entries beyond the allowance", c.oltreLimite},
        {"transits", c.transiti},
        {"downloads", c.scarichi},
        {"receipts printed at once", c.ricevuteSubito},
        {"receipts deferred", c.ricevuteDifferite},
        {"batches", c.lotti},
        {"months closed", c.mesiChiusi},
        {"year ends", c.chiusureAnno},
        {"members disabled", c.disabilitati},
        {"inactive members", c.inattivi},
        {"receipt numbering restarted", c.riavvioNumerazione},
        {"enrolments into shifts", c.iscrizioniTurno},
        {"removals from shifts", c.cancellazioniTurno},
        {"enrolments refused", c.iscrizioniRifiutate},
    };
    for (const auto& [cosa, quanti] : fatti)
        EXPECT_GT(quanti, 0) << cosa;
    EXPECT_GE(c.soci, 45);
    EXPECT_LE(c.soci, 60);
}
