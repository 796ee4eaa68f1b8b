// The real game playing the sample's intro with the real rux-movie: what a
// player's machine brings costs no movie (a library preloaded into the game,
// libraries found through LD_LIBRARY_PATH, a busy machine holding the thread
// that started the decoder), and what holds of the decoder from its start
// holds (no privilege, an environment of its own, its output nowhere, its
// end with the game).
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

std::string SampleIntro() { return ShellTest::FileBytes(SampleBundle / "Media/Video/intro.mp4"); }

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

} // namespace
