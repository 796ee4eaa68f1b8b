// The real game playing the sample's intro with the real rux-movie: what a
// player's machine brings costs no movie (a library preloaded into the game,
// libraries found through LD_LIBRARY_PATH, a busy machine holding the thread
// that started the decoder, a pid namespace of the game's own, with or
// without a /proc of it), and what holds of the decoder from its start
// holds (no privilege, an environment of its own, its output nowhere, its
// end with the game). Where a movie cannot be played so (no /proc, a broken
// library, a process limit met), the game says why in the system's words.
#include "shell/IntroRun.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::Field;
using ShellTest::GameSetup;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;

constexpr char const* Clear = "0000000000000000";

using ShellTest::SampleIntro;

// The process's environment, entry by entry.
std::vector<std::string> EnvironmentOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(file, entry, '\0');) {
        entries.push_back(entry);
    }
    return entries;
}

// What the decoder's environment holds: where libraries are, as the game
// has it, and nothing else.
std::vector<std::string> DecoderEnvironment(std::vector<std::string> const& game)
{
    for (std::string const& entry : game) {
        if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0) {
            return {entry};
        }
    }
    char const* const inherited = std::getenv("LD_LIBRARY_PATH");
    return inherited != nullptr ? std::vector<std::string>{std::string("LD_LIBRARY_PATH=") + inherited}
                                : std::vector<std::string>{};
}

// Where the program's FFmpeg library of containers is, by the loader.
fs::path ContainerLibrary()
{
    std::string const command = "ldd '" + (fs::path(RUX_BINARY_DIR) / "src/rux-movie").string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> const ldd(::popen(command.c_str(), "r"), ::pclose);
    char line[4096];
    while (ldd && std::fgets(line, sizeof line, ldd.get()) != nullptr) {
        std::string const text(line);
        std::size_t const arrow = text.find(" => ");
        if (text.find("libavformat.so") != std::string::npos && arrow != std::string::npos) {
            std::string const path = text.substr(arrow + 4);
            return path.substr(0, path.find(' '));
        }
    }
    return {};
}

// Whether the command runs here: a namespace that cannot be made (no
// CAP_SYS_ADMIN, a sandbox's filter) fails it.
using ShellTest::Runs;

// The played intro: the run ended well and printed no line of its movie.
void ExpectTheIntroPlayed(IntroRun const& run)
{
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_EQ(run.Printed().find("Movie "), std::string::npos) << run.Printed();
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
}

class MovieStartRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }
};

// A library the player preloads into the game (one that opens a socket as
// it loads, as GameMode's speaks D-Bus) stays in the game: the decoder gets
// none of the game's environment, and the intro plays.
TEST_F(MovieStartRunTest, ALibraryPreloadedIntoTheGameNeverReachesItsDecoderAndTheIntroPlays)
{
    std::vector<std::string> const game = {std::string("LD_PRELOAD=") + RUX_MOVIE_GAME_PRELOAD,
                                           "RUX_GAME_PRELOAD_ACT=socket", "RUX_START_TEST_MARKER=game"};
    std::vector<std::string> decoder = {"not seen"};
    IntroRun const run(
        SampleBundle, SampleIntro(), 240,
        [&](Child& running, fs::path const&) {
            if (pid_t const playing = ShellTest::PlayingDecoder(running); playing > 0) {
                decoder = EnvironmentOf(playing);
            }
        },
        game);
    ExpectTheIntroPlayed(run);
    EXPECT_EQ(decoder, DecoderEnvironment(game));
}

// GameMode's own library, where it is installed, preloaded as gamemoderun
// does, under a session bus of the test's (it speaks D-Bus as it loads; with
// no bus it stops the game itself).
TEST_F(MovieStartRunTest, GameModesLibraryPreloadedIntoTheGameLetsTheIntroPlay)
{
    fs::path library;
    for (char const* const folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        if (fs::exists(fs::path(folder) / "libgamemodeauto.so.0")) {
            library = fs::path(folder) / "libgamemodeauto.so.0";
            break;
        }
    }
    if (library.empty() || !fs::exists("/usr/bin/dbus-daemon")) {
        GTEST_SKIP() << "GameMode's library (Debian's libgamemodeauto0) or a D-Bus daemon is not installed";
    }
    TestSupport::TempDir dir;
    std::string const bus = "unix:path=" + (dir.Path() / "bus").string();
    Child const daemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + bus}, {});
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(dir.Path() / "bus"); }, std::chrono::seconds(30)));
    IntroRun const run(SampleBundle, SampleIntro(), 240, {},
                       std::vector<std::string>{"LD_PRELOAD=" + library.string(), "DBUS_SESSION_BUS_ADDRESS=" + bus});
    ExpectTheIntroPlayed(run);
}

// A game whose libraries are found through LD_LIBRARY_PATH (as bundles and
// runtimes ship them) starts its decoder with them.
TEST_F(MovieStartRunTest, ADecoderFindsItsLibrariesThroughTheGamesLdLibraryPath)
{
    fs::path const original = ContainerLibrary();
    ASSERT_FALSE(original.empty()) << "the loader finds no libavformat for rux-movie";
    TestSupport::TempDir libraries;
    fs::copy_file(original, libraries.Path() / original.filename());
    std::vector<std::string> const game = {"LD_LIBRARY_PATH=" + libraries.Path().string()};
    bool mapsTheCopy = false;
    std::vector<std::string> decoder = {"not seen"};
    IntroRun const run(
        SampleBundle, SampleIntro(), 240,
        [&](Child& running, fs::path const&) {
            if (pid_t const playing = ShellTest::PlayingDecoder(running); playing > 0) {
                mapsTheCopy = ShellTest::Maps(playing, (libraries.Path() / original.filename()).string());
                decoder = EnvironmentOf(playing);
            }
        },
        game);
    ExpectTheIntroPlayed(run);
    EXPECT_TRUE(mapsTheCopy);
    EXPECT_EQ(decoder, game);
}

// The real decoder, playing, is confined as the game checked before it sent
// the movie: no privileges to gain, its own filter, no capability (as root
// too). The game's threads keep what they had, but the one that starts
// decoders.
TEST_F(MovieStartRunTest, ThePlayingDecoderHoldsNoPrivilegeAndItsOwnFilterWhileTheGameKeepsItsOwn)
{
    auto const test = ShellTest::StatusOf("/proc/self/status");
    std::map<std::string, std::string> decoder;
    std::vector<std::map<std::string, std::string>> threads;
    IntroRun const run(SampleBundle, SampleIntro(), 240, [&](Child& running, fs::path const&) {
        pid_t const playing = ShellTest::PlayingDecoder(running);
        if (playing <= 0) {
            return;
        }
        decoder = ShellTest::StatusOf("/proc/" + std::to_string(playing) + "/status");
        std::error_code error;
        for (fs::directory_iterator it("/proc/" + std::to_string(running.Pid()) + "/task", error), end;
             !error && it != end; it.increment(error)) {
            threads.push_back(ShellTest::StatusOf((it->path() / "status").string()));
        }
    });
    ExpectTheIntroPlayed(run);
    EXPECT_EQ(Field(decoder, "NoNewPrivs"), "1");
    EXPECT_EQ(Field(decoder, "Seccomp"), "2");
    for (char const* const set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
        EXPECT_EQ(Field(decoder, set), Clear) << set;
    }
    if (ShellTest::MayDropBoundingSets()) {
        EXPECT_EQ(Field(decoder, "CapBnd"), Clear);
    }
    EXPECT_FALSE(threads.empty());
    for (auto const& thread : threads) {
        if (Field(thread, "Name") != "movie-starter") {
            EXPECT_EQ(Field(thread, "NoNewPrivs"), Field(test, "NoNewPrivs")) << Field(thread, "Name");
            EXPECT_EQ(Field(thread, "CapEff"), Field(test, "CapEff")) << Field(thread, "Name");
        }
    }
}

// The thread that started the decoder held a second after the start, as a
// busy machine may hold it: the decoder, whose death the kernel ties to that
// thread, plays on.
TEST_F(MovieStartRunTest, ADecoderWhoseStartingThreadIsHeldAfterTheStartPlays)
{
    TestSupport::TempDir dir;
    fs::path const held = dir.Path() / "held";
    IntroRun const run(SampleBundle, SampleIntro(), 240, {},
                       std::vector<std::string>{std::string("LD_PRELOAD=") + RUX_MOVIE_GAME_PRELOAD,
                                                "RUX_GAME_PRELOAD_ACT=hold-start",
                                                "RUX_GAME_PRELOAD_HELD=" + held.string()});
    EXPECT_TRUE(fs::exists(held)) << "the start was not held";
    ExpectTheIntroPlayed(run);
}

// A game killed outright takes its decoder with it: the kernel kills it as
// the game's last thread ends, whatever it is doing. It is held still here,
// so that it cannot end on its own as it finds its requests closed: held by
// a tracer (the test), as a stop by a signal would end with the game's
// death (its group orphaned, the kernel hangs it up). Where the test may
// not trace it, it is not held.
TEST_F(MovieStartRunTest, ADecoderDiesWithItsGameKilled)
{
    pid_t decoder = -1;
    bool held = false;
    bool gone = false;
    IntroRun const run(SampleBundle, SampleIntro(), 240, [&](Child& running, fs::path const&) {
        decoder = ShellTest::PlayingDecoder(running);
        if (decoder <= 0) {
            return;
        }
        held = ::ptrace(PTRACE_SEIZE, decoder, nullptr, nullptr) == 0 &&
               ::ptrace(PTRACE_INTERRUPT, decoder, nullptr, nullptr) == 0 &&
               ShellTest::WaitFor([&] { return ShellTest::StateOf(decoder) == 't'; }, std::chrono::seconds(30));
        running.Signal(SIGKILL);
        // Gone within a second; the bound is generous for a loaded machine.
        gone = ShellTest::WaitFor([&] { return ShellTest::HasEnded(decoder); }, std::chrono::seconds(10));
        if (!gone) {
            ::kill(decoder, SIGKILL);
        }
        // Its tracer takes its end first, then lets its parent have it.
        ::waitpid(decoder, nullptr, __WALL);
    });
    ASSERT_GT(decoder, 0) << run.Printed();
    EXPECT_TRUE(gone) << (held ? "held by the test" : "not held");
}

// What a program in the decoder's place writes on its standard output and
// error, before anything, reaches nothing of the game's.
TEST_F(MovieStartRunTest, WhatAProgramInTheDecodersPlaceWritesOnItsOutputReachesNothing)
{
    IntroRun const run(SampleBundle, SampleIntro(), 240, {},
                       GameSetup({}, {}, "echo rux-movie-error >&2; echo rux-movie-output"));
    ExpectTheIntroPlayed(run);
    EXPECT_EQ(run.Printed().find("rux-movie-"), std::string::npos) << run.Printed();
}

// A program in the decoder's place that writes 100 KB on its standard error
// before it starts the decoder (more than a pipe holds) is not held by it:
// the game reads it as it comes, and the intro plays.
TEST_F(MovieStartRunTest, ADecoderThatWritesMuchOnItsStandardErrorAsItStartsIsNotHeldAndTheIntroPlays)
{
    IntroRun const run(SampleBundle, SampleIntro(), 240, {},
                       GameSetup({}, {}, "head -c 102400 /dev/zero | tr '\\0' x >&2"));
    ExpectTheIntroPlayed(run);
}

std::vector<std::string> const PidNamespace = {"/usr/bin/unshare", "--pid", "--fork"};

// Why a game cannot be run here where /proc does not show it by its own
// number (an outer /proc, or none); nothing where it can.
#ifdef RUX_SANITIZED
constexpr char const* NoRunUnderAnotherProc = "a sanitizer build's leak check, as the game exits, reads the game's "
                                              "threads in /proc by the game's own number";
#else
constexpr char const* NoRunUnderAnotherProc = nullptr;
#endif

struct Sandbox {
    char const* name;
    std::vector<std::string> launcher;
    bool ownProc; // a /proc of the game's namespace
};

class MovieSandboxRunTest : public MovieStartRunTest, public testing::WithParamInterface<Sandbox> {};

// The game in a pid namespace of its own, as containers start it: as its
// first process (no init before it), with a /proc of the namespace mounted
// or the outer one (whose numbers are not the game's), or under a shell.
// Its decoder, found and checked wherever /proc numbers it, plays the intro.
TEST_P(MovieSandboxRunTest, TheIntroPlays)
{
    if (!Runs(PidNamespace)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    if (!GetParam().ownProc && NoRunUnderAnotherProc != nullptr) {
        GTEST_SKIP() << NoRunUnderAnotherProc;
    }
    GameSetup setup;
    setup.launcher = GetParam().launcher;
    IntroRun const run(SampleBundle, SampleIntro(), 240, {}, setup);
    ExpectTheIntroPlayed(run);
}

INSTANTIATE_TEST_SUITE_P(
    PidNamespaces, MovieSandboxRunTest,
    testing::Values(
        Sandbox{"TheGameAsProcess1WithAProcOfItsNamespace",
                {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc"}, true},
        Sandbox{"TheGameAsProcess1UnderTheOuterProc", PidNamespace, false},
        Sandbox{"TheGameUnderAShellUnderTheOuterProc",
                {"/usr/bin/unshare", "--pid", "--fork", "/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"}, false}),
    [](testing::TestParamInfo<Sandbox> const& info) { return std::string(info.param.name); });

// Without /proc (a sandbox that mounts none: the test's mounts an empty
// folder over it) the game cannot see its decoder, so cannot check its
// confinement: the movie is not played, and the line says so, naming
// /proc. The decoder is still the one beside the running program, found
// without /proc: a copy of the game with none beside it runs none, never
// the build's.
struct WithoutProc {
    char const* name;
    GameSetup::Copy copy;
    std::string line; // after "Movie not played: PATH"; {game} for the game's folder
};

class MovieWithoutProcRunTest : public MovieStartRunTest, public testing::WithParamInterface<WithoutProc> {};

TEST_P(MovieWithoutProcRunTest, TheGameSaysWhyInOneLineAndPlaysOn)
{
    std::vector<std::string> const mounts = {"/usr/bin/unshare", "--mount"};
    if (!Runs(mounts)) {
        GTEST_SKIP() << "no mount namespace can be made here (unshare --mount needs CAP_SYS_ADMIN)";
    }
    if (NoRunUnderAnotherProc != nullptr) {
        GTEST_SKIP() << NoRunUnderAnotherProc;
    }
    GameSetup setup;
    setup.copy = GetParam().copy;
    setup.launcher = mounts;
    for (char const* word : {"/bin/sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""}) {
        setup.launcher.push_back(word);
    }
    IntroRun const run(SampleBundle, SampleIntro(), 240, {}, setup);
    std::string const path = run.Intro().string();
    std::string line = GetParam().line;
    if (std::size_t const game = line.find("{game}"); game != std::string::npos) {
        line.replace(game, 6, run.GameFolder().string());
    }
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), testing::HasSubstr("Movie not played: " + path + line + "\n"));
    EXPECT_EQ(run.Printed().find("not confined"), std::string::npos) << run.Printed();
    EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line: " << run.Printed();
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
}

INSTANTIATE_TEST_SUITE_P(
    Sandboxes, MovieWithoutProcRunTest,
    testing::Values(WithoutProc{"TheBuiltGame", GameSetup::Copy::Built,
                                " cannot be played: its decoder's confinement cannot be checked: /proc is not mounted"},
                    WithoutProc{"ACopyOfTheGameWithNoDecoderBesideIt", GameSetup::Copy::Alone,
                                " cannot be played: its decoder {game}/rux-movie cannot be started (No such file or "
                                "directory)"}),
    [](testing::TestParamInfo<WithoutProc> const& info) { return std::string(info.param.name); });

// Where the system gives the game no pidfd of its decoder (a kernel older
// than 5.3, a sandbox's filter), /proc is taken to show the decoder only
// when it is of the game's own pid namespace: there the intro plays; under
// an outer /proc, whose numbers are not the game's, the movie is not played.
TEST_F(MovieStartRunTest, WithoutPidfdsOnlyAProcOfTheGamesOwnNamespaceIsRead)
{
    if (!Runs(PidNamespace)) {
        GTEST_SKIP() << "no pid namespace can be made here (unshare --pid needs CAP_SYS_ADMIN)";
    }
    if (NoRunUnderAnotherProc != nullptr) {
        GTEST_SKIP() << NoRunUnderAnotherProc;
    }
    GameSetup setup({std::string("LD_PRELOAD=") + RUX_MOVIE_GAME_PRELOAD, "RUX_GAME_PRELOAD_ACT=no-pidfd"});
    ExpectTheIntroPlayed(IntroRun(SampleBundle, SampleIntro(), 240, {}, setup));

    setup.launcher = {"/usr/bin/unshare", "--pid", "--fork", "/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"};
    IntroRun const outer(SampleBundle, SampleIntro(), 240, {}, setup);
    EXPECT_EQ(outer.Status(), 0) << outer.Printed();
    EXPECT_THAT(outer.Printed(),
                testing::HasSubstr("Movie not played: " + outer.Intro().string() +
                                   " cannot be played: its decoder's confinement cannot be checked: the /proc "
                                   "mounted here is of another pid namespace, and no pidfd of its decoder can be had "
                                   "to find it there (Function not implemented)\n"));
}

// A copy of the game with no rux-movie beside it plays no movie, though the
// build that made it has one: it names the decoder it looked for.
TEST_F(MovieStartRunTest, ACopyOfTheGameWithNoDecoderBesideItNeverRunsTheBuilds)
{
    GameSetup setup;
    setup.copy = GameSetup::Copy::Alone;
    IntroRun const run(SampleBundle, SampleIntro(), 240, {}, setup);
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_THAT(run.Printed(), testing::HasSubstr("Movie not played: " + run.Intro().string() +
                                                  " cannot be played: its decoder " +
                                                  (run.GameFolder() / "rux-movie").string() +
                                                  " cannot be started (No such file or directory)\n"));
}

// A bundled libavformat that its loader cannot load: the decoder ends
// before it is sent the movie, which the line says, with what the loader
// wrote (escaped: the library's folder holds a terminal's escape), as the
// decoder's own words. One cut short, as a damaged download leaves it, is
// mapped by the loader and faults where its pages are missing: the line
// says a library may be damaged, and names the folders given.
TEST_F(MovieStartRunTest, ABrokenBundledLibraryIsSaidInTheLoadersOwnWordsAndNotBlamedOnTheMovie)
{
    fs::path const original = ContainerLibrary();
    ASSERT_FALSE(original.empty()) << "the loader finds no libavformat for rux-movie";
    TestSupport::TempDir dir;
    fs::path const libraries = dir.Path() / "bundled\x1b[2J";
    fs::create_directory(libraries);
    std::string const escaped = (dir.Path() / "bundled\\x1b[2J").string();
    std::string const library = original.filename().string();
    std::string const started = "as it started, before it was sent the movie";
    struct Broken {
        char const* name;
        std::string bytes;
        std::string why;
    };
    std::string const whole = ShellTest::FileBytes(original);
    for (Broken const& broken :
         {Broken{"not a library", std::string(4096, 'x'),
                 "its decoder ended with exit status 127 " + started + "; its decoder says: " + RUX_BINARY_DIR +
                     "/src/rux-movie: error while loading shared libraries: " + escaped + "/" + library +
                     ": invalid ELF header"},
          Broken{"cut short", whole.substr(0, whole.size() / 8),
                 "its decoder died (Bus error) " + started +
                     ": a library it loads may be damaged or cut short (it looks for them first in LD_LIBRARY_PATH: " +
                     escaped + ")"}}) {
        SCOPED_TRACE(broken.name);
        std::ofstream(libraries / library, std::ios::binary) << broken.bytes;
        IntroRun const run(SampleBundle, SampleIntro(), 240, {},
                           std::vector<std::string>{"LD_LIBRARY_PATH=" + libraries.string()});
        std::string const path = run.Intro().string();
        EXPECT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_THAT(run.Printed(), testing::HasSubstr("Movie not played: " + path + ": " + broken.why + "\n"));
        EXPECT_EQ(run.Printed().find('\x1b'), std::string::npos) << "raw escape bytes in the game's output";
    }
}

// A game that meets its user's process limit (ulimit -u) as it starts its
// decoder, or the thread that starts it, names that limit. The game runs as
// a user of the test's own, which nothing else runs as, so that the limit
// counts the game's threads alone: first unlimited, for the number of its
// threads as it plays the intro, then with that limit, and with one less.
TEST_F(MovieStartRunTest, AProcessLimitMetStartingTheDecoderIsNamed)
{
    if (!Runs({"/usr/bin/setpriv", "--reuid", "65534", "--"}) || !fs::exists("/usr/bin/prlimit")) {
        GTEST_SKIP() << "the game cannot be run as another user here (setpriv, prlimit, and root to use them)";
    }
    GameSetup setup;
    setup.user = static_cast<uid_t>(200000 + ::getpid() % 100000);
    long threads = 0;
    IntroRun const counted(
        SampleBundle, SampleIntro(), 240,
        [&](Child& game, fs::path const&) {
            if (ShellTest::PlayingDecoder(game) > 0) {
                threads = std::stol(Field(ShellTest::StatusOf("/proc/" + std::to_string(game.Pid()) + "/status"),
                                          "Threads"));
            }
        },
        setup);
    ExpectTheIntroPlayed(counted);
    ASSERT_GT(threads, 2);
    for (long const limit : {threads, threads - 1}) {
        SCOPED_TRACE(limit);
        setup.launcher = {"/usr/bin/prlimit", "--nproc=" + std::to_string(limit), "--"};
        IntroRun const run(SampleBundle, SampleIntro(), 240, {}, setup);
        std::string const path = run.Intro().string();
        EXPECT_THAT(run.Printed(),
                    testing::ContainsRegex("Movie not played: " + path +
                                           " cannot be played: its decoder ([^\n]* )?cannot be started: (its "
                                           "starting thread cannot be made: )?the process limit \\(ulimit -u\\) "
                                           "of this user is reached \\(" +
                                           std::to_string(limit) +
                                           " processes and threads\\): raise it, or end some of the user's "
                                           "programs\n"));
    }
}

} // namespace
