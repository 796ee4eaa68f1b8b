// The display going away under a window run (the game's X connection killed
// from outside, as xkill and a window manager's kill do, or the X server
// ended) ends the run on the game's own path: the game shuts down and commits
// its progress, the closing line says so, and the exit status says the
// display went away. The real program runs on a virtual X server.
#include "ProcessHelpers.h"
#include "shell/Shell.h"
#include "support/DatabaseRows.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";
std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it.
constexpr std::chrono::seconds Patience{120};

enum class Loss { ClientKilled, ServerEnded };

class DisplayLostRunTest : public testing::TestWithParam<Loss> {
protected:
    void SetUp() override
    {
        m_Xvfb = ShellTest::FindProgram("Xvfb");
        if (m_Xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    fs::path const& Documents() const { return m_Documents; }

    fs::path File(std::string const& name) const { return m_Temp.Path() / name; }

    // Plays the options screen in a window, where the script turns turbo
    // mode on (committed as it is made), and takes the display away once a
    // later frame was drawn: mid-level, the game thread drawing. The
    // arguments are added to the command line; what must happen before the
    // loss, happens just before it. The run's exit status; what it printed is
    // in Printed().
    int PlayAndLoseTheDisplay(Loss loss, std::vector<std::string> const& arguments = {},
                              std::function<void()> const& beforeTheLoss = {})
    {
        fs::path const bundle =
            ShellTest::BundleWhereEveryLevelIs(SampleBundle, m_Temp.Path() / "only-options", "options");
        // The turbo toggle as the options screen lays it out at 480x320:
        // pressed on frame 20 and released on 21, which commits it.
        std::string const script = m_Temp.File("turbo.txt");
        std::ofstream(script) << "20 pointer down 380 190\n21 pointer up 380 190\n";
        fs::path const shots = m_Temp.File("shots");

        VirtualDisplay display(m_Xvfb);
        if (display.Display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return -1;
        }
        ShellTest::OutputTo const toFile(m_Output, ShellTest::WithErrors{});
        std::vector<std::string> argv = {Rux,      "--bundle", bundle.string(), "--documents", m_Documents.string(),
                                         "--size", "480x320",  "--script",      script,       "--screenshot",
                                         shots.string() + "@10"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Child game(argv, ShellTest::WindowEnvironment(display), toFile.Get());
        if (!game.Started()) {
            ADD_FAILURE() << "the game did not start";
            return -1;
        }
        if (!WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 40)) || !game.Running(); }, Patience) ||
            !game.Running()) {
            ADD_FAILURE() << "the game did not draw frame 40 in its window";
            return -1;
        }
        if (beforeTheLoss) {
            beforeTheLoss();
        }
        if (loss == Loss::ClientKilled) {
            OutsideClient const outside(display.Display());
            Window const window = outside.GameWindow();
            if (window == 0) {
                ADD_FAILURE() << "no window titled Rux";
                return -1;
            }
            outside.KillClientOf(window);
        } else {
            display.End();
        }
        return game.Wait(Patience);
    }

    std::string Printed() const { return ShellTest::FileBytes(m_Output); }

private:
    std::string m_Xvfb;
    TestSupport::TempDir m_Temp;
    fs::path const m_Documents = m_Temp.Path() / "docs";
    std::string const m_Output = m_Temp.File("output.txt");
};

TEST_P(DisplayLostRunTest, TheRunEndsWithItsProgressCommittedItsClosingLineAndTheDisplayLostStatus)
{
    int const status = PlayAndLoseTheDisplay(GetParam());
    std::string const printed = Printed();
    EXPECT_EQ(status, App::DisplayLostExitStatus) << printed;
    EXPECT_THAT(printed, testing::HasSubstr("The connection to the display :"));
    // No library had the last word: no message of Xlib's ending the process,
    // no sound device left open or failed assertion at exit.
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "),
                               testing::HasSubstr(" (exit status " + std::to_string(App::DisplayLostExitStatus) + ");"),
                               testing::EndsWith("; progress kept in " + Documents().string() + ".")))
        << printed;
    EXPECT_THAT(TestSupport::Rows((Documents() / "persistent-data.db").string(),
                                  "SELECT key, value FROM persistent_dictionary WHERE key = 'turbo-mode';"),
                testing::ElementsAre("turbo-mode:1"));
}

// With the display gone there is nowhere to show the box that an error on
// the way out would open: the error is printed, the run ends with status 1
// and its closing line, and nothing waits on the dead display.
TEST_P(DisplayLostRunTest, AnErrorOnTheWayOutIsPrintedAndEndsTheRunWithStatusOne)
{
    fs::path const folder = File("recordings");
    fs::create_directories(folder);
    std::string const recording = (folder / "play.txt").string();
    // The recording is written at the quit, into a folder gone by then.
    int const status =
        PlayAndLoseTheDisplay(GetParam(), {"--record", recording}, [&] { fs::remove_all(folder); });
    std::string const printed = Printed();
    EXPECT_EQ(status, 1) << printed;
    EXPECT_THAT(printed, testing::HasSubstr("The input recording could not be written to " + recording));
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 1);"),
                               testing::EndsWith("; progress kept in " + Documents().string() + ".")))
        << printed;
}

// The X server ends at moments through a window run's start, from main's
// first moment on: before the game connects, while SDL connects and opens
// the window, while Mesa's GLX starts on the display, while the game starts
// and draws its first frames. Each run ends on one of the game's own paths,
// whatever the moment: refused, the display unreachable, with nothing made
// (status 2), or the display's loss said and the closing line (status 3);
// never by a signal, nor by Xlib's own exit inside a library, nor by playing
// on unseen.
TEST(DisplayLostAtStartRunTest, EveryRunWhoseServerEndsAsItStartsEndsOnTheGamesOwnPath)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    for (int const delay : {0, 40, 100, 180, 280, 400, 550, 750, 1000, 1400}) {
        TestSupport::TempDir temp;
        fs::path const documents = temp.Path() / "docs";
        std::string const output = temp.File("output.txt");
        VirtualDisplay display(xvfb);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
        // Enough frames that a run playing on unseen ends by itself.
        Child game({Rux, "--bundle", SampleBundle.string(), "--documents", documents.string(), "--size", "480x320",
                    "--frames", "600"},
                   ShellTest::WindowEnvironment(display), toFile.Get());
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(WaitFor([&] { return ShellTest::QuitHandlerInstalled(game.Pid()) || !game.Running(); }, Patience,
                            std::chrono::milliseconds(0)))
            << "main never began";
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        display.End();
        int const status = game.Wait(Patience);
        std::string const printed = ShellTest::FileBytes(output);
        std::string const name = ":" + display.Display();
        bool const refused = status == 2 &&
                             printed.find("rux: no window can be opened on the display " + name + " (DISPLAY)") !=
                                 std::string::npos &&
                             !fs::exists(documents);
        std::string const closing = ShellTest::LastLine(printed);
        bool const lost = status == App::DisplayLostExitStatus &&
                          printed.find("The connection to the display " + name + " was lost") != std::string::npos &&
                          closing.rfind("Window run of ", 0) == 0 &&
                          closing.find(" (exit status " + std::to_string(status) + ");") != std::string::npos;
        EXPECT_TRUE(refused || lost) << "the server ended " << delay << " ms after main began: exit status " << status
                                     << "\n"
                                     << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayLostRunTest, testing::Values(Loss::ClientKilled, Loss::ServerEnded),
                         [](testing::TestParamInfo<Loss> const& info) {
                             return info.param == Loss::ClientKilled ? "ClientKilled" : "ServerEnded";
                         });

} // namespace
