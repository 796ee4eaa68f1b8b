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

// The folder of the record file can be written when the run starts, and is a
// file by the time the run quits: the recording cannot be written, and the
// run says so and ends with exit status 1.
TEST(RecordingRunTest, ARecordingThatCannotBeWrittenAtTheEndGivesExitStatusOne)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    fs::path const folder = dir.Path() / "recordings";
    fs::create_directories(folder);
    std::string const record = (folder / "session.txt").string();
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    ShellTest::Child game({binary + "/src/rux", "--headless", "--size", "480x320", "--documents", dir.File("docs"),
                           "--record", record},
                          {}, toFile.Get());
    ASSERT_TRUE(game.Started());
    // The progress database appears once the game has started, after the
    // command line (and the record file's folder) was checked.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(dir.File("docs/persistent-data.db")); },
                                   std::chrono::seconds(120)));
    fs::remove_all(folder);
    std::ofstream(folder.string()) << "a file where the folder was\n";
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1);
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_THAT(printed, testing::HasSubstr("The input recording could not be written to " + record + ": "));
    EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)"));
    EXPECT_EQ(ShellTest::FileBytes(folder), "a file where the folder was\n");
}

} // namespace
