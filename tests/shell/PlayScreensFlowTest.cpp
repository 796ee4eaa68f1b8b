// A playing level other than the first, reached through the menus by the real
// rux program headless with a script: its start card, then the pause menu
// opened with the menu key, its focus on resume, so that accept pressed at
// once plays on; opened again, the focus moved up to the quit button, whose
// accept asks first: No plays on, Yes ends the run. The frames are kept in
// build/play-screens-flow/ for a person to look at.
#include "ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Screenshots are taken every 10th frame.
constexpr char const* Script = R"(# the intro movie: a key skips it
5 key spc down
6 key spc up
# title: accept on play; world select: accept on world 1
70 key x down
72 key x up
160 key x down
162 key x up
# level select: right to the second level, accept
250 key rght down
252 key rght up
270 key x down
272 key x up
# in the level after its start card: the menu key pauses, focus on resume;
# accept there plays on
520 key s down
522 key s up
560 key x down
562 key x up
# paused again: up to the quit button, accept asks; No plays on
620 key s down
622 key s up
660 key up down
662 key up up
690 key x down
692 key x up
700 prompt no
# asked again: Yes ends the run
730 key x down
732 key x up
740 prompt yes
)";

// The pause menu's buttons on the 960 x 640 frame: centres and half sizes.
struct Button {
    char const* name;
    int x, y;
};
constexpr int HalfWidth = 96;
constexpr int HalfHeight = 32;
constexpr Button Quit{"quit", 128, 64};
constexpr Button Resume{"resume", 480, 220};
constexpr Button Restart{"restart", 480, 320};

bool Gold(int r, int g, int b) { return r > 220 && g > 170 && g < 230 && b < 90; }
bool White(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }

// Whether the gold corner of the focus frame shows at the upper right corner
// of the button in that frame.
bool FocusFrameAt(fs::path const& shots, int frame, Button const& button)
{
    int const x = button.x + HalfWidth;
    int const y = button.y - HalfHeight;
    return ShellTest::AnyPixel(shots, frame, x - 16, y - 16, x + 16, y + 16, Gold);
}

// The white text of the start card ("STAGE" of "STAGE 1-2", left of where
// the hero bounces, whose eyes are white too), and of the HUD's jump count
// in the screen's upper right (the quit button covers its coin count).
bool StartCardShown(fs::path const& shots, int frame) { return ShellTest::AnyPixel(shots, frame, 390, 228, 450, 252, White); }
bool HudShown(fs::path const& shots, int frame) { return ShellTest::AnyPixel(shots, frame, 790, 30, 890, 65, White); }

} // namespace

TEST(PlayScreensFlowTest, TheSecondLevelsPauseMenuOpensOnResumeAndItsQuitAsksFirst)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    fs::path const shots = fs::path(binary) / "play-screens-flow";
    fs::remove_all(shots);
    std::string const script = temp.File("flow.txt");
    std::ofstream(script) << Script;
    std::string const docs = temp.File("docs");
    fs::create_directories(docs);
    {
        // The first level finished in an earlier session: the second is open.
        App::PersistentData data(docs);
        data.SetBool("tobo-stats/1101/finished", true, App::OnConflict::BoolOr, false);
        data.SetBool("tobo-stats/1102/unlocked", true, App::OnConflict::BoolOr, false);
        data.Commit();
    }
    std::string const output = temp.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    ShellTest::Child game({binary + "/src/rux", "--headless", "--frames", "1000", "--seed", "1", "--script", script,
                           "--screenshot", shots.string() + "@10", "--documents", docs},
                          {}, toFile.Get());
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);

    // The quit button asked twice; Yes ended the run long before the frame
    // limit, No did not.
    std::string const lines = ShellTest::FileBytes(output);
    std::size_t const first = lines.find("Prompt: Quit: Leave the game?");
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_NE(lines.find("Prompt: Quit: Leave the game?", first + 1), std::string::npos) << lines;
    EXPECT_TRUE(fs::exists(ShellTest::FramePath(shots, 720))) << "the game ended on No";
    EXPECT_FALSE(fs::exists(ShellTest::FramePath(shots, 800))) << "the game went on after Yes";

    // The start card of the second level (the plank bridge that level opens
    // with stands behind it) hides the HUD; then the HUD shows in its place.
    auto const plank = ShellTest::ColourAt(shots, 360, 800, 262);
    EXPECT_TRUE(plank[0] > plank[2] + 40 && plank[1] < 140) << "no plank bridge: not the second level?";
    EXPECT_TRUE(StartCardShown(shots, 360));
    EXPECT_FALSE(HudShown(shots, 360));
    EXPECT_FALSE(StartCardShown(shots, 500));
    EXPECT_TRUE(HudShown(shots, 500));

    // The focus frame opens on resume each time and follows the keys.
    struct Step {
        int frame;
        Button focused;
    };
    for (Step const& step : {Step{550, Resume}, Step{650, Resume}, Step{680, Quit}, Step{720, Quit}}) {
        for (Button const& button : {Quit, Resume, Restart}) {
            EXPECT_EQ(FocusFrameAt(shots, step.frame, button), std::string(button.name) == step.focused.name)
                << "frame " << step.frame << ", " << button.name << " button";
        }
    }
    EXPECT_FALSE(HudShown(shots, 550)) << "the pause menu hides the HUD";
    // Accept on the first focus closed the menu and played on: the HUD is
    // back, with no restart's start card.
    EXPECT_TRUE(HudShown(shots, 600));
    EXPECT_FALSE(StartCardShown(shots, 600));
}
