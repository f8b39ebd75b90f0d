// The payment windows while another process holds the register, as another desk's long write holds
// it: a window that cannot read what it would show does not open, saying so; an operation in an open
// window is told not done, once, and leaves the window as it was. Once the other process lets go, the
// same operation works.
#include "HeldLock.h"
#include "HeldRegister.h"
#include "PaymentsFixture.h"
#include "Rows.h"
#include "common/ProgramContext.h"
#include "common/Settings.h"
#include "members/CardMenuBar.h"
#include "members/FrmSchedeUtenti.h"
#include "payments/ConsegnaRicevuta.h"
#include "payments/FrmPagaIscrizione.h"
#include "payments/FrmPagaQuote.h"
#include "payments/FrmPagamentiRateizzati.h"
#include "payments/FrmViewPagamenti.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <optional>

using members::FrmSchedeUtenti;
using platform::Answer;

namespace {

// What the operator sees of a window: its boxes, lists, buttons, frames and grid.
QString face(const QWidget* w) {
    QStringList f;
    for (const QLineEdit* b : w->findChildren<QLineEdit*>())
        f << b->objectName() + u'=' + b->text();
    for (const QComboBox* c : w->findChildren<QComboBox*>())
        f << c->objectName() + u'=' + c->currentText();
    for (const QRadioButton* o : w->findChildren<QRadioButton*>())
        f << o->objectName() + (o->isChecked() ? u'+' : u'-');
    for (const QPushButton* b : w->findChildren<QPushButton*>())
        f << b->objectName() + u' ' + b->text() + (b->isVisibleTo(w) ? QStringLiteral(" shown") : QString()) +
                 (b->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    for (const QGroupBox* g : w->findChildren<QGroupBox*>())
        f << g->objectName() + u' ' + g->title() + (g->isVisibleTo(w) ? QStringLiteral(" shown") : QString());
    for (const QTableWidget* t : w->findChildren<QTableWidget*>()) {
        f << QStringLiteral("%1 at %2").arg(t->objectName()).arg(t->currentRow());
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                f << (t->item(r, c) ? t->item(r, c)->text() : QString());
    }
    f << QStringLiteral("enabled %1").arg(w->isEnabled());
    return f.join(u'\n');
}

// The rows of the table below act through the fixture, hence its public members.
class HeldRegisterPaymentsTest : public PaymentsFixture {
public:
    using PaymentsFixture::count;
    using PaymentsFixture::dialogs;
    using PaymentsFixture::printer;

    void SetUp() override {
        PaymentsFixture::SetUp();
        common::programma().ImpostazioniProgramma.Stamparicevuta = common::RicevutaMai;
        common::programma().ImpostazioniProgramma.Prepararicevuta = common::RicevutaMai;
        socio = addMember();
        addSubscription(socio);
        setLayout({{"TipoDocumento_x", 12}});
        // Paid in instalments, shown on the panel's second tab.
        addSubscription(socio, {{"NomeAbbonamento", "Zumba"},
                                {"codiceabbonamento", 8},
                                {"quotarateizzata", 1},
                                {"Numerorate", 4},
                                {"primarata", 30.0},
                                {"quotatotale", 100.0},
                                {"cadenzarate", 2},
                                {"durataabbonamento", 12}});
        // The season 2009-2010 of the clock: two fees and the enrolment, with their receipts.
        int ricevuta = 0;
        for (const auto& [data, rata, tipo, importo] :
             {std::tuple{"2009-10-05", "ottobre", "mensile", 50.0},
              std::tuple{"2010-01-07", "gennaio", "mensile", 50.0},
              std::tuple{"2009-09-15", "Iscrizione", "Iscrizione", 25.0}})
            addReceiptPayment({{"Data", data},
                               {"rata", rata},
                               {"tipo_rata", tipo},
                               {"Importo", importo},
                               {"numeroricevuta", QStringLiteral("%1/2010").arg(++ricevuta)}});
    }

    void showCard(int tab = -1) {
        card = qobject_cast<FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->dati().vaiAlSocio(socio));
        if (tab >= 0) {
            card->findChild<QPushButton*>(QStringLiteral("CmdMostraAbbonamenti"))->click();
            card->findChild<QTabBar*>(QStringLiteral("TabAbbonamenti"))->setCurrentIndex(tab);
        }
    }
    void entry(const char* name) { members::eseguiVoceScheda(*card, QLatin1String(name)); }
    void payFromPanel() { card->findChild<QPushButton*>(QStringLiteral("CmdPagaQuota"))->click(); }
    static platform::Form* window(const char* name) { return platform::Forms::find(QLatin1String(name)); }
    template <class T> T* in(const char* window, const char* name) const {
        platform::Form* w = platform::Forms::find(QLatin1String(window));
        return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    void click(const char* window, const char* button) {
        QPushButton* b = in<QPushButton>(window, button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    void closeAll() {
        for (const char* name : {"FrmPagaQuote", "FrmPagaIscrizione", "FrmPagamentiRateizzati",
                                 "FrmViewPagamenti", "FrmImpostaRicevute", "FrmSchedeUtenti"})
            platform::Forms::unload(QLatin1String(name));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int failuresTold() const {
        int n = 0;
        for (const platform::MessageRequest& m : dialogs.messages())
            n += m.title == QLatin1String("Errore") ? 1 : 0;
        return n;
    }
    static QString failure(const char* operation) {
        return QStringLiteral("Non è stato possibile completare %1.\n").arg(QString::fromUtf8(operation));
    }

    qint64 socio = 0;
    FrmSchedeUtenti* card = nullptr;
};

constexpr const char* kView = "FrmViewPagamenti";

} // namespace

// Each row opens the windows as the operator does, lets another process take the register, performs
// the operation and checks what is told, once, and that the window is as it was, or not opened at all
// (the card then given back as it was); once the other process lets go, the operation works.
TEST_F(HeldRegisterPaymentsTest, EveryOperationIsToldNotDoneAndLeavesItsWindowAsItWas) {
    using T = HeldRegisterPaymentsTest;
    const struct {
        const char* name;
        std::function<void(T&)> before; // the windows opened, before the register is taken
        const char* shown;              // the window whose face must not change
        const char* operation;          // as the failure box names it
        std::function<void(T&)> act;
        std::function<void(T&)> works;   // the same act once the register is free
        const char* notOpened = nullptr; // the window the act would have opened
        bool asks = false;               // the act asks first, answered Yes
    } rows[] = {
        {"Pagamento quote", [](T& t) { t.showCard(0); }, "FrmSchedeUtenti",
         "la lettura del socio e dell'abbonamento", [](T& t) { t.payFromPanel(); },
         [](T& t) {
             t.payFromPanel();
             EXPECT_EQ(t.in<QLineEdit>("FrmPagaQuote", "TxtCognome")->text(), "Rossi");
             EXPECT_EQ(t.in<QLineEdit>("FrmPagaQuote", "TxtNomeAbbonamento")->text(), "Palestra");
         },
         "FrmPagaQuote"},
        {"Pagamento rata", [](T& t) { t.showCard(1); }, "FrmSchedeUtenti",
         "la lettura del socio e dell'abbonamento", [](T& t) { t.payFromPanel(); },
         [](T& t) {
             t.payFromPanel();
             EXPECT_EQ(t.in<QLineEdit>("FrmPagamentiRateizzati", "Text3")->text(), "Rossi");
         },
         "FrmPagamentiRateizzati"},
        {"Iscrizione", [](T& t) { t.showCard(); }, "FrmSchedeUtenti", "la lettura del socio",
         [](T& t) { t.entry("mnuPagaIscrizione"); },
         [](T& t) {
             t.entry("mnuPagaIscrizione");
             EXPECT_EQ(t.in<QLineEdit>("FrmPagaIscrizione", "TxtCognome")->text(), "Rossi");
         },
         "FrmPagaIscrizione"},
        {"Visione Versamenti", [](T& t) { t.showCard(); }, "FrmSchedeUtenti", "la lettura dei pagamenti",
         [](T& t) { t.entry("v_incassi"); },
         [](T& t) {
             t.entry("v_incassi");
             EXPECT_EQ(t.in<QLineEdit>(kView, "TxtNumVersamenti")->text(), "3");
         },
         kView},
        {"Imposta stampe ricevute", [](T& t) { t.showCard(); }, "FrmSchedeUtenti",
         "la lettura dell'impostazione delle ricevute", [](T& t) { t.entry("mnuImpostaStampeRicevute"); },
         [](T& t) {
             t.entry("mnuImpostaStampeRicevute");
             EXPECT_EQ(t.in<QLineEdit>("FrmImpostaRicevute", "TxtPosizioneRicevuta(0)")->text(), " 12");
         },
         "FrmImpostaRicevute"},
        {"Imposta stampe ricevute, Salva",
         [](T& t) {
             t.showCard();
             t.entry("mnuImpostaStampeRicevute");
             t.in<QLineEdit>("FrmImpostaRicevute", "TxtPosizioneRicevuta(0)")->setText("15");
         },
         "FrmImpostaRicevute", "il salvataggio dell'impostazione delle ricevute",
         [](T& t) { t.click("FrmImpostaRicevute", "CmdSalva"); },
         [](T& t) {
             t.click("FrmImpostaRicevute", "CmdSalva");
             platform::Forms::unload("FrmImpostaRicevute");
             t.entry("mnuImpostaStampeRicevute");
             EXPECT_EQ(t.in<QLineEdit>("FrmImpostaRicevute", "TxtPosizioneRicevuta(0)")->text(), " 15");
         }},
        {"Iscrizione, Salva",
         [](T& t) {
             t.showCard();
             t.entry("mnuPagaIscrizione");
             QTest::keyClicks(t.in<QLineEdit>("FrmPagaIscrizione", "TxtImporto"), "25");
         },
         "FrmPagaIscrizione", "la registrazione del versamento",
         [](T& t) { t.click("FrmPagaIscrizione", "Command2"); },
         [](T& t) {
             t.dialogs.expectAnyMessage(); // the receipt's message
             t.click("FrmPagaIscrizione", "Command2");
             EXPECT_FALSE(window("FrmPagaIscrizione"));
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM Pagamenti_1 WHERE tipo_rata = 'iscrizione'"), 1);
         }},
        {"Pagamento rata, Salva",
         [](T& t) {
             t.showCard(1);
             t.payFromPanel();
             t.in<QLineEdit>("FrmPagamentiRateizzati", "TxtQuotaVersata")->setText("30");
         },
         "FrmPagamentiRateizzati", "la registrazione del versamento",
         [](T& t) { t.click("FrmPagamentiRateizzati", "CmdRegistraPagamento"); },
         [](T& t) {
             t.dialogs.expectAnyMessage(); // the receipt's message
             t.click("FrmPagamentiRateizzati", "CmdRegistraPagamento");
             EXPECT_FALSE(window("FrmPagamentiRateizzati"));
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM Pagamenti_1 WHERE tipo_rata = 'Rata 1'"), 1);
         }},
        {"Visione Versamenti, Quote",
         [](T& t) {
             t.showCard();
             t.entry("v_incassi");
         },
         kView, "la lettura dei pagamenti", [](T& t) { t.click(kView, "CmdQuote"); },
         [](T& t) {
             t.click(kView, "CmdQuote");
             EXPECT_NE(t.in<QGroupBox>(kView, "FramePagamenti")->title(), "Pagamenti Totali");
         }},
        {"Visione Versamenti, another season",
         [](T& t) {
             t.showCard();
             t.entry("v_incassi");
         },
         kView, "la lettura dei pagamenti",
         [](T& t) { t.in<QComboBox>(kView, "Combo1")->setCurrentIndex(0); },
         [](T& t) {
             t.in<QComboBox>(kView, "Combo1")->setCurrentIndex(0);
             EXPECT_EQ(t.in<QLineEdit>(kView, "TxtNumVersamenti")->text(), "0");
         }},
        {"Visione Versamenti, a payment chosen",
         [](T& t) {
             t.showCard();
             t.entry("v_incassi");
             t.click(kView, "CmdDettagli");
         },
         kView, "la lettura del pagamento",
         [](T& t) { t.in<QTableWidget>(kView, "DBGrdDettaglio")->setCurrentCell(2, 0); },
         [](T& t) {
             t.in<QTableWidget>(kView, "DBGrdDettaglio")->setCurrentCell(2, 0);
             EXPECT_EQ(t.in<QTableWidget>(kView, "DBGrdDettaglio")->currentRow(), 2);
         }},
        {"Visione Versamenti, Cancella",
         [](T& t) {
             t.showCard();
             t.entry("v_incassi");
             t.click(kView, "CmdDettagli");
         },
         kView, "l'annullamento del pagamento", [](T& t) { t.click(kView, "CmdCancella"); },
         [](T& t) {
             t.click(kView, "CmdCancella");
             EXPECT_EQ(t.count("SELECT COUNT(*) FROM Pagamenti_1 WHERE Ricevutaannullata = 1"), 1);
         },
         nullptr, true},
        {"Visione Versamenti, Ristampa Ricevuta",
         [](T& t) {
             t.showCard();
             t.entry("v_incassi");
             t.click(kView, "CmdDettagli");
         },
         kView, "la ristampa della ricevuta", [](T& t) { t.click(kView, "CmdRistampaRicevuta"); },
         [](T& t) {
             t.click(kView, "CmdRistampaRicevuta");
             EXPECT_EQ(t.printer.pages.size(), 1u);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        closeAll();
        dialogs.clear();
        row.before(*this);
        ASSERT_EQ(dialogs.pending(), 0);
        ASSERT_NE(window(row.shown), nullptr);
        dialogs.clear();
        const QString before = face(window(row.shown));
        // What the act leaves: the window as it was, and none opened on what the register did not give.
        const auto left = [&] {
            if (row.notOpened) {
                EXPECT_EQ(window(row.notOpened), nullptr) << "opened on what the register did not give";
            }
            ASSERT_NE(window(row.shown), nullptr);
            EXPECT_EQ(face(window(row.shown)).toStdString(), before.toStdString());
        };
        const auto asks = [&] {
            if (row.asks)
                dialogs.expectAnyMessage(Answer::Yes);
        };
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(dialogs, {.connections = {db()},
                                                               .operation = row.operation,
                                                               .asks = asks,
                                                               .act = [&] { row.act(*this); },
                                                               .left = left,
                                                               .again = [&] { row.works(*this); }}));
    }
    closeAll();
}

// An enrolment is recorded, and another process takes the register while the operator reads the
// receipt's message: the card's rereads are told once, the card keeps the member it shows. Opening
// the enrolment again, or an edit of the member, while the register is still held is told and does
// nothing (the card's member, not read again, is not known); once the register is free the enrolment
// opens on the member.
TEST_F(HeldRegisterPaymentsTest, TheRegisterTakenAfterAnEnrolmentLeavesTheCardOnItsMember) {
    platform::exec(db(), QStringLiteral("PRAGMA busy_timeout = 100")); // the program's 5 s, shortened
    common::programma().ImpostazioniProgramma.Prepararicevuta = common::RicevutaSempre;
    setVarie({{"ultimaricevuta", "57/2010"}});
    showCard();
    entry("mnuPagaIscrizione");
    ASSERT_NE(window("FrmPagaIscrizione"), nullptr);
    QTest::keyClicks(in<QLineEdit>("FrmPagaIscrizione", "TxtImporto"), "25");
    const QString cognome = card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text();

    std::optional<HeldLock> lock;
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati. Ricevuta prodotta ma non stampata."))
        .whileOpen([&] {
            lock.emplace(db().databaseName(), HeldLock::Exclusive);
            ASSERT_TRUE(lock->held());
        });
    dialogs.expectAnyMessage();
    click("FrmPagaIscrizione", "Command2");
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(failuresTold(), 1) << dialogs.messageTexts().join("\n---\n").toStdString();
    EXPECT_TRUE(dialogs.messages().back().text.startsWith(failure("la rilettura dei dati della scheda")));
    EXPECT_EQ(window("FrmPagaIscrizione"), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(), cognome);

    dialogs.clear();
    dialogs.expectAnyMessage();
    entry("mnuPagaIscrizione");
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_TRUE(dialogs.messages().back().text.startsWith(failure("la lettura del socio")))
        << dialogs.messages().back().text.toStdString();
    EXPECT_TRUE(dialogs.messages().back().text.contains(platform::busyReason()));
    EXPECT_EQ(window("FrmPagaIscrizione"), nullptr) << "opened on a member the register did not give";
    EXPECT_TRUE(card->isEnabled());
    // Nor does the card begin an edit on it: it keeps showing the member as it was.
    dialogs.clear();
    dialogs.expectAnyMessage();
    card->findChild<QPushButton*>(QStringLiteral("CmdModificaDati"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(failuresTold(), 1) << dialogs.messageTexts().join("\n---\n").toStdString();
    EXPECT_TRUE(dialogs.messages().back().text.startsWith(failure("la lettura del socio")))
        << dialogs.messages().back().text.toStdString();
    EXPECT_EQ(card->modo(), members::ModoScheda::Consultazione);
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(), cognome);
    EXPECT_TRUE(lock->release()); // held by the other process all along

    dialogs.clear();
    entry("mnuPagaIscrizione");
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_NE(window("FrmPagaIscrizione"), nullptr);
    EXPECT_EQ(window("FrmPagaIscrizione")->findChild<QLineEdit*>(QStringLiteral("TxtCognome"))->text(),
              "Rossi");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pagamenti_1 WHERE tipo_rata = 'iscrizione'"), 1);
    closeAll();
}
