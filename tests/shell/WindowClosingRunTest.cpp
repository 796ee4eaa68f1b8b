// A window run's end, whatever ends it from outside: the window destroyed
// through another client's window, the game's X resources freed by another
// client. The run ends at once, and its closing line, printed once and true,
// is its last: what closing meets is said before it. The real program runs
// on a virtual X server.
#include "IntroRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"
#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it.
constexpr std::chrono::seconds Patience{120};

int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// Another client, as xmessage is, takes the window into a window of its own
// (as xdotool windowreparent does), and ends once `meanwhile` returns: the
// server destroys the client's windows, and the game's with them, which is
// never unmapped.
void ReparentIntoAClientThatEnds(std::string const& display, Window window, std::function<void()> const& meanwhile)
{
    ::Display* const client = XOpenDisplay((":" + display).c_str());
    ASSERT_NE(client, nullptr);
    XErrorHandler const before = XSetErrorHandler(IgnoreError);
    Window const parent = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(client, parent);
    XReparentWindow(client, window, parent, 10, 10);
    XSync(client, False);
    meanwhile();
    XCloseDisplay(client);
    XSetErrorHandler(before);
}

// The newest frame written to the folder; 0 when there is none.
int NewestFrame(fs::path const& shots)
{
    int newest = 0;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(shots, error)) {
        std::string const name = entry.path().filename().string(); // frame-NNNNNN.png
        if (name.size() == 16 && name.rfind("frame-", 0) == 0) {
            newest = std::max(newest, std::atoi(name.c_str() + 6));
        }
    }
    return newest;
}

// Frees, as another client may, the GC Xlib makes for the screen as the
// game's window's connection opens: Xlib frees it as the connection closes.
// Its id is the client's first one, found from the window's. False when the
// GC could not be freed.
bool FreeTheDefaultGcOfTheWindowsClient(std::string const& display, Window window)
{
    ::Display* const own = XOpenDisplay((":" + display).c_str());
    xcb_connection_t* const freer = xcb_connect((":" + display).c_str(), nullptr);
    bool freed = false;
    if (own != nullptr && xcb_connection_has_error(freer) == 0) {
        std::uint32_t const mask = xcb_get_setup(freer)->resource_id_mask;
        // Where Xlib puts a connection's default GC among its ids, as in the
        // test's own connection.
        std::uint32_t const offset = static_cast<std::uint32_t>(XGContextFromGC(DefaultGC(own, DefaultScreen(own)))) & mask;
        std::uint32_t const gc = (static_cast<std::uint32_t>(window) & ~mask) | offset;
        xcb_generic_error_t* const error = xcb_request_check(freer, xcb_free_gc_checked(freer, gc));
        freed = error == nullptr;
        std::free(error);
    }
    xcb_disconnect(freer);
    if (own != nullptr) {
        XCloseDisplay(own);
    }
    return freed;
}

class WindowClosingRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        if (!fs::exists(ShellTest::SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built: nothing to run";
        }
        // Not reset as a run, its last client, ends: the next run's
        // connection may be refused meanwhile.
        m_Display = std::make_unique<VirtualDisplay>(xvfb, "1024x768", std::vector<std::string>{"-noreset"});
        ASSERT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
    }

    // Runs the sample game in a window (a screenshot every 5 frames); once
    // `ready` holds, finds its window and hands it, with the game, to
    // `outside`. The run's exit status; what it printed is in Printed().
    int Run(std::function<bool(Child&)> const& ready, std::function<void(Child&, Window)> const& outside)
    {
        ShellTest::OutputTo const toFile(m_Output, ShellTest::WithErrors{});
        Child game({(fs::path(RUX_BINARY_DIR) / "src/rux").string(), "--bundle", ShellTest::SampleBundle.string(),
                    "--documents", Documents().string(), "--size", "480x320", "--screenshot", Shots().string() + "@5"},
                   ShellTest::WindowEnvironment(*m_Display), toFile.Get());
        if (!game.Started() || !ready(game)) {
            ADD_FAILURE() << "the run was not ready:\n" << Printed();
            return -1;
        }
        Window const window = OutsideClient(m_Display->Display()).GameWindow();
        if (window == 0) {
            ADD_FAILURE() << "no window titled Rux";
            return -1;
        }
        outside(game, window);
        return game.Wait(Patience);
    }

    std::string const& Display() const { return m_Display->Display(); }
    fs::path Documents() const { return m_Temp.Path() / "docs"; }
    fs::path Shots() const { return m_Temp.Path() / "shots"; }
    std::string Printed() const { return ShellTest::FileBytes(m_Output); }

    // Whether the run has drawn that frame.
    std::function<bool(Child&)> Drawn(int frame) const
    {
        return [this, frame](Child&) { return WaitFor([&] { return fs::exists(ShellTest::FramePath(Shots(), frame)); }, Patience); };
    }

    // The run printed one closing line, as its last, saying it ended with
    // exit status 0 and kept its progress.
    void ExpectOneTrueClosingLineLast(std::string const& printed) const
    {
        std::size_t closings = 0;
        for (std::size_t at = printed.find("Window run of "); at != std::string::npos;
             at = printed.find("Window run of ", at + 1)) {
            ++closings;
        }
        EXPECT_EQ(closings, 1u) << printed;
        EXPECT_THAT(ShellTest::LastLine(printed),
                    testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 0); "),
                                   testing::EndsWith("; progress kept in " + Documents().string() + ".")))
            << printed;
    }

private:
    TestSupport::TempDir m_Temp;
    std::string const m_Output = m_Temp.File("output.txt");
    std::unique_ptr<VirtualDisplay> m_Display;
};

// The window destroyed with its parent, another client's window, ends the
// game as closing it does, at once and whatever plays: the intro's movie
// (whose calls left the memory SDL's close reads set to a wait that never
// ended), or after a series of outside resizes.
TEST_F(WindowClosingRunTest, AWindowDestroyedThroughItsParentEndsTheRunWithOneTrueClosingLine)
{
    struct Case {
        char const* name;
        std::function<bool(Child&)> ready;
        std::function<void(Window)> before;
    };
    Case const cases[] = {
        {"while the intro's movie plays", [](Child& game) { return ShellTest::PlayingDecoder(game) > 0; },
         [](Window) {}},
        {"after outside resizes", Drawn(20),
         [this](Window window) {
             OutsideClient const resizer(Display());
             for (std::pair<int, int> const& size : {std::pair{720, 400}, std::pair{300, 200}, std::pair{640, 480}}) {
                 resizer.Resize(window, size.first, size.second);
             }
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Documents());
        fs::remove_all(Shots());
        int const status = Run(c.ready, [&](Child&, Window window) {
            c.before(window);
            // The game plays on in its new parent for some frames first, as
            // when the window is reparented by hand and the parent's client
            // ended later: it has handled the reparent before its window goes.
            ReparentIntoAClientThatEnds(Display(), window, [&] {
                int const later = NewestFrame(Shots()) + 10;
                EXPECT_TRUE(WaitFor([&] { return NewestFrame(Shots()) >= later; }, Patience))
                    << "the game drew nothing in its new parent";
            });
        });
        EXPECT_EQ(status, 0) << Printed();
        ExpectOneTrueClosingLineLast(Printed());
    }
}

// Another client freed a GC of the game's in play: Xlib's own free of it, as
// the game's connection closes, is refused. That is said before the closing
// line, as met while the game closed, and the closing line is the last.
TEST_F(WindowClosingRunTest, AnXErrorMetWhileClosingIsSaidBeforeTheClosingLine)
{
    bool freed = false;
    int const status = Run(Drawn(20), [&](Child& game, Window window) {
        freed = FreeTheDefaultGcOfTheWindowsClient(Display(), window);
        game.Signal(SIGTERM);
    });
    ASSERT_TRUE(freed) << "the game's GC could not be freed";
    std::string const printed = Printed();
    EXPECT_EQ(status, 0) << printed;
    ExpectOneTrueClosingLineLast(printed);
    EXPECT_THAT(printed, testing::HasSubstr("The X server refused a request of the game's while it closed: BadGC "
                                            "(invalid GC parameter) in X_FreeGC"));
    EXPECT_THAT(printed, testing::Not(testing::HasSubstr("the game goes on")));
}

} // namespace
