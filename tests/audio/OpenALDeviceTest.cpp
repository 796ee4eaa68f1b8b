#include "audio/OpenALObjects.h"
#include "util/ChildLaunch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
        std::chrono::milliseconds timeout;
    };
    // A child that exits is reaped the moment it does, so its bound, the
    // product's 5 s and more, costs nothing and no load on a shared machine
    // reaches it; only the child that hangs waits out its bound, kept short.
    auto const exits = std::chrono::seconds(30);
    auto const hangs = std::chrono::milliseconds(200);
    for (Case const c : {Case{0, true, exits}, Case{1, false, exits}, Case{-1, false, hangs}}) {
        ZUtil::ChildProcess adopted;
        ASSERT_EQ(ZUtil::StartFunction(
                      [&] {
                          for (; c.exitCode < 0;) {
                              pause();
                          }
                          return c.exitCode;
                      },
                      {}, adopted),
                  0);
        pid_t const child = adopted.Pid();
        EXPECT_EQ(ZAudio::ChildExitsSuccessfully(adopted, c.timeout), c.expected)
            << "exit code " << c.exitCode;
        // Whatever happened, the child is gone and reaped.
        EXPECT_EQ(kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// A sound configuration that never answers (a fifo no one writes, which
// OpenAL Soft reads as it starts) holds the probe until its bound of 5 s;
// then the probe gives up and the default device counts as failed. The bound
// is kept from below exactly, and from above with room for a busy machine,
// yet short of a bound twice as long.
// Run in a process of its own, since a process reads the configuration once.
TEST(OpenALDevice, AProbeThatNeverAnswersGivesUpAfterFiveSeconds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempDir dir;
    std::string const fifo = dir.File("alsoft.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EXIT(
        {
            setenv("ALSOFT_CONF", fifo.c_str(), 1);
            unsetenv("ALSOFT_DRIVERS");
            auto const start = std::chrono::steady_clock::now();
            bool const opened = ZAudio::DefaultDeviceOpensInChild();
            auto const waited = std::chrono::steady_clock::now() - start;
            std::fprintf(stderr, "opened %d after %lld ms\n", opened ? 1 : 0,
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
            _exit(!opened && waited >= std::chrono::seconds(5) && waited < std::chrono::seconds(10) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "opened 0 after");
}
