/*
 * Checks two parts of the shared program state. SospensioneAggiornamento is a scoped guard that
 * sets AggiornamentoSchedaSospeso while it lives and then puts back the value it found. The global
 * names refer to fields of the single context that programma() returns, and reset() returns them
 * to their starting values.
 */
#include "common/ProgramContext.h"
#include "Fixture.h"

namespace {

class ProgramContextTest : public Fixture {};

TEST_F(ProgramContextTest, SuspensionGuardGivesBackThePreviousValue) {
    // The fixture must leave the flag clear, or the restoring checks below prove nothing.
    ASSERT_FALSE(common::AggiornamentoSchedaSospeso);
    {
        common::SospensioneAggiornamento esterna;
        EXPECT_TRUE(common::AggiornamentoSchedaSospeso);
        {
            common::SospensioneAggiornamento interna;
            EXPECT_TRUE(common::AggiornamentoSchedaSospeso);
        }
        EXPECT_TRUE(common::AggiornamentoSchedaSospeso); // the outer guard still holds
    }
    // The outer guard found false on entry, so its end clears the flag again.
    EXPECT_FALSE(common::AggiornamentoSchedaSospeso);

    // A flag set by hand outlives a guard taken meanwhile.
    common::AggiornamentoSchedaSospeso = true;
    { common::SospensioneAggiornamento guard; }
    EXPECT_TRUE(common::AggiornamentoSchedaSospeso);
}

TEST_F(ProgramContextTest, TheNamesReachTheContextAndResetRestoresTheStart) {
    common::ProgramContext& contesto = common::programma();
    common::SocioCorrente.Codice = 7;
    common::AbbonamentoSelezionato = 3;
    common::SocioAttività = 7;
    common::AbbonamentoAttività = QStringLiteral("Nuoto");
    common::BeepAttivo = false;
    common::SuonoAttivo = true;
    common::VersioneSistema.platformId = 1;
    common::ImpostazioniProgramma.Foto = QStringLiteral("/foto");
    contesto.sbloccoLettore = [](int) {};
    contesto.programmaTerminato = true;
    EXPECT_EQ(contesto.SocioCorrente.Codice, 7);
    EXPECT_EQ(contesto.ImpostazioniProgramma.Foto, QStringLiteral("/foto"));

    // The starting values are not all zero: AbbonamentoSelezionato goes back to -1 and BeepAttivo
    // to true.
    contesto.reset();
    EXPECT_EQ(common::SocioCorrente.Codice, 0);
    EXPECT_EQ(common::AbbonamentoSelezionato, -1);
    EXPECT_EQ(common::SocioAttività, 0);
    EXPECT_EQ(common::AbbonamentoAttività, QString());
    EXPECT_TRUE(common::BeepAttivo);
    EXPECT_FALSE(common::SuonoAttivo);
    EXPECT_EQ(common::VersioneSistema.platformId, platform::VersionRecord{}.platformId);
    EXPECT_EQ(common::ImpostazioniProgramma.Foto, QString());
    EXPECT_FALSE(contesto.sbloccoLettore);
    EXPECT_FALSE(contesto.programmaTerminato);
}

} // namespace
