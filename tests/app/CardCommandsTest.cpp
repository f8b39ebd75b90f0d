// The commands the program installs behind the members' card, against the card itself: each names
// an entry or a control of the card, and each entry and button that does something has its
// command.
#include "FreshInstall.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "members/CardMenuBar.h"
#include "members/CardMenus.h"
#include "members/FrmSchedeUtenti.h"

#include <QSet>

namespace {

class CardCommandsTest : public FreshInstall {};

QStringList nomiInstallati() {
    QStringList nomi;
    for (const auto& [nome, comando] : common::programma().comandiScheda)
        nomi << nome;
    return nomi;
}

} // namespace

TEST_F(CardCommandsTest, EveryInstalledNameIsAnEntryOrControlAndEveryActionHasItsCommand) {
    start();
    const QStringList installati = nomiInstallati();
    ASSERT_FALSE(installati.isEmpty());
    EXPECT_EQ(members::comandiSenzaVoce(*card), QStringList());

    // The entries the card runs itself, and those that do nothing (the invisible "Versamenti " and
    // "Modifica Gruppo Risorse"): no command is installed behind them.
    const QSet<QString> dellaScheda = {QStringLiteral("rtnpassword"), QStringLiteral("mnusocinonattivi"),
                                       QString::fromUtf8("mnuAttvivtàAttuali"),
                                       QString::fromUtf8("mnuAttivitàFuture")};
    const QSet<QString> senzaAzione = {QStringLiteral("versamenti"), QStringLiteral("mnuModGruppoRisorse")};
    QStringList attese;
    for (const members::VoceMenuScheda& v : members::vociMenuScheda()) {
        const QString nome = QString::fromUtf8(v.nome);
        if (v.apreVoci || dellaScheda.contains(nome) || senzaAzione.contains(nome))
            EXPECT_FALSE(installati.contains(nome)) << nome.toStdString();
        else
            attese << nome;
    }
    // The buttons of the card that run an installed command.
    for (const char* pulsante : {"CmdRicercaParametrica", "CmdStampaIscritti", "CmdLeggiBadgedachip",
                                 "CmdPagaQuota", "Command10", "Command11", "Command12"})
        attese << QLatin1String(pulsante);
    for (const QString& nome : attese)
        EXPECT_TRUE(installati.contains(nome)) << nome.toStdString();
    EXPECT_EQ(installati.size(), attese.size());
}

TEST_F(CardCommandsTest, ANameThatIsNoEntryNorControlIsFound) {
    start();
    // A caption or a misspelt name is no entry: only the controls' names count.
    common::impostaComandoScheda(QStringLiteral("Visione Versamenti"), [] {});
    common::impostaComandoScheda(QStringLiteral("v_incasi"), [] {});
    EXPECT_EQ(members::comandiSenzaVoce(*card),
              (QStringList{QStringLiteral("Visione Versamenti"), QStringLiteral("v_incasi")}));
}

TEST_F(CardCommandsTest, TheCardRefusesToLoadWithACommandOfNoEntry) {
    // The child runs the program afresh: the windows' threads are not forked halfway.
    const std::string stile = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    common::impostaComandoScheda(QStringLiteral("mnuInesistente"), [] {});
    EXPECT_DEATH(start(), "mnuInesistente");
    GTEST_FLAG_SET(death_test_style, stile);
}
