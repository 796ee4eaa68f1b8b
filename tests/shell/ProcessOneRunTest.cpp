// How the program starts as process 1 of its pid namespace (a container
// without an init), against how it starts elsewhere: the game starts as
// any start does, in a child of process 1, with every library's
// constructor run there once, whatever it was started through (the loader,
// a preloaded library that changes the environment or refuses execve); a
// quit signal sent to process 1 at any moment from the program's first
// code on quits the game cleanly, a stopped game too; and process 1 ends
// as the game does, whatever its launcher left of SIGCHLD, with 128 + N for
// a game killed by signal N; and a signal sent to a whole process group
// reaches the game once. Elsewhere, the program finds its folder from its
// own file, started through the loader too, and started from a file made in
// memory (run directly or through the loader) it says it has none and what
// to give.
#include "shell/IntroRun.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool, and Status.
#include "shell/ProcessOneRun.h"
#undef Status

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::AsProcessOne;
using ShellTest::Child;
using ShellTest::SampleBundle;
using ShellTest::WaitFor;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";
std::string const Loader = "/lib64/ld-linux-x86-64.so.2";

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it.
constexpr std::chrono::seconds Patience{120};

// How a run ended, and what it printed (its standard error too).
struct Ended {
    int status = -1;
    std::string printed;
};

// Runs the command to its end, with the quit signals at their defaults (the
// test's own launcher may have left one ignored) and the environment given
// added to the test's.
Ended RunToTheEnd(std::vector<std::string> const& command, TestSupport::TempDir const& dir,
                  std::vector<std::string> const& environment = ShellTest::GameEnvironment())
{
    std::string const printed = dir.File("printed.txt");
    Ended ended;
    {
        ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
        ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
        Child launched(command, environment, output.Get(), atDefault.Get());
        EXPECT_TRUE(launched.Started());
        ended.status = ShellTest::EndOfRunAsProcessOne(launched, Patience);
    }
    ended.printed = ShellTest::FileBytes(printed);
    return ended;
}

std::vector<std::string> Joined(std::vector<std::string> first, std::vector<std::string> const& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The closing line of a headless run of the sample game that played its frames.
std::string PlayedClosingLine(int frames, std::string const& documents)
{
    return "Headless run of " + SampleBundle.string() + " ended after " + std::to_string(frames) +
           " frames (exit status 0); progress kept in " + documents + ".";
}

class ProcessOneRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

};

bool PidNamespacesRefused() { return !ShellTest::Runs(AsProcessOne); }

// The game's environment for a start through the loader. A sanitizer
// build's game then keeps its leak check off: with the loader run as the
// program, LeakSanitizer no longer sees the loader's own hold on the list
// it grows as libraries are opened (add_to_global_resize), and reports it.
std::vector<std::string> ThroughTheLoader()
{
    std::vector<std::string> environment = ShellTest::GameEnvironment();
#ifdef RUX_SANITIZED
    environment.front() += ":detect_leaks=0";
#endif
    return environment;
}

// Started through the loader (`ld-linux-x86-64.so.2 PATH/rux`), as process
// 1 and elsewhere, the game plays with its helpers and its default game
// found from the program's own folder, not the loader's.
TEST_F(ProcessOneRunTest, StartedThroughTheLoaderTheGamePlaysWithWhatLiesBesideTheProgram)
{
    if (!fs::exists(Loader)) {
        GTEST_SKIP() << Loader << " is not this machine's loader";
    }
    for (bool const asProcessOne : {false, true}) {
        SCOPED_TRACE(asProcessOne ? "as process 1" : "elsewhere");
        if (asProcessOne && PidNamespacesRefused()) {
            GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
        }
        TestSupport::TempDir dir;
        std::vector<std::string> const game = {Loader, Rux, "--headless", "--frames", "30", "--documents",
                                               dir.File("docs")};
        Ended const run = RunToTheEnd(asProcessOne ? Joined(AsProcessOne, game) : game, dir, ThroughTheLoader());
        EXPECT_EQ(run.status, 0) << run.printed;
        EXPECT_EQ(ShellTest::LastLine(run.printed), PlayedClosingLine(30, dir.File("docs"))) << run.printed;
        // The decoder and the sound probe started.
        EXPECT_THAT(run.printed, Not(HasSubstr("cannot be started"))) << run.printed;
    }
}

// A library preloaded into the game, doing what its variable says.
struct Preloaded {
    char const* name;
    char const* variable;
};

class PreloadedRunTest : public ProcessOneRunTest, public testing::WithParamInterface<Preloaded> {};

// The "PID" of each line the library wrote as it started in the game's
// program (the others are of the programs the game started).
std::vector<std::string> StartsInTheGame(std::string const& record)
{
    std::vector<std::string> starts;
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 4 && line.substr(line.size() - 4) == " rux") {
            starts.push_back(line.substr(0, line.size() - 4));
        }
    }
    return starts;
}

// As process 1 the game starts exactly as it does elsewhere: the library's
// constructor runs once, in the game, never in process 1, whatever the
// library does to the environment or to execve, and the run ends the same.
TEST_P(PreloadedRunTest, ItsConstructorRunsOnceInTheGameAloneAndTheRunEndsAsElsewhere)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    // One folder for both runs, so that their closing lines are alike.
    std::string const documents = dir.File("docs");
    auto const run = [&](bool asProcessOne, std::string const& record) {
        fs::remove_all(documents);
        std::vector<std::string> const game = {"/usr/bin/env",
                                               std::string("LD_PRELOAD=") + RUX_START_PRELOAD,
                                               "RUX_PRELOAD_RAN=" + record,
                                               GetParam().variable,
                                               Rux,
                                               "--headless",
                                               "--frames",
                                               "30",
                                               "--documents",
                                               documents};
        return RunToTheEnd(asProcessOne ? Joined(AsProcessOne, game) : game, dir);
    };
    Ended const elsewhere = run(false, dir.File("elsewhere.txt"));
    Ended const asProcessOne = run(true, dir.File("process-one.txt"));
    EXPECT_EQ(StartsInTheGame(ShellTest::FileBytes(dir.File("elsewhere.txt"))).size(), 1u)
        << ShellTest::FileBytes(dir.File("elsewhere.txt"));
    std::vector<std::string> const starts = StartsInTheGame(ShellTest::FileBytes(dir.File("process-one.txt")));
    EXPECT_EQ(starts.size(), 1u) << ShellTest::FileBytes(dir.File("process-one.txt"));
    EXPECT_THAT(starts, Not(testing::Contains("1"))) << "the library started in process 1";
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.printed;
    EXPECT_EQ(asProcessOne.status, elsewhere.status) << asProcessOne.printed;
    EXPECT_EQ(ShellTest::LastLine(asProcessOne.printed), ShellTest::LastLine(elsewhere.printed))
        << asProcessOne.printed;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PreloadedRunTest,
    testing::Values(Preloaded{"ThatDoesNothingMore", "RUX_PRELOAD_NOTHING_MORE=1"},
                    Preloaded{"ThatTakesLdPreloadOutOfTheEnvironment", "RUX_PRELOAD_UNSET=1"},
                    Preloaded{"ThatHasExecveRefused", "RUX_PRELOAD_REFUSE_EXEC=1"}),
    [](testing::TestParamInfo<Preloaded> const& info) { return std::string(info.param.name); });

// Whether process 1's first code has run: it runs the program named, and
// holds SIGTERM blocked or, past that, has forked the game (as it waits
// for signals, /proc shows none blocked).
bool FirstCodeRanIn(pid_t pid, std::string const& program)
{
    std::string const process = "/proc/" + std::to_string(pid);
    std::istringstream status(ShellTest::FileBytes(process + "/status"));
    bool named = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Name:", 0) == 0) {
            named = line.substr(line.find_first_not_of(" \t", 5)) == program;
        } else if (line.rfind("SigBlk:", 0) == 0) {
            bool const held = (std::stoull(line.substr(7), nullptr, 16) & (std::uint64_t{1} << (SIGTERM - 1))) != 0;
            std::string const children = process + "/task/" + std::to_string(pid) + "/children";
            return named && (held || !ShellTest::FileBytes(children).empty());
        }
    }
    return false;
}

// A SIGTERM sent to process 1 as the program's first code has run, and 10,
// 50 and 100 ms after (a container's manager stopping it at once), reaches
// the game's handler, however far its start has come: status 0, and the
// closing line.
TEST_F(ProcessOneRunTest, ASigtermToProcessOneSoonAfterItsFirstCodeQuitsTheGameCleanly)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    for (int const after : {0, 10, 50, 100}) {
        SCOPED_TRACE("SIGTERM " + std::to_string(after) + " ms after the first code");
        TestSupport::TempDir dir;
        std::string const printed = dir.File("printed.txt");
        ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
        ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
        std::vector<std::string> const game = {Rux, "--headless", "--frames", "1000000", "--documents", dir.File("docs")};
        Child launched(Joined(AsProcessOne, game), ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
        ASSERT_TRUE(launched.Started());
        pid_t one = -1;
        ASSERT_TRUE(WaitFor(
            [&] {
                std::vector<pid_t> const children = ShellTest::ChildrenOf(launched.Pid());
                one = children.empty() ? -1 : children.front();
                return one > 0;
            },
            Patience));
        // Spun, so that the moment is caught as it comes.
        ASSERT_TRUE(WaitFor([&] { return FirstCodeRanIn(one, "rux"); }, Patience, std::chrono::milliseconds(0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        ::kill(one, SIGTERM);
        EXPECT_EQ(ShellTest::EndOfRunAsProcessOne(launched, Patience), 0) << ShellTest::FileBytes(printed);
        EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(printed)),
                    MatchesRegex("Headless run of .* ended after [0-9]+ frames? \\(exit status 0\\); progress "
                                 "(kept in .*|not kept: a quit signal came before the game started)\\."));
    }
}

// A quit signal that process 1 holds from before its first code (its
// launcher started it blocked, and pending) is the game's, whose process
// does not inherit it as the two part: the run quits before the game
// starts, with status 0, its closing line saying so, and no folder made.
TEST_F(ProcessOneRunTest, AQuitSignalHeldFromBeforeTheFirstCodeQuitsTheGame)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    Ended const run = RunToTheEnd(Joined(AsProcessOne, {RUX_EXEC_WITH_SIGNAL_PENDING, std::to_string(SIGTERM), Rux,
                                                        "--headless", "--frames", "600", "--documents", dir.File("docs")}),
                                  dir);
    EXPECT_EQ(run.status, 0) << run.printed;
    EXPECT_EQ(ShellTest::LastLine(run.printed),
              "Headless run of " + SampleBundle.string() +
                  " ended after 0 frames (exit status 0); progress not kept: a quit signal came before the game "
                  "started.")
        << run.printed;
    EXPECT_FALSE(fs::exists(dir.File("docs")));
}

// A game stopped (as by SIGTSTP) when process 1 is sent SIGTERM wakes to
// take it and quits cleanly. The test stops it with SIGSTOP: the kernel
// discards SIGTSTP in a process group it counts as orphaned, as the
// test's is when the suite runs in a session of its own or as a job of a
// shell that has ended.
TEST_F(ProcessOneRunTest, AStoppedGameQuitsOnASigtermSentToProcessOne)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    std::string const printed = dir.File("printed.txt");
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
    Child launched(Joined(AsProcessOne, {Rux, "--headless", "--frames", "1000000", "--documents", dir.File("docs")}),
                   ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
    ASSERT_TRUE(launched.Started());
    ShellTest::ProcessOne const one = ShellTest::UnderUnshare(launched);
    ASSERT_GT(one.game, 0);
    // Once the game plays: its progress is open.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.File("docs/persistent-data.db")); }, Patience));
    ::kill(one.game, SIGSTOP);
    ASSERT_TRUE(WaitFor([&] { return ShellTest::StatOf(one.game).state == 'T'; }, Patience)) << "the game did not stop";
    ::kill(one.reaper, SIGTERM);
    EXPECT_EQ(ShellTest::EndOfRunAsProcessOne(launched, Patience), 0) << ShellTest::FileBytes(printed);
    EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(printed)),
                HasSubstr("(exit status 0); progress kept in " + dir.File("docs") + "."));
}

// Process 1 ends as a shell reports the game's end: 128 + N for a game
// killed by signal N, whether the signal was sent to the game itself or to
// process 1, which passes it on (SIGUSR2, which the game leaves at its
// default).
TEST_F(ProcessOneRunTest, AGameKilledBySignalNEndsProcessOneWith128PlusN)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    for (bool const toTheGame : {true, false}) {
        int const signal = toTheGame ? SIGKILL : SIGUSR2;
        SCOPED_TRACE(toTheGame ? "SIGKILL sent to the game" : "SIGUSR2 sent to process 1");
        TestSupport::TempDir dir;
        std::string const printed = dir.File("printed.txt");
        ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
        ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
        Child launched(
            Joined(AsProcessOne, {Rux, "--headless", "--frames", "1000000", "--documents", dir.File("docs")}),
            ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
        ASSERT_TRUE(launched.Started());
        ShellTest::ProcessOne const one = ShellTest::UnderUnshare(launched);
        ASSERT_GT(one.game, 0);
        ::kill(toTheGame ? one.game : one.reaper, signal);
        EXPECT_EQ(ShellTest::EndOfRunAsProcessOne(launched, Patience), 128 + signal) << ShellTest::FileBytes(printed);
    }
}

// A signal sent to the whole process group that held process 1 and the game
// as they started (as `timeout` and `kill -- -PGID` send theirs) reaches the
// game once, not a second time passed on by process 1: where process 1 is
// in its launcher's group, and where it leads a session of its own (setsid,
// as a container's runtime starts it). The game records each SIGURG and
// SIGWINCH it takes (a preloaded library's handlers); a SIGWINCH sent to
// process 1 after the group's SIGURG comes passed on after any SIGURG
// process 1 took before it.
TEST_F(ProcessOneRunTest, ASignalSentToTheWholeGroupReachesTheGameOnce)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    for (bool const sessionOfItsOwn : {false, true}) {
        SCOPED_TRACE(sessionOfItsOwn ? "process 1 leads a session of its own" : "process 1 in its launcher's group");
        TestSupport::TempDir dir;
        std::string const printed = dir.File("printed.txt");
        std::string const record = dir.File("signals.txt");
        ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
        // unshare leads a session, and so a group, of its own: the group the
        // test signals holds none of the test's processes.
        ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP}, {}, true);
        std::vector<std::string> game = {"/usr/bin/env",
                                         std::string("LD_PRELOAD=") + RUX_START_PRELOAD,
                                         "RUX_PRELOAD_SIGNALS=" + record,
                                         Rux,
                                         "--headless",
                                         "--frames",
                                         "1000000",
                                         "--documents",
                                         dir.File("docs")};
        if (sessionOfItsOwn) {
            game.insert(game.begin(), "/usr/bin/setsid");
        }
        Child launched(Joined(AsProcessOne, game), ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
        ASSERT_TRUE(launched.Started());
        ShellTest::ProcessOne const one = ShellTest::UnderUnshare(launched);
        ASSERT_GT(one.game, 0);
        auto const recorded = [&](std::string const& line) {
            return WaitFor([&] { return ShellTest::FileBytes(record).find(line + "\n") != std::string::npos; },
                           Patience);
        };
        ASSERT_TRUE(recorded("ready")) << ShellTest::FileBytes(printed);
        ::kill(-(sessionOfItsOwn ? one.reaper : launched.Pid()), SIGURG);
        ASSERT_TRUE(recorded(std::to_string(SIGURG)));
        ::kill(one.reaper, SIGWINCH);
        ASSERT_TRUE(recorded(std::to_string(SIGWINCH)));
        ::kill(one.reaper, SIGTERM);
        EXPECT_EQ(ShellTest::EndOfRunAsProcessOne(launched, Patience), 0) << ShellTest::FileBytes(printed);
        EXPECT_EQ(ShellTest::FileBytes(record), "ready\n" + std::to_string(SIGURG) + "\n" + std::to_string(SIGWINCH) + "\n");
    }
}

// Started with SIGCHLD ignored (`env --ignore-signal=CHLD`, as a launcher
// may leave it), process 1 still sees the game end, and ends with it.
TEST_F(ProcessOneRunTest, ProcessOneStartedWithSigchldIgnoredEndsAsTheGameEnds)
{
    if (PidNamespacesRefused()) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    Ended const run =
        RunToTheEnd(Joined(AsProcessOne, {"/usr/bin/env", "--ignore-signal=CHLD", Rux, "--headless", "--frames", "30",
                                          "--documents", dir.File("docs")}),
                    dir);
    EXPECT_EQ(run.status, 0) << "the run did not end as the game did: " << run.printed;
    EXPECT_EQ(ShellTest::LastLine(run.printed), PlayedClosingLine(30, dir.File("docs"))) << run.printed;
}

// Runs the program from a copy in a file made in memory (memfd_create), as
// a launcher that keeps no file may: by fexecve, or through the loader on
// the file's /proc/self/fd/N. Its exit status and what it printed.
Ended RunFromMemory(std::vector<std::string> const& arguments, TestSupport::TempDir const& dir, bool throughTheLoader)
{
    std::string const printed = dir.File("printed.txt");
    std::string const program = ShellTest::FileBytes(Rux);
    std::vector<std::string> argv = Joined({"rux"}, arguments);
    std::vector<std::string> environment = throughTheLoader ? ThroughTheLoader() : ShellTest::GameEnvironment();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    Ended ended;
    ended.status = ShellTest::RunForked(
        argv, environment,
        [&] {
            int const output = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Kept open across exec for the loader to open by its number.
            int const file = ::memfd_create("rux", throughTheLoader ? 0 : MFD_CLOEXEC);
            if (output < 0 || file < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0 ||
                ::write(file, program.data(), program.size()) != static_cast<ssize_t>(program.size())) {
                ::_exit(126);
            }
            if (throughTheLoader) {
                argv = Joined({Loader, "/proc/self/fd/" + std::to_string(file)}, arguments);
            }
            std::vector<char*> args;
            for (std::string& argument : argv) {
                args.push_back(argument.data());
            }
            args.push_back(nullptr);
            std::vector<char*> env;
            for (std::string& entry : environment) {
                env.push_back(entry.data());
            }
            env.push_back(nullptr);
            if (throughTheLoader) {
                ::execve(Loader.c_str(), args.data(), env.data());
            } else {
                ::fexecve(file, args.data(), env.data());
            }
            ::_exit(127);
        },
        Patience);
    ended.printed = ShellTest::FileBytes(printed);
    return ended;
}

// Started from a file made in memory, directly or through the loader (which
// then maps /proc/self/fd/N, a link to the file, not a folder's), the
// program has no folder: a run that names no game folder is refused, saying
// why and what to give, and makes nothing; one that names it plays.
TEST_F(ProcessOneRunTest, StartedFromAFileInMemoryTheProgramSaysItHasNoFolderAndWhatToGive)
{
    for (bool const throughTheLoader : {false, true}) {
        SCOPED_TRACE(throughTheLoader ? "through the loader" : "by fexecve");
        if (throughTheLoader && !fs::exists(Loader)) {
            GTEST_SKIP() << Loader << " is not this machine's loader";
        }
        TestSupport::TempDir dir;
        Ended const refused =
            RunFromMemory({"--headless", "--frames", "30", "--documents", dir.File("docs")}, dir, throughTheLoader);
        EXPECT_EQ(refused.status, 2) << refused.printed;
        EXPECT_EQ(refused.printed,
                  "rux: there is no default game folder: the program's folder cannot be found: it was started from a "
                  "file made in memory (/memfd:rux (deleted)), which lies in no folder; give the game's folder with "
                  "--bundle DIR\n");
        EXPECT_FALSE(fs::exists(dir.File("docs")));
        Ended const given = RunFromMemory(
            {"--headless", "--frames", "30", "--bundle", SampleBundle.string(), "--documents", dir.File("docs")}, dir,
            throughTheLoader);
        EXPECT_EQ(given.status, 0) << given.printed;
        EXPECT_EQ(ShellTest::LastLine(given.printed), PlayedClosingLine(30, dir.File("docs"))) << given.printed;
    }
}

} // namespace
