// The sample game's options screen used as a player would, by the real rux
// program headless with a script: from the title into the options, a new
// key captured for "left" (the screen asking for it meanwhile), turbo on,
// music off, the arrows still moving the focus,
// back to the title and on through the world and level select into the
// first level, where the new key moves the hero. A second run cancels the
// capture instead, so the two runs differ only in the binding. The frames are
// kept in build/options-flow/ for a person to look at.
#include "ProcessHelpers.h"
#include "engine/core/KeyboardInput.h"
#include "game/input/InputBinding.h"
#include "persistence/PersistentData.h"
#include "support/TempDir.h"
#include "util/FourCC.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Frames = 1000;

// Screenshots are taken every 10th frame. Focus moves only along the
// buttons' links: from the sound toggle (first) down to back, then right to
// apply and to the "left" key button. Script() adds the key pressed while
// the key button captures.
constexpr char const* ScriptText = R"(# the intro movie: a key skips it
5 key spc down
6 key spc up
# title: down to OPTIONS, accept
70 key down down
72 key down up
90 key x down
92 key x up
# options: down four times to back, right twice to the key button
200 key down down
202 key down up
210 key down down
212 key down up
220 key down down
222 key down up
230 key down down
232 key down up
240 key rght down
242 key rght up
250 key rght down
252 key rght up
# accept starts the capture; the captured key follows
270 key x down
272 key x up
# up to turbo and accept; right to music and accept
330 key up down
332 key up up
350 key x down
352 key x up
370 key rght down
372 key rght up
380 key x down
382 key x up
# the left arrow takes the focus back to turbo, whatever "left" is bound to
390 key left down
392 key left up
# the cancel key leaves for the title, whose play button has the focus
410 key esc down
412 key esc up
480 key x down
482 key x up
# world select: world 1; its level select: the first level
580 key x down
582 key x up
680 key x down
682 key x up
# in the level, after its start card: the new key for a second
880 key a down
940 key a up
)";

std::string Script(char const* captured)
{
    return std::string(ScriptText) + "300 key " + captured + " down\n302 key " + captured + " up\n";
}

// Runs the game with the script for `frames` frames; its frames go to `shots`,
// its progress to `docs`.
void Play(std::string const& script, fs::path const& shots, std::string const& docs, TestSupport::TempDir& temp,
          int frames = Frames)
{
    std::string const binary = RUX_BINARY_DIR;
    fs::remove_all(shots);
    std::string const file = temp.File(shots.filename().string() + ".txt");
    std::ofstream(file) << script;
    ShellTest::Child game({binary + "/src/rux", "--headless", "--frames", std::to_string(frames), "--seed", "1",
                           "--script", file, "--screenshot", shots.string() + "@10", "--documents", docs},
                          {});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);
    ASSERT_TRUE(fs::exists(ShellTest::FramePath(shots, frames)));
}

// A toggle's lamp: green when on, dark grey when off.
bool LampLit(std::array<int, 3> const& colour) { return colour[1] > 180 && colour[0] < 180; }
bool LampDark(std::array<int, 3> const& colour) { return colour[0] < 110 && colour[1] < 110 && colour[2] < 120; }

// The left wall's grey stone, rather than the sky or hills (more green or blue).
bool Stone(std::array<int, 3> const& colour)
{
    return std::abs(colour[0] - colour[1]) < 20 && std::abs(colour[1] - colour[2]) < 30 && colour[0] > 100;
}

// The orange of the line that asks for a key, across the top of the screen.
bool AskingForAKey(fs::path const& dir, int frame)
{
    return ShellTest::AnyPixel(dir, frame, 160, 30, 800, 66,
                               [](int r, int g, int b) { return r > 230 && g > 60 && g < 140 && b < 60; });
}

// The gold upper left corner of the focus frame around the turbo toggle.
bool FocusOnTurbo(fs::path const& dir, int frame)
{
    return ShellTest::AnyPixel(dir, frame, 695, 315, 730, 350,
                               [](int r, int g, int b) { return r > 220 && g > 170 && g < 230 && b < 90; });
}

std::string Shot(fs::path const& dir, int frame) { return ShellTest::FileBytes(ShellTest::FramePath(dir, frame)); }

} // namespace

TEST(OptionsFlowTest, TheOptionsStoreKeyTurboAndMusicAndTheReboundKeyMovesTheHeroInTheNextLevel)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    fs::path const rebound = fs::path(binary) / "options-flow" / "rebound";
    fs::path const unbound = fs::path(binary) / "options-flow" / "unbound";
    std::string const reboundDocs = temp.File("rebound-docs");
    std::string const unboundDocs = temp.File("unbound-docs");
    ASSERT_NO_FATAL_FAILURE(Play(Script("a"), rebound, reboundDocs, temp));
    // The escape key ends a capture and keeps the binding (and, the back
    // button having given up its cancel role, stays on the options screen).
    ASSERT_NO_FATAL_FAILURE(Play(Script("esc"), unbound, unboundDocs, temp));

    // Each options step changes the screen: the key's caption, then the
    // turbo and music lamps.
    EXPECT_EQ(Shot(rebound, 290), Shot(unbound, 290)) << "the runs are alike up to the captured key";
    EXPECT_NE(Shot(rebound, 310), Shot(unbound, 310)) << "the key's caption names the new key";
    EXPECT_EQ(Shot(unbound, 260), Shot(unbound, 320)) << "a cancelled capture changes nothing on screen";
    // While the button waits for the key the screen says so, until the key
    // comes or the wait is cancelled.
    for (fs::path const* run : {&rebound, &unbound}) {
        EXPECT_FALSE(AskingForAKey(*run, 260));
        EXPECT_TRUE(AskingForAKey(*run, 280));
        EXPECT_TRUE(AskingForAKey(*run, 290));
        EXPECT_FALSE(AskingForAKey(*run, 320));
    }
    int const turboX = 790;
    int const musicX = 910;
    int const lampY = 380;
    EXPECT_TRUE(LampDark(ShellTest::ColourAt(rebound, 340, turboX, lampY))) << "turbo starts off";
    EXPECT_TRUE(LampLit(ShellTest::ColourAt(rebound, 340, musicX, lampY))) << "music starts on";
    EXPECT_TRUE(LampLit(ShellTest::ColourAt(rebound, 360, turboX, lampY))) << "turbo switched on";
    EXPECT_TRUE(LampLit(ShellTest::ColourAt(rebound, 360, musicX, lampY)));
    EXPECT_TRUE(LampLit(ShellTest::ColourAt(rebound, 390, turboX, lampY)));
    EXPECT_TRUE(LampDark(ShellTest::ColourAt(rebound, 390, musicX, lampY))) << "music switched off";
    EXPECT_FALSE(FocusOnTurbo(rebound, 380));
    EXPECT_TRUE(FocusOnTurbo(rebound, 400)) << "the left arrow moves the focus after \"left\" was rebound";

    // From the title to the level both runs show the same frames, until the
    // new key is pressed: it moves the hero only where it was bound.
    for (int frame = 460; frame <= 880; frame += 10) {
        ASSERT_EQ(Shot(rebound, frame), Shot(unbound, frame)) << "frame " << frame;
    }
    for (int frame : {960, 1000}) {
        SCOPED_TRACE(frame);
        EXPECT_NE(Shot(rebound, frame), Shot(unbound, frame));
        // The camera follows the hero: walking left brings the level's left
        // wall into the middle of the screen.
        EXPECT_TRUE(Stone(ShellTest::ColourAt(rebound, frame, 300, 200)));
        EXPECT_FALSE(Stone(ShellTest::ColourAt(unbound, frame, 300, 200)));
    }

    // What the options stored outlives the program.
    App::PersistentData reboundData(reboundDocs);
    App::PersistentData unboundData(unboundDocs);
    EXPECT_EQ(reboundData.GetInt("input/left/0/type", 0), App::IInputVector::KeyType);
    EXPECT_EQ(reboundData.GetInt("input/left/0/key", 0), static_cast<std::int32_t>(ZUtil::FourCC("a").GetValue()));
    EXPECT_EQ(unboundData.GetInt("input/left/0/type", 0), 0) << "a cancelled capture stores nothing";
    for (App::PersistentData* data : {&reboundData, &unboundData}) {
        EXPECT_EQ(data->GetInt("control-scheme", -1), -1) << "the desktop's options offer no scheme";
        EXPECT_TRUE(data->GetBool("turbo-mode", false));
        EXPECT_FALSE(data->GetBool("music-enabled", true));
    }
}

// A key of another layout, as a recording writes it, is bound on the options
// screen like any other: the caption names it (as "\u00D6", which the frames in
// build/options-flow/umlaut show) and the binding is stored.
TEST(OptionsFlowTest, AKeyBeyondAsciiIsBoundAndNamedOnTheOptionsScreen)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    fs::path const umlaut = fs::path(binary) / "options-flow" / "umlaut";
    fs::path const unbound = fs::path(binary) / "options-flow" / "umlaut-unbound";
    std::string const docs = temp.File("umlaut-docs");
    int const frames = 330;
    ASSERT_NO_FATAL_FAILURE(Play(Script("U+00F6"), umlaut, docs, temp, frames));
    ASSERT_NO_FATAL_FAILURE(Play(Script("esc"), unbound, temp.File("unbound-docs"), temp, frames));

    EXPECT_EQ(Shot(umlaut, 290), Shot(unbound, 290));
    EXPECT_NE(Shot(umlaut, 310), Shot(unbound, 310)) << "the key's caption names the new key";
    EXPECT_FALSE(AskingForAKey(umlaut, 320)) << "the key ended the capture";
    App::PersistentData data(docs);
    EXPECT_EQ(data.GetInt("input/left/0/type", 0), App::IInputVector::KeyType);
    EXPECT_EQ(static_cast<std::uint32_t>(data.GetInt("input/left/0/key", 0)),
              ZEngine::KeyboardInput::CharacterKey(0xF6));
}
