// A hang-up (SIGHUP: the game's terminal closed, or the shell that started it
// in the background exited) quits the game as SIGINT and SIGTERM do: it
// shuts down, saves, writes its recording and ends with the quit's status,
// whatever became of its output meanwhile (a terminal gone, a pipe whose
// reader ended, a pipe that takes nothing more).
#include "ProcessHelpers.h"
#include "support/DatabaseRows.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";
std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it. A run that ends within it with
// status 0 quit by itself: one stuck on its output would have been ended
// by the quit grace, with status 1.
constexpr std::chrono::seconds Patience{120};

// The turbo toggle as the options screen lays it out at 480x320: pressed on
// frame 20 and released on 21, which commits it; the hang-up comes once
// frame 40 was drawn.
char const* const TurboOn = "20 pointer down 380 190\n21 pointer up 380 190\n";
constexpr int HangUpAfterFrame = 40;

// The game's standard output, and what becomes of it at the hang-up.
enum class Output {
    File,
    TerminalClosed, // a pseudo-terminal whose master is closed: the kernel hangs it up and sends SIGHUP
    TerminalHeld,   // its output suspended from the start, as Ctrl-S does
    PipeReaderGone, // its reader ends before the hang-up
    PipeFull,       // full from the start, never read
};

// A pseudo-terminal's master, closed at the end of its scope unless closed before.
struct Terminal {
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = "";
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
            ::ptsname_r(master, name, sizeof name) == 0) {
            slave = name;
        }
    }
    ~Terminal()
    {
        ShellTest::Pipe::Close(held);
        ShellTest::Pipe::Close(master);
    }
    // Suspends its output, as Ctrl-S does, until the end of its scope.
    bool Hold()
    {
        held = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return held >= 0 && ::tcflow(held, TCOOFF) == 0;
    }
    Terminal(Terminal const&) = delete;
    Terminal& operator=(Terminal const&) = delete;

    int master = -1;
    int held = -1;
    std::string slave;
};

class HangUpRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
        m_Bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, m_Temp.Path() / "only-options", "options");
        std::ofstream(m_Script) << TurboOn;
    }

    // A run's files: its documents, recording, screenshots and output.
    fs::path Folder(std::string const& run) const { return m_Temp.Path() / run; }
    std::string Documents(std::string const& run) const { return (Folder(run) / "docs").string(); }
    std::string Record(std::string const& run) const { return (Folder(run) / "recorded.txt").string(); }
    std::string Printed(std::string const& run) const { return ShellTest::FileBytes(Folder(run) / "output.txt"); }

    // Runs the game on the options screen, where its script turns turbo mode
    // on, with its output as given, hangs it up once it has played on, and
    // returns its exit status. environment is a window run's (empty for a
    // headless run); the game's command line is appended to the launcher's.
    int PlayThenHangUp(std::string const& run, Output output, std::vector<std::string> const& environment = {},
                       std::vector<std::string> const& launcher = {})
    {
        fs::create_directories(Folder(run));
        fs::path const shots = Folder(run) / "shots";
        std::vector<std::string> arguments{Rux,
                                           "--bundle",
                                           m_Bundle.string(),
                                           "--documents",
                                           Documents(run),
                                           "--size",
                                           "480x320",
                                           "--script",
                                           m_Script,
                                           "--record",
                                           Record(run),
                                           "--screenshot",
                                           shots.string() + "@" + std::to_string(HangUpAfterFrame)};
        if (environment.empty()) {
            arguments.insert(arguments.begin() + 1, "--headless");
        }
        arguments.insert(arguments.begin(), launcher.begin(), launcher.end());

        ShellTest::Pipe pipe;
        Terminal terminal;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        switch (output) {
        case Output::File:
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (Folder(run) / "output.txt").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
            break;
        case Output::TerminalClosed:
        case Output::TerminalHeld:
            // Opened first in a session of its own: its controlling terminal.
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.slave.c_str(), O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
            break;
        case Output::PipeReaderGone:
        case Output::PipeFull:
            posix_spawn_file_actions_adddup2(&actions, pipe.fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, pipe.fds[1], STDERR_FILENO);
            break;
        }
        bool const outputReady = output == Output::File ||
                                 (output == Output::TerminalClosed && !terminal.slave.empty()) ||
                                 (output == Output::TerminalHeld && !terminal.slave.empty() && terminal.Hold()) ||
                                 (output == Output::PipeReaderGone && pipe.ok) ||
                                 (output == Output::PipeFull && pipe.ok && pipe.Fill());
        ShellTest::SpawnedSignals const signals({SIGHUP}, {},
                                                output == Output::TerminalClosed || output == Output::TerminalHeld);
        std::optional<ShellTest::Child> game;
        if (outputReady) {
            game.emplace(arguments, environment, &actions, signals.Get());
        }
        posix_spawn_file_actions_destroy(&actions);
        pipe.CloseWriter();
        if (!outputReady || !game->Started()) {
            ADD_FAILURE() << (outputReady ? "the game did not start" : "its output could not be made");
            return -1;
        }
        std::string const drawn = ShellTest::FramePath(shots, HangUpAfterFrame);
        if (!ShellTest::WaitFor([&] { return fs::exists(drawn) || !game->Running(); }, Patience) || !game->Running()) {
            ADD_FAILURE() << "the run ended, or never drew frame " << HangUpAfterFrame;
            return -1;
        }
        if (output == Output::TerminalClosed) {
            ShellTest::Pipe::Close(terminal.master);
        } else {
            pipe.CloseReader();
            game->Signal(SIGHUP);
        }
        return game->Wait(Patience);
    }

    // What the run saved: its setting and its recording.
    void ExpectSaved(std::string const& run) const
    {
        EXPECT_THAT(TestSupport::Rows(Documents(run) + "/persistent-data.db",
                                      "SELECT key, value FROM persistent_dictionary WHERE key = 'turbo-mode';"),
                    testing::ElementsAre("turbo-mode:1"))
            << run;
        EXPECT_THAT(ShellTest::FileBytes(Record(run)), testing::HasSubstr("20 pointer down 380 190")) << run;
    }

    // The closing line of a run that kept its progress after a quit.
    testing::Matcher<std::string> QuitsClosingLine(char const* kind, std::string const& run) const
    {
        return testing::AllOf(testing::StartsWith(std::string(kind) + " run of " + m_Bundle.string() + " ended after "),
                              testing::HasSubstr(" (exit status 0)"),
                              testing::EndsWith("; progress kept in " + Documents(run) + "."));
    }

private:
    TestSupport::TempDir m_Temp;
    fs::path m_Bundle;
    std::string const m_Script = m_Temp.File("script.txt");
};

TEST_F(HangUpRunTest, AHangUpQuitsWithTheClosingLineAndSavesAsAQuitDoes)
{
    EXPECT_EQ(PlayThenHangUp("file", Output::File), 0) << Printed("file");
    EXPECT_THAT(ShellTest::LastLine(Printed("file")), QuitsClosingLine("Headless", "file"));
    ExpectSaved("file");
}

// The game's terminal closed or held, or its output a pipe that is gone or
// full: its closing line is lost, and the quit neither stops nor waits on it.
TEST_F(HangUpRunTest, AHangUpWhoseOutputIsGoneOrFullStillSavesAndEndsWithTheQuitsStatus)
{
    struct Case {
        char const* run;
        Output output;
    };
    for (Case const& c : {Case{"terminal-closed", Output::TerminalClosed}, Case{"terminal-held", Output::TerminalHeld},
                          Case{"pipe-reader-gone", Output::PipeReaderGone}, Case{"pipe-full", Output::PipeFull}}) {
        EXPECT_EQ(PlayThenHangUp(c.run, c.output), 0) << c.run;
        ExpectSaved(c.run);
    }
}

// As process 1 of its pid namespace and the leader of its terminal's
// session (a container's first process, given a terminal), the game is
// hung up as its terminal closes, as the game itself would be: the hang-up
// goes to that leader alone, the reaper that stands there for the game.
TEST_F(HangUpRunTest, AHangUpOfTheTerminalOfASessionLedByProcessOneQuitsTheGame)
{
    std::vector<std::string> const asProcessOne = {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc"};
    if (!ShellTest::Runs(asProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    std::vector<std::string> launcher = asProcessOne;
    launcher.insert(launcher.end(), {"/usr/bin/setsid", "--ctty"});
    EXPECT_EQ(PlayThenHangUp("process-one", Output::TerminalClosed, {}, launcher), 0);
    ExpectSaved("process-one");
}

// The same in a window: the hang-up quits it as closing the window does.
TEST_F(HangUpRunTest, AHangUpQuitsAWindowRunAsAQuitDoes)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    EXPECT_EQ(PlayThenHangUp("window", Output::File, ShellTest::WindowEnvironment(display)), 0) << Printed("window");
    EXPECT_THAT(ShellTest::LastLine(Printed("window")), QuitsClosingLine("Window", "window"));
    ExpectSaved("window");
}

} // namespace
