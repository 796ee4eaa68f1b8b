// The input recording, as the rux program writes it: it replays what was
// played, and a run whose recording could not be written at the end is not a
// clean one, whatever else went well.
#include "ProcessHelpers.h"
#include "shell/script/InputScript.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run of the sample game, headless from a fresh save of its own; every 10th
// frame goes to NAME-shots in dir.
int RunSample(TestSupport::TempDir const& dir, std::string const& name, std::vector<std::string> const& more)
{
    std::string const binary = RUX_BINARY_DIR;
    std::vector<std::string> arguments{binary + "/src/rux", "--headless",  "--size", "480x320", "--frames", "160",
                                       "--documents",       dir.File(name + "-docs"), "--screenshot",
                                       dir.File(name + "-shots") + "@10"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ShellTest::OutputTo const toFile(dir.File(name + "-output.txt"));
    ShellTest::Child game(arguments, {}, toFile.Get());
    return game.Started() ? game.Wait(std::chrono::seconds(300)) : -1;
}

// A script's events, a line each as a recording writes them.
std::vector<std::string> EventLines(std::string const& path)
{
    std::vector<std::string> lines;
    App::InputScript const script = App::InputScript::Load(path);
    for (App::ScriptEvent const& event : script.GetEvents()) {
        lines.push_back(App::InputScript::FormatLine(event));
    }
    return lines;
}

// The key that skips the intro is taken as the game's other input is: the
// recording holds its press and release in their frames, and the replay skips
// the intro in the same frame and draws every frame after it the same.
TEST(RecordingRunTest, TheKeyThatSkipsTheIntroIsRecordedAndTheReplayDrawsTheSameFrames)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    // The press at 10 falls inside the intro; the title then accepts its play
    // button, which leads to the world select.
    std::string const script = dir.File("played.txt");
    std::ofstream(script) << "10 key a down\n11 key a up\n70 key x down\n72 key x up\n";
    std::string const recording = dir.File("recorded.txt");
    ASSERT_EQ(RunSample(dir, "played", {"--script", script, "--record", recording}), 0);
    EXPECT_EQ(EventLines(recording), EventLines(script));

    ASSERT_EQ(RunSample(dir, "replayed", {"--script", recording}), 0);
    auto const shot = [&](char const* run, int frame) {
        std::string const path = ShellTest::FramePath(dir.File(std::string(run) + "-shots"), frame);
        EXPECT_TRUE(fs::exists(path)) << path;
        return ShellTest::FileBytes(path);
    };
    for (int frame = 10; frame <= 160; frame += 10) {
        EXPECT_TRUE(shot("played", frame) == shot("replayed", frame)) << "frame " << frame;
    }
    // What matched moved on: the intro, the title, then the world select.
    EXPECT_TRUE(shot("played", 10) != shot("played", 60));
    EXPECT_TRUE(shot("played", 60) != shot("played", 160));
}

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
