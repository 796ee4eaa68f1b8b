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
#include <ostream>
#include <optional>
#include <string>
#include <thread>

namespace {

using ShellTest::LevelRunPatience;
using ShellTest::LevelWindowRun;
using ShellTest::WaitFor;

enum class Freeing { Once, OverAndOver };

// The line of a game stopped after an error in play (its box waits for a
// quit), and its words when what it draws cannot be shown.
std::string const StoppedLine = "The game stopped after an error while running: ";
std::string const NotShown = StoppedLine + "the game's picture could not be shown";

class RefusedPictureRunTest : public testing::TestWithParam<Freeing> {};

// Freed once, the game plays on. Freed over and over, it may stop, as after
// an error in play, saying that nothing it draws can be shown (three new
// surfaces refused one after another, or no window could be made for one
// as another client freed its colormap), its progress saved; the box that
// shows the error is closed by a quit signal.
TEST_P(RefusedPictureRunTest, AGameWhoseResourcesAnotherClientFreesNeverCrashesAndEndsWithItsClosingLine)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    LevelWindowRun run;
    ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
    std::size_t const freedAt = run.Printed().size();
    ShellTest::FreedResources const freed = ShellTest::FreeResourcesOfProcess(run.DisplayName(), run.Game().Pid());
    // Among them what once crashed the game: the GL's graphics contexts (a
    // new surface is made) and its window's colormap (the window made for
    // that surface with its parent's colormap was refused).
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
    if (stopped) {
        EXPECT_THAT(printed, testing::HasSubstr(NotShown));
    }
    EXPECT_EQ(status, stopped ? 1 : 0) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "),
                               testing::HasSubstr(stopped ? " (exit status 1);" : " (exit status 0);"),
                               testing::HasSubstr("; progress kept in ")))
        << printed;
}

std::string NameOf(Freeing freeing) { return freeing == Freeing::Once ? "Once" : "OverAndOver"; }

void PrintTo(Freeing freeing, std::ostream* out) { *out << NameOf(freeing); }

INSTANTIATE_TEST_SUITE_P(Freed, RefusedPictureRunTest, testing::Values(Freeing::Once, Freeing::OverAndOver),
                         [](testing::TestParamInfo<Freeing> const& info) { return NameOf(info.param); });

} // namespace
