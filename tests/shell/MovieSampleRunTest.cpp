// The sample game's intro, as the rux program plays it headless at start.
#include "MovieFiles.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include "builder/MovieDamage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The game opens with its intro movie, full screen, and moves on to the title
// once the movie has reached the cutscene's end.
TEST(MovieSampleRunTest, TheSampleGameOpensWithItsIntroMovieThenShowsTheTitle)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    std::string const shots = temp.File("shots");
    ShellTest::Child game({binary + "/src/rux", "--headless", "--frames", "240", "--screenshot", shots + "@60",
                           "--documents", temp.File("docs")},
                          {});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);

    // A second in: the intro's sky, darkest at the top, fills the screen.
    auto const top = ShellTest::ColourAt(shots, 60, 4, 4);
    EXPECT_TRUE(MovieTest::Near(top[0], 40) && MovieTest::Near(top[1], 90) && MovieTest::Near(top[2], 200))
        << top[0] << "," << top[1] << "," << top[2];
    // After its two seconds: the title's lighter sky.
    auto const later = ShellTest::ColourAt(shots, 240, 4, 4);
    EXPECT_GT(later[0], 100) << later[0] << "," << later[1] << "," << later[2];
}

// The sample's cutscene in place of the intro, its first sound frame's
// header saying stereo where the rest say mono: the game plays the movie
// through and goes on to the title.
TEST(MovieSampleRunTest, AnIntroWhoseSoundChangesLayoutMidStreamPlaysAndTheGameGoesOn)
{
    fs::path const binary = RUX_BINARY_DIR;
    fs::path const sample = binary / "bundle";
    if (!fs::exists(sample / "Media/Video/w2-cutscene.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << sample << ": nothing to run";
    }
    TestSupport::TempDir temp;
    fs::path const bundle = temp.File("bundle");
    fs::create_directories(bundle / "Media/Video");
    for (auto const& entry : fs::directory_iterator(sample / "Media")) {
        if (entry.path().filename() != "Video") {
            fs::create_directory_symlink(entry.path(), bundle / "Media" / entry.path().filename());
        }
    }
    std::ofstream(bundle / "Media/Video/intro.mp4", std::ios::binary)
        << Builder::MovieDamage::SoundFrameInStereo(ShellTest::FileBytes(sample / "Media/Video/w2-cutscene.mp4"), 0);
    std::string const shots = temp.File("shots");
    ShellTest::Child game({(binary / "src/rux").string(), "--headless", "--frames", "240", "--bundle", bundle.string(),
                           "--screenshot", shots + "@60", "--documents", temp.File("docs")},
                          {});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);
    auto const later = ShellTest::ColourAt(shots, 240, 4, 4);
    EXPECT_GT(later[0], 100) << "the title's sky: " << later[0] << "," << later[1] << "," << later[2];
}

} // namespace
