// The sample game played from its start as a player would, by the real rux
// program headless with a script: the intro movie (skipped), the title, the world select (a drag, then
// keys), a world's level select, the level's start card, the level with its
// HUD, the pause menu and its quit button. The frames are kept in
// build/sample-flow/ for a person to look at.
#include "ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Frame numbers are those of the screenshots (every 30th frame).
constexpr char const* Script = R"(# the intro movie the game opens with: a key skips it
5 key spc down
6 key spc up
# title: accept on the focused play button
70 key x down
72 key x up
# world select: drag the strip to the left, past half a world, for half a second
160 pointer down 600 500
162 pointer move 590 500
166 pointer move 450 500
170 pointer move 300 500
190 pointer up 300 500
# the left key brings the focus, and the view, back to world 1; accept opens it
230 key left down
232 key left up
260 key x down
262 key x up
# world 1's level select: accept on its first level
340 key x down
342 key x up
# after the start card, run right
520 key rght down
600 key rght up
# the menu key pauses; the quit button sits in the screen's upper left
# corner and asks first
640 key s down
642 key s up
720 pointer down 80 64
722 pointer up 80 64
730 prompt yes
)";

} // namespace

TEST(SampleFlowTest, TheTitleLeadsThroughTheWorldAndLevelSelectIntoALevelWhosePauseMenuQuitsTheGame)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    fs::path const shots = fs::path(binary) / "sample-flow";
    fs::remove_all(shots);
    std::string const script = temp.File("flow.txt");
    std::ofstream(script) << Script;
    std::string const docs = temp.File("docs");
    ShellTest::Child game({binary + "/src/rux", "--headless", "--frames", "1200", "--script", script, "--screenshot",
                           shots.string() + "@30", "--documents", docs},
                          {});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);

    // The quit button, answered Yes, ended the run soon after (frame 730),
    // long before the frame limit; the margin allows for the main thread
    // noticing the request a few frames late on a busy machine.
    EXPECT_TRUE(fs::exists(ShellTest::FramePath(shots, 720)));
    EXPECT_FALSE(fs::exists(ShellTest::FramePath(shots, 900))) << "the game went on after quit";

    auto const Shot = [&](int frame) { return ShellTest::FileBytes(ShellTest::FramePath(shots, frame)); };
    // Each screen looks different from the one before it: title, world select
    // (on world 1, then dragged on), level select, start card, level, pause.
    int const screens[] = {60, 150, 210, 330, 420, 600, 690};
    for (std::size_t i = 1; i < std::size(screens); ++i) {
        EXPECT_NE(Shot(screens[i - 1]), Shot(screens[i]))
            << "frames " << screens[i - 1] << " and " << screens[i];
    }
    EXPECT_EQ(Shot(150), Shot(240))
        << "after the drag the left key scrolls the view back onto world 1 exactly";

    // World 1's level select was reached (it records the world).
    App::PersistentData progress(docs);
    EXPECT_EQ(progress.GetInt("last-world", 0), 1);
}
