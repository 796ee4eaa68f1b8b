// A quit signal ends the game even while it is stuck in its start: the main
// thread's waits for the first frames give way, and a game still not ended
// after the grace is ended with a line that says so. So is a game stuck after
// its display was lost.
#include "ProcessHelpers.h"
#include "ShellFakes.h"

#include "shell/app/AppDelegate.h"
#include "shell/app/QuitSignal.h"
#include "shell/window/X11WindowWatch.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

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
// holds the start-up in a library call no signal interrupts.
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
    ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs"), "--frames", "240"},
                          {"ALSOFT_CONF=" + dir.File("alsoft.conf")}, toFile.Get());
    ASSERT_TRUE(game.Started());
    // Signalled once the run is past its start checks (its folders are made):
    // a signal before them quits before the game starts, so nothing is stuck.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(dir.File("docs")); }, std::chrono::seconds(60)));
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1);
    EXPECT_THAT(ShellTest::FileBytes(output),
                testing::HasSubstr("The game did not end within " + std::to_string(App::QuitGrace.count()) +
                                   " s of the quit signal"));
}

// The display lost, the quit it starts is stuck (here: nothing ever ends
// the process): after the grace the program says so and ends with the
// display-lost status. Run in a child process, whose line goes to standard
// error to be read.
TEST(QuitWhileStuckTest, ARunStuckAfterItsDisplayWasLostEndsAfterTheGraceWithALineSayingSo)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    EXPECT_EXIT(
        {
            ::alarm(static_cast<unsigned>(App::QuitGrace.count()) * 4);
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            App::InstallQuitSignalHandler();
            App::InstallX11ErrorHandler();
            ::Display* const game = ShellTest::KilledConnection(display.Display());
            if (game == nullptr) {
                std::_Exit(4);
            }
            XSync(game, False); // finds the break
            for (;;) {
                ::pause();
            }
        },
        testing::ExitedWithCode(App::DisplayLostExitStatus),
        "The game did not end within " + std::to_string(App::QuitGrace.count()) + " s of the display's loss");
}

} // namespace
