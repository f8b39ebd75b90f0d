// A club's first day at the desk, from the program's first start on an empty folder with default
// settings: everything the test finds was typed or chosen through the windows, as the operator does.
#include "FreshInstall.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Printer.h"
#include "platform/ReportControl.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSqlQuery>
#include <QTabBar>

using platform::Answer;

namespace {

QString t(const char* text) {
    return QString::fromUtf8(text);
}

class FirstDayTest : public FreshInstall {
protected:
    void SetUp() override {
        FreshInstall::SetUp();
        platform::setPrintDevice(&printer);
        platform::ReportControl::setPreviewObserver(
            [this](QPrintPreviewDialog* preview) { previews.push_back(preview); });
    }
    void TearDown() override {
        platform::ReportControl::setPreviewObserver(nullptr);
        platform::setPrintDevice(nullptr);
        FreshInstall::TearDown();
    }

    platform::RecordingPrintDevice printer;
    std::vector<QPrintPreviewDialog*> previews;
};

} // namespace

TEST_F(FirstDayTest, AFreshInstallThroughItsFirstDayAtTheDesk) {
    // The first start: nothing asked, the receipt numbering ready.
    start();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("RidevoRereruza.mdb"))));

    // A new member.
    const qint64 member = newMember();
    ASSERT_EQ(value("SELECT COUNT(*) FROM Anagrafica").toInt(), 1);
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(), t("Bianchi"));

    // Two subscription types: monthly fees, and a course paid in instalments.
    newMonthlyType(t("Sala pesi"), t("40"));
    menu("abbonamenti");
    QWidget* types = window("FrmAbbonamenti");
    ASSERT_NE(types, nullptr);
    press(types, "Command1"); // "Nuovo"
    type(types, "Text1", t("Corso nuoto"));
    // The window shows "Sala pesi", and a new type keeps its tick box: ticked for instalments.
    auto* instalments = static_cast<QCheckBox*>(in(types, "ChkPagamentoRateale"));
    ASSERT_FALSE(instalments->isChecked());
    click(instalments);
    choose(types, "CmbDurataAbbonamento", 11); // twelve months
    choose(types, "CmbNumeroRate", t("3"));
    choose(types, "CmbCadenzaRate", 3); // every four months
    type(types, "TxtQuotaTotale", t("300,00"));
    type(types, "TxtPrimaRata", t("100,00"));
    press(types, "Command3"); // "Salva"
    ASSERT_EQ(column("SELECT NomeAbbonamento || ' ' || quotarateizzata FROM Abbonamenti ORDER BY 1"),
              (QStringList{"Corso nuoto 1", "Sala pesi 0"}));
    press(types, "Command2"); // "Esci"
    ASSERT_TRUE(closed("FrmAbbonamenti"));
    ASSERT_TRUE(card->isEnabled());

    // The member takes both.
    subscribe(t("Sala pesi"));
    subscribe(t("Corso nuoto"));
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
    // A payment dialog saved, the receipt printed at once.
    const auto savedWithReceipt = [this](const char* dialog, const char* save) {
        dialogs.expectMessage(t("Stampare ricevuta ?"), Answer::Yes)
            .expectMessage(t("I dati sono stati salvati. Ricevuta in stampa."));
        press(window(dialog), save);
        EXPECT_TRUE(closed(dialog));
    };
    QWidget* fee = window("FrmPagaQuote");
    ASSERT_NE(fee, nullptr);
    choose(fee, "CmbTipoQuota", t("mensile"));
    savedWithReceipt("FrmPagaQuote", "Command2"); // "Salva"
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
    savedWithReceipt("FrmPagaIscrizione", "Command2");

    // The first instalment of the course.
    tab("Corso nuoto");
    press(card, "CmdPagaQuota");
    ASSERT_NE(window("FrmPagamentiRateizzati"), nullptr);
    savedWithReceipt("FrmPagamentiRateizzati", "CmdRegistraPagamento");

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
    EXPECT_EQ(static_cast<QLineEdit*>(in(view, "Text1"))->text(), t("Bianchi"));
    EXPECT_FALSE(card->isEnabled());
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
