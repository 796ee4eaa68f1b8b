// The programs the game starts are its own for their whole life, whatever
// its launcher left: started with SIGCHLD ignored, or as process 1 of a pid
// namespace (a container without an init), the game sees its decoder and
// its boxes end and says how. As process 1 it leaves that place to a
// reaper of its own, which reaps the namespace's orphans and takes no child
// of the game's, nor of a library's in it. Every program it starts begins
// with no signal blocked and SIGPIPE and SIGCHLD at their defaults. A box
// killed on the screen is said to be killed, not unshown.
#include "shell/IntroRun.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool, and Status, which the
// runs' own name.
#include "shell/ProcessOneRun.h"
#include "shell/VirtualDisplay.h"
#include "shell/WindowRun.h"
#undef Status

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::AsProcessOne;
using ShellTest::Child;
using ShellTest::ChildNamed;
using ShellTest::GameSetup;
using ShellTest::IntroRun;
using ShellTest::ProcessOne;
using ShellTest::SampleBundle;
using ShellTest::UnderUnshare;
using ShellTest::WaitFor;
using testing::HasSubstr;

class ChildrenRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    // A virtual display's number, or empty where none starts (the test then
    // failed, or where Xvfb is missing is to be skipped).
    std::string Display()
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            return {};
        }
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb);
        EXPECT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
        return m_Display->Display();
    }

    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

// Killed from outside (as the out-of-memory killer would) 0.1 s into the
// intro, the decoder of a game started with SIGCHLD ignored is seen dead and
// said so; the run plays its frames on to the end, headless and in a window.
TEST_F(ChildrenRunTest, WithSigchldIgnoredByItsLauncherAKilledDecodersDeathIsSaidAndTheRunGoesOn)
{
    for (bool const window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "headless");
        GameSetup setup;
        setup.childSignalIgnored = true;
        if (window) {
            std::string const display = Display();
            if (display.empty()) {
                ASSERT_TRUE(ShellTest::FindProgram("Xvfb").empty());
                std::cout << "Xvfb is not installed (Debian package xvfb): the window run is left out\n";
                continue;
            }
            setup.display = ":" + display;
        }
        bool killed = false;
        IntroRun const run(
            SampleBundle, ShellTest::SampleIntro(), 240,
            [&](Child& game, fs::path const& printed) {
                pid_t const decoder = ShellTest::PlayingDecoder(game);
                ASSERT_GT(decoder, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                killed = ::kill(decoder, SIGKILL) == 0;
                WaitFor([&] { return ShellTest::FileBytes(printed).find("Movie ") != std::string::npos; },
                        std::chrono::seconds(60));
            },
            setup);
        ASSERT_TRUE(killed);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(),
                    HasSubstr("Movie " + run.Intro().string() + " stopped: its decoder died (Killed)\n"));
        EXPECT_THAT(ShellTest::LastLine(run.Printed()), HasSubstr(" ended after 240 frames")) << run.Printed();
    }
}

// As process 1 of its pid namespace, the game has the orphans it is left
// reaped: a process the decoder's start left behind, ended, is gone, not a
// zombie; the decoder's own death is still said as it was.
TEST_F(ChildrenRunTest, AsProcessOneTheGameReapsOrphansAndStillSaysHowItsDecoderEnded)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    // The subshell ends at once, leaving its child to process 1; the child
    // holds none of the decoder's descriptors.
    GameSetup setup({}, {}, "(exec sleep 600 </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- &)");
    setup.launcher = AsProcessOne;
    pid_t orphan = -1;
    bool reaped = false;
    // Frames enough that the run is still going when the orphan is looked
    // for: the game's end would end every process of the namespace.
    IntroRun const run(
        SampleBundle, ShellTest::SampleIntro(), 1000000,
        [&](Child& launched, fs::path const& printed) {
            ProcessOne const one = UnderUnshare(launched);
            ASSERT_GT(one.game, 0);
            pid_t const decoder = ShellTest::PlayingDecoder(one.game);
            ASSERT_GT(decoder, 0);
            ASSERT_TRUE(WaitFor([&] { return (orphan = ChildNamed(one.reaper, "sleep")) > 0; },
                                std::chrono::seconds(60)))
                << "no orphan came to process 1";
            ::kill(decoder, SIGKILL);
            WaitFor([&] { return ShellTest::FileBytes(printed).find("Movie ") != std::string::npos; },
                    std::chrono::seconds(60));
            ::kill(orphan, SIGKILL);
            reaped = WaitFor([&] { return ShellTest::StatOf(orphan).state == 0; }, std::chrono::seconds(60)) &&
                     ShellTest::StatOf(one.game).state != 'Z' && ShellTest::StatOf(one.game).state != 0;
            ::kill(one.reaper, SIGTERM);
        },
        setup);
    EXPECT_TRUE(reaped) << "the orphan is left a zombie";
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), HasSubstr("Movie " + run.Intro().string() + " stopped: its decoder died (Killed)\n"));
}

// As process 1, a library in the game's process that starts children of
// its own and waits for each by its number (popen and pclose, at once and
// 300 ms late; fork and waitpid at once, 300 ms late, and blocking) gets
// every one's status:
// nothing else in the game reaps them.
TEST_F(ChildrenRunTest, AsProcessOneALibrarysWaitForItsOwnChildrenNeverLosesAStatus)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    std::string const waits = dir.File("waits.txt");
    GameSetup setup({std::string("LD_PRELOAD=") + RUX_CHILDREN_PRELOAD, "RUX_PRELOAD_WAITS=" + waits});
    setup.launcher = AsProcessOne;
    IntroRun const run(
        SampleBundle, ShellTest::SampleIntro(), 1000000,
        [&](Child& launched, fs::path const&) {
            ProcessOne const one = UnderUnshare(launched);
            ASSERT_GT(one.game, 0);
            EXPECT_TRUE(WaitFor([&] { return fs::exists(waits) || !launched.Running(); }, std::chrono::seconds(120)));
            ::kill(one.reaper, SIGTERM);
        },
        setup);
    EXPECT_EQ(ShellTest::FileBytes(waits),
              "popen 6\npopen-closed-after-300ms 6\nat-once 6\nafter-300ms 6\nblocking 6\n");
    EXPECT_EQ(run.Status(), 0) << run.Printed();
}

// A headless run as process 1 with the start library preloaded, doing what
// the variables given say: into the program alone, not unshare.
std::vector<std::string> PreloadedAsProcessOne(TestSupport::TempDir const& dir, std::string const& variable)
{
    std::vector<std::string> command = AsProcessOne;
    command.insert(command.end(), {"/usr/bin/env", std::string("LD_PRELOAD=") + RUX_START_PRELOAD, variable,
                                   std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--documents",
                                   dir.File("docs"), "--frames", "1000000"});
    return command;
}

bool HasThreadNamed(pid_t pid, std::string const& name)
{
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end; !error && it != end;
         it.increment(error)) {
        if (ShellTest::FileBytes(it->path() / "comm") == name + "\n") {
            return true;
        }
    }
    return false;
}

// As process 1, a quit signal that comes while the libraries start (one
// takes 2 s) is not dropped: it is held for the game's handler, which
// quits the run cleanly: status 0, and the closing line.
TEST_F(ChildrenRunTest, AsProcessOneAQuitSignalWhileTheLibrariesStartQuitsTheRunCleanly)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    std::string const starting = dir.File("starting");
    std::string const printed = dir.File("printed.txt");
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
    Child launched(PreloadedAsProcessOne(dir, "RUX_PRELOAD_SLOW=" + starting), ShellTest::GameEnvironment(),
                   output.Get(), atDefault.Get());
    ASSERT_TRUE(launched.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(starting) || !launched.Running(); }, std::chrono::seconds(60)));
    std::vector<pid_t> const processOne = ShellTest::ChildrenOf(launched.Pid());
    ASSERT_EQ(processOne.size(), 1u) << ShellTest::FileBytes(printed);
    ::kill(processOne.front(), SIGTERM);
    EXPECT_EQ(ShellTest::EndOfRunAsProcessOne(launched, std::chrono::seconds(60)), 0) << ShellTest::FileBytes(printed);
    EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(printed)),
                HasSubstr("(exit status 0); progress not kept: a quit signal came before the game started."));
}

// As process 1, a library that starts a thread as it loads has it in the
// game's process, which starts as any start does; there its children
// by system() and popen() are its own: every status is the child's.
TEST_F(ChildrenRunTest, AsProcessOneALibrarysThreadStartedAsItLoadsRunsInTheGameAndLosesNoStatus)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    ShellTest::OutputTo const output(dir.File("printed.txt"), ShellTest::WithErrors{});
    ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
    Child launched(PreloadedAsProcessOne(dir, "RUX_PRELOAD_WORKER=" + dir.Path().string()),
                   ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
    ASSERT_TRUE(launched.Started());
    ProcessOne const one = UnderUnshare(launched);
    ASSERT_GT(one.game, 0);
    // Once the game plays: its libraries have all started.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.File("docs/persistent-data.db")); }, std::chrono::seconds(60)));
    EXPECT_TRUE(HasThreadNamed(one.game, "preload-worker")) << "the library's thread is not in the game";
    std::string const results = dir.File("worker-" + ShellTest::OwnPidOf(one.game) + ".txt");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(results) || !launched.Running(); }, std::chrono::seconds(60)));
    EXPECT_EQ(ShellTest::FileBytes(results), "system 6\npopen 6\n");
    ::kill(one.reaper, SIGTERM);
    EXPECT_EQ(launched.Wait(std::chrono::seconds(60)), 0) << ShellTest::FileBytes(dir.File("printed.txt"));
}

// How a run under unshare ends as process 1: a quit signal sent to process
// 1 quits the game as it would the game itself, and the game's exit status
// is the run's, 128 + the signal for a game killed.
struct ProcessOneEnding {
    char const* name;
    std::vector<std::string> arguments;
    int signal;        // sent once the game runs; 0: none
    bool toTheReaper;  // else to the game
    int status;
};

class ProcessOneEndingRunTest : public ChildrenRunTest, public testing::WithParamInterface<ProcessOneEnding> {};

TEST_P(ProcessOneEndingRunTest, TheRunEndsAsTheGameDoes)
{
    if (!ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    ProcessOneEnding const& ending = GetParam();
    TestSupport::TempDir dir;
    std::vector<std::string> command = AsProcessOne;
    command.push_back(std::string(RUX_BINARY_DIR) + "/src/rux");
    command.insert(command.end(), {"--headless", "--documents", dir.File("docs")});
    command.insert(command.end(), ending.arguments.begin(), ending.arguments.end());
    std::string const printed = dir.File("printed.txt");
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
    Child launched(command, ShellTest::GameEnvironment(), output.Get(), atDefault.Get());
    ASSERT_TRUE(launched.Started());
    if (ending.signal != 0) {
        ProcessOne const one = UnderUnshare(launched);
        ASSERT_GT(one.game, 0);
        // Once the game plays: its progress is open.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.File("docs/persistent-data.db")); }, std::chrono::seconds(60)));
        ::kill(ending.toTheReaper ? one.reaper : one.game, ending.signal);
    }
    EXPECT_EQ(launched.Wait(std::chrono::seconds(120)), ending.status) << ShellTest::FileBytes(printed);
    if (ending.status == 0) {
        EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(printed)), HasSubstr("(exit status 0); progress kept in"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProcessOneEndingRunTest,
    testing::Values(ProcessOneEnding{"SigintToProcessOneQuits", {"--frames", "1000000"}, SIGINT, true, 0},
                    ProcessOneEnding{"SigtermToProcessOneQuits", {"--frames", "1000000"}, SIGTERM, true, 0},
                    ProcessOneEnding{"TheGamesEndIsTheRuns", {"--frames", "30"}, 0, true, 0},
                    ProcessOneEnding{"ARefusedCommandLinesStatusIsTheRuns", {"--frames", "none"}, 0, true, 2},
                    ProcessOneEnding{"AGameKilledEndsTheRunWith128PlusTheSignal", {"--frames", "1000000"}, SIGKILL,
                                     false, 128 + SIGKILL},
                    // Passed on as it came: the game has no handler for it.
                    ProcessOneEnding{"ASignalTheGameLeavesAtItsDefaultEndsItAsItWould", {"--frames", "1000000"},
                                     SIGUSR2, true, 128 + SIGUSR2}),
    [](testing::TestParamInfo<ProcessOneEnding> const& info) { return std::string(info.param.name); });

// The signal masks as a status file gives them (SigBlk, SigIgn, SigCgt),
// the standard signals' only: glibc keeps the two after them for itself.
struct Signals {
    std::uint64_t blocked = ~std::uint64_t{0};
    std::uint64_t ignored = ~std::uint64_t{0};
    std::uint64_t caught = ~std::uint64_t{0};
};

Signals SignalsIn(std::string const& status)
{
    constexpr std::uint64_t Standard = (std::uint64_t{1} << 31) - 1;
    Signals read;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        std::uint64_t* const field = line.rfind("SigBlk:", 0) == 0   ? &read.blocked
                                     : line.rfind("SigIgn:", 0) == 0 ? &read.ignored
                                     : line.rfind("SigCgt:", 0) == 0 ? &read.caught
                                                                     : nullptr;
        if (field != nullptr) {
            *field = std::stoull(line.substr(7), nullptr, 16) & Standard;
        }
    }
    return read;
}

std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// What a launcher may leave the game: signals blocked (a lost display's
// alarm, the crash check's fault among them) and ignored (SIGPIPE,
// SIGCHLD, SIGINT, as a script's `rux &` is started, and SIGHUP, as nohup
// starts it).
std::vector<int> const LeftBlocked = {SIGALRM, SIGSEGV, SIGUSR1, SIGCHLD, SIGPIPE};
std::vector<int> const LeftIgnored = {SIGPIPE, SIGCHLD, SIGINT, SIGHUP};

// Writes the signal lines of the shell's own status to the file, as the
// shell was started: with its own commands only, since a shell that waits
// for a program blocks signals meanwhile.
std::string SignalsTo(std::string const& file)
{
    return "while read -r line; do case $line in Sig*) echo \"$line\";; esac; done </proc/$$/status >'" + file +
           "'";
}

// Started with signals blocked and ignored, the game starts its decoder and
// its sound probe (headless), its box program and the URL opener (in a
// window: the options screen's link asks first) with no signal blocked,
// SIGPIPE and SIGCHLD at their defaults, and SIGINT and SIGHUP still ignored.
TEST_F(ChildrenRunTest, EveryProgramTheGameStartsBeginsWithNoSignalBlockedAndSigpipeAndSigchldAtTheirDefaults)
{
    TestSupport::TempDir dir;
    std::string const decoder = dir.File("decoder.txt");
    std::string const probe = dir.File("probe.txt");
    std::string const box = dir.File("box.txt");
    std::string const opener = dir.File("opener.txt");
    {
        GameSetup setup({std::string("LD_PRELOAD=") + RUX_CHILDREN_PRELOAD, "RUX_PRELOAD_PROBE_SIGNALS=" + probe}, {},
                        SignalsTo(decoder));
        setup.blockedSignals = LeftBlocked;
        setup.ignoredSignals = LeftIgnored;
        IntroRun const run(SampleBundle, ShellTest::SampleIntro(), 240, {}, setup);
        EXPECT_EQ(run.Status(), 0) << run.Printed();
    }
    std::vector<std::string> started = {decoder, probe};
    std::string const display = Display();
    if (display.empty()) {
        ASSERT_TRUE(ShellTest::FindProgram("Xvfb").empty());
        std::cout << "Xvfb is not installed (Debian package xvfb): the box program and the URL opener are left out\n";
    } else {
        started.insert(started.end(), {box, opener});
        // A copy of the game with a box program beside it that answers Yes,
        // and an opener first on its PATH.
        fs::path const game = dir.Path() / "game";
        fs::path const bin = dir.Path() / "bin";
        fs::create_directories(game);
        fs::create_directories(bin);
        ShellTest::LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux", game / "rux");
        ShellTest::LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux-sound-probe", game / "rux-sound-probe");
        std::ofstream(game / "rux-alert") << "#!/bin/sh\n" << SignalsTo(box) << "\nexit 1\n";
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << SignalsTo(opener) << "\n";
        fs::permissions(game / "rux-alert", fs::perms::owner_all);
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        fs::path const bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, dir.Path() / "options", "options");
        std::ofstream(dir.File("link.txt")) << "20 pointer down 380 70\n21 pointer up 380 70\n";
        std::vector<std::string> environment = ShellTest::WindowEnvironment(":" + display);
        environment.push_back("PATH=" + bin.string() + ":" + std::getenv("PATH"));
        std::string const printed = dir.File("printed.txt");
        ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
        std::optional<Child> launched;
        {
            std::vector<std::unique_ptr<ShellTest::IgnoredSignal>> ignored;
            for (int const signal : LeftIgnored) {
                ignored.push_back(std::make_unique<ShellTest::IgnoredSignal>(signal));
            }
            ShellTest::SpawnedSignals const blocked({}, LeftBlocked);
            launched.emplace(std::vector<std::string>{(game / "rux").string(), "--bundle", bundle.string(),
                                                      "--documents", dir.File("docs"), "--size", "480x320",
                                                      "--script", dir.File("link.txt")},
                             environment, output.Get(), blocked.Get());
        }
        ASSERT_TRUE(launched->Started());
        EXPECT_TRUE(WaitFor([&] { return (fs::exists(box) && fs::exists(opener)) || !launched->Running(); },
                            std::chrono::seconds(120)))
            << ShellTest::FileBytes(printed);
        launched->Signal(SIGTERM);
        EXPECT_EQ(launched->Wait(std::chrono::seconds(60)), 0) << ShellTest::FileBytes(printed);
    }
    for (std::string const& file : started) {
        SCOPED_TRACE(fs::path(file).stem().string());
        Signals const seen = SignalsIn(ShellTest::FileBytes(file));
        EXPECT_EQ(seen.blocked, 0u) << ShellTest::FileBytes(file);
        EXPECT_EQ(seen.ignored, Bit(SIGINT) | Bit(SIGHUP)) << ShellTest::FileBytes(file);
    }
    // The probe is a program of its own: none of the game's handlers is its.
    // (In a sanitizer build every program has the sanitizer's own handlers of
    // faults.)
#ifdef RUX_SANITIZED
    std::uint64_t const sanitizers = Bit(SIGSEGV) | Bit(SIGBUS) | Bit(SIGFPE);
#else
    std::uint64_t const sanitizers = 0;
#endif
    EXPECT_EQ(SignalsIn(ShellTest::FileBytes(probe)).caught & ~sanitizers, 0u) << ShellTest::FileBytes(probe);
}

// The input that opens the QUIT prompt of the first level, played from a
// bundle whose every level is that one (the start leads straight there, with
// no intro): after its start card the menu key pauses, up goes to the quit
// button, and accept asks, each step in the game's own frames. (Played from
// the intro, the first key, meant to skip the movie, came before a loaded
// machine had started the movie's decoder and skipped nothing; the next then
// skipped the movie, and every later one landed a screen early, never
// reaching the prompt.)
constexpr char const* ToTheQuitPrompt = R"(250 key s down
252 key s up
290 key up down
292 key up up
320 key x down
322 key x up
)";

enum class Launch { Plain, SigchldIgnored, AsProcessOne };

class KilledBoxRunTest : public ChildrenRunTest, public testing::WithParamInterface<Launch> {};

// With the QUIT prompt's box on the screen, its box program is killed (kill
// -9): the game says so, the box and what drew it go, and the game plays on
// as for No, however it was started. As process 1 it also reaps what drew
// the box, orphaned.
TEST_P(KilledBoxRunTest, TheGameSaysTheBoxWasKilledAndPlaysOnAsForNo)
{
    std::string const display = Display();
    if (display.empty()) {
        ASSERT_TRUE(ShellTest::FindProgram("Xvfb").empty());
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    bool const asProcessOne = GetParam() == Launch::AsProcessOne;
    if (asProcessOne && !ShellTest::Runs(AsProcessOne)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    TestSupport::TempDir dir;
    std::ofstream(dir.File("quit.txt")) << ToTheQuitPrompt;
    fs::path const bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, dir.Path() / "only-w1-1", "w1-1");
    std::string const shots = dir.File("shots");
    std::string const printed = dir.File("printed.txt");
    std::vector<std::string> command = asProcessOne ? AsProcessOne : std::vector<std::string>{};
    for (std::string const& word :
         {std::string(RUX_BINARY_DIR) + "/src/rux", std::string("--bundle"), bundle.string(),
          std::string("--documents"), dir.File("docs"), std::string("--size"), std::string("480x320"),
          std::string("--script"), dir.File("quit.txt"),
          std::string("--screenshot"), shots + "@10"}) {
        command.push_back(word);
    }
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    std::optional<ShellTest::IgnoredSignal> ignored;
    if (GetParam() == Launch::SigchldIgnored) {
        ignored.emplace(SIGCHLD);
    }
    Child launched(command, ShellTest::WindowEnvironment(":" + display), output.Get());
    ignored.reset();
    ASSERT_TRUE(launched.Started());
    pid_t const game = asProcessOne ? UnderUnshare(launched).game : launched.Pid();
    ShellTest::OutsideClient const outside(display);
    ASSERT_TRUE(WaitFor([&] { return outside.WindowTitled("Quit") != 0 || !launched.Running(); },
                        std::chrono::seconds(120)) &&
                outside.WindowTitled("Quit") != 0)
        << "the QUIT prompt's box was not shown: "
        << ShellTest::FileBytes(printed);
    pid_t const box = ChildNamed(game, "rux-alert");
    ASSERT_GT(box, 0);
    std::vector<pid_t> const drawing = ShellTest::ChildrenOf(box);

    ASSERT_EQ(::kill(box, SIGKILL), 0);
    std::string const said =
        "An alert was ended before it was answered (its process was killed by SIGKILL): Quit: Leave the game?\n";
    EXPECT_TRUE(
        WaitFor([&] { return ShellTest::FileBytes(printed).find(said) != std::string::npos; }, std::chrono::seconds(60)))
        << ShellTest::FileBytes(printed);
    EXPECT_TRUE(WaitFor([&] { return outside.WindowTitled("Quit") == 0; }, std::chrono::seconds(60)))
        << "the box is still on the screen";
    int const newest = ShellTest::NewestShot(shots);
    EXPECT_TRUE(WaitFor([&] { return ShellTest::NewestShot(shots) >= newest + 60; }, std::chrono::seconds(60)))
        << "the game does not play on";
    // What drew the box is gone, or ended at least where the game is not
    // its parent; as process 1 the game's reaper is, and reaps it.
    for (pid_t const child : drawing) {
        EXPECT_TRUE(WaitFor(
            [&] {
                char const state = ShellTest::StatOf(child).state;
                return state == 0 || (state == 'Z' && !asProcessOne);
            },
            std::chrono::seconds(60)))
            << "what drew the box " << (asProcessOne ? "is left a zombie" : "outlived it");
    }
    ::kill(game, SIGTERM);
    EXPECT_EQ(launched.Wait(std::chrono::seconds(60)), 0);
    EXPECT_THAT(ShellTest::FileBytes(printed), testing::Not(HasSubstr("could not be shown")));
}

INSTANTIATE_TEST_SUITE_P(Launches, KilledBoxRunTest,
                         testing::Values(Launch::Plain, Launch::SigchldIgnored, Launch::AsProcessOne),
                         [](testing::TestParamInfo<Launch> const& info) {
                             return std::string(info.param == Launch::Plain            ? "Plain"
                                                : info.param == Launch::SigchldIgnored ? "WithSigchldIgnored"
                                                                                       : "AsProcessOne");
                         });

} // namespace
