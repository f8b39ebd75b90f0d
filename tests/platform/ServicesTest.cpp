#include "Fixture.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"

using platform::Answer;
using platform::Buttons;

class ServicesTest : public Fixture {};

TEST_F(ServicesTest, ScriptedDialogsAnswerInOrderAndRecord) {
    dialogs.expectMessage("Confermi?", Answer::Yes)
        .expectInput("Numero:", QString("12"))
        .expectInput("Altro:", std::nullopt);
    EXPECT_EQ(platform::msgBox("Confermi?", Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(platform::inputBox("Numero:"), QString("12"));
    EXPECT_EQ(platform::inputBox("Altro:"), std::nullopt);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.inputs().size(), 2u);
}

TEST_F(ServicesTest, FixedClockPausesInstantly) {
    const auto before = platform::clock().now();
    platform::clock().pause(2000);
    EXPECT_EQ(before.msecsTo(platform::clock().now()), 2000);
    EXPECT_EQ(fixedClock->pausedMilliseconds(), 2000);
}

TEST_F(ServicesTest, SoundIsObservableWhenSilent) {
    platform::sound::playWav(path("ringnoin.wav"));
    platform::sound::beep(2216, 200);
    platform::sound::tone(1000, 500);
    using K = platform::SoundEvent::Kind;
    const std::vector<platform::SoundEvent> expected{
        {K::Wav, path("ringnoin.wav"), 0, 0}, {K::Beep, {}, 2216, 200}, {K::Tone, {}, 1000, 500}};
    EXPECT_EQ(platform::sound::history(), expected);
}
