// The display going away under a window run (the game's X connection killed
// from outside, as xkill and a window manager's kill do, or the X server
// ended; on native Wayland the compositor killed) ends the run at once,
// where it was met: what the game committed before is kept, the closing line
// says so, and the exit status says the display went away. The real program
// runs on a virtual X server, or under a headless compositor of its own.
#include "Compositor.h"
#include "ProcessHelpers.h"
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
#include <optional>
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

// What a run plays before its display is lost: a bundle where every level
// is the named one, a script, and the frame after which the display goes.
struct Play {
    std::string level;
    std::string script;
    int lossAfterFrame;
};

// The turbo toggle as the options screen lays it out at 480x320: pressed on
// frame 20 and released on 21, which commits it; the display goes once a
// later frame was drawn, mid-level, the game thread drawing.
Play const TurboOnTheOptionsScreen{"options", "20 pointer down 380 190\n21 pointer up 380 190\n", 40};

// Holding right (the right half of the window is the touch control), the
// hero crosses the first level onto its goal; with the headless runs' seed
// the completion is committed as frame 991 is made: the display goes as
// frame 990 has been drawn, as the level's end is saved.
Play const TheFirstLevelToItsGoal{"w1-1", "0 pointer down 450 160\n", 990};

class DisplayLossFixture : public testing::Test {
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

    // Plays in a window as the play says, then takes the display away. The
    // run's exit status; what it printed is in Printed().
    int PlayAndLoseTheDisplay(Loss loss, Play const& play)
    {
        std::string const drawn = ShellTest::FramePath(m_Temp.File("shots"), play.lossAfterFrame);
        return RunAndLoseTheDisplay(loss, Played(play), [drawn] { return fs::exists(drawn); });
    }

    // Plays natively on the compositor as the play says, then kills it. The
    // run's exit status; what it printed is in Printed().
    int PlayAndKillTheCompositor(ShellTest::Compositor& compositor, Play const& play)
    {
        std::string const drawn = ShellTest::FramePath(m_Temp.File("shots"), play.lossAfterFrame);
        ShellTest::OutputTo const toFile(m_Output, ShellTest::WithErrors{});
        Child game(Played(play), compositor.WaylandEnvironment(), toFile.Get());
        if (!ReadyToLoseTheDisplay(game, [drawn] { return fs::exists(drawn); })) {
            return -1;
        }
        compositor.Kill();
        return game.Wait(Patience);
    }

    // Runs the program in a window and takes the display away once the run
    // is ready. The run's exit status; what it printed is in Printed().
    int RunAndLoseTheDisplay(Loss loss, std::vector<std::string> const& argv, std::function<bool()> const& ready)
    {
        VirtualDisplay display(m_Xvfb);
        if (display.Display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return -1;
        }
        ShellTest::OutputTo const toFile(m_Output, ShellTest::WithErrors{});
        Child game(argv, ShellTest::WindowEnvironment(display), toFile.Get());
        if (!ReadyToLoseTheDisplay(game, ready)) {
            return -1;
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

    fs::path TempPath() const { return m_Temp.Path(); }

    // Whether the run is ready and still going; says why not when it is not.
    bool ReadyToLoseTheDisplay(Child& game, std::function<bool()> const& ready)
    {
        if (!game.Started()) {
            ADD_FAILURE() << "the game did not start";
            return false;
        }
        if (!WaitFor([&] { return ready() || !game.Running(); }, Patience, std::chrono::milliseconds(1)) ||
            !game.Running()) {
            ADD_FAILURE() << "the run ended before it was ready to lose its display:\n" << Printed();
            return false;
        }
        return true;
    }

    // The run's arguments for the play, in a bundle of its level.
    std::vector<std::string> Played(Play const& play)
    {
        fs::path const bundle =
            ShellTest::BundleWhereEveryLevelIs(SampleBundle, m_Temp.Path() / ("only-" + play.level), play.level);
        std::string const script = m_Temp.File("script.txt");
        std::ofstream(script) << play.script;
        return {Rux, "--bundle", bundle.string(), "--documents", m_Documents.string(), "--size", "480x320",
                "--seed", "1", "--script", script, "--screenshot",
                m_Temp.File("shots") + "@" + std::to_string(play.lossAfterFrame)};
    }

    std::string Printed() const { return ShellTest::FileBytes(m_Output); }

    // The closing line of a run that its display's loss ended once the game
    // had its progress open.
    testing::Matcher<std::string> ClosingLineKeepingTheLastSave() const
    {
        return testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 3);"),
                              testing::EndsWith("; progress kept in " + Documents().string() +
                                                " as of its last save before the display was lost."));
    }

    // The progress as the next start finds it: a commit the loss cut short
    // rolled back.
    std::vector<std::string> Dictionary(char const* where) const
    {
        return TestSupport::Rows((Documents() / "persistent-data.db").string(),
                                 (std::string("SELECT key, value FROM persistent_dictionary WHERE ") + where + ";").c_str(),
                                 TestSupport::Opened::AsTheGameDoes);
    }

private:
    std::string m_Xvfb;
    TestSupport::TempDir m_Temp;
    fs::path const m_Documents = m_Temp.Path() / "docs";
    std::string const m_Output = m_Temp.File("output.txt");
};

class DisplayLostRunTest : public DisplayLossFixture, public testing::WithParamInterface<Loss> {};

TEST_P(DisplayLostRunTest, TheRunEndsAtOnceWithWhatItCommittedItsClosingLineAndStatusThree)
{
    int const status = PlayAndLoseTheDisplay(GetParam(), TurboOnTheOptionsScreen);
    std::string const printed = Printed();
    EXPECT_EQ(status, 3) << printed;
    // Xlib meets the loss, or the watch of the connection sees it hang up.
    EXPECT_THAT(printed, testing::ContainsRegex("The connection to the display :[0-9]+ was lost .* Found by "
                                                "(Xlib's I/O error on the connection|the hang-up watch: the "
                                                "connection hung up)\\.\n"));
    // No library had the last word: no message of Xlib's ending the process,
    // no sound device left open or failed assertion at exit.
    EXPECT_THAT(ShellTest::LastLine(printed), ClosingLineKeepingTheLastSave()) << printed;
    EXPECT_THAT(Dictionary("key = 'turbo-mode'"), testing::ElementsAre("turbo-mode:1"));
}

using DisplayLostAtTheLevelsEndRunTest = DisplayLossFixture;
using DisplayLostWhileAnErrorIsShownRunTest = DisplayLossFixture;

// The display goes as the level's end is saved: whichever side of the
// commit the end lands, the save is whole, holding the completion entire or
// not at all, and what was committed before.
TEST_F(DisplayLostAtTheLevelsEndRunTest, TheSaveIsWhole)
{
    int const status = PlayAndLoseTheDisplay(Loss::ServerEnded, TheFirstLevelToItsGoal);
    std::string const printed = Printed();
    EXPECT_EQ(status, 3) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed), ClosingLineKeepingTheLastSave()) << printed;
    EXPECT_THAT(TestSupport::Rows((Documents() / "persistent-data.db").string(),
                                  "SELECT integrity_check, '' FROM pragma_integrity_check;",
                                  TestSupport::Opened::AsTheGameDoes),
                testing::ElementsAre("ok:"));
    EXPECT_THAT(Dictionary("key = 'tobo-stats/1101/finished'"),
                testing::AnyOf(testing::IsEmpty(), testing::ElementsAre("tobo-stats/1101/finished:1")));
}

// A game whose progress file could not be opened waits on its error's box
// when the display goes: the closing line says the progress was not kept,
// and why. The real program runs beside a stand-in box program that stays
// open until the game that showed it ends.
TEST_F(DisplayLostWhileAnErrorIsShownRunTest, TheClosingLineSaysWhyTheProgressWasNotKept)
{
    fs::path const bin = TempPath() / "bin";
    fs::create_directories(bin);
    fs::copy_file(Rux, bin / "rux");
    std::string const opened = (TempPath() / "box-opened").string();
    std::ofstream(bin / "rux-alert") << "#!/bin/sh\ntouch '" << opened << "'\nexec cat <&3 >/dev/null\n";
    fs::permissions(bin / "rux-alert", fs::perms::owner_all);
    fs::create_directories(Documents());
    std::string const file = (Documents() / "persistent-data.db").string();
    std::ofstream(file, std::ios::binary) << std::string(5000, '\x9c');

    int const status =
        RunAndLoseTheDisplay(Loss::ServerEnded,
                             {(bin / "rux").string(), "--bundle", SampleBundle.string(), "--documents",
                              Documents().string(), "--size", "480x320"},
                             [&] { return fs::exists(opened); });
    std::string const printed = Printed();
    EXPECT_EQ(status, 3) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 3);"),
                               testing::HasSubstr("; progress not kept: " + file + " could not be opened: ")))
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
        // The lost line says what found the loss: Xlib, the hang-up watch,
        // or a library's crash on the broken connection.
        bool const lost = status == 3 &&
                          printed.find("The connection to the display " + name + " was lost") != std::string::npos &&
                          printed.find(". Found by ") != std::string::npos &&
                          closing.rfind("Window run of ", 0) == 0 &&
                          closing.find(" (exit status " + std::to_string(status) + ");") != std::string::npos;
        EXPECT_TRUE(refused || lost) << "the server ended " << delay << " ms after main began: exit status " << status
                                     << "\n"
                                     << printed;
    }
}

// Native Wayland: SDL tells of the broken connection by a quit, which must
// not pass for one.
using WaylandDisplayLostRunTest = DisplayLossFixture;

TEST_F(WaylandDisplayLostRunTest, ACompositorKilledUnderANativeWaylandRunEndsItAsALostDisplay)
{
    ShellTest::Compositor compositor;
    if (std::optional<std::string> const whyNot = compositor.WhyNotRunning()) {
        GTEST_SKIP() << *whyNot;
    }
    int const status = PlayAndKillTheCompositor(compositor, TurboOnTheOptionsScreen);
    std::string const printed = Printed();
    EXPECT_EQ(status, 3) << printed;
    EXPECT_THAT(printed, testing::ContainsRegex("\nThe connection to the Wayland display wayland-[0-9]+ was lost "
                                                "\\(the compositor ended, or closed the game's connection\\): the "
                                                "game ends at once, with what it saved before\\. Found by the Wayland "
                                                "connection's error \\([^)]+\\)\\.\n"))
        << printed;
    EXPECT_THAT(ShellTest::LastLine(printed), ClosingLineKeepingTheLastSave()) << printed;
    EXPECT_THAT(Dictionary("key = 'turbo-mode'"), testing::ElementsAre("turbo-mode:1"));
    // Nothing of the run is left: no file half written.
    for (auto const& entry : fs::recursive_directory_iterator(Documents())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".rux-tmp-", 0), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayLostRunTest, testing::Values(Loss::ClientKilled, Loss::ServerEnded),
                         [](testing::TestParamInfo<Loss> const& info) {
                             return info.param == Loss::ClientKilled ? "ClientKilled" : "ServerEnded";
                         });

} // namespace
