// The audio device probe, a program of its own (rux-sound-probe) the game
// starts as its sound starts, ends with the game however the game ends. A
// sound configuration that never answers (a fifo no one writes) holds the
// probe while it is signalled. A game without its probe says so and plays
// on without sound.
#include "IntroRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether the process is gone (or a zombie about to be reaped).
bool Ended(pid_t pid)
{
    char const state = ShellTest::StatOf(pid).state;
    return state == 0 || state == 'Z';
}

// A headless game whose sound configuration is the fifo, in a process group
// of its own, with SIGINT and SIGTERM at their defaults whatever the test
// program has (a test started in the background has SIGINT ignored): the
// game installs its quit handler for both. Or started with SIGINT ignored,
// as a script starts `rux &`.
struct ProbingGame {
    enum class Interrupt { Default, Ignored };

    explicit ProbingGame(TestSupport::TempDir const& dir, Interrupt interrupt = Interrupt::Default)
    {
        std::string const binary = RUX_BINARY_DIR;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        sigaddset(&quitSignals, SIGTERM);
        if (interrupt == Interrupt::Default) {
            sigaddset(&quitSignals, SIGINT);
        }
        posix_spawnattr_setsigdefault(&attributes, &quitSignals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        // An ignored signal is passed on ignored.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        if (interrupt == Interrupt::Ignored) {
            ::sigaction(SIGINT, &ignore, &previous);
        }
        ShellTest::OutputTo const toNowhere("/dev/null");
        game = std::make_unique<ShellTest::Child>(
            std::vector<std::string>{binary + "/src/rux", "--headless", "--documents", dir.File("docs"), "--frames", "240"},
            std::vector<std::string>{"ALSOFT_CONF=" + dir.File("alsoft.conf")}, toNowhere.Get(), &attributes);
        if (interrupt == Interrupt::Ignored) {
            ::sigaction(SIGINT, &previous, nullptr);
        }
        posix_spawnattr_destroy(&attributes);
    }

    // The probe, found as soon as it is forked; 0 when the game ended first.
    pid_t Probe() const
    {
        pid_t probe = 0;
        ShellTest::WaitFor(
            [&] {
                std::vector<pid_t> const children = ShellTest::ChildrenOf(game->Pid());
                probe = children.empty() ? 0 : children.front();
                return probe != 0 || !game->Running();
            },
            std::chrono::seconds(60), std::chrono::milliseconds(1));
        return probe;
    }

    std::unique_ptr<ShellTest::Child> game;
};

class DeviceProbeRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << RUX_BINARY_DIR << "/bundle: nothing to run";
        }
        ASSERT_EQ(::mkfifo(m_Dir.File("alsoft.conf").c_str(), 0644), 0);
    }

    TestSupport::TempDir m_Dir;
};

// A quit signal sent to the game's process group (by a terminal, a launcher
// or `timeout`) while the probe waits ends the probe: the game's own quit
// handler, which the fork hands it, would only set a flag of the probe's
// copy of the game, and the probe would go on waiting. The game is stopped
// meanwhile, so that neither its 5 s bound on the probe nor its reaping hides
// how the probe ended.
TEST_F(DeviceProbeRunTest, AQuitSignalToTheGamesGroupEndsTheProbeWhileItWaits)
{
    for (int const signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        ProbingGame const running(m_Dir);
        ASSERT_TRUE(running.game->Started());
        pid_t const probe = running.Probe();
        ASSERT_NE(probe, 0) << "the game ended without probing its sound device";
        running.game->Signal(SIGSTOP);
        // Sent again until the probe ends: one that comes before the probe
        // has put the default back is taken by the handler.
        bool const ended = ShellTest::WaitFor(
            [&] {
                ::kill(-running.game->Pid(), signal);
                return Ended(probe);
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(ended) << "the probe went on waiting after the signal";
        std::optional<int> const status = ShellTest::StatOf(probe).waitStatus;
        EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << "the probe did not end of the signal: wait status " << status.value_or(-1);
        if (!ended) {
            ::kill(probe, SIGKILL); // never left behind by a failing run
        }
        running.game->Signal(SIGKILL);
        running.game->Signal(SIGCONT);
        EXPECT_EQ(running.game->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    }
}

// A game started with SIGINT ignored keeps ignoring it, and so does its
// probe: an interrupt meant for the script that started the game would
// otherwise end the probe and turn the game's sound off.
TEST_F(DeviceProbeRunTest, AProbeOfAGameThatIgnoresInterruptsIgnoresThemToo)
{
    ProbingGame const running(m_Dir, ProbingGame::Interrupt::Ignored);
    ASSERT_TRUE(running.game->Started());
    pid_t const probe = running.Probe();
    ASSERT_NE(probe, 0) << "the game ended without probing its sound device";
    running.game->Signal(SIGSTOP);
    // The probe's dispositions are settled once it waits on the fifo.
    ASSERT_TRUE(ShellTest::WaitFor([&] { return ShellTest::StatOf(probe).state == 'S' || Ended(probe); },
                                   std::chrono::seconds(30)));
    for (int sent = 0; sent < 20 && !Ended(probe); ++sent) {
        ::kill(-running.game->Pid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Ended(probe)) << "an interrupt the game ignores ended its probe";
    ::kill(probe, SIGKILL);
    running.game->Signal(SIGKILL);
    running.game->Signal(SIGCONT);
    EXPECT_EQ(running.game->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
}

TEST_F(DeviceProbeRunTest, AProbeEndsWithItsGameKilledWhileItWaits)
{
    ProbingGame const running(m_Dir);
    ASSERT_TRUE(running.game->Started());
    pid_t const probe = running.Probe();
    ASSERT_NE(probe, 0) << "the game ended without probing its sound device";
    running.game->Signal(SIGKILL);
    EXPECT_EQ(running.game->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    EXPECT_TRUE(ShellTest::WaitFor([&] { return Ended(probe); }, std::chrono::seconds(60)))
        << "the probe outlived its game";
    if (!Ended(probe)) {
        ::kill(probe, SIGKILL); // never left behind by a failing run
    }
}

// OpenAL runs in a program of its own, never in a fork of the game's,
// whose other threads may hold a lock it needs.
TEST_F(DeviceProbeRunTest, TheProbeIsAProgramOfItsOwn)
{
    ProbingGame const running(m_Dir);
    ASSERT_TRUE(running.game->Started());
    pid_t const probe = running.Probe();
    ASSERT_NE(probe, 0) << "the game ended without probing its sound device";
    // Found between its fork and its exec, the child is still the game's
    // image: the program it runs is read once it has started one.
    fs::path const expected = fs::canonical(std::string(RUX_BINARY_DIR) + "/src/rux-sound-probe");
    fs::path program;
    ShellTest::WaitFor(
        [&] {
            std::error_code error;
            program = fs::read_symlink("/proc/" + std::to_string(probe) + "/exe", error);
            return program == expected || Ended(probe);
        },
        std::chrono::seconds(30), std::chrono::milliseconds(1));
    EXPECT_EQ(program, expected);
    running.game->Signal(SIGKILL);
    EXPECT_EQ(running.game->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    ShellTest::WaitFor([&] { return Ended(probe); }, std::chrono::seconds(60));
}

// A copy of the game with no probe beside it says so in one line, and
// plays its run to the end without sound.
TEST_F(DeviceProbeRunTest, AGameWithoutItsProbeSaysSoAndPlaysOnWithoutSound)
{
    fs::path const folder = m_Dir.Path() / "game";
    fs::create_directory(folder);
    ShellTest::LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux", folder / "rux");
    std::string const printed = m_Dir.File("printed.txt");
    ShellTest::OutputTo const output(printed, ShellTest::WithErrors{});
    ShellTest::Child game({(folder / "rux").string(), "--headless", "--bundle", ShellTest::SampleBundle.string(),
                           "--documents", m_Dir.File("docs"), "--frames", "30"},
                          ShellTest::GameEnvironment(), output.Get());
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 0) << ShellTest::FileBytes(printed);
    std::string const said = "No audio device found: the sound probe " + (folder / "rux-sound-probe").string() +
                             " cannot be started (No such file or directory): sound is off.\n";
    EXPECT_THAT(ShellTest::FileBytes(printed), testing::HasSubstr(said));
    EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(printed)), testing::HasSubstr(" ended after 30 frames"));
}

} // namespace
