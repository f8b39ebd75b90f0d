// The card's menus and the rule by which it opens the other windows.
#include "CardWindowsFixture.h"
#include "common/MemberState.h"
#include "platform/Database.h"

#include <QMenu>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The bar as the front desk sees it: one line per entry, indented by depth, "|"-delimited so that
// trailing blanks in captions show.
const char* const kMenuTree = R"(abbonamenti|&Abbonamenti|
mnuAttività|Attività|
  mnuAttvivtàAttuali|Attuali|
  mnuAttivitàFuture|Future|
  mnuSottomenù|Sottomenù|invisible
    mnuAttivitàsingolo|Solo attività disponibili per socio attuale|
    mnuAttivitàGenerali|Tutte le attività|
    mnuStatoRisorse|Stato Risorse|
  mnuCreaAttività|CreaAttività|
  mnuCreaGuppoRisorse|Crea Gruppo Risorse|
  mnuModGruppoRisorse|Modifica Gruppo Risorse|invisible
mnuDisabilitanonfreq|Disabilita non frequentanti|
MnuNumAbbonamenti|&Numero Frequentatori|invisible
mnuPagaIscrizione|&Iscrizione|
incassi|&Quote|
  versamenti|Versamenti |invisible
  v_incassi|Visione Versamenti|
  prepagato|Carica prepagato|
  visioneprepagato|Visione prepagato|
  mnuStampaRicevute|Stampa Intervallo Ricevute|
    mnuStampaRicevuteData|Per data|
    mnuStampaRicevuteNumero|Per Numero|
  mnuStampaRicevuteDifferite|Stampa Ricevute Differite|
  mnuImpostaStampeRicevute|Impostazione Modulo Ricevute|
  mnuPrintReceipt|Stampa Ricevuta in Bianco|invisible
stampa|&Report|
  r_mensile|report mensile|
    clienti_mensile|dettaglio clienti|
    abbon_mensile|abbonamenti|
    rata_mensile|per tipologia di rate|
  r_annuale|report annuale|
    anno_clienti|dettaglio clienti |
    tipologia_anno|abbonamenti|
    rate_annuali|per tipologia di rate|
  r_periodo|report periodo|
    clienti_periodo|dettaglio clienti|
    abbon_periodo|abbonamenti|
    rata_periodo|per tipologia di rate|
  r_periodo_pre|report periodo (anno pre)|
    periodo_pre_clienti|dettaglio clienti|
    periodo_pre_abbonamenti|abbonamenti|
    periodo_pre_rate|per tipologia di rate|
grafico|&Grafico|
programmazionecarte|&Programmazione Carte|
  carta_chip|Carta chip|
    chiplettura|Lettura|invisible
    chipscrittura|Scrittura|
    chipreset|Reset|
  Cartamagnetica|Carta magnetica|invisible
    strisciata|Strisciata|
      Letturamagnetica|Lettura|
      scritturamagnetica|Scrittura|
      resetmagnetica|Reset|
    imbocco|Imbocco|
      Letturamagnetica_imbocco|Lettura|
      scritturamagnetica_imbocco|Scrittura|
      espulsionemagnetica_imbocco|Espulsione|
      resetmagnetica_imbocco|Reset|
rtnpassword|Pass&word|
mnuFoglioCassa|&Foglio Cassa|
mnulibrosoci|&Libro Soci|
mnucontattisoci|Contatti Soci|
mnusocinonattivi|Soci &inattivi|
)";

// Writes the actions depth first in the form of kMenuTree. Each line holds two spaces per level,
// then the object name, caption and state separated by |. A submenu's entries follow right after
// their parent.
void describe(const QList<QAction*>& actions, int depth, QString& out) {
    for (const QAction* a : actions) {
        // An invisible action always reports itself disabled; only a visible one tells.
        const QString state = !a->isVisible()   ? QStringLiteral("invisible")
                              : !a->isEnabled() ? QStringLiteral("disabled")
                                                : QString();
        out += QString(depth * 2, u' ') + a->objectName() + u'|' + a->text() + u'|' + state + u'\n';
        if (a->menu())
            describe(a->menu()->actions(), depth + 1, out);
    }
}

// A window that only closes, standing in for any window the card opens.
class FrmProva : public platform::Form {
public:
    // Its CmdEsci button unloads the form by its object name, so a test can close it by button as
    // well as by its close box.
    FrmProva() : platform::Form(QStringLiteral("FrmProva")) {
        auto* esci = new QPushButton(QStringLiteral("Esci"), this);
        esci->setObjectName(QStringLiteral("CmdEsci"));
        (new QVBoxLayout(this))->addWidget(esci);
        connect(esci, &QPushButton::clicked, this, [this] { platform::Forms::unload(objectName()); });
    }
};

class CardMenusTest : public CardWindowsFixture {};

TEST_F(CardMenusTest, TheBarHoldsEveryEntryAsNamedAndCaptioned) {
    // The settings that activation applies, all on, so that only the bar's own state shows.
    auto& s = common::ImpostazioniProgramma;
    s.Chip = s.MagneticaStrisciata = s.MagneticaImbocco = s.Inattivi = true;
    openCard();
    QString tree;
    // Starting from the bar's top-level actions, the walk reaches every nested menu.
    describe(card->findChild<QMenuBar*>()->actions(), 0, tree);
    // Compared as std::string so that a failure prints both trees as text.
    EXPECT_EQ(tree.toStdString(), std::string(kMenuTree));
    // Invisible and disabled: shown, it still could not be chosen.
    entry("mnuPrintReceipt")->setVisible(true);
    EXPECT_FALSE(entry("mnuPrintReceipt")->isEnabled());
}

// For one way of opening: whether the card stays enabled and visible while the child is open, and
// whether the child is application modal.
struct OpeningCase {
    const char* label;
    common::Apertura apertura;
    bool cardEnabled, cardVisible, modal;
};

// Lets gtest print a case by its label.
void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.label;
}

class ChildWindowTest : public CardWindowsFixture, public ::testing::WithParamInterface<OpeningCase> {
protected:
    void SetUp() override {
        CardWindowsFixture::SetUp();
        platform::Forms::registerForm(QStringLiteral("FrmProva"), [] { return new FrmProva; });
        const common::Apertura apertura = GetParam().apertura;
        // The command is bound before the card opens. It looks up the current card only when
        // triggered, then opens FrmProva from that card's window with this case's way of opening;
        // apertura is captured by value.
        common::impostaComandoScheda(QStringLiteral("abbonamenti"), [apertura] {
            common::apriDaScheda(members::schedaCorrente()->finestra().finestra(), QStringLiteral("FrmProva"),
                                 apertura);
        });
        openCard();
    }
};

TEST_P(ChildWindowTest, CardStandsAsruledWhileOpenAndComesBackUnreloaded) {
    const OpeningCase& c = GetParam();
    const QString shown = card->control<QLineEdit>(QStringLiteral("TxtCognome"))->text();
    // Both ways of closing run in turn on the same card, so the second pass also shows that the
    // entry opens the window again.
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "button");
        trigger("abbonamenti");
        platform::Form* child = window("FrmProva");
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(child->windowModality() == Qt::ApplicationModal, c.modal);
        EXPECT_EQ(card->isEnabled(), c.cardEnabled);
        EXPECT_EQ(card->isVisible(), c.cardVisible);

        // A change made meanwhile does not show: the card is not reloaded when the window closes.
        platform::exec(db(), QStringLiteral("UPDATE Anagrafica SET Cognome = 'Cambiato'"));
        if (byCloseBox)
            child->close();
        else
            clickIn(child, "CmdEsci");
        settle();
        EXPECT_EQ(window("FrmProva"), nullptr);
        // Whatever the way of opening, closing the child gives back an enabled, visible card.
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->control<QLineEdit>(QStringLiteral("TxtCognome"))->text(), shown);
    }
}

// The empty prefix and the label-based names give each test the name of its case, such as modal or
// hidden.
INSTANTIATE_TEST_SUITE_P(
    , ChildWindowTest,
    ::testing::Values(OpeningCase{"disabled", common::Apertura::Disabilita, false, true, false},
                      OpeningCase{"disabledAfterTheShow", common::Apertura::DisabilitaDopoMostra, false, true,
                                  false},
                      OpeningCase{"modal", common::Apertura::Modale, true, true, true},
                      OpeningCase{"hidden", common::Apertura::NascondeScheda, true, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CardMenusTest, AnEntryWithoutItsWindowDoesNothingVisible) {
    openCard();
    for (const char* name : {"v_incassi"}) {
        SCOPED_TRACE(name);
        // Whatever the windows' code installed, this entry is left without a command.
        common::impostaComandoScheda(QLatin1String(name), nullptr);
        trigger(name);
        settle();
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(card->isVisible());
        // No window came up, so the card is still the active form.
        EXPECT_EQ(platform::Forms::activeForm(), card);
    }
    // Nor does the rule itself, asked for a window nobody has registered.
    EXPECT_EQ(common::apriDaScheda(*card, QStringLiteral("FrmInesistente")), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(common::apriDaScheda(*card, QStringLiteral("FrmInesistente"), common::Apertura::NascondeScheda),
              nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(CardMenusTest, InactiveMembersAnswersThatTheFunctionIsOff) {
    common::ImpostazioniProgramma.Inattivi = true;
    openCard();
    // The message is announced to dialogs before the trigger, because it is shown while the entry
    // runs.
    dialogs.expectMessage(QStringLiteral("Funzione non attiva"));
    trigger("mnusocinonattivi");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // A plain notice with only an OK button.
    EXPECT_EQ(dialogs.messages()[0].buttons, platform::Buttons::Ok);
    EXPECT_EQ(dialogs.messages()[0].title, QString()); // the program's title
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(platform::Forms::activeForm(), card);
}

TEST_F(CardMenusTest, CurrentAndFuturePlanningPopUpTheSubmenu) {
    openCard();
    auto* submenu = card->findChild<QMenu*>(QStringLiteral("mnuSottomenù"));
    ASSERT_NE(submenu, nullptr);
    // The order Future, Attuali, Future makes each step change PianificazioneFutura, 1 for future
    // and 0 for current, so a value left from the step before cannot pass.
    for (const auto& [name, planning] :
         {std::pair{"mnuAttivitàFuture", 1}, std::pair{"mnuAttvivtàAttuali", 0},
          std::pair{"mnuAttivitàFuture", 1}}) {
        SCOPED_TRACE(name);
        trigger(name);
        EXPECT_EQ(common::PianificazioneFutura, planning);
        EXPECT_TRUE(submenu->isVisible());
        // Hidden again, so the next trigger must show it anew.
        submenu->hide();
    }
}

} // namespace
