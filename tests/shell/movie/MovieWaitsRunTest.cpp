// The game's waits on its movie decoder, from outside: a quit signal ends
// them whatever the decoder does, and the time the game itself was stopped
// (Ctrl-Z, a debugger) is not counted against the decoder's bounds.
#include "shell/IntroRun.h"
#include "shell/movie/MovieProcessDecoder.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool, and Status, which the
// runs' own name.
#include "shell/VirtualDisplay.h"
#undef Status

#include <signal.h>
#include <sys/syscall.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using ShellTest::SampleIntro;

// Whether the decoder's main thread waits on a futex with a time limit, as
// the stand-in's nap does (FUTEX_WAIT_PRIVATE on a word of 0).
bool Naps(pid_t decoder)
{
    std::ifstream call("/proc/" + std::to_string(decoder) + "/syscall");
    long number = -1;
    std::string word;
    std::string operation;
    std::string value;
    std::string timeout;
    return call >> number >> word >> operation >> value >> timeout && number == SYS_futex && operation == "0x80" &&
           value == "0x0" && timeout != "0x0";
}

class MovieWaitsRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    TestSupport::TempDir m_Dir;
};

// A decoder that naps a millisecond at a time from its first packet on
// neither works nor answers: a headless run waits on it, and a SIGTERM ends
// the run as at any other moment, long before the decoder's idling would
// have ended the movie (IdleBound), with status 0 and the closing line.
TEST_F(MovieWaitsRunTest, AQuitSignalEndsAHeadlessRunWaitingOnANappingDecoder)
{
    std::chrono::steady_clock::duration quitTook{};
    bool napped = false;
    IntroRun const run(
        SampleBundle, SampleIntro(), 600,
        [&](Child& game, fs::path const&) {
            napped = ShellTest::WaitFor(
                [&] {
                    pid_t const decoder = ShellTest::MovieDecoderOf(game.Pid());
                    return decoder > 0 && Naps(decoder);
                },
                std::chrono::seconds(60), std::chrono::milliseconds(1));
            auto const signalled = std::chrono::steady_clock::now();
            game.Signal(SIGTERM);
            ShellTest::WaitFor([&] { return !game.Running(); }, std::chrono::seconds(120));
            quitTook = std::chrono::steady_clock::now() - signalled;
        },
        {{},
         {std::string("LD_PRELOAD=") + RUX_MOVIE_TAKEOVER, "RUX_TAKEOVER_ACT=nap",
          "RUX_TAKEOVER_DIR=" + m_Dir.Path().string()}});
    ASSERT_TRUE(napped) << "the decoder never napped: " << run.Printed();
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(ShellTest::LastLine(run.Printed()), StartsWith("Headless run of "));
    EXPECT_THAT(run.Printed(), Not(HasSubstr("without working")));
    // A freeze, told from a loaded machine's slow quit.
    EXPECT_LT(quitTook, App::MovieProcessDecoder::IdleBound) << run.Printed();
}

// The game is stopped (as by Ctrl-Z or a debugger) just after it started
// the intro's decoder, for longer than the open's bound; the decoder, done
// confining itself, waits for the game meanwhile. Once the game goes on,
// the intro opens and plays: the seconds the game was stopped were not the
// decoder's. (A window run, whose bounds are on the clock.)
TEST_F(MovieWaitsRunTest, AGameStoppedWhileTheIntroOpensDoesNotBlameItsDecoder)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    ShellTest::GameSetup setup({}, {}, "sleep 0.2; kill -STOP $PPID");
    setup.display = ":" + display.Display();
    bool stopped = false;
    IntroRun const run(
        SampleBundle, SampleIntro(), 360,
        [&](Child& game, fs::path const&) {
            stopped = ShellTest::WaitFor(
                [&] {
                    pid_t const decoder = ShellTest::MovieDecoderOf(game.Pid());
                    return ShellTest::StateOf(game.Pid()) == 'T' && decoder > 0 &&
                           ShellTest::DecoderReadsItsRequests(decoder);
                },
                std::chrono::seconds(60));
            std::this_thread::sleep_for(App::MovieProcessDecoder::OpenBound + std::chrono::seconds(1));
            game.Signal(SIGCONT);
        },
        setup);
    ASSERT_TRUE(stopped) << "the game was not stopped with its decoder waiting: " << run.Printed();
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), Not(HasSubstr("Movie "))) << "the intro was not played whole";
    EXPECT_THAT(ShellTest::LastLine(run.Printed()), StartsWith("Window run of "));
}

} // namespace
