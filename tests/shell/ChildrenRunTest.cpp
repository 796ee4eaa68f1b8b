// The programs the game starts are its own for their whole life, whatever
// its launcher left: started with SIGCHLD ignored, or as process 1 of a pid
// namespace (a container without an init), the game sees its decoder and
// its boxes end and says how, and as process 1 it reaps the namespace's
// orphans. A box killed on the screen is said to be killed, not unshown.
#include "shell/IntroRun.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool, and Status, which the
// runs' own name.
#include "shell/VirtualDisplay.h"
#include "shell/WindowRun.h"
#undef Status

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::GameSetup;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;
using ShellTest::WaitFor;
using testing::HasSubstr;

std::vector<std::string> const AsProcessOne = {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc"};

// The game, once it runs under its launcher (unshare forks it).
pid_t GameUnder(Child const& launched)
{
    pid_t game = -1;
    WaitFor(
        [&] {
            std::vector<pid_t> const children = ShellTest::ChildrenOf(launched.Pid());
            game = children.empty() ? -1 : children.front();
            return game > 0;
        },
        std::chrono::seconds(60));
    return game;
}

// The child of the game's that runs the program named; -1 if none.
pid_t ChildNamed(pid_t game, std::string const& name)
{
    for (pid_t const child : ShellTest::ChildrenOf(game)) {
        if (ShellTest::FileBytes("/proc/" + std::to_string(child) + "/comm") == name + "\n") {
            return child;
        }
    }
    return -1;
}

class ChildrenRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    // A virtual display's number, or empty where none starts (the test then
    // failed, or where Xvfb is missing is to be skipped).
    std::string Display()
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            return {};
        }
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb);
        EXPECT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
        return m_Display->Display();
    }

    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

// Killed from outside (as the out-of-memory killer would) 0.1 s into the
// intro, the decoder of a game started with SIGCHLD ignored is seen dead and
// said so; the run plays its frames on to the end, headless and in a window.
TEST_F(ChildrenRunTest, WithSigchldIgnoredByItsLauncherAKilledDecodersDeathIsSaidAndTheRunGoesOn)
{
    for (bool const window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "headless");
        GameSetup setup;
        setup.childSignalIgnored = true;
        if (window) {
            std::string const display = Display();
            if (display.empty()) {
                ASSERT_TRUE(ShellTest::FindProgram("Xvfb").empty());
                std::cout << "Xvfb is not installed (Debian package xvfb): the window run is left out\n";
                continue;
            }
            setup.display = ":" + display;
        }
        bool killed = false;
        IntroRun const run(
            SampleBundle, ShellTest::SampleIntro(), 240,
            [&](Child& game, fs::path const& printed) {
                pid_t const decoder = ShellTest::PlayingDecoder(game);
                ASSERT_GT(decoder, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                killed = ::kill(decoder, SIGKILL) == 0;
                WaitFor([&] { return ShellTest::FileBytes(printed).find("Movie ") != std::string::npos; },
                        std::chrono::seconds(60));
            },
            setup);
        ASSERT_TRUE(killed);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(),
                    HasSubstr("Movie " + run.Intro().string() + " stopped: its decoder died (Killed)\n"));
        EXPECT_THAT(ShellTest::LastLine(run.Printed()), HasSubstr(" ended after 240 frames")) << run.Printed();
    }
}

// As process 1 of its pid namespace, the game reaps the orphans it is left:
// a process the decoder's start left behind, ended, is gone, not a zombie;
// the decoder's own death is still said as it was.
TEST_F(ChildrenRunTest, AsProcessOneTheGameReapsOrphansAndStillSaysHowItsDecoderEnded)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    // The subshell ends at once, leaving its child to process 1; the child
    // holds none of the decoder's descriptors.
    GameSetup setup({}, {}, "(exec sleep 600 </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- &)");
    setup.launcher = AsProcessOne;
    pid_t orphan = -1;
    bool reaped = false;
    // Frames enough that the run is still going when the orphan is looked
    // for: the game's end would end every process of the namespace.
    IntroRun const run(
        SampleBundle, ShellTest::SampleIntro(), 1000000,
        [&](Child& launched, fs::path const& printed) {
            pid_t const game = GameUnder(launched);
            ASSERT_GT(game, 0);
            pid_t const decoder = ShellTest::PlayingDecoder(game);
            ASSERT_GT(decoder, 0);
            ASSERT_TRUE(WaitFor([&] { return (orphan = ChildNamed(game, "sleep")) > 0; }, std::chrono::seconds(60)))
                << "no orphan came to the game";
            ::kill(decoder, SIGKILL);
            WaitFor([&] { return ShellTest::FileBytes(printed).find("Movie ") != std::string::npos; },
                    std::chrono::seconds(60));
            ::kill(orphan, SIGKILL);
            reaped = WaitFor([&] { return ShellTest::StatOf(orphan).state == 0; }, std::chrono::seconds(60)) &&
                     ShellTest::StatOf(game).state != 'Z' && ShellTest::StatOf(game).state != 0;
            ::kill(game, SIGTERM);
        },
        setup);
    EXPECT_TRUE(reaped) << "the orphan is left a zombie";
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), HasSubstr("Movie " + run.Intro().string() + " stopped: its decoder died (Killed)\n"));
}

// The input that opens the QUIT prompt of the first level: past the intro,
// the title and the selects, the pause menu's quit button.
constexpr char const* ToTheQuitPrompt = R"(5 key spc down
6 key spc up
70 key x down
72 key x up
160 key x down
162 key x up
270 key x down
272 key x up
520 key s down
522 key s up
560 key up down
562 key up up
590 key x down
592 key x up
)";

enum class Launch { Plain, SigchldIgnored, AsProcessOne };

class KilledBoxRunTest : public ChildrenRunTest, public testing::WithParamInterface<Launch> {};

// With the QUIT prompt's box on the screen, its box program is killed (kill
// -9): the game says so, the box and what drew it go, and the game plays on
// as for No, however it was started. As process 1 it also reaps what drew
// the box, orphaned.
TEST_P(KilledBoxRunTest, TheGameSaysTheBoxWasKilledAndPlaysOnAsForNo)
{
    std::string const display = Display();
    if (display.empty()) {
        ASSERT_TRUE(ShellTest::FindProgram("Xvfb").empty());
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    bool const asProcessOne = GetParam() == Launch::AsProcessOne;
    if (asProcessOne && !ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    std::ofstream(dir.File("quit.txt")) << ToTheQuitPrompt;
    std::string const shots = dir.File("shots");
    std::string const printed = dir.File("printed.txt");
    std::vector<std::string> command = asProcessOne ? AsProcessOne : std::vector<std::string>{};
    for (std::string const& word :
         {std::string(RUX_BINARY_DIR) + "/src/rux", std::string("--documents"), dir.File("docs"),
          std::string("--size"), std::string("480x320"), std::string("--script"), dir.File("quit.txt"),
          std::string("--screenshot"), shots + "@10"}) {
        command.push_back(word);
    }
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    std::optional<ShellTest::IgnoredSignal> ignored;
    if (GetParam() == Launch::SigchldIgnored) {
        ignored.emplace(SIGCHLD);
    }
    Child launched(command, ShellTest::WindowEnvironment(":" + display), output.Get());
    ignored.reset();
    ASSERT_TRUE(launched.Started());
    pid_t const game = asProcessOne ? GameUnder(launched) : launched.Pid();
    ShellTest::OutsideClient const outside(display);
    ASSERT_TRUE(WaitFor([&] { return outside.WindowTitled("Quit") != 0 || !launched.Running(); },
                        std::chrono::seconds(120)) &&
                outside.WindowTitled("Quit") != 0)
        << "the QUIT prompt's box was not shown (SDL's X11 box needs the X fonts of the Debian package "
           "xfonts-base, installed by tools/install-deps.sh): "
        << ShellTest::FileBytes(printed);
    pid_t const box = ChildNamed(game, "rux-alert");
    ASSERT_GT(box, 0);
    std::vector<pid_t> const drawing = ShellTest::ChildrenOf(box);

    ASSERT_EQ(::kill(box, SIGKILL), 0);
    std::string const said =
        "An alert was ended before it was answered (its process was killed by SIGKILL): Quit: Leave the game?\n";
    EXPECT_TRUE(
        WaitFor([&] { return ShellTest::FileBytes(printed).find(said) != std::string::npos; }, std::chrono::seconds(60)))
        << ShellTest::FileBytes(printed);
    EXPECT_TRUE(WaitFor([&] { return outside.WindowTitled("Quit") == 0; }, std::chrono::seconds(60)))
        << "the box is still on the screen";
    int const newest = ShellTest::NewestShot(shots);
    EXPECT_TRUE(WaitFor([&] { return ShellTest::NewestShot(shots) >= newest + 60; }, std::chrono::seconds(60)))
        << "the game does not play on";
    // What drew the box is gone, or ended at least where the game is not
    // its parent; as process 1 the game is, and reaps it.
    for (pid_t const child : drawing) {
        EXPECT_TRUE(WaitFor(
            [&] {
                char const state = ShellTest::StatOf(child).state;
                return state == 0 || (state == 'Z' && !asProcessOne);
            },
            std::chrono::seconds(60)))
            << "what drew the box " << (asProcessOne ? "is left a zombie" : "outlived it");
    }
    ::kill(game, SIGTERM);
    EXPECT_EQ(launched.Wait(std::chrono::seconds(60)), 0);
    EXPECT_THAT(ShellTest::FileBytes(printed), testing::Not(HasSubstr("could not be shown")));
}

INSTANTIATE_TEST_SUITE_P(Launches, KilledBoxRunTest,
                         testing::Values(Launch::Plain, Launch::SigchldIgnored, Launch::AsProcessOne),
                         [](testing::TestParamInfo<Launch> const& info) {
                             return std::string(info.param == Launch::Plain            ? "Plain"
                                                : info.param == Launch::SigchldIgnored ? "WithSigchldIgnored"
                                                                                       : "AsProcessOne");
                         });

} // namespace
