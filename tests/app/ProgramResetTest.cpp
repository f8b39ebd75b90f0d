/*
 * Checks that app::resetProgram undoes a run's state: a form loaded from a test-only registration
 * disappears along with that registration, the shared member and settings globals return to
 * defaults, the ended flag clears, and the program's own forms can be loaded again.
 */
#include "Fixture.h"
#include "app/Startup.h"
#include "common/ProgramContext.h"
#include "platform/Forms.h"

#include <QCoreApplication>

namespace {

class ProgramResetTest : public Fixture {};

TEST_F(ProgramResetTest, EmptiesTheRegistryAndTheContextAndRegistersTheProgramsWindows) {
    platform::Forms::registerForm(QStringLiteral("FrmProva"), [] { return new platform::Form("FrmProva"); });
    ASSERT_NE(platform::Forms::load(QStringLiteral("FrmProva")), nullptr);
    common::SocioCorrente.Codice = 12;
    common::ImpostazioniProgramma.Chip = true;
    int ends = 0;
    app::setEndProgramHandler([&ends](int) { ++ends; });
    app::endProgram(0);
    ASSERT_TRUE(app::programEnded());

    app::resetProgram();
    // Delivers pending deferred deletes before the checks on loaded forms.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("FrmProva")));
    EXPECT_EQ(platform::Forms::load(QStringLiteral("FrmProva")), nullptr); // its registration is gone
    EXPECT_EQ(common::SocioCorrente.Codice, 0);
    EXPECT_FALSE(common::ImpostazioniProgramma.Chip);
    EXPECT_FALSE(app::programEnded());
    EXPECT_FALSE(common::programma().fineProgramma);
    // The count stays at 1 from endProgram, so the reset itself did not call the handler.
    EXPECT_EQ(ends, 1);
    // The program's own windows are registered again.
    EXPECT_NE(platform::Forms::load(QStringLiteral("Form24")), nullptr);
}

} // namespace
