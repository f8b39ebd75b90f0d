// A transit download whose process is killed (kill -9) while the reader is still sending: every
// passage the reader was asked past, and so may have let go, is in the database the next start
// opens. The test runs itself again as the process to kill: with RIDEVO_SCARICO_FIGLIO set (the
// database and the line) it is that process and runs the program's download.
//
// By hand: RIDEVO_UCCISIONI=<rounds> kills it at random moments that many times and prints the
// figures (RIDEVO_UCCISIONI_MS, default 2000, bounds the moment after the first "S").
#include "ReadersFixture.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/SerialLine.h"
#include "readers/ScaricoTransiti.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <iostream>
#include <random>

using R = LettoriSimulati;

namespace {

const char* const kFiglio = "RIDEVO_SCARICO_FIGLIO";
const QByteArray kScarica = "01000001S";

class ScaricoInterrottoTest : public ReadersFixture {
protected:
    struct Giro {
        int inviati = 0;      // passages the reader sent
        int chiesti = 0;      // passages the reader was asked past
        int salvati = 0;      // rows in the database afterwards
        bool inOrdine = true; // the rows are the first passages sent, in order
        bool integro = true;
    };

    // Passage i as the reader sends it: badge i % 1000, minute i / 1000, 07/03 at 08.
    static R::Risposta passaggio(int i) {
        const QByteArray dati = QByteArray::number(i % 1000).rightJustified(3, '0') + "08" +
                                QByteArray::number(i / 1000 % 60).rightJustified(2, '0') + "0703" + "00";
        return {R::Risposta::Forma::Intera, 'Z', dati, 1, 0, {}};
    }
    static QString riga(int i) {
        return QStringLiteral("0%1|08:%2")
            .arg(i % 1000, 3, 10, QLatin1Char('0'))
            .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'));
    }
    int richieste() const {
        const auto p = peer->payloads();
        return static_cast<int>(std::count(p.begin(), p.end(), kScarica));
    }

    // One round: a reader with `passaggi` passages, a process downloading them, killed once the
    // download has run `attendi`.
    Giro giro(int numero, int passaggi, const std::function<void()>& attendi) {
        peer.reset(); // a fresh line each round: nothing half-sent by the killed process stays on it
        // The program is another process: the reader answers on a thread of its own.
        peer = std::make_unique<LettoriSimulati>(kPort, SerialPeer::Serving::OwnThread);
        peer->aggiungiLettore("01", "000001");
        std::vector<R::Risposta> risposte;
        for (int i = 0; i < passaggi; ++i)
            risposte.push_back(passaggio(i));
        peer->copione(kScarica, std::move(risposte));
        peer->sempre(kScarica, R::stato('F'));

        const QString file = path(QStringLiteral("giro%1.mdb").arg(numero));
        QProcess figlio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFiglio),
                   file + QLatin1Char('\n') + platform::SerialLine::deviceForPort(kPort));
        figlio.setProcessEnvironment(env);
        figlio.setStandardOutputFile(QProcess::nullDevice());
        figlio.setStandardErrorFile(QProcess::nullDevice());
        figlio.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=ScaricoInterrottoTest.*")});
        Giro g;
        if (!figlio.waitForStarted()) {
            ADD_FAILURE() << "the downloading process did not start";
            return g;
        }
        QElapsedTimer attesa;
        attesa.start();
        while (richieste() == 0 && attesa.elapsed() < 60000)
            QThread::msleep(10);
        attendi();
        figlio.kill();
        figlio.waitForFinished();

        const int s = richieste();
        g.inviati = std::min(s, passaggi);
        g.chiesti = std::max(0, std::min(s - 1, passaggi));
        {
            // Read-write, as the next start opens it: a journal left by the kill is rolled back.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verifica"));
            d.setDatabaseName(file);
            if (d.open()) {
                g.integro = platform::scalar(d, QStringLiteral("PRAGMA integrity_check")).toString() ==
                            QLatin1String("ok");
                QSqlQuery q = platform::exec(
                    d, QStringLiteral("SELECT NumeroBadge, Ora FROM Transiti ORDER BY indice"));
                while (q.next()) {
                    const QString r = q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
                    if (g.salvati >= g.inviati || r != riga(g.salvati))
                        g.inOrdine = false;
                    ++g.salvati;
                }
            }
            // A process killed before it made the file leaves none: nothing was received then.
        }
        QSqlDatabase::removeDatabase(QStringLiteral("verifica"));
        return g;
    }
};

} // namespace

TEST_F(ScaricoInterrottoTest, TheRowsOfADownloadCutShortAreKept) {
    if (const QString spec = qEnvironmentVariable(kFiglio); !spec.isEmpty()) {
        // The process to kill: the program's download on the line and database it was given.
        const QStringList parti = spec.split(QLatin1Char('\n'));
        platform::SerialLine::mapPort(kPort, parti.value(1));
        platform::openDatabase(QString::fromLatin1(common::kMainConnection), parti.value(0),
                               common::mainMigrations());
        lettore(1, "01", "000001", "ingresso");
        // The reader always answers, from the other process's thread: a long wait costs nothing.
        readers::statoLettori().tempi.primaRisposta = 60000;
        fixedClock->set(QDateTime(QDate(2026, 3, 7), QTime(12, 0)));
        ASSERT_FALSE(readers::apriBus(kPort).has_value());
        readers::ScaricaTransiti(impianto(), {1});
        return;
    }

    const int giri = qEnvironmentVariableIntValue("RIDEVO_UCCISIONI");
    if (giri <= 0) {
        // Killed once the reader has been asked past 20 passages (after a minute it is killed
        // anyway, so that a download that stops fails the test).
        const Giro g = giro(0, 200, [this] {
            QElapsedTimer attesa;
            attesa.start();
            while (richieste() <= 20 && attesa.elapsed() < 60000)
                QThread::msleep(1);
        });
        EXPECT_GE(g.chiesti, 20);
        EXPECT_GE(g.salvati, g.chiesti);
        EXPECT_LE(g.salvati, g.inviati);
        EXPECT_TRUE(g.inOrdine);
        EXPECT_TRUE(g.integro);
        return;
    }

    const int finestra = qEnvironmentVariableIsSet("RIDEVO_UCCISIONI_MS")
                             ? qEnvironmentVariableIntValue("RIDEVO_UCCISIONI_MS")
                             : 2000;
    std::mt19937 caso(std::random_device{}());
    std::uniform_int_distribution<int> momento(0, finestra);
    Giro totale;
    int persi = 0;
    for (int n = 0; n < giri; ++n) {
        const int ms = momento(caso);
        const Giro g = giro(n, 20000, [ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
        totale.inviati += g.inviati;
        totale.chiesti += g.chiesti;
        totale.salvati += g.salvati;
        persi += std::max(0, g.chiesti - g.salvati);
        EXPECT_GE(g.salvati, g.chiesti) << "round " << n << " killed after " << ms << " ms";
        EXPECT_LE(g.salvati, g.inviati) << "round " << n;
        EXPECT_TRUE(g.inOrdine) << "round " << n;
        EXPECT_TRUE(g.integro) << "round " << n;
        std::cout << "round " << n << ": killed after " << ms << " ms, sent " << g.inviati << ", asked past "
                  << g.chiesti << ", stored " << g.salvati << std::endl;
    }
    std::cout << "rounds " << giri << ", passages sent " << totale.inviati << ", asked past (received) "
              << totale.chiesti << ", stored " << totale.salvati << ", lost " << persi << std::endl;
}
