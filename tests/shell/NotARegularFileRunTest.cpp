// A fifo in place of a file of the game (its data, a font, a sound, a music
// track, a movie) or of a save file: the real program refuses it by name,
// unopened, and never waits on it. Data the game cannot go on without ends
// the run with status 1; a sound, a music track or a movie is named once and
// left out, and the game goes on.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string const SampleBundle = std::string(RUX_BINARY_DIR) + "/bundle";

struct Case {
    char const* name;
    char const* file;    // under Media/, replaced by a fifo
    char const* startOn; // a level copied over the start level, so that its files are used at once
    int status;
};

std::vector<std::string> LinesNaming(std::string const& output, std::string const& path)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.find(path) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool IsFifo(std::string const& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Runs the game headless for a few seconds of play on a copy of the sample
// with the case's file a fifo; what it printed.
std::string RunWithFifo(Case const& c, TestSupport::TempDir const& dir)
{
    fs::path const bundle = dir.Path() / "bundle";
    fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
    if (*c.startOn != '\0') {
        fs::copy_file(bundle / "Media/Levels" / (std::string(c.startOn) + ".plevel"),
                      bundle / "Media/Levels/intro.plevel", fs::copy_options::overwrite_existing);
    }
    std::string const fifo = (bundle / "Media" / c.file).string();
    fs::remove(fifo);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle", bundle.string(),
                           "--documents", dir.File("docs"), "--frames", "240"},
                          {}, toFile.Get());
    EXPECT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), c.status) << c.name << ": the run did not end as it should";
    std::string const printed = ShellTest::FileBytes(output);
    std::vector<std::string> const naming = LinesNaming(printed, fifo);
    EXPECT_THAT(naming, testing::Contains(testing::HasSubstr("is not a regular file")))
        << c.name << ": the fifo is not refused by name\n" << printed;
    EXPECT_TRUE(IsFifo(fifo)) << c.name;
    return printed;
}

TEST(NotARegularFileRunTest, GameDataThatIsAFifoEndsTheRunWithStatusOneNamingIt)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    Case const cases[] = {
        {"the project", "project.pgame", "", 1},
        {"the start level", "Levels/intro.plevel", "", 1},
        // The hero's (template 100009), in the first world's first level.
        {"an animation set", "Anims/100009.panims", "w1-1", 1},
        // The title's.
        {"a font", "Font/VeraBd.ttf", "", 1},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const printed = RunWithFifo(c, dir);
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
    }
}

TEST(NotARegularFileRunTest, ASoundAMusicTrackOrAMovieThatIsAFifoIsNamedOnceAndTheGameGoesOn)
{
    if (!fs::exists(SampleBundle + "/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    Case const cases[] = {
        {"a sound", "Samples/click.wav", "", 0},
        // The first world's, which its first level plays.
        {"a music track", "Music/world1.ogg", "w1-1", 0},
        // The intro's, at the start of the game.
        {"a movie", "Video/intro.mp4", "", 0},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const printed = RunWithFifo(c, dir);
        std::string const fifo = (dir.Path() / "bundle/Media" / c.file).string();
        EXPECT_EQ(LinesNaming(printed, fifo).size(), 1u) << c.name << "\n" << printed;
        EXPECT_THAT(printed, testing::HasSubstr("ended after 240 frames (exit status 0)")) << c.name;
    }
}

// The save files are the player's: a fifo in place of one, or of its journal,
// is named with what the player can do, and left as it is.
TEST(NotARegularFileRunTest, ASaveFileOrItsJournalThatIsAFifoIsRefusedByNameWithStatusOne)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct SaveCase {
        char const* fifo;
        char const* saveFile;
    };
    SaveCase const cases[] = {
        {"persistent-data.db", "persistent-data.db"},
        {"persistent-data.db-journal", "persistent-data.db"},
        {"achievements-data.db", "achievements-data.db"},
    };
    for (SaveCase const& c : cases) {
        TestSupport::TempDir dir;
        std::string const docs = dir.File("docs");
        fs::create_directories(docs);
        std::string const fifo = docs + "/" + c.fifo;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--documents", docs,
                               "--frames", "240"},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << c.fifo;
        std::string const printed = ShellTest::FileBytes(output);
        std::string const saveFile = docs + "/" + c.saveFile;
        std::string const why =
            fifo == saveFile ? "it is not a regular file" : "its journal \"" + fifo + "\" is not a regular file";
        EXPECT_THAT(printed, testing::HasSubstr("Error: The save file \"" + saveFile +
                                                "\" is not one this game can use (" + why + ")."))
            << printed;
        EXPECT_THAT(printed, testing::HasSubstr("move it out of \"" + docs + "\"")) << printed;
        EXPECT_TRUE(IsFifo(fifo)) << c.fifo;
    }
}

} // namespace
