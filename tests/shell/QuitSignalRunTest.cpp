// SIGINT, SIGTERM and SIGHUP at many moments of the sample game's opening
// (start-up, its intro movie, the movie's end): every run quits cleanly, at once.
#include "ProcessHelpers.h"
#include "shell/signals/QuitSignal.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(QuitSignalRunTest, ASignalAtAnyMomentOfTheIntroQuitsWithExitStatusZero)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    ShellTest::OutputTo const quiet("/dev/null");
    // Moments 75 ms apart from the game's start: the runs fall on different
    // frames of the intro.
    constexpr int Runs = 12;
    for (int run = 0; run < Runs; ++run) {
        TestSupport::TempDir dir;
        ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs")}, {}, quiet.Get());
        ASSERT_TRUE(game.Started());
        // The progress database appears once the game has started.
        ASSERT_TRUE(ShellTest::WaitFor(
            [&] {
                std::error_code error;
                for (auto const& entry : fs::directory_iterator(dir.File("docs"), error)) {
                    if (entry.is_regular_file(error)) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(60)));
        std::this_thread::sleep_for(std::chrono::milliseconds(75 * run));
        int const signal = run % 2 == 0 ? SIGINT : SIGTERM;
        game.Signal(signal);
        EXPECT_EQ(game.Wait(std::chrono::seconds(30)), 0)
            << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " after " << 75 * run << " ms";
    }
}

// SDL installs its own SIGINT and SIGTERM handlers where it finds none, and
// takes them out again at its end: with the game's handler in place first,
// neither step touches it, and a signal at any moment only asks for the quit.
// Run in a child process: the quit flag, once set, stays set.
TEST(QuitSignalTest, TheHandlerInstalledFirstOutlivesSDLsStartAndEnd)
{
    EXPECT_EXIT(
        {
            App::InstallQuitSignalHandler();
            bool const before = App::IsQuitSignalled();
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            SDL_Init(SDL_INIT_EVENTS);
            std::raise(SIGTERM);
            bool const duringSDL = App::IsQuitSignalled();
            SDL_Quit();
            std::raise(SIGINT); // the default action would end the child here
            std::exit(!before && duringSDL ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

char const* NameOf(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "?";
}

// Signals at many moments of the first few hundred milliseconds after main
// has begun, while the game opens its window or off-screen context, its
// sound, its databases and its first level: each run ends with status 0 and
// its closing line.
TEST(QuitSignalRunTest, ASignalInTheFirstMomentsOfTheRunQuitsWithExitStatusZero)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    ShellTest::SpawnedSignals const atDefault({SIGINT, SIGTERM, SIGHUP});
    constexpr int Runs = 18;
    for (int run = 0; run < Runs; ++run) {
        TestSupport::TempDir dir;
        std::string const output = dir.File("output.txt");
        int const signal = std::array{SIGINT, SIGTERM, SIGHUP}[run % 3];
        std::string const moment = std::string(NameOf(signal)) + " " + std::to_string(20 * run) + " ms after main began";
        {
            ShellTest::OutputTo const toFile(output);
            ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs")}, {},
                                  toFile.Get(), atDefault.Get());
            ASSERT_TRUE(game.Started());
            EXPECT_EQ(ShellTest::SignalAfterMainBegan(game, std::chrono::milliseconds(20 * run), signal), 0) << moment;
        }
        EXPECT_THAT(ShellTest::LastLine(ShellTest::FileBytes(output)),
                    testing::MatchesRegex("Headless run of .* ended after [0-9]+ frames? \\(exit status 0\\); progress "
                                          "(kept in .*|not kept: a quit signal came before the game started)\\."))
            << moment;
    }
}

// Before main, while the system loads the program's libraries, no handler
// can be in place. A program that starts rux with the quit signals blocked
// loses none sent meanwhile: one already pending as rux is executed quits
// the run as soon as main begins, before the game starts: exit status 0, the
// closing line saying so, and no folder made. (Pending before the execution,
// the signal comes before main however slowly a loaded machine runs it.)
TEST(QuitSignalRunTest, ASignalHeldFromBeforeMainQuitsBeforeTheGameStartsWritingNothing)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    ShellTest::SpawnedSignals const blocked({SIGINT, SIGTERM, SIGHUP}, {SIGINT, SIGTERM, SIGHUP});
    for (int const signal : {SIGINT, SIGTERM, SIGHUP}) {
        char const* const name = NameOf(signal);
        TestSupport::TempDir dir;
        std::string const output = dir.File("output.txt");
        {
            ShellTest::OutputTo const toFile(output);
            ShellTest::Child game({RUX_EXEC_WITH_SIGNAL_PENDING, std::to_string(signal), binary + "/src/rux",
                                   "--headless", "--frames", "600", "--documents", dir.File("docs")},
                                  {}, toFile.Get(), blocked.Get());
            ASSERT_TRUE(game.Started());
            EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 0) << name;
        }
        EXPECT_EQ(ShellTest::LastLine(ShellTest::FileBytes(output)),
                  "Headless run of " + binary + "/bundle ended after 0 frames (exit status 0); progress not kept: a "
                  "quit signal came before the game started.")
            << name;
        EXPECT_FALSE(fs::exists(dir.File("docs"))) << name;
    }
}

// Whether the process ignores the signal, as /proc shows it.
bool Ignores(pid_t pid, int signal)
{
    std::istringstream status(ShellTest::FileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (signal - 1))) != 0;
        }
    }
    return false;
}

// While it lives, programs this process starts inherit the signal ignored,
// as a shell starts a background job with SIGINT ignored, and nohup a
// program with SIGHUP ignored.
class SignalIgnored {
public:
    explicit SignalIgnored(int signal) : m_Signal(signal), m_Action(std::signal(signal, SIG_IGN)) {}
    ~SignalIgnored() { std::signal(m_Signal, m_Action); }
    SignalIgnored(SignalIgnored const&) = delete;
    SignalIgnored& operator=(SignalIgnored const&) = delete;

private:
    int m_Signal;
    void (*m_Action)(int);
};

// Starts the game with the signal ignored, sends it, and sees the game play
// on until SIGTERM quits it.
void PlaysOnThroughTheIgnoredSignal(std::string const& binary, int ignored)
{
    TestSupport::TempDir dir;
    fs::path const shots = dir.File("shots");
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output);
    std::optional<ShellTest::Child> game;
    {
        SignalIgnored const ignoring(ignored);
        game.emplace(std::vector<std::string>{binary + "/src/rux", "--headless", "--size", "480x320", "--documents",
                                              dir.File("docs"), "--screenshot", shots.string() + "@10"},
                     std::vector<std::string>{}, toFile.Get());
    }
    ASSERT_TRUE(game->Started());
    // The game plays: the handlers of main are long in place.
    ASSERT_TRUE(ShellTest::WaitFor(
        [&] { return fs::exists(ShellTest::FramePath(shots, 10)) || !game->Running(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(Ignores(game->Pid(), ignored));
    EXPECT_FALSE(Ignores(game->Pid(), SIGTERM));

    game->Signal(ignored);
    // The game plays on: frames are drawn well after the signal.
    EXPECT_TRUE(ShellTest::WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 200)) || !game->Running(); },
                                   std::chrono::seconds(120)));
    EXPECT_TRUE(fs::exists(ShellTest::FramePath(shots, 200))) << "the ignored signal ended the game";
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0);
    std::string const closing = ShellTest::LastLine(ShellTest::FileBytes(output));
    EXPECT_THAT(closing, testing::HasSubstr("(exit status 0)"));
    EXPECT_THAT(closing, testing::HasSubstr("progress kept in "));
}

// Started with SIGINT ignored (rux & in a script) or SIGHUP ignored (nohup
// rux), the game keeps ignoring it: an interrupt or hang-up meant for whoever
// started it goes past the game, which plays on; SIGTERM still quits it
// cleanly.
TEST(QuitSignalRunTest, AnInheritedIgnoredInterruptOrHangUpStaysIgnoredAndSIGTERMStillQuits)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    for (int const ignored : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(NameOf(ignored)) + " ignored");
        PlaysOnThroughTheIgnoredSignal(binary, ignored);
    }
}

} // namespace
