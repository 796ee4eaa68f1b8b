// Whatever a launcher leaves the game, it starts clean: standard
// descriptors that are closed are opened on /dev/null before the game opens
// anything (its display's connection would take their numbers, and its
// lines go into it), and signals left blocked are unblocked, so that the
// game's own handlers run (the alarm that bounds a lost display's ending).
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"
#include "WindowRun.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::WaitFor;

std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

class CleanStartRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built: nothing to run";
        }
    }

    // A virtual display, or none where Xvfb is not installed (skipped).
    bool StartDisplay()
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            return false;
        }
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb);
        EXPECT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
        return !m_Display->Display().empty();
    }

    // A window run of the sample game that prints its frames each second.
    std::vector<std::string> WindowRun() const
    {
        return {Rux,      "--documents", m_Dir.File("docs"), "--size", "480x320", "--screenshot",
                Shots() + "@20", "--fps"};
    }

    std::string Shots() const { return m_Dir.File("shots"); }

    TestSupport::TempDir m_Dir;
    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

// Started with standard input and output closed (`rux <&- >&-`), and
// standard error too, a window run's lines each second go nowhere, not into
// the display's connection: it plays on and quits on SIGINT at once, with
// the quit's status, and no library complains of its display.
TEST_F(CleanStartRunTest, WithItsStandardDescriptorsClosedAWindowRunPlaysAndQuitsAsUsual)
{
    if (!StartDisplay()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    for (bool const errorsToo : {false, true}) {
        SCOPED_TRACE(errorsToo ? "0, 1 and 2 closed" : "0 and 1 closed");
        fs::remove_all(Shots());
        std::string const errors = m_Dir.File("errors.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        if (errorsToo) {
            posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        ShellTest::SpawnedSignals const atDefault({SIGINT});
        Child game(WindowRun(), ShellTest::WindowEnvironment(*m_Display), &actions, atDefault.Get());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(game.Started());
        // Several seconds of play: each has printed its line.
        EXPECT_TRUE(WaitFor([&] { return ShellTest::NewestShot(Shots()) >= 300 || !game.Running(); },
                            ShellTest::WindowPatience));
        EXPECT_TRUE(game.Running()) << ShellTest::FileBytes(errors);
        game.Signal(SIGINT);
        // Well within the quit's grace: a quit stuck that long ends with status 1.
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0) << ShellTest::FileBytes(errors);
        if (!errorsToo) {
            EXPECT_EQ(ShellTest::FileBytes(errors), "");
        }
    }
}

// A library preloaded into the program that opens a file of its own as it
// starts finds the closed standard descriptor opened already: what the
// program writes there goes to /dev/null, none of it into the library's file.
TEST_F(CleanStartRunTest, ALibrarysFileOpenedAsItStartsTakesNoClosedStandardDescriptor)
{
    struct Case {
        int closed;
        std::string argument;
        int status;
    };
    for (Case const& run : {Case{STDOUT_FILENO, "--version", 0}, Case{STDERR_FILENO, "--no-such-option", 2}}) {
        SCOPED_TRACE(run.argument);
        std::string const libraryFile = m_Dir.File("library.log");
        fs::remove(libraryFile);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, run.closed);
        int const other = run.closed == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
        posix_spawn_file_actions_addopen(&actions, other, "/dev/null", O_WRONLY, 0);
        Child program({Rux, run.argument},
                      {std::string("LD_PRELOAD=") + RUX_START_PRELOAD, "RUX_PRELOAD_OPEN=" + libraryFile}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), run.status);
        EXPECT_TRUE(fs::exists(libraryFile)) << "the library did not start";
        EXPECT_EQ(ShellTest::FileBytes(libraryFile), "");
    }
}

// The mask of the game's main thread, as /proc shows it.
std::uint64_t BlockedIn(pid_t pid)
{
    std::istringstream status(ShellTest::FileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return ~std::uint64_t{0};
}

// Started with signals blocked (as a launcher may leave them across the
// start), the game, once it plays, blocks none.
TEST_F(CleanStartRunTest, SignalsALauncherLeftBlockedAreUnblocked)
{
    ShellTest::OutputTo const quiet("/dev/null");
    ShellTest::SpawnedSignals const blocked({}, {SIGALRM, SIGSEGV, SIGBUS, SIGUSR1, SIGTERM, SIGCHLD});
    Child game({Rux, "--headless", "--documents", m_Dir.File("docs"), "--screenshot", Shots() + "@20"}, {},
               quiet.Get(), blocked.Get());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ShellTest::FramePath(Shots(), 20)) || !game.Running(); },
                        std::chrono::seconds(60)));
    EXPECT_EQ(BlockedIn(game.Pid()), 0u);
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0);
}

// Started with SIGALRM blocked and its output a pipe that is full, a window
// run whose display is lost still ends as a lost display's run does, with
// status 3: the alarm that bounds the writing of its last lines goes off.
TEST_F(CleanStartRunTest, WithTheAlarmLeftBlockedALostDisplaysRunStillEndsWhenItsLinesCannotBeWritten)
{
    if (!StartDisplay()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::Pipe full;
    ASSERT_TRUE(full.ok && full.Fill());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, full.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ShellTest::SpawnedSignals const blocked({}, {SIGALRM});
    Child game(WindowRun(), ShellTest::WindowEnvironment(*m_Display), &actions, blocked.Get());
    posix_spawn_file_actions_destroy(&actions);
    full.CloseWriter();
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitFor([&] { return ShellTest::NewestShot(Shots()) >= 20 || !game.Running(); },
                        ShellTest::WindowPatience));
    ASSERT_TRUE(game.Running());
    m_Display->End();
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 3);
}

} // namespace
