// The input recording is written at the end of a run: a run whose recording
// could not be written is not a clean one, whatever else went well.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The record file could be written when the run started, and cannot be by
// the time the run quits: its folder became a file, or a symbolic link (which
// the recording's rename would replace) took the file's place. The run says
// why and ends with exit status 1, and leaves what stands there as it is.
TEST(RecordingRunTest, ARecordingThatCannotBeWrittenAtTheEndGivesExitStatusOne)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    struct Case {
        char const* name;
        void (*change)(fs::path const& folder, fs::path const& record);
        char const* why;
        char const* stands; // what the test then finds at the record path's folder
    };
    Case const cases[] = {
        {"the folder became a file",
         [](fs::path const& folder, fs::path const&) {
             fs::remove_all(folder);
             std::ofstream(folder.string()) << "a file where the folder was\n";
         },
         "", "a file where the folder was\n"},
        {"a link took the file's place",
         [](fs::path const& folder, fs::path const& record) {
             std::ofstream(folder / "notes.txt") << "someone's notes\n";
             fs::create_symlink("notes.txt", record);
         },
         "it is no longer a regular file", ""},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        fs::path const folder = dir.Path() / "recordings";
        fs::create_directories(folder);
        fs::path const record = folder / "session.txt";
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({binary + "/src/rux", "--headless", "--size", "480x320", "--documents", dir.File("docs"),
                               "--record", record.string()},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        // The progress database appears once the game has started, after the
        // command line (and the record file) was checked.
        ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(dir.File("docs/persistent-data.db")); },
                                       std::chrono::seconds(120)));
        c.change(folder, record);
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << c.name;
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_THAT(printed, testing::HasSubstr("The input recording could not be written to " + record.string() +
                                                ": " + c.why))
            << c.name;
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
        if (*c.stands != '\0') {
            EXPECT_EQ(ShellTest::FileBytes(folder), c.stands) << c.name;
        } else {
            EXPECT_TRUE(fs::is_symlink(record)) << c.name;
            EXPECT_EQ(ShellTest::FileBytes(folder / "notes.txt"), "someone's notes\n") << c.name;
        }
    }
}

} // namespace
