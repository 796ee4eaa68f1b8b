// The sample game's intro, as the rux program plays it headless at start.
#include "IntroRun.h"
#include "MovieFiles.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include "builder/MovieDamage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

using ShellTest::IntroRun;
using ShellTest::SampleBundle;

// The sample's cutscene in place of the intro, its first sound frame's
// header saying stereo where the rest say mono: the game plays the movie
// through and goes on to the title.
TEST(MovieSampleRunTest, AnIntroWhoseSoundChangesLayoutMidStreamPlaysAndTheGameGoesOn)
{
    if (!fs::exists(SampleBundle / "Media/Video/w2-cutscene.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    IntroRun const run(SampleBundle,
                       Builder::MovieDamage::SoundFrameInStereo(
                           ShellTest::FileBytes(SampleBundle / "Media/Video/w2-cutscene.mp4"), 0),
                       240);
    ASSERT_EQ(run.Status(), 0) << run.Printed();
    auto const later = ShellTest::ColourAt(run.Shots(), 240, 4, 4);
    EXPECT_GT(later[0], 100) << "the title's sky: " << later[0] << "," << later[1] << "," << later[2];
}

// The cutscene's picture header changed to widths libswscale converts in
// blocks that run past a row's end (glibc aborted the game on these), in
// the movie's description or before a later picture: the intro plays and
// the game goes on.
TEST(MovieSampleRunTest, AnIntroWithPicturesOfAnyWidthPlaysAndTheGameGoesOn)
{
    if (!fs::exists(SampleBundle / "Media/Video/w2-cutscene.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    using namespace Builder::MovieDamage;
    std::string const cutscene = ShellTest::FileBytes(SampleBundle / "Media/Video/w2-cutscene.mp4");
    struct Case {
        char const* name;
        std::string intro;
    };
    for (Case const& c : {Case{"24 x 128", PicturesSized(cutscene, 24, 128)},
                          Case{"120 x 128", PicturesSized(cutscene, 120, 128)},
                          Case{"200 x 128", PicturesSized(cutscene, 200, 128)},
                          Case{"360 x 128", PicturesSized(cutscene, 360, 128)},
                          Case{"200 x 60", PicturesSized(cutscene, 200, 60)},
                          Case{"24 x 200", PicturesSized(cutscene, 24, 200)},
                          Case{"200 x 128 from picture 24",
                               PicturesResizedFrom(cutscene, 24, PicturesSized(cutscene, 200, 128))}}) {
        SCOPED_TRACE(c.name);
        IntroRun const run(SampleBundle, c.intro, 90);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
    }
}

// A picture header stating 8191 x 8191, opening the intro or before its
// picture 24: the movie is refused, or its pictures end there, with a line
// naming it, and the game goes on.
TEST(MovieSampleRunTest, AnIntroWithPicturesLargerThanTheGameShowsIsCutWithALineAndTheGameGoesOn)
{
    if (!fs::exists(SampleBundle / "Media/Video/w2-cutscene.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    using namespace Builder::MovieDamage;
    std::string const cutscene = ShellTest::FileBytes(SampleBundle / "Media/Video/w2-cutscene.mp4");
    std::string const huge = PicturesSized(cutscene, 8191, 8191);
    std::string const why = "larger than the game shows (at most 4096 pixels on a side)";
    {
        IntroRun const run(SampleBundle, huge, 90);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(),
                    testing::HasSubstr("Movie not played: " + run.Intro().string() +
                                       ": its decoder says it has pictures of 8191 x 8191, " + why + "\n"));
    }
    {
        IntroRun const run(SampleBundle, PicturesResizedFrom(cutscene, 24, huge), 150);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(),
                    testing::HasSubstr("Movie " + run.Intro().string() +
                                       ": its decoder says it shows no pictures past 1.00 s: the next is " + why +
                                       "\n"));
    }
}

} // namespace
