#include "audio/OpenALObjects.h"

#include <gtest/gtest.h>

TEST(OpenALDevice, OpensWithOrWithoutASoundCardAndSaysOnceWhenSoundIsOff)
{
    // Whether this machine has a sound card or not, devices open; without one
    // the first device of the process says so in one line, later ones are quiet.
    testing::internal::CaptureStdout();
    auto const first = std::make_shared<ZAudio::OpenALDevice>();
    std::string const said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(said.empty() || said == "No audio device found: sound is off.\n") << said;

    testing::internal::CaptureStdout();
    ZAudio::OpenALDevice second;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(first->Get(), nullptr);
    EXPECT_NE(second.Get(), nullptr);
}

TEST(OpenALContext, DeferredContextIsBoundPerThreadAndLeavesTheCurrentOneAlone)
{
    auto const device = std::make_shared<ZAudio::OpenALDevice>();
    ZAudio::OpenALContext current(device);
    ASSERT_EQ(alcGetCurrentContext(), current.Get());
    {
        ZAudio::OpenALContext deferred(device, ZAudio::OpenALContext::Activation::Deferred);
        EXPECT_EQ(alcGetCurrentContext(), current.Get());
        {
            ZAudio::ScopedThreadContext bound(deferred);
            EXPECT_EQ(alcGetCurrentContext(), deferred.Get());
        }
        EXPECT_EQ(alcGetCurrentContext(), current.Get());
    }
    // Destroying the other context did not unbind this one.
    EXPECT_EQ(alcGetCurrentContext(), current.Get());
}
