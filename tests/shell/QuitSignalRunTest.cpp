// SIGINT and SIGTERM at many moments of the sample game's opening (start-up,
// its intro movie, the movie's end): every run quits cleanly, at once.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>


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

} // namespace
