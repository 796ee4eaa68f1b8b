// A quit signal ends the game even while it is stuck in its start: the main
// thread's waits for the first frames give way, and a game still not ended
// after the grace is ended with a line that says so, with status 1.
#include "ProcessHelpers.h"
#include "ShellFakes.h"

#include "shell/app/AppDelegate.h"
#include "shell/signals/QuitSignal.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Starts a shell as the runs do, with a game that is stuck while it is made,
// the quit signal having arrived meanwhile; says so on standard error once
// the main thread is past its waits for the first frames.
void StartAGameStuckInItsStart()
{
    App::InstallQuitSignalHandler();
    ShellTest::CallLog log;
    ShellTest::FakeView view(log, 960, 640);
    App::ShellStartInfo const info{"x86_64", "/games/rux", "/home/p/.local/share/rux", false};
    App::AppDelegate shell(
        view,
        []() -> std::unique_ptr<App::ShellEngine> {
            std::raise(SIGTERM);
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        },
        info, {});
    shell.Launch();
    shell.ApplicationDidBecomeActive();
    std::fprintf(stderr, "started\n");
    std::_Exit(0); // the game thread is still stuck: no quit can wait for it
}

// Run in a child process: the quit flag, once set, stays set.
TEST(QuitWhileStuckTest, ASignalEndsTheWaitsForTheFirstFramesOfAGameStuckInItsStart)
{
    EXPECT_EXIT(StartAGameStuckInItsStart(), testing::ExitedWithCode(0), "started");
}

// OpenAL reads the file its variable names as the sound starts: a fifo there
// holds the start-up in a library call no signal interrupts. The quit signal
// is a hang-up here (SIGTERM below): each quit signal has the grace.
TEST(QuitWhileStuckTest, ASignalEndsARunStuckInItsStartAfterTheGraceWithALineSayingSo)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("alsoft.conf").c_str(), 0644), 0);
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    ShellTest::SpawnedSignals const hangUpAtDefault({SIGHUP});
    ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs"), "--frames", "240"},
                          {"ALSOFT_CONF=" + dir.File("alsoft.conf")}, toFile.Get(), hangUpAtDefault.Get());
    ASSERT_TRUE(game.Started());
    // Signalled once the run is past its start checks (its folders are made):
    // a signal before them quits before the game starts, so nothing is stuck.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(dir.File("docs")); }, std::chrono::seconds(60)));
    game.Signal(SIGHUP);
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1);
    // Stuck before the game's stores were opened: nothing was kept.
    std::string const last = ShellTest::LastLine(ShellTest::FileBytes(output));
    EXPECT_THAT(last, testing::StartsWith("The game did not end within 30 s of the quit signal"));
    EXPECT_THAT(last, testing::EndsWith("; progress not kept: the game did not start."));
}

// The test program's stand-in, in a child process: with SIGHUP ignored (as
// under nohup), it starts a display server and stops it, writes the
// server's pid and its own to the file, and waits to be killed (ending by
// itself, with its server, when a failing test leaves it).
[[noreturn]] void StartAndStopAServerThenWait(std::string const& xvfb, std::string const& pidsFile)
{
    std::signal(SIGHUP, SIG_IGN);
    ShellTest::VirtualDisplay const display(xvfb);
    pid_t const server = display.ServerPid();
    if (display.Display().empty()) {
        std::_Exit(2);
    }
    display.Signal(SIGSTOP);
    if (!ShellTest::WaitFor([&] { return ShellTest::StatOf(server).state == 'T'; }, std::chrono::seconds(30))) {
        std::_Exit(3);
    }
    std::string const written = pidsFile + ".new";
    std::FILE* const file = std::fopen(written.c_str(), "w");
    std::fprintf(file, "%d %d", static_cast<int>(server), static_cast<int>(::getpid()));
    std::fclose(file);
    std::rename(written.c_str(), pidsFile.c_str()); // seen whole
    std::this_thread::sleep_for(std::chrono::minutes(2));
    std::_Exit(0);
}

// The test below stops its display server for half a minute. Stopped, the
// server must take no signal but the test's. In the test program's process
// group, it would be sent SIGHUP and SIGCONT as soon as that group had no
// parent outside it left (the program that launched the tests ending, say):
// Xvfb resets on SIGHUP, dropping the game's connection, and goes on
// answering. A launcher leading a group of its own starts the stand-in there
// and leaves once the server is stopped.
TEST(QuitWhileStuckTest, AStoppedDisplayServerStaysStoppedWhenTheTestsGroupIsOrphaned)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    TestSupport::TempDir dir;
    std::string const pidsFile = dir.File("pids");
    pid_t const launcher = ::fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        ::setpgid(0, 0);
        pid_t const stopper = ::fork();
        if (stopper == 0) {
            StartAndStopAServerThenWait(xvfb, pidsFile);
        }
        bool const stopped = ShellTest::WaitFor([&] { return fs::exists(pidsFile); }, std::chrono::seconds(60));
        std::_Exit(stopped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no server was started and stopped: " << status;
    int server = 0;
    int stopper = 0;
    ASSERT_EQ(std::sscanf(ShellTest::FileBytes(pidsFile).c_str(), "%d %d", &server, &stopper), 2);
    EXPECT_EQ(ShellTest::StatOf(server).state, 'T') << "the server was woken when the tests' group was orphaned";

    // Ended as VirtualDisplay ends it, so that it removes its socket. Neither
    // is a child of this process any more: their new parent reaps them.
    ::kill(server, SIGTERM);
    ::kill(server, SIGCONT);
    auto const ended = [&] {
        char const state = ShellTest::StatOf(server).state;
        return state == 0 || state == 'Z';
    };
    if (!ShellTest::WaitFor(ended, std::chrono::seconds(20))) {
        ::kill(server, SIGKILL);
    }
    ::kill(stopper, SIGKILL);
}

// A display server that stops answering (stopped by SIGSTOP, say) is not a
// lost one: nothing of its connection breaks. The game, stuck waiting on it,
// is quit by SIGTERM: after the grace it says it is stuck and ends with
// status 1, never with the display-lost line.
TEST(QuitWhileStuckTest, AStoppedDisplayServerIsNotALostOneAndTheStuckQuitEndsAfterTheGrace)
{
    std::string const binary = RUX_BINARY_DIR;
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    ShellTest::VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    std::string const output = dir.File("output.txt");
    std::string const shots = dir.File("shots");
    ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
    ShellTest::Child game({binary + "/src/rux", "--documents", dir.File("docs"), "--size", "480x320", "--screenshot",
                           shots + "@10"},
                          ShellTest::WindowEnvironment(display), toFile.Get());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 20)) || !game.Running(); },
                                   std::chrono::seconds(120)) &&
                game.Running())
        << "the game did not draw in its window";
    display.Signal(SIGSTOP);
    game.Signal(SIGTERM);
    int const status = game.Wait(std::chrono::seconds(180));
    display.Signal(SIGCONT);
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_EQ(status, 1) << printed;
    // The game had started: what its stores committed is kept.
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("The game did not end within 30 s of the quit signal"),
                               testing::EndsWith("; progress kept in " + dir.File("docs") + " as of its last save.")));
    EXPECT_THAT(printed, testing::Not(testing::HasSubstr("was lost")));
}

} // namespace
