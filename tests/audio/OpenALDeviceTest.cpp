#include "audio/OpenALObjects.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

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

TEST(OpenALContext, TheSharedOutputIsOneContextWhileHeldAndGoesWithItsLastHolder)
{
    std::weak_ptr<ZAudio::OpenALContext> gone;
    {
        auto const sounds = ZAudio::SharedOutputContext();
        auto const music = ZAudio::SharedOutputContext();
        ASSERT_NE(sounds->Get(), nullptr);
        EXPECT_EQ(sounds, music);
        gone = sounds;
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_NE(ZAudio::SharedOutputContext()->Get(), nullptr);
}

TEST(OpenALDevice, DeviceProbeChildIsJudgedByItsExitAndKilledWhenItHangs)
{
    struct Case {
        int exitCode;  // -1: the child never ends
        bool expected;
    };
    for (Case const c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        pid_t const child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.exitCode < 0) {
                for (;;) {
                    pause();
                }
            }
            _exit(c.exitCode);
        }
        EXPECT_EQ(ZAudio::ChildExitsSuccessfully(child, std::chrono::milliseconds(200)), c.expected)
            << "exit code " << c.exitCode;
        // Whatever happened, the child is gone and reaped.
        EXPECT_EQ(kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}
