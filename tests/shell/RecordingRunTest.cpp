// The input recording, as the rux program writes it: it replays what was
// played, ends where the run ended and names its level seed, and a run whose
// recording could not be written at the end is not a clean one, whatever
// else went well.
#include "ProcessHelpers.h"
#include "shell/script/InputScript.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run of the program with the arguments, from a fresh save of its own in
// dir (NAME-docs); its status, with what it printed in printed.
int RunRux(TestSupport::TempDir const& dir, std::string const& name, std::vector<std::string> const& more,
           std::string& printed, std::vector<std::string> const& environment = {})
{
    std::vector<std::string> arguments{std::string(RUX_BINARY_DIR) + "/src/rux", "--size", "480x320", "--documents",
                                       dir.File(name + "-docs")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string const output = dir.File(name + "-output.txt");
    int status = -1;
    {
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game(arguments, environment, toFile.Get());
        status = game.Started() ? game.Wait(std::chrono::seconds(300)) : -1;
    }
    printed = ShellTest::FileBytes(output);
    return status;
}

// A run of the sample game, headless from a fresh save of its own; every 10th
// frame goes to NAME-shots in dir.
int RunSample(TestSupport::TempDir const& dir, std::string const& name, std::vector<std::string> const& more)
{
    std::vector<std::string> arguments{"--headless", "--frames", "160", "--screenshot", dir.File(name + "-shots") + "@10"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string printed;
    return RunRux(dir, name, arguments, printed);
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

// A replay of a recording ends where the recording ended, with its closing
// line, though its last event came long before; --frames, given, still sets
// the run's length. The recording names its level seed, for the replay's
// --seed: the one given, or the one a window run drew when none was.
TEST(RecordingRunTest, AReplayEndsWhereTheRecordingEndedAndTheRecordingNamesItsSeed)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    std::string const script = dir.File("played.txt");
    std::ofstream(script) << "10 key a down\n11 key a up\n";
    std::string const recording = dir.File("recorded.txt");
    std::string printed;
    ASSERT_EQ(RunRux(dir, "played", {"--headless", "--frames", "90", "--seed", "5", "--script", script, "--record",
                                      recording},
                     printed),
              0)
        << printed;
    std::string const recorded = ShellTest::FileBytes(recording);
    EXPECT_THAT(recorded, testing::HasSubstr("\n# Recorded with level seed 5: replay it with --seed 5.\n"));
    EXPECT_THAT(recorded, testing::EndsWith("\n11 key a up\n90 end\n"));

    std::string const ended = "Headless run of " + binary + "/bundle ended after ";
    struct Case {
        std::vector<std::string> frames;
        std::string closing;
    };
    std::vector<Case> const cases = {
        {{}, ended + "90 frames (exit status 0)"},
        {{"--frames", "120"}, ended + "120 frames (exit status 0)"},
    };
    for (Case const& c : cases) {
        std::vector<std::string> arguments{"--headless", "--seed", "5", "--script", recording};
        arguments.insert(arguments.end(), c.frames.begin(), c.frames.end());
        EXPECT_EQ(RunRux(dir, "replayed" + std::to_string(c.frames.size()), arguments, printed), 0) << printed;
        EXPECT_THAT(ShellTest::LastLine(printed), testing::StartsWith(c.closing)) << printed;
    }

    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    ASSERT_EQ(RunRux(dir, "window", {"--frames", "30", "--record", recording}, printed,
                     ShellTest::WindowEnvironment(display)),
              0)
        << printed;
    std::string const windowRecorded = ShellTest::FileBytes(recording);
    EXPECT_TRUE(std::regex_search(windowRecorded,
                                  std::regex("\n# Recorded with level seed ([0-9]+): replay it with --seed \\1\\.\n")))
        << windowRecorded;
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
