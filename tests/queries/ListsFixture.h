#pragma once
// The members' card on a register built by each test, with the templates in the program's folder
// and the card's report control writing a PDF file, so a list is checked by what it printed.
#include "Fixture.h"
#include "Rows.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "queries/RicercaSoci.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QWidget>

class ListsFixture : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        auto& s = common::ImpostazioniProgramma;
        s.PercorsoDBPrincipale = path(QStringLiteral("RidevoRereruza.mdb"));
        s.PercorsoDBReport = path(QStringLiteral("ReportsRidevoRereruza.mdb"));
        s.GiorniTolleranza = 3;
        platform::openDatabase(QLatin1String(common::kMainConnection), s.PercorsoDBPrincipale,
                               common::mainMigrations());
        platform::openDatabase(QLatin1String(common::kReportsConnection), s.PercorsoDBReport,
                               common::reportsMigrations());
        const QDir templates(QStringLiteral(TEMPLATES_DIR));
        for (const QString& file : templates.entryList(QDir::Files))
            QFile::copy(templates.filePath(file), path(file));
    }
    void TearDown() override {
        Fixture::TearDown();
        platform::closeDatabase(QLatin1String(common::kMainConnection));
        platform::closeDatabase(QLatin1String(common::kReportsConnection));
    }

    static QSqlDatabase main() { return QSqlDatabase::database(QLatin1String(common::kMainConnection)); }
    static QSqlDatabase reports() {
        return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
    }

    qint64 member(const QString& cognome, const QString& nome, bool abilitato = true,
                  const QVariantMap& more = {}) {
        QVariantMap row = more;
        row[QStringLiteral("CodiceVisivo")] = ++m_visible;
        row[QStringLiteral("Cognome")] = cognome;
        row[QStringLiteral("Nome")] = nome;
        row[QStringLiteral("Abilitato")] = abilitato ? 1 : 0;
        row[QStringLiteral("NumeroBadge")] = QStringLiteral("%1").arg(m_visible, 4, 10, QLatin1Char('0'));
        return testsupport::insertRow(main(), QStringLiteral("Anagrafica"), row);
    }
    // A subscription of the member; dates ISO, a null end when `fine` is empty.
    void subscription(qint64 codice, const QString& nome, const QString& inizio, const QString& fine,
                      const QVariantMap& more = {}) {
        QVariantMap row = more;
        row[QStringLiteral("CodiceCliente")] = codice;
        row[QStringLiteral("NomeAbbonamento")] = nome;
        row[QStringLiteral("DataInizioAbbonamento")] = inizio;
        row[QStringLiteral("DataFineAbbonamento")] = fine.isEmpty() ? QVariant() : QVariant(fine);
        testsupport::insertRow(main(), QStringLiteral("AbbonamentiClienti"), row);
    }
    void subscriptionType(const QString& nome) {
        testsupport::insertRow(main(), QStringLiteral("Abbonamenti"),
                               {{QStringLiteral("NomeAbbonamento"), nome}});
    }

    void openCard() {
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        card->activate();
        card->Report1().setPdfOutput(path(QStringLiteral("report.pdf")));
    }

    // The work table's rows as "Cognome Nome | NomeAbbonamento | gruppoabbonamento", in stored order.
    static QStringList workRows() {
        QStringList out;
        QSqlQuery q = platform::exec(
            reports(), QStringLiteral("SELECT Cognome, Nome, NomeAbbonamento, gruppoabbonamento "
                                      "FROM anagrafica_ricerca ORDER BY rowid"));
        while (q.next())
            out << QStringLiteral("%1 %2 | %3 | %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    }

    // Kept when REPORT_PDF_DIR is set, to look at a list as printed.
    void keepPdf(const QString& name) const {
        const QString dir = qEnvironmentVariable("REPORT_PDF_DIR");
        if (!dir.isEmpty()) {
            QFile::remove(QDir(dir).filePath(name + QStringLiteral(".pdf")));
            QFile::copy(path(QStringLiteral("report.pdf")),
                        QDir(dir).filePath(name + QStringLiteral(".pdf")));
        }
    }
    // Saved when SCREENSHOT_DIR is set (a run under Xvfb), to look at a window as drawn.
    static void screenshot(QWidget* w, const QString& name) {
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    members::FrmSchedeUtenti* card = nullptr;
    int m_visible = 0;
};
