// Any client of an X display may free what another made there: the graphics
// contexts the game's GL shows its frames with, its window's colormap, its
// pixmaps, cursors and fonts. The X server then refuses the pictures that
// name them, and the GL drops most refusals unread. The real program, in a
// window on a virtual X server playing a level, whose resources an outside
// client frees (found as xrestop finds them): it never crashes; it plays
// on, or stops saying why, and its closing line comes last.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "LevelWindowRun.h"
#include "ResourceFreer.h"

#include <signal.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace {

using ShellTest::LevelRunPatience;
using ShellTest::LevelWindowRun;
using ShellTest::WaitFor;

enum class Freeing { Once, OverAndOver };

std::string const StoppedLine = "The game stopped after an error while running: the game's picture could not be "
                                "shown, in 3 new window surfaces one after another (";

class RefusedPictureRunTest : public testing::TestWithParam<Freeing> {};

// Freed once, the game plays on. Freed over and over, it may stop, as after
// an error in play, saying that nothing it draws can be shown, its progress
// saved; the box that shows the error is closed by a quit signal.
TEST_P(RefusedPictureRunTest, AGameWhoseResourcesAnotherClientFreesNeverCrashesAndEndsWithItsClosingLine)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    LevelWindowRun run;
    ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
    std::size_t const freedAt = run.Printed().size();
    ShellTest::FreedResources const freed = ShellTest::FreeResourcesOfProcess(run.DisplayName(), run.Game().Pid());
    // What made Mesa crash: its graphics contexts freed, so that a new surface
    // was made, in a window whose colormap was gone.
    ASSERT_TRUE(freed.count("GC") == 1 && freed.count("COLORMAP") == 1)
        << "the X server listed no graphics context or colormap of the game's";

    std::atomic<bool> freeing{GetParam() == Freeing::OverAndOver};
    std::thread freer([&] {
        while (freeing) {
            ShellTest::FreeResourcesOfProcess(run.DisplayName(), run.Game().Pid());
        }
    });
    bool const settled = WaitFor(
        [&] {
            return run.FramesShownSince(freedAt) >= 120 || run.Printed().find(StoppedLine) != std::string::npos ||
                   !run.Game().Running();
        },
        LevelRunPatience);
    freeing = false;
    freer.join();
    int const shown = run.FramesShownSince(freedAt);
    run.Game().Signal(SIGTERM);
    int const status = run.Game().Wait(LevelRunPatience);
    std::string const printed = run.Printed();
    bool const stopped = printed.find(StoppedLine) != std::string::npos;

    EXPECT_TRUE(settled) << printed;
    if (GetParam() == Freeing::Once) {
        EXPECT_GE(shown, 120) << printed;
        EXPECT_FALSE(stopped) << printed;
    }
    EXPECT_EQ(status, stopped ? 1 : 0) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "),
                               testing::HasSubstr(stopped ? " (exit status 1);" : " (exit status 0);"),
                               testing::HasSubstr("; progress kept in ")))
        << printed;
}

INSTANTIATE_TEST_SUITE_P(Freed, RefusedPictureRunTest, testing::Values(Freeing::Once, Freeing::OverAndOver),
                         [](testing::TestParamInfo<Freeing> const& info) {
                             return info.param == Freeing::Once ? "Once" : "OverAndOver";
                         });

} // namespace
