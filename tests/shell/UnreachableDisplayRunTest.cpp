// A window run whose display cannot be reached (a stale DISPLAY, a server
// that ended before the game connected) or drawn on (no GLX there) is
// refused before it makes anything, with a message that names the display
// (or the variable at fault), says why and how to run without one; SDL does
// not fall back to a driver that shows no window. A driver named in
// SDL_VIDEODRIVER is still taken as SDL documents. A Wayland compositor that
// SDL's driver cannot start on (no input seat) is named before SDL meets it.
#include "Compositor.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";
fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";

// A display that no X server serves: a number far above those the tests'
// servers take (each the lowest free one), with no server's lock or socket.
std::string DisplayWithNoServer()
{
    for (int number = 600; number < 700; ++number) {
        std::string const n = std::to_string(number);
        if (!fs::exists("/tmp/.X" + n + "-lock") && !fs::exists("/tmp/.X11-unix/X" + n)) {
            return ":" + n;
        }
    }
    return {};
}

class UnreachableDisplayRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
        ASSERT_FALSE(m_NoServer.empty()) << "no display number free of servers";
    }

    // Runs the game in a window on the display (empty: none) for a few
    // frames, with the variables added; its exit status. What it printed is
    // in Printed().
    int Run(std::string const& display, std::vector<std::string> const& variables,
            fs::path const& bundle = SampleBundle)
    {
        // The variables given stand first: a name given twice takes the first.
        std::vector<std::string> environment = variables;
        std::vector<std::string> const window = ShellTest::WindowEnvironment(display);
        environment.insert(environment.end(), window.begin(), window.end());
        ShellTest::OutputTo const toFile(m_Output, ShellTest::WithErrors{});
        ShellTest::Child game({Rux, "--bundle", bundle.string(), "--documents", Documents().string(),
                               "--cloud-dir", Cloud().string(), "--size", "480x320", "--frames", "30"},
                              environment, toFile.Get());
        return game.Started() ? game.Wait(std::chrono::seconds(120)) : -1;
    }

    std::string const& NoServer() const { return m_NoServer; }
    fs::path Documents() const { return m_Temp.Path() / "docs"; }
    fs::path Cloud() const { return m_Temp.Path() / "cloud"; }
    std::string Printed() const { return ShellTest::FileBytes(m_Output); }
    std::string RuntimeFolder() const { return m_Temp.Path().string(); }

private:
    std::string const m_NoServer = DisplayWithNoServer();
    TestSupport::TempDir m_Temp;
    std::string const m_Output = m_Temp.File("output.txt");
};

TEST_F(UnreachableDisplayRunTest, ARunWithNoDisplayToReachIsRefusedNamingItAndMakesNothing)
{
    struct Case {
        std::string display;
        std::vector<std::string> variables;
        std::string named;    // how the message names the display
        std::string unsetHow; // and what to unset to run headless
    };
    // An empty variable counts as unset, for the game and for SDL.
    std::vector<Case> const cases = {
        {NoServer(), {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, NoServer() + " (DISPLAY)", "unset DISPLAY"},
        {"",
         {"WAYLAND_DISPLAY=rux-no-such-display", "XDG_RUNTIME_DIR=" + RuntimeFolder(), "SDL_VIDEODRIVER="},
         "rux-no-such-display (WAYLAND_DISPLAY)",
         "unset WAYLAND_DISPLAY"},
        // The driver asked for cannot reach it either.
        {NoServer(), {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, NoServer() + " (DISPLAY)", "unset DISPLAY"},
    };
    for (Case const& c : cases) {
        int const status = Run(c.display, c.variables);
        std::string const printed = Printed();
        EXPECT_EQ(status, 2) << c.named << "\n" << printed;
        EXPECT_THAT(printed, testing::AllOf(testing::HasSubstr("rux: no window can be opened on the display " + c.named),
                                            testing::HasSubstr("Run with --headless to play without a window, or " +
                                                               c.unsetHow + " to run headless.")))
            << c.named;
        EXPECT_FALSE(fs::exists(Documents())) << c.named << ": a refused run makes no folder";
        EXPECT_FALSE(fs::exists(Cloud())) << c.named;
    }
}

// A game folder that is missing is said in a box only where the display can
// be reached: here the run prints its one line and ends at once, with no
// line of a box that could not be shown.
TEST_F(UnreachableDisplayRunTest, AMissingGameFolderIsRefusedInOneLineWithNoBox)
{
    fs::path const missing = fs::path(RuntimeFolder()) / "no-game";
    std::vector<std::pair<std::string, std::vector<std::string>>> const unreachable = {
        {NoServer(), {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
        {"", {"WAYLAND_DISPLAY=rux-no-such-display", "XDG_RUNTIME_DIR=" + RuntimeFolder(), "SDL_VIDEODRIVER="}},
    };
    for (auto const& [display, variables] : unreachable) {
        SCOPED_TRACE("DISPLAY=" + display + " " + variables[0]);
        int const status = Run(display, variables, missing);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(Printed(), "rux: the game folder \"" + missing.string() + "\" given with --bundle does not exist\n");
        EXPECT_FALSE(fs::exists(Documents()));
    }
}

// Each says the real cause in its one line, and nothing else is printed (no
// line of a box helper, no closing line): the run never started.
TEST_F(UnreachableDisplayRunTest, ADisplayTheGameCannotUseIsRefusedSayingWhyAndNothingElse)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const plain(xvfb);
    ShellTest::VirtualDisplay const noGlx(xvfb, "1024x768", {"-extension", "GLX"});
    ShellTest::VirtualDisplay const indexed(xvfb, "1024x768x8");
    ShellTest::VirtualDisplay const twoScreens(xvfb, "1024x768", {"-screen", "1", "800x480x24"});
    for (auto const* display : {&plain, &noGlx, &indexed, &twoScreens}) {
        ASSERT_FALSE(display->Display().empty()) << "Xvfb did not start";
    }
    // Clients that stay, as a desktop's do: a server whose last client
    // leaves (the game's open that failed) starts afresh meanwhile.
    ShellTest::OutsideClient const stays(plain.Display());
    ShellTest::OutsideClient const staysOnTwo(twoScreens.Display());
    ASSERT_TRUE(stays.IsOpen() && staysOnTwo.IsOpen());
    std::string const two = ":" + twoScreens.Display();
    std::string const live = ":" + plain.Display();
    std::string const headless = "Run with --headless to play without a window";
    std::string const unsetDriver = "Unset SDL_VIDEODRIVER";
    struct Case {
        std::string display;
        std::string driver;
        std::vector<std::string> says;
    };
    std::vector<Case> const cases = {
        {live, "nonsense", {"SDL_VIDEODRIVER=nonsense asks for a video driver SDL does not have", unsetDriver}},
        {live, "dummy", {"SDL's video driver dummy, which SDL_VIDEODRIVER=dummy asks for, shows no window", unsetDriver}},
        {live + ".3", "", {live + ".3 (DISPLAY): its server has no screen 3, only screen 0", headless}},
        // The first past the last.
        {two + ".2", "", {two + ".2 (DISPLAY): its server has no screen 2, only screens 0 to 1", headless}},
        {"garbage", "", {"garbage (DISPLAY): the name is malformed: a display's name reads HOST:NUMBER", headless}},
        {":", "", {": (DISPLAY): the name is malformed", headless}},
        {":1.", "", {":1. (DISPLAY): the name is malformed", headless}},
        {":" + noGlx.Display(), "", {":" + noGlx.Display() + " (DISPLAY): it offers no OpenGL window", "GLX", headless}},
        {":" + indexed.Display(), "", {":" + indexed.Display() + " (DISPLAY): it offers no OpenGL window", headless}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("DISPLAY=" + c.display + " SDL_VIDEODRIVER=" + c.driver);
        // With no runtime folder, libwayland would say so if SDL tried a
        // display the run was not given.
        int const status = Run(c.display, {"WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=" + c.driver});
        std::string const printed = Printed();
        EXPECT_EQ(status, 2) << printed;
        EXPECT_THAT(printed, testing::StartsWith("rux: no window can be opened"));
        for (std::string const& words : c.says) {
            EXPECT_THAT(printed, testing::HasSubstr(words));
        }
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_FALSE(fs::exists(Documents()));
        EXPECT_FALSE(fs::exists(Cloud()));
    }
}

// The X server refuses a request made for the window (SDL told to make it
// in a visual of another screen): the run is refused, naming the display
// and the error, rather than ended by Xlib's handler with status 1.
TEST_F(UnreachableDisplayRunTest, AWindowTheXServerRefusesIsRefusedSayingWhyAndNothingElse)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const twoScreens(xvfb, "1024x768", {"-screen", "1", "800x480x24"});
    ASSERT_FALSE(twoScreens.Display().empty()) << "Xvfb did not start";
    std::string const first = ":" + twoScreens.Display() + ".0";
    ::Display* const outside = XOpenDisplay(first.c_str());
    ASSERT_NE(outside, nullptr);
    ASSERT_EQ(ScreenCount(outside), 2);
    VisualID const secondScreens = XVisualIDFromVisual(DefaultVisual(outside, 1));
    int const status = Run(first, {"WAYLAND_DISPLAY=", "SDL_VIDEO_X11_VISUALID=" + std::to_string(secondScreens)});
    XCloseDisplay(outside);
    std::string const printed = Printed();
    EXPECT_EQ(status, 2) << printed;
    EXPECT_THAT(printed, testing::MatchesRegex("rux: no window can be opened on the display " + first +
                                               " \\(DISPLAY\\): its X server refused the game's window \\(Bad[A-Za-z]+ "
                                               "\\(.*\\) in X_[A-Za-z]+, resource 0x[0-9a-f]+\\)\\. Run with --headless "
                                               "to play without a window, or unset DISPLAY to run headless\\.\n"));
    EXPECT_FALSE(fs::exists(Documents()));
    EXPECT_FALSE(fs::exists(Cloud()));
}

// A compositor with no input seat (weston's headless backend) crashed SDL's
// Wayland start, as does one with nothing to draw on. It is named, with
// status 2 and nothing else printed or made, whether the game picked SDL's
// driver or SDL_VIDEODRIVER asked for it; with an X display given that
// cannot be reached either, both are named.
TEST_F(UnreachableDisplayRunTest, AWaylandCompositorWithNoSeatIsRefusedNamingIt)
{
    ShellTest::Compositor const seatless(ShellTest::CompositorKind::WestonHeadless);
    ShellTest::Compositor const surfaceless(ShellTest::CompositorKind::SeatWithoutSurfaces);
    for (auto const* compositor : {&seatless, &surfaceless}) {
        if (compositor->WhyNotRunning()) {
            GTEST_SKIP() << *compositor->WhyNotRunning();
        }
    }
    std::string const wayland = seatless.DisplayName();
    std::string const noSeat = "its compositor offers no input seat (wl_seat), so no keyboard or pointer could reach "
                               "the game, and SDL's Wayland driver cannot start without one";
    std::string const headless = ". Run with --headless to play without a window, or unset ";
    std::string const noSurfaces = "its compositor offers no surfaces to draw on (wl_compositor), and SDL's "
                                   "Wayland driver cannot start without them";
    struct Case {
        ShellTest::Compositor const* compositor;
        std::string display;
        std::string driver;
        std::string line;
    };
    std::vector<Case> const cases = {
        {&seatless, "", "",
         "rux: no window can be opened on the display " + wayland + " (WAYLAND_DISPLAY): " + noSeat + headless +
             "WAYLAND_DISPLAY to run headless.\n"},
        {&seatless, "", "wayland",
         "rux: no window can be opened on the display " + wayland + " (WAYLAND_DISPLAY): " + noSeat + headless +
             "WAYLAND_DISPLAY to run headless.\n"},
        {&seatless, NoServer(), "",
         "rux: no window can be opened on the display " + NoServer() + " (DISPLAY) or " + wayland +
             " (WAYLAND_DISPLAY): at " + NoServer() +
             ", no display server answers there, or it refused the game (SDL: x11 not available); at " + wayland +
             ", " + noSeat + headless + "DISPLAY and WAYLAND_DISPLAY to run headless.\n"},
        {&surfaceless, "", "",
         "rux: no window can be opened on the display " + surfaceless.DisplayName() + " (WAYLAND_DISPLAY): " +
             noSurfaces + headless + "WAYLAND_DISPLAY to run headless.\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("DISPLAY=" + c.display + " SDL_VIDEODRIVER=" + c.driver);
        std::vector<std::string> variables = c.compositor->WaylandEnvironment(c.display);
        variables.push_back("SDL_VIDEODRIVER=" + c.driver);
        int const status = Run(c.display, variables);
        EXPECT_EQ(status, 2) << Printed();
        EXPECT_EQ(Printed(), c.line);
        EXPECT_FALSE(fs::exists(Documents()));
        EXPECT_FALSE(fs::exists(Cloud()));
    }
}

// The seat is asked for, nothing more: weston shown on an X display has one,
// and the game plays there natively; with an X display given too, X11 is
// taken first, and a compositor with no seat beside it costs nothing.
TEST_F(UnreachableDisplayRunTest, AWaylandCompositorWithASeatPlaysAndX11IsTakenFirst)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const x(xvfb, "1280x800");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ShellTest::Compositor const seated(ShellTest::CompositorKind::WestonOnXDisplay, ":" + x.Display());
    ShellTest::Compositor const seatless(ShellTest::CompositorKind::WestonHeadless);
    for (auto const* compositor : {&seated, &seatless}) {
        if (compositor->WhyNotRunning()) {
            GTEST_SKIP() << *compositor->WhyNotRunning();
        }
    }
    struct Case {
        char const* what;
        std::string display;
        std::vector<std::string> variables;
    };
    std::vector<Case> const cases = {
        {"on weston with a seat", "", seated.WaylandEnvironment()},
        {"on X11 beside weston with no seat", ":" + x.Display(), seatless.WaylandEnvironment(":" + x.Display())},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> variables = c.variables;
        variables.push_back("SDL_VIDEODRIVER=");
        EXPECT_EQ(Run(c.display, variables), 0) << Printed();
        EXPECT_THAT(ShellTest::LastLine(Printed()),
                    testing::StartsWith("Window run of " + SampleBundle.string() + " ended after 30 frames (exit "
                                        "status 0)"))
            << Printed();
    }
}

// A compositor that breaks the connection as the game first asks what it
// offers crashed SDL's Wayland start, and one that never answers held it for
// good. Alone, each is refused naming what it did, in one line that holds
// libwayland's words escaped; beside an X display the game plays on X11
// without connecting to it at all.
TEST_F(UnreachableDisplayRunTest, AFailingWaylandCompositorIsNamedAloneAndNeverAskedBesideX11)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const x(xvfb);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    std::string const disallowed = "its compositor sent the game a message the Wayland protocol does not allow (";
    struct Case {
        std::string how;
        std::string says;
    };
    std::vector<Case> const cases = {
        {"string-without-nul", disallowed + "libwayland: string not nul-terminated, message global(usu))"},
        {"size-0", disallowed + "libwayland: message too short, invalid header)"},
        {"size-4", disallowed + "libwayland: message too short, invalid header)"},
        {"unknown-opcode", disallowed + "libwayland: interface 'wl_registry' has no event 7)"},
        {"error-event", "its compositor ended the game's connection with a protocol error (libwayland: "
                        "wl_display@1: error 1: refused\\x1b[31m\\x0aby the compositor)"},
        {"close-mid-registry", "its compositor closed the game's connection before it answered (Broken pipe)"},
        {"silent", "its compositor did not answer the game within 5 seconds"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        ShellTest::Compositor const failing(ShellTest::FailingAs{c.how});
        ASSERT_FALSE(failing.WhyNotRunning()) << *failing.WhyNotRunning();
        std::vector<std::string> alone = failing.WaylandEnvironment();
        alone.push_back("SDL_VIDEODRIVER=");
        auto const started = std::chrono::steady_clock::now();
        int const status = Run("", alone);
        // Far past the look's 5 seconds, far short of a wait for good.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        EXPECT_EQ(status, 2);
        // libwayland names an object as wl_display@1 up to 1.21 (Debian 12)
        // and as wl_display#1 from 1.23 (Debian 13): its own words, echoed.
        std::string const printed = std::regex_replace(Printed(), std::regex("wl_display#1: "), "wl_display@1: ");
        EXPECT_EQ(printed, "rux: no window can be opened on the display wayland-rux (WAYLAND_DISPLAY): " + c.says +
                                 ". Run with --headless to play without a window, or unset WAYLAND_DISPLAY to run "
                                 "headless.\n");
        EXPECT_FALSE(fs::exists(Documents()));
        int const asked = failing.Connections();
        EXPECT_EQ(asked, 1) << "the compositor is asked once, by the game, and never by SDL";

        std::vector<std::string> beside = failing.WaylandEnvironment(":" + x.Display());
        beside.push_back("SDL_VIDEODRIVER=");
        EXPECT_EQ(Run(":" + x.Display(), beside), 0) << Printed();
        EXPECT_THAT(ShellTest::LastLine(Printed()),
                    testing::StartsWith("Window run of " + SampleBundle.string() + " ended after 30 frames (exit "
                                        "status 0)"))
            << Printed();
        EXPECT_EQ(failing.Connections(), asked) << "X11 started without a look at the compositor";
        fs::remove_all(Documents());
        fs::remove_all(Cloud());
    }
}

// SDL_VIDEODRIVER=offscreen asks for a window nobody sees, and gets it.
TEST_F(UnreachableDisplayRunTest, TheDriverSdlVideoDriverNamesIsTaken)
{
    int const status = Run(NoServer(), {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    std::string const printed = Printed();
    EXPECT_EQ(status, 0) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::StartsWith("Window run of " + SampleBundle.string() + " ended after 30 frames (exit status 0)"))
        << printed;
}

} // namespace
