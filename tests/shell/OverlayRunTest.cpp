// Tools players lay over a game take its swap over to draw on each frame
// before they pass it on. Debian's MangoHud, preloaded plainly or with its
// dlsym hook too (which also takes over what a library looks up), draws its
// overlay over a window run, and the game plays and ends as without it; on
// a context the overlay cannot draw on (OpenGL ES 1.1, where the driver
// offers no desktop OpenGL) the game plays without it.
#include "ProcessHelpers.h"
#include "support/GLTest.h"
#include "support/InAChild.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::WaitFor;

// MangoHud's overlay as the tests ask for it: in the window's upper left
// corner, on a background of pure red, which the game never draws there.
constexpr char const* OverlayLook = "position=top-left,background_color=FF0000,background_alpha=1";

// The box of the window, at 480 by 320, that the overlay's background covers
// much of (its text and graph take the rest), and the least share of it
// that must show the overlay's red.
constexpr int BoxX = 12;
constexpr int BoxY = 12;
constexpr int BoxWidth = 270;
constexpr int BoxHeight = 110;
constexpr double RedShare = 0.25;

struct Mode {
    char const* name;
    std::vector<std::string> options;
};

Mode const Modes[] = {{"mangohud", {}}, {"mangohud --dlsym", {"--dlsym"}}};

class OverlayRunTest : public ShellTest::GameDisplayTest {
protected:
    void SetUp() override
    {
        mangohud = FindProgram("mangohud");
        if (mangohud.empty()) {
            GTEST_SKIP() << "MangoHud is not installed (Debian package mangohud, installed by "
                            "tools/install-deps.sh): the game was not run under it";
        }
        GameDisplayTest::SetUp();
    }

    // How the run under the overlay in that mode went.
    struct Run {
        bool drew = false;
        double redShare = 0.0; // of the box, at its most while the game played
        int status = -1;
        std::string output;
    };

    // Runs the game in a window under MangoHud in that mode, with more of
    // the environment given, until it drew 60 frames and the overlay's red
    // showed in the box (or a generous while passed), then quits it.
    Run RunUnder(Mode const& mode, std::vector<std::string> const& environment = {})
    {
        TestSupport::TempDir dir;
        fs::path const shots = dir.File("shots");
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output);
        std::vector<std::string> arguments{mangohud};
        arguments.insert(arguments.end(), mode.options.begin(), mode.options.end());
        arguments.insert(arguments.end(), {rux, "--documents", dir.File("docs"), "--size", "480x320", "--screenshot",
                                           shots.string() + "@10"});
        // No configuration of the machine's user: MangoHud reads its files
        // from the home and configuration folders.
        std::vector<std::string> env = ShellTest::WindowEnvironment(*display);
        env.insert(env.end(), {"HOME=" + dir.File("home"), "XDG_CONFIG_HOME=" + dir.File("config"),
                               std::string("MANGOHUD_CONFIG=") + OverlayLook});
        env.insert(env.end(), environment.begin(), environment.end());
        Child game(arguments, env, toFile.Get());
        Run run;
        run.drew = game.Started() && WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 60)); },
                                             std::chrono::seconds(90));
        if (run.drew) {
            WaitFor(
                [&] {
                    run.redShare = std::max(run.redShare, RedShareOfTheBox());
                    return run.redShare >= RedShare;
                },
                std::chrono::seconds(10), std::chrono::milliseconds(100));
        }
        game.Signal(SIGTERM);
        run.status = game.Wait(std::chrono::seconds(60));
        run.output = ShellTest::FileBytes(output);
        return run;
    }

    // The share of the box's pixels the display shows pure red in the
    // game's window.
    double RedShareOfTheBox() const
    {
        std::vector<std::array<int, 3>> const shown =
            outside->ShownColours(outside->GameWindow(), BoxX, BoxY, BoxWidth, BoxHeight);
        if (shown.empty()) {
            return 0.0;
        }
        auto const red = std::count(shown.begin(), shown.end(), std::array<int, 3>{255, 0, 0});
        return static_cast<double>(red) / static_cast<double>(shown.size());
    }

    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    std::string mangohud;
};

class OverlayModeRunTest : public OverlayRunTest, public testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
#ifdef RUX_SANITIZED
        if (!GetParam().options.empty()) {
            GTEST_SKIP() << "the sanitizers' runtime looks its own functions up through dlsym as the program loads, "
                            "before MangoHud's dlsym hook has found the real one, and crashes there: a sanitizer "
                            "build cannot run under mangohud --dlsym";
        }
#endif
        OverlayRunTest::SetUp();
    }
};

TEST_P(OverlayModeRunTest, UnderMangoHudTheGamePlaysWithTheOverlayDrawnAndEndsWithItsClosingLine)
{
    Run const run = RunUnder(GetParam());
    EXPECT_TRUE(run.drew) << "the game drew no 60 frames; it printed:\n" << run.output;
    EXPECT_GE(run.redShare, RedShare) << "the overlay was not seen over the game";
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, testing::HasSubstr("(exit status 0); "));
    EXPECT_THAT(run.output, testing::Not(testing::HasSubstr("No desktop OpenGL")));
}

// Mesa told to offer OpenGL 2.0 at most, below the 2.1 the window asks for,
// stands for a driver without desktop OpenGL: the window draws with OpenGL
// ES 1.1, which MangoHud cannot draw on (it crashed there at the first
// frame).
TEST_P(OverlayModeRunTest, OnAContextMangoHudCannotDrawOnTheGamePlaysWithoutIt)
{
    // Asked in a child, as this process's Mesa must not have started yet.
    std::string const refusal = TestSupport::InAChild([] { return TestSupport::OpenGLES1Refusal().value_or(""); });
    if (!refusal.empty()) {
        GTEST_SKIP() << "no window falls back to OpenGL ES 1.1 here: " << refusal;
    }
    Run const run = RunUnder(GetParam(), {"MESA_GL_VERSION_OVERRIDE=2.0"});
    EXPECT_TRUE(run.drew) << "the game drew no 60 frames; it printed:\n" << run.output;
    EXPECT_LT(run.redShare, RedShare) << "the overlay showed on OpenGL ES 1.1";
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, testing::HasSubstr("No desktop OpenGL context could be made for the window"));
    EXPECT_THAT(run.output, testing::HasSubstr("(exit status 0); "));
}

INSTANTIATE_TEST_SUITE_P(Modes, OverlayModeRunTest, testing::ValuesIn(Modes),
                         [](testing::TestParamInfo<Mode> const& info) {
                             return info.param.options.empty() ? std::string("Plain") : std::string("WithItsDlsymHook");
                         });

} // namespace
