// A game folder the game cannot start from: the real program says why and
// ends with exit status 1 instead of running on with nothing to show.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string const SampleBundle = std::string(RUX_BINARY_DIR) + "/bundle";

void Truncate(fs::path const& file)
{
    std::string const bytes = ShellTest::FileBytes(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
}

TEST(FailedStartRunTest, AMissingOrDamagedProjectStartLevelOrTitleEndsTheRunWithStatusOneAfterOneMessage)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        std::function<void(fs::path const& bundle)> damage;
        char const* message;
    };
    Case const cases[] = {
        {"no project", [](fs::path const& bundle) { fs::remove(bundle / "Media/project.pgame"); },
         "Error: The game's data could not be loaded."},
        {"damaged project", [](fs::path const& bundle) { Truncate(bundle / "Media/project.pgame"); },
         "Error: The game's data could not be loaded."},
        {"damaged start level", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/intro.plevel"); },
         "Error: Failed to load level due to corrupt data."},
        // The intro goes on to the title by itself: falling back to it would loop.
        {"damaged title after the intro", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/title.plevel"); },
         "Error: Failed to load level due to corrupt data."},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        fs::path const bundle = dir.Path() / "bundle";
        fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
        c.damage(bundle);
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle", bundle.string(),
                               "--documents", dir.File("docs"), "--frames", "100000"},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << c.name;
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_THAT(printed, testing::HasSubstr(c.message)) << c.name;
        EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << c.name << ": one message\n" << printed;
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
    }
}

// What the run printed with the case's damage done to a copy of the sample;
// the run must end with status 1.
std::string RunDamaged(TestSupport::TempDir const& dir, std::function<void(fs::path const& bundle)> const& damage,
                       char const* name)
{
    fs::path const bundle = dir.Path() / "bundle";
    fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
    damage(bundle);
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle", bundle.string(),
                           "--documents", dir.File("docs"), "--frames", "3000"},
                          {}, toFile.Get());
    EXPECT_TRUE(game.Started()) << name;
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << name;
    return ShellTest::FileBytes(output);
}

// The message (the terminal line and the error box alike) names the file and
// says why in words: a cut file ends early, a fifo is not a regular file, a
// missing folder is said to be missing once; never a bare class name.
TEST(FailedStartRunTest, TheMessageOfAFailedStartNamesTheFileAndSaysWhy)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        std::function<void(fs::path const& bundle)> damage;
        char const* file; // under the bundle
        char const* message; // the file's quoted path goes before it
    };
    Case const cases[] = {
        {"a cut project", [](fs::path const& bundle) { Truncate(bundle / "Media/project.pgame"); },
         "Media/project.pgame", "Error: The game's data could not be loaded. Project file |: the file ends early."},
        {"no Media folder", [](fs::path const& bundle) { fs::remove_all(bundle / "Media"); }, "Media/project.pgame",
         "Error: The game's data could not be loaded. Project file |: failed opening file: No such file or "
         "directory.\n"},
        {"a cut start level", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/intro.plevel"); },
         "Media/Levels/intro.plevel",
         "Error: Failed to load level due to corrupt data. Level file | could not be loaded: the file ends early."},
        {"a fifo for the start level",
         [](fs::path const& bundle) {
             fs::remove(bundle / "Media/Levels/intro.plevel");
             ASSERT_EQ(::mkfifo((bundle / "Media/Levels/intro.plevel").c_str(), 0644), 0);
         },
         "Media/Levels/intro.plevel", "Error: Failed to load level: | is not a regular file."},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const printed = RunDamaged(dir, c.damage, c.name);
        std::string message = c.message;
        message.replace(message.find('|'), 1, "\"" + (dir.Path() / "bundle" / c.file).string() + "\"");
        EXPECT_THAT(printed, testing::HasSubstr(message)) << c.name;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("Exception"))) << c.name;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("directory: No such file"))) << c.name;
    }
}

// An animation set that cannot be read ends the run alike wherever it is
// needed: by the input helper every menu screen makes while it runs (without
// it the title shows no focus frame), or by a level's own object. Status 1,
// and the set's file is named in one line.
TEST(FailedStartRunTest, ADamagedAnimationSetOfAScreenOrALevelEndsTheRunNamingItsFileOnce)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        char const* set;       // under Media/Anims/, cut
        char const* startOn;   // copied over the start level, or none
        char const* headline;  // what the message says before naming the set
    };
    Case const cases[] = {
        {"the title's input helper", "100003.panims", "", "Error: The game's data could not be loaded. "},
        {"the hero of the first level", "100009.panims", "w1-1",
         "could not be loaded: "},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const printed = RunDamaged(
            dir,
            [&c](fs::path const& bundle) {
                Truncate(bundle / "Media/Anims" / c.set);
                if (*c.startOn != '\0') {
                    fs::copy_file(bundle / "Media/Levels" / (std::string(c.startOn) + ".plevel"),
                                  bundle / "Media/Levels/intro.plevel", fs::copy_options::overwrite_existing);
                }
            },
            c.name);
        std::string const set = (dir.Path() / "bundle/Media/Anims" / c.set).string();
        EXPECT_THAT(printed, testing::HasSubstr(std::string(c.headline) + "Animation set \"" + set +
                                                "\" could not be read: the file ends early.\n"))
            << c.name << "\n" << printed;
        EXPECT_EQ(printed.find(set), printed.rfind(set)) << c.name << ": named more than once\n" << printed;
        EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << c.name << ": one message\n" << printed;
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
    }
}

// The progress database is the player's, not the game's data: its faults are
// told as its own, with the folder, and the file is kept.
TEST(FailedStartRunTest, AProgressDatabaseThatCannotBeUsedIsNamedAndNotTakenForTheGamesData)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    std::string const docs = dir.File("docs");
    std::string const file = docs + "/persistent-data.db";
    fs::create_directories(docs);
    auto const run = [&](char const* name) {
        std::string const output = dir.File(std::string(name) + ".txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--documents", docs, "--frames",
                               "100000"},
                              {}, toFile.Get());
        EXPECT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << name;
        return ShellTest::FileBytes(output);
    };

    std::ofstream(file, std::ios::binary) << std::string(5000, '\x9c');
    std::string const damaged = run("damaged");
    EXPECT_THAT(damaged, testing::HasSubstr("Error: The save file \"" + file + "\" is damaged (file is not a database). "
                                            "The game leaves it as it is: to start with fresh progress, move it out of "
                                            "\"" + docs + "\""));
    EXPECT_THAT(damaged, testing::Not(testing::HasSubstr("project.pgame")));
    EXPECT_EQ(ShellTest::FileBytes(file), std::string(5000, '\x9c'));

    // Another game holds the progress database, as a running game does.
    fs::remove(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(a); BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THAT(run("locked"), testing::HasSubstr("Error: Another game is using \"" + docs + "\": its save file \"" +
                                                  file + "\" is locked."));
    sqlite3_close(other);
}

} // namespace
