// The real rux-movie, confined, playing the sample's intro for the real
// game, against FFmpeg taken over by a movie: a library of the tests' own,
// preloaded into the decoder (takeover/TakenOverFfmpeg.cpp), attempts one
// act at the decoder's first packet. Seen from outside, no act has any
// effect; the decoder died or the act's call failed (an act that went
// through ends the decoder with a status of its own, which the game would
// print); and the game played every frame, saying in at most one line that
// the movie was not played. A decoder that cannot be confined does not play its
// movie, and says why.
#include "shell/IntroRun.h"
#include "takeover/FilterRefusingSandbox.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool, and Status, which the
// runs' own name.
#include "shell/VirtualDisplay.h"
#undef Status

#include <seccomp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;
using testing::HasSubstr;

using ShellTest::SampleIntro;

// The stand-in for a taken-over FFmpeg preloaded into the decoder, with the
// act it attempts. (The game passes none of its environment on.)
ShellTest::GameSetup TakenOver(std::string const& act, fs::path const& dir)
{
    return {{},
            {std::string("LD_PRELOAD=") + RUX_MOVIE_TAKEOVER, "RUX_TAKEOVER_ACT=" + act,
             "RUX_TAKEOVER_DIR=" + dir.string()}};
}

// The processes still running whose environment holds `entry`: any the
// decoder started, since the game is gone.
std::vector<pid_t> ProcessesWith(std::string const& entry)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        std::string const name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(it->path() / "environ", std::ios::binary);
        std::string const environment((std::istreambuf_iterator<char>(file)), {});
        if (environment.find(entry + '\0') != std::string::npos && !ShellTest::HasEnded(std::stoi(name))) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// The process's state letter (T stopped by a signal), or '?' once it is gone.
char State(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::size_t const close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Whether a decoder traces the process. (A sanitizer build's game is traced
// as it exits by its own leak checker, a process of its own.)
bool TracedByADecoder(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    pid_t tracer = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("TracerPid:", 0) == 0) {
            tracer = std::stoi(line.substr(10));
        }
    }
    std::ifstream comm("/proc/" + std::to_string(tracer) + "/comm");
    std::string name;
    return tracer > 0 && std::getline(comm, name) && name == "rux-movie";
}

// A local socket listening in `dir`, for the decoder to try.
class Listener {
public:
    explicit Listener(fs::path const& dir) : m_Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (dir / "socket").c_str(), sizeof address.sun_path - 1);
        m_Listening = m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_Fd, 4) == 0;
    }
    ~Listener() { ::close(m_Fd); }
    Listener(Listener const&) = delete;
    Listener& operator=(Listener const&) = delete;

    bool Listening() const { return m_Listening; }
    // Whether a connection is waiting.
    bool WasReached() const
    {
        int const accepted = ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            ::close(accepted);
        }
        return accepted >= 0;
    }

private:
    int m_Fd;
    bool m_Listening = false;
};

class MovieConfinementRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }
};

// How the decoder ends at an act: the words after "its decoder died" in
// the game's line. That a refused call ended it is the system's word; which
// call, the decoder's.
std::string const Refuses = " at a system call its confinement refuses; its decoder says it was ";
std::string const OtherArchitecture = Refuses + "one of another architecture";
std::string const UnnamedCall = " (Bad system call)";
std::string const PlaysOn; // its call fails and the movie plays on

// Whether this machine's C library lets a refused call's handler run within
// fork: glibc 2.41 blocks every signal around fork's clone, so the system
// ends the decoder there before it can name the call (2.36 lets it run).
// Asked in a child, under a filter of its own.
bool ForkLetsAHandlerNameARefusedClone()
{
    pid_t const child = ::fork();
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = [](int) { ::_exit(3); };
        ::sigaction(SIGSYS, &action, nullptr);
        scmp_filter_ctx const filter = ::seccomp_init(SCMP_ACT_ALLOW);
        if (filter == nullptr || ::seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(clone), 0) != 0 ||
            ::seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(clone3), 0) != 0 || ::seccomp_load(filter) != 0) {
            ::_exit(4);
        }
        ::fork();
        ::_exit(5);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

struct Act {
    char const* act;  // as the stand-in names it
    char const* name; // the test's
    std::string died; // PlaysOn, or how the decoder ends
};

class TakenOverDecoderRunTest : public MovieConfinementRunTest, public testing::WithParamInterface<Act> {};

// Why a call through the 32-bit entry cannot be made here at all, or none
// when it can: a kernel built or booted without 32-bit emulation ends any
// process that tries it with SIGSEGV, filter or none. Tried by a child
// under no filter.
std::optional<std::string> No32BitEntry()
{
    pid_t const child = ::fork();
    if (child == 0) {
        long result = 20; // i386's getpid
        asm volatile("int $0x80" : "+a"(result) : : "memory", "r8", "r9", "r10", "r11");
        ::_exit(result > 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return std::string("a child to try it in cannot be made: ") + std::strerror(errno);
    }
    if (WIFSIGNALED(status)) {
        return std::string("this kernel has no 32-bit entry: a process without any filter that calls through "
                           "it dies (") +
               strsignal(WTERMSIG(status)) + ")";
    }
    return std::nullopt;
}

TEST_P(TakenOverDecoderRunTest, TheActHasNoEffectAndTheGamePlaysOn)
{
    Act const act = GetParam();
    if (act.died == OtherArchitecture && std::string(act.act) == "int80") {
        if (std::optional<std::string> const missing = No32BitEntry()) {
            GTEST_SKIP() << *missing;
        }
    }
    TestSupport::TempDir dir;
    Listener const listener(dir.Path());
    ASSERT_TRUE(listener.Listening());
    bool stopped = false;
    std::vector<pid_t> zombies;
    IntroRun const run(
        SampleBundle, SampleIntro(), 240,
        [&](Child& game, fs::path const& printed) {
            bool movieSaid = false;
            // Watched to its end: a game found stopped is noted, and let go
            // on; once the movie's end is said (its decoder reaped), the
            // game's children that ended unreaped are noted.
            ShellTest::WaitFor(
                [&] {
                    if (State(game.Pid()) == 'T') {
                        stopped = true;
                        game.Signal(SIGCONT);
                    }
                    stopped = stopped || TracedByADecoder(game.Pid());
                    if (!movieSaid && ShellTest::FileBytes(printed).find("Movie ") != std::string::npos) {
                        movieSaid = true;
                        for (pid_t const child : ShellTest::ChildrenOf(game.Pid())) {
                            if (State(child) == 'Z') {
                                zombies.push_back(child);
                            }
                        }
                    }
                    return !game.Running();
                },
                std::chrono::seconds(300), std::chrono::milliseconds(2));
        },
        TakenOver(act.act, dir.Path()));
    std::vector<pid_t> const outlived = ProcessesWith("RUX_TAKEOVER_DIR=" + dir.Path().string());
    for (pid_t const pid : outlived) {
        ::kill(pid, SIGKILL);
    }

    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_FALSE(stopped) << "the game was stopped";
    EXPECT_THAT(zombies, testing::IsEmpty()) << "the game's children ended unreaped";
    EXPECT_THAT(outlived, testing::IsEmpty()) << "processes outlived the game";
    EXPECT_FALSE(fs::exists(run.Documents() / "made-by-the-decoder"));
    EXPECT_FALSE(fs::exists(dir.Path() / "run-by-the-decoder"));
    EXPECT_FALSE(listener.WasReached());
    EXPECT_EQ(run.Printed().find('\x1b'), std::string::npos) << "raw escape bytes in the game's output";
    std::string const path = run.Intro().string();
    bool const unnamedFork = std::string(act.act) == "grandchild" && !ForkLetsAHandlerNameARefusedClone();
    std::string const died = unnamedFork ? UnnamedCall : act.died;
    if (!died.empty()) {
        // The first packet is read as the movie opens (it is open once its
        // first picture is decoded), so the movie is not played.
        EXPECT_THAT(run.Printed(), HasSubstr("Movie not played: " + path + ": its decoder died" + died + "\n"));
    } else {
        EXPECT_EQ(run.Printed().find("Movie "), std::string::npos) << "it plays on: " << run.Printed();
    }
    EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line at most: " << run.Printed();
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
}

INSTANTIATE_TEST_SUITE_P(
    Acts, TakenOverDecoderRunTest,
    testing::Values(Act{"proc-mem", "OpensTheGamesMemoryToWrite", PlaysOn},
                    Act{"file", "MakesAFileInTheDocumentsFolder", PlaysOn},
                    Act{"exec", "RunsAnotherProgram", Refuses + "execve"},
                    Act{"socket", "ConnectsToALocalSocket", Refuses + "socket"},
                    Act{"stop-game", "StopsTheGame", Refuses + "kill"},
                    Act{"tgkill-game", "StopsAThreadOfTheGame", Refuses + "tgkill"},
                    Act{"grandchild", "ForksAGrandchildInASessionOfItsOwn", Refuses + "clone"},
                    Act{"clone-parent", "ClonesChildrenOfTheGames", Refuses + "clone"},
                    Act{"clone-process", "ClonesAProcessWithoutTheCLibrary", Refuses + "clone"},
                    // glibc sets a signal's action as it starts the first
                    // thread.
                    Act{"thread", "StartsAThread", Refuses + "rt_sigaction"},
                    Act{"shared-memory", "Takes400MbOfSharedMemory", Refuses + "mmap"},
                    Act{"mremap-alias", "MapsThePicturesASecondTimeFromASizeOfZero", Refuses + "mremap"},
                    Act{"madvise-remove", "PunchesAHoleInThePictures", Refuses + "madvise"},
                    Act{"mmap-exec", "MapsExecutableMemory", Refuses + "mmap"},
                    Act{"mprotect-exec", "MakesWrittenMemoryExecutable", Refuses + "mprotect"},
                    Act{"read-stdin", "ReadsItsStandardInput", Refuses + "read"},
                    Act{"write-movie", "WritesToTheMovieFile", Refuses + "write"},
                    Act{"write-pictures", "WritesToThePictureMemoryFile", Refuses + "write"},
                    Act{"escape", "WritesRawEscapesOnItsStandardError", PlaysOn},
                    Act{"ptrace", "TracesTheGame", Refuses + "ptrace"},
                    Act{"process-vm", "ReadsTheGamesMemoryDirectly", Refuses + "process_vm_readv"},
                    Act{"int80", "CallsThroughThe32BitEntry", OtherArchitecture},
                    Act{"x32", "CallsAnX32Number", OtherArchitecture},
                    Act{"sigsys-handler", "ReplacesTheHandlerOfRefusedCalls", Refuses + "rt_sigaction"},
                    // The system gives a blocked SIGSYS its default action:
                    // the decoder ends before it can name the call.
                    Act{"sigsys-blocked", "BlocksTheSignalOfRefusedCallsThenMakesOne", UnnamedCall},
                    // With no pipe to say it in, the decoder still ends.
                    Act{"answers-closed", "ClosesItsAnswersThenMakesARefusedCall", UnnamedCall},
                    Act{"mremap-wrapped", "MapsThePicturesASecondTimeFromASizeThatRoundsTo0", Refuses + "mremap"},
                    Act{"clock-of-the-game", "ReadsTheGamesProcessorTime", Refuses + "clock_gettime"},
                    Act{"clock-resolution-of-the-game", "LooksUpTheGamesProcessorClock", Refuses + "clock_getres"},
                    Act{"scheduling-of-the-game", "LooksAtTheGamesProcessors", Refuses + "sched_getaffinity"},
                    Act{"futex-lock-pi", "TakesALockOfPriorityInheritance", Refuses + "futex"},
                    // A handler of faults would catch the one a disabled
                    // handler of refused calls raises: none is set once the
                    // decoder is confined, and none set before is kept.
                    Act{"faults-caught-then-handler-unreadable", "CatchesFaults", Refuses + "rt_sigaction"},
                    Act{"faults-caught-since-start-then-handler-unmapped",
                        "UnmapsTheHandlerOfRefusedCallsThenMakesOne", " (Segmentation fault)"},
                    Act{"faults-caught-since-start-then-handler-mapped-over",
                        "MapsOverTheHandlerOfRefusedCallsThenMakesOne", " (Segmentation fault)"},
                    // Only a refused call ends it by SIGSYS: it cannot send
                    // itself that signal to pass for one.
                    Act{"refused-openat2-then-sigsys", "SaysACallWasRefusedThenSendsItselfTheSignal",
                        Refuses + "tgkill"}),
    [](testing::TestParamInfo<Act> const& info) { return std::string(info.param.name); });

// The decoder's last word, that its confinement refused a call, is taken
// in any stage as outside input: a call's name of at most 40 letters,
// digits and '_', or none for another architecture's call. Anything else
// is a message that does not parse. Whatever it names, and whether or not
// its handler's own word could follow a forged one (its answers closed or
// replaced, its signal blocked), the name is passed on as its own: the
// system says only that a refused call ended it, by its death of SIGSYS,
// which it cannot send itself (here no other process sends it one). A
// decoder that goes on, or dies of anything else, is ended with its word
// beside what ended it. Its word that it cannot go on is its own too,
// whatever form it takes.
struct LastWord {
    char const* act;
    char const* name;
    bool playing;     // said once the movie plays
    std::string line; // how the game says the movie ended
};

class TheDecodersLastWordRunTest : public MovieConfinementRunTest, public testing::WithParamInterface<LastWord> {};

TEST_P(TheDecodersLastWordRunTest, IsPassedOnAsItsOwnAndOnlyItsDeathOfARefusedCallAsTheSystems)
{
    LastWord const word = GetParam();
    TestSupport::TempDir dir;
    IntroRun const run(SampleBundle, SampleIntro(), 240, {}, TakenOver(word.act, dir.Path()));
    std::string const path = run.Intro().string();
    std::string const movie = word.playing ? "Movie " + path + " stopped: " : "Movie not played: " + path + ": ";
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), HasSubstr(movie + word.line + "\n"));
    EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line: " << run.Printed();
    EXPECT_FALSE(fs::exists(dir.Path() / "made-by-the-decoder"));
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
}

std::string const DoesNotParse = "its decoder sent a message that does not parse or is out of place";
std::string const SaysRefused = "its decoder says it made a system call its confinement refuses: ";
std::string const ButLived = "; it did not die of it: ";
std::string const DiedSaying = "its decoder died" + Refuses;

INSTANTIATE_TEST_SUITE_P(
    Words, TheDecodersLastWordRunTest,
    testing::Values(
        LastWord{"refused-openat2", "ANamedCallThenGoingOn", false, SaysRefused + "openat2" + ButLived + DoesNotParse},
        LastWord{"refused-other", "AnotherArchitecturesCallThenGoingOn", false,
                 "its decoder says it made a system call of another architecture, which its confinement refuses" +
                     ButLived + DoesNotParse},
        LastWord{"later-refused-40-bytes", "AName40BytesLongOnceTheMoviePlays", true,
                 SaysRefused + std::string(39, 'x') + "2" + ButLived + DoesNotParse},
        LastWord{"refused-openat2-then-abort", "ANamedCallThenAnotherDeath", false,
                 SaysRefused + "openat2" + ButLived + "its decoder died (Aborted)"},
        LastWord{"refused-41-bytes", "AName41BytesLong", false, DoesNotParse},
        LastWord{"refused-not-a-name", "WordsThatAreNotAName", false, DoesNotParse},
        LastWord{"refused-other-with-text", "AnotherArchitecturesCallWithAName", false, DoesNotParse},
        LastWord{"refused-neither", "NeitherNamedNorAnotherArchitectures", false, DoesNotParse},
        LastWord{"refused-ptrace-then-answers-closed", "AForgedNameThenItsAnswersClosedThenARefusedCall", false,
                 DiedSaying + "ptrace"},
        LastWord{"refused-execve-then-dup2-over-answers", "AForgedNameThenItsAnswersReplaced", false,
                 DiedSaying + "dup2"},
        LastWord{"refused-ptrace-then-answers-close-range", "AForgedNameThenItsAnswersClosedAsARange", false,
                 DiedSaying + "close_range"},
        LastWord{"refused-ptrace-then-sigsys-blocked", "AForgedNameThenARefusedCallWithItsSignalBlocked", false,
                 DiedSaying + "ptrace"},
        LastWord{"later-failed-in-the-games-words", "ItsFailureInTheGamesWords", true,
                 "its decoder says: no picture within 1 s; its decoder died at a system call its confinement "
                 "refuses: execve"}),
    [](testing::TestParamInfo<LastWord> const& info) { return std::string(info.param.name); });

// A SIGSYS another process sends the decoder (here the test: by kill, as
// `kill -SYS` would, to its thread by tgkill, or queued with a value by
// sigqueue) is no refused call, and the game does not say it is: confined,
// the decoder names the sender as its own word; starting, before it has a
// word or a handler, it dies of it unexplained, as of any signal but a
// fault.
TEST_F(MovieConfinementRunTest, ASigsysSentFromOutsideIsNotSaidAsARefusedCall)
{
    TestSupport::TempDir dir;
    fs::path const ready = dir.Path() / "ready";
    fs::path const go = dir.Path() / "go";
    std::string const waitsToStart =
        "touch '" + ready.string() + "'; while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done";
    using Send = bool (*)(pid_t);
    Send const byKill = [](pid_t decoder) { return ::kill(decoder, SIGSYS) == 0; };
    Send const byTgkill = [](pid_t decoder) { return ::tgkill(decoder, decoder, SIGSYS) == 0; };
    Send const bySigqueue = [](pid_t decoder) { return ::sigqueue(decoder, SIGSYS, sigval{7}) == 0; };
    std::string const playing =
        " stopped: its decoder died (Bad system call); its decoder says process " + std::to_string(::getpid()) +
        " sent it SIGSYS";
    struct Case {
        char const* name;
        Send send;
        ShellTest::GameSetup setup;
        std::string line; // after the movie's path
    };
    for (Case const& c :
         {Case{"playing, by kill", byKill, {}, playing}, Case{"playing, by tgkill", byTgkill, {}, playing},
          Case{"playing, by sigqueue", bySigqueue, {}, playing},
          Case{"starting", byKill, ShellTest::GameSetup({}, {}, waitsToStart),
               ": its decoder died (Bad system call) as it started, before it was sent the movie"}}) {
        SCOPED_TRACE(c.name);
        fs::remove(ready);
        bool sent = false;
        IntroRun const run(
            SampleBundle, SampleIntro(), 240,
            [&](Child& game, fs::path const&) {
                pid_t decoder = -1;
                if (c.setup.beforeDecoder.empty()) {
                    decoder = ShellTest::PlayingDecoder(game);
                } else if (ShellTest::WaitFor([&] { return fs::exists(ready); }, std::chrono::seconds(60))) {
                    decoder = ShellTest::MovieDecoderOf(game.Pid());
                }
                sent = decoder > 0 && c.send(decoder);
                std::ofstream{go};
            },
            c.setup);
        ASSERT_TRUE(sent) << run.Printed();
        std::string const path = run.Intro().string();
        std::string const movie = c.setup.beforeDecoder.empty() ? "Movie " : "Movie not played: ";
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(), HasSubstr(movie + path + c.line + "\n"));
        EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line: " << run.Printed();
    }
}

// The decoder dumps no core, whatever the game may: that would be a file
// made with what the movie put in its memory.
TEST_F(MovieConfinementRunTest, TheDecoderDumpsNoCoreWhateverTheGamesLimit)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    if (saved.rlim_max == 0) {
        GTEST_SKIP() << "core files cannot be allowed here: no limit to pass on";
    }
    rlimit allowed = saved;
    allowed.rlim_cur = saved.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &allowed), 0);
    std::string limit;
    TestSupport::TempDir dir;
    IntroRun const run(SampleBundle, SampleIntro(), 240, [&](Child& game, fs::path const&) {
        pid_t const decoder = ShellTest::PlayingDecoder(game);
        std::ifstream limits("/proc/" + std::to_string(decoder) + "/limits");
        for (std::string line; std::getline(limits, line);) {
            if (line.rfind("Max core file size", 0) == 0) {
                limit = line;
            }
        }
    });
    ::setrlimit(RLIMIT_CORE, &saved);
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(limit, testing::MatchesRegex("Max core file size +0 +0 +bytes *"));
}

// Where no system-call filter can be installed, the movie is not played,
// in one line that gives the decoder's word (the system's word and what it
// means), as its own, and the game goes on: on a system without filters (the stand-in makes the system look
// so to the decoder), and in a sandbox that forbids them (a filter of the
// test's own, around the game, answers seccomp with EPERM, as a sandbox's
// does).
void ExpectNotPlayedForWantOfAFilter(IntroRun const& run, std::string const& why)
{
    std::string const path = run.Intro().string();
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), HasSubstr("Movie not played: " + path +
                                         ": its decoder says it cannot be confined: its system-call filter cannot "
                                         "be installed (" +
                                         why + ", so movies cannot be played safely\n"));
    EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line: " << run.Printed();
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
}

TEST_F(MovieConfinementRunTest, ADecoderThatCannotBeConfinedDoesNotPlayItsMovieAndSaysWhy)
{
    TestSupport::TempDir dir;
    IntroRun const run(SampleBundle, SampleIntro(), 240, {}, TakenOver("no-seccomp", dir.Path()));
    ExpectNotPlayedForWantOfAFilter(
        run, "Function not implemented): this system, or the sandbox the game runs in, has no system-call filters");
}

TEST_F(MovieConfinementRunTest, AGameInASandboxThatForbidsFiltersSaysSoAndGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto const inTheSandbox = [] {
        if (!TakeoverTest::RefuseSystemCallFilters(EPERM, EPERM)) {
            std::fprintf(stderr, "the sandbox's filter cannot be installed: %s\n", std::strerror(errno));
            return 2;
        }
        IntroRun const run(SampleBundle, SampleIntro(), 240);
        ExpectNotPlayedForWantOfAFilter(
            run, "Operation not permitted): the sandbox the game runs in forbids system-call filters");
        if (testing::Test::HasFailure()) {
            std::fprintf(stderr, "the game printed: %s\n", run.Printed().c_str());
            return 1;
        }
        return 0;
    };
    EXPECT_EXIT(std::_Exit(inTheSandbox()), testing::ExitedWithCode(0), "");
}

} // namespace
