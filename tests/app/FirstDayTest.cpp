// A club's first day at the desk, from the program's first start on an empty folder with default
// settings: everything the test finds was typed or chosen through the windows, as the operator does.
#include "Fixture.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "payments/FrmPagaIscrizione.h"
#include "payments/FrmPagaQuote.h"
#include "payments/FrmPagamentiRateizzati.h"
#include "payments/FrmViewPagamenti.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/Printer.h"
#include "platform/ReportControl.h"
#include "reports/Form15.h"
#include "subscriptions/FrmAbbonamenti.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

using platform::Answer;

namespace {

QString t(const char* text) {
    return QString::fromUtf8(text);
}

class FirstDayTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        app::setEndProgramHandler([](int) {});
        // What the run command puts in the folder before the first start: the templates.
        const QDir templates(QStringLiteral(TEMPLATES_DIR));
        for (const QString& file : templates.entryList(QDir::Files))
            QFile::copy(templates.filePath(file), path(file));
        platform::setPrintDevice(&printer);
        platform::ReportControl::setPreviewObserver(
            [this](QPrintPreviewDialog* preview) { previews.push_back(preview); });
    }
    void TearDown() override {
        platform::ReportControl::setPreviewObserver(nullptr);
        platform::setPrintDevice(nullptr);
        Fixture::TearDown();
        app::setEndProgramHandler(nullptr);
        app::releaseSingleStart();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
        common::resetImpostazioniProgramma();
    }

    // The operator's click: pressed and released on the window at the control's centre, so it
    // reaches whatever is on top there.
    static void clickAt(QWidget* control, QPoint at) {
        ASSERT_NE(control, nullptr);
        QWidget* top = control->window();
        ASSERT_TRUE(top->isVisible()) << top->objectName().toStdString();
        QWindow* window = top->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint p = control->mapTo(top, at);
        QTest::mousePress(window, Qt::LeftButton, {}, p);
        QTest::mouseRelease(window, Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    static void click(QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
        ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        clickAt(control, control->rect().center());
    }
    static QWidget* in(QWidget* w, const char* name) {
        QWidget* c = w ? w->findChild<QWidget*>(t(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void press(QWidget* w, const char* button) { click(in(w, button)); }
    // Typed key by key, as the boxes' filters see it.
    static void type(QWidget* w, const char* box, const QString& text) {
        auto* b = qobject_cast<QLineEdit*>(in(w, box));
        ASSERT_NE(b, nullptr) << box;
        ASSERT_TRUE(b->isVisible()) << box;
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Delete);
        QTest::keyClicks(b, text);
    }
    static void choose(QWidget* w, const char* combo, const QString& text) {
        auto* c = qobject_cast<QComboBox*>(in(w, combo));
        ASSERT_NE(c, nullptr) << combo;
        choose(w, combo, c->findText(text));
    }
    static void choose(QWidget* w, const char* combo, int i) {
        auto* c = qobject_cast<QComboBox*>(in(w, combo));
        ASSERT_NE(c, nullptr) << combo;
        ASSERT_TRUE(c->isVisible()) << combo;
        ASSERT_GE(i, 0) << combo;
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // An entry of the card's menus, reached from the bar through each menu that holds it.
    void menu(const char* name) {
        auto* bar = card->findChild<QMenuBar*>();
        QAction* entry = bar->findChild<QAction*>(t(name));
        ASSERT_NE(entry, nullptr) << name;
        std::vector<QMenu*> chain;
        for (QObject* p = entry->parent(); qobject_cast<QMenu*>(p); p = p->parent())
            chain.insert(chain.begin(), static_cast<QMenu*>(p));
        if (chain.empty()) { // an entry of the bar itself
            clickAt(bar, bar->actionGeometry(entry).center());
            return;
        }
        clickAt(bar, bar->actionGeometry(chain.front()->menuAction()).center());
        for (size_t i = 1; i < chain.size(); ++i)
            clickAt(chain[i - 1], chain[i - 1]->actionGeometry(chain[i]->menuAction()).center());
        clickAt(chain.back(), chain.back()->actionGeometry(entry).center());
    }
    static QWidget* window(const char* name) { return platform::Forms::find(t(name)); }
    static bool closed(const char* name) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !platform::Forms::isLoaded(t(name));
    }
    static QVariant value(const QString& sql, const QVariantList& params = {}) {
        return platform::scalar(common::mainDatabase(), sql, params);
    }
    static QStringList column(const QString& sql) {
        QStringList out;
        QSqlQuery q = platform::exec(common::mainDatabase(), sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    platform::RecordingPrintDevice printer;
    std::vector<QPrintPreviewDialog*> previews;
    members::FrmSchedeUtenti* card = nullptr;
};

} // namespace

TEST_F(FirstDayTest, AFreshInstallThroughItsFirstDayAtTheDesk) {
    // The first start: nothing asked, the receipt numbering ready.
    auto* main = platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName);
    ASSERT_NE(main, nullptr);
    platform::Forms::show(app::FrmTrelossa::kName);
    main->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("RidevoRereruza.mdb"))));
    // The splash ends by opening the members' card.
    for (int i = 0; i < 115 && !platform::Forms::isLoaded(QStringLiteral("FrmSchedeUtenti")); ++i)
        main->splashTick();
    card = platform::Forms::find<members::FrmSchedeUtenti>(QStringLiteral("FrmSchedeUtenti"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());

    // A new member.
    press(card, "CmdIscrizione");
    type(card, "TxtCognome", t("Bianchi"));
    type(card, "TxtNome", t("Laura"));
    type(card, "TxtDataNascita", t("12/04/1990"));
    type(card, "Text1", t("BNCLRA90D52H501Q"));
    type(card, "TxtIndirizzo", t("Via Roma 1"));
    type(card, "TxtCap", t("00100"));
    type(card, "TxtCitta", t("Roma"));
    press(card, "CmdSalvaNuovo");
    ASSERT_EQ(value("SELECT COUNT(*) FROM Anagrafica").toInt(), 1);
    const qint64 member = value("SELECT Codice FROM Anagrafica").toLongLong();
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(), t("Bianchi"));

    // Two subscription types: monthly fees, and a course paid in instalments.
    menu("abbonamenti");
    QWidget* types = window("FrmAbbonamenti");
    ASSERT_NE(types, nullptr);
    press(types, "Command1"); // "Nuovo"
    type(types, "Text1", t("Sala pesi"));
    auto* instalments = static_cast<QCheckBox*>(in(types, "ChkPagamentoRateale"));
    ASSERT_TRUE(instalments->isChecked()); // as the window opens
    click(instalments);
    type(types, "TxtQuotaMensile", t("40"));
    press(types, "Command3"); // "Salva"
    press(types, "Command1");
    type(types, "Text1", t("Corso nuoto"));
    click(instalments);
    ASSERT_TRUE(instalments->isChecked());
    choose(types, "CmbDurataAbbonamento", 11); // twelve months
    choose(types, "CmbNumeroRate", t("3"));
    choose(types, "CmbCadenzaRate", 3); // every four months
    type(types, "TxtQuotaTotale", t("300,00"));
    type(types, "TxtPrimaRata", t("100,00"));
    press(types, "Command3");
    ASSERT_EQ(column("SELECT NomeAbbonamento FROM Abbonamenti ORDER BY NomeAbbonamento"),
              (QStringList{"Corso nuoto", "Sala pesi"}));
    press(types, "Command2"); // "Esci"
    ASSERT_TRUE(closed("FrmAbbonamenti"));
    ASSERT_TRUE(card->isEnabled());

    // The member takes both.
    press(card, "CmdMostraAbbonamenti");
    choose(card, "CmbNomeAbbonamento", t("Sala pesi"));
    press(card, "CmdConfermaSceltaAbbonamento");
    press(card, "CmdScegliAbbonamento");
    choose(card, "CmbNomeAbbonamento", t("Corso nuoto"));
    press(card, "CmdConfermaSceltaAbbonamento");
    ASSERT_EQ(value("SELECT COUNT(*) FROM AbbonamentiClienti WHERE CodiceCliente = ?", {member}).toInt(), 2);

    // The monthly fee of "Sala pesi", its receipt printed: every item at its place, numbered 1/2024.
    auto* tabs = card->findChild<QTabBar*>(QStringLiteral("TabAbbonamenti"));
    ASSERT_NE(tabs, nullptr);
    const auto tab = [&](const char* caption) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == t(caption))
                clickAt(tabs, tabs->tabRect(i).center());
    };
    tab("Sala pesi");
    press(card, "CmdPagaQuota");
    QWidget* fee = window("FrmPagaQuote");
    ASSERT_NE(fee, nullptr);
    choose(fee, "CmbTipoQuota", t("mensile"));
    dialogs.expectMessage(t("Stampare ricevuta ?"), Answer::Yes)
        .expectMessage(t("I dati sono stati salvati. Ricevuta in stampa."));
    press(fee, "Command2"); // "Salva"
    EXPECT_TRUE(closed("FrmPagaQuote"));
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(platform::RecordingPrintDevice::dump(printer.pages[0]).toStdString(),
              t("20.00 20.00 RICEVUTA\n"
                "140.00 28.00 15/03/2024\n"
                "140.00 20.00 1/2024\n"
                "20.00 42.00 Bianchi Laura\n"
                "20.00 46.23 CF BNCLRA90D52H501Q\n"
                "20.00 54.70 Via Roma 1\n"
                "20.00 58.93 00100 Roma\n"
                "20.00 75.00 Sala pesi\n"
                "20.00 79.23 mensile\n"
                "20.00 100.40        ESENTE IVA\n"
                "20.00 104.63    Art. 10 DPR 633/72)\n"
                "160.00 75.00 40,00\n"
                "160.00 85.00 40,00\n"
                "160.00 95.00 0,00\n"
                "160.00 105.00 40,00\n")
                  .toStdString());
    EXPECT_EQ(value("SELECT numeroricevuta FROM Pagamenti_1 ORDER BY Id DESC LIMIT 1").toString(),
              t("1/2024"));

    // The enrolment fee.
    menu("mnuPagaIscrizione");
    QWidget* enrolment = window("FrmPagaIscrizione");
    ASSERT_NE(enrolment, nullptr);
    type(enrolment, "TxtImporto", t("25"));
    dialogs.expectMessage(t("Stampare ricevuta ?"), Answer::Yes)
        .expectMessage(t("I dati sono stati salvati. Ricevuta in stampa."));
    press(enrolment, "Command2");
    EXPECT_TRUE(closed("FrmPagaIscrizione"));

    // The first instalment of the course.
    tab("Corso nuoto");
    press(card, "CmdPagaQuota");
    QWidget* instalment = window("FrmPagamentiRateizzati");
    ASSERT_NE(instalment, nullptr);
    dialogs.expectMessage(t("Stampare ricevuta ?"), Answer::Yes)
        .expectMessage(t("I dati sono stati salvati. Ricevuta in stampa."));
    press(instalment, "CmdRegistraPagamento");
    EXPECT_TRUE(closed("FrmPagamentiRateizzati"));

    // A daily entry paid at the desk, and the member's entry.
    tab("Sala pesi");
    press(card, "CmdPagaQuota");
    fee = window("FrmPagaQuote");
    ASSERT_NE(fee, nullptr);
    choose(fee, "CmbTipoQuota", t("ingresso giornaliero"));
    type(fee, "TxtImporto", t("8"));
    dialogs.expectMessage(t("Stampare ricevuta ?"), Answer::No)
        .expectMessage(t("Preparare ricevuta  per stampa successiva?"), Answer::No)
        .expectMessage(t("I dati sono stati salvati. Ricevuta non prodotta e non stampata."));
    press(fee, "Command2");
    EXPECT_TRUE(closed("FrmPagaQuote"));
    dialogs.expectMessage(t("Ingresso per recupero? (registrato solo nello storico)"), Answer::No);
    press(card, "CmdRegitraIngresso");
    EXPECT_EQ(value("SELECT Cognome FROM Transiti").toString(), t("Bianchi"));

    EXPECT_EQ(column("SELECT numeroricevuta FROM Pagamenti_1 ORDER BY Id"),
              (QStringList{"1/2024", "2/2024", "3/2024", ""}));
    EXPECT_EQ(printer.pages.size(), 3u);

    // The member's payments.
    menu("v_incassi");
    QWidget* view = window("FrmViewPagamenti");
    ASSERT_NE(view, nullptr);
    press(view, "Command1");
    EXPECT_TRUE(closed("FrmViewPagamenti"));

    // The day's payments in a period report, previewed and written to PDF.
    menu("clienti_periodo");
    QWidget* period = window("Form15");
    ASSERT_NE(period, nullptr);
    type(period, "MaskEdBox1", t("15/03/2024"));
    type(period, "MaskEdBox2", t("15/03/2024"));
    press(period, "Command1");
    EXPECT_TRUE(closed("Form15"));
    ASSERT_EQ(previews.size(), 1u);
    QPrintPreviewDialog* preview = previews.front();
    EXPECT_TRUE(preview->isVisible());
    const QString pdf = path(QStringLiteral("periodo.pdf"));
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(pdf);
    preview->findChild<QPrintPreviewWidget*>()->print();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(card->Report1().lastDump().contains(t("Bianchi")))
        << card->Report1().lastDump().toStdString();
    preview->close();
}
