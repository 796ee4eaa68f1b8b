// SIGINT and SIGTERM at many moments of the sample game's opening (start-up,
// its intro movie, the movie's end): every run quits cleanly, at once.
#include "ProcessHelpers.h"
#include "shell/QuitSignal.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>


#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(QuitSignalRunTest, ASignalAtAnyMomentOfTheIntroQuitsWithExitStatusZero)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    ShellTest::OutputTo const quiet("/dev/null");
    // Moments 75 ms apart from the game's start: the runs fall on different
    // frames of the intro.
    constexpr int Runs = 12;
    for (int run = 0; run < Runs; ++run) {
        TestSupport::TempDir dir;
        ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs")}, {}, quiet.Get());
        ASSERT_TRUE(game.Started());
        // The progress database appears once the game has started.
        ASSERT_TRUE(ShellTest::WaitFor(
            [&] {
                std::error_code error;
                for (auto const& entry : fs::directory_iterator(dir.File("docs"), error)) {
                    if (entry.is_regular_file(error)) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(60)));
        std::this_thread::sleep_for(std::chrono::milliseconds(75 * run));
        int const signal = run % 2 == 0 ? SIGINT : SIGTERM;
        game.Signal(signal);
        EXPECT_EQ(game.Wait(std::chrono::seconds(30)), 0)
            << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " after " << 75 * run << " ms";
    }
}

// SDL installs its own SIGINT and SIGTERM handlers where it finds none, and
// takes them out again at its end: with the game's handler in place first,
// neither step touches it, and a signal at any moment only asks for the quit.
// Run in a child process: the quit flag, once set, stays set.
TEST(QuitSignalTest, TheHandlerInstalledFirstOutlivesSDLsStartAndEnd)
{
    EXPECT_EXIT(
        {
            App::InstallQuitSignalHandler();
            bool const before = App::IsQuitSignalled();
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            SDL_Init(SDL_INIT_EVENTS);
            std::raise(SIGTERM);
            bool const duringSDL = App::IsQuitSignalled();
            SDL_Quit();
            std::raise(SIGINT); // the default action would end the child here
            std::exit(!before && duringSDL ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// Signals at many moments of the first few hundred milliseconds after main
// has begun, while the game opens its window or off-screen context, its
// sound, its databases and its first level: each run ends with status 0.
TEST(QuitSignalRunTest, ASignalInTheFirstMomentsOfTheRunQuitsWithExitStatusZero)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    ShellTest::OutputTo const quiet("/dev/null");
    constexpr int Runs = 16;
    for (int run = 0; run < Runs; ++run) {
        TestSupport::TempDir dir;
        ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs")}, {}, quiet.Get());
        ASSERT_TRUE(game.Started());
        int const signal = run % 2 == 0 ? SIGINT : SIGTERM;
        EXPECT_EQ(ShellTest::SignalAfterMainBegan(game, std::chrono::milliseconds(20 * run), signal), 0)
            << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " " << 20 * run << " ms after main began";
    }
}

} // namespace
