// The current desktop's work area, read from the root window of the screen
// the display's name gives, as a window manager announces it there; an
// announcement that gives the current desktop no area is none.
#include "shell/window/x11/X11WorkArea.h"
#include "shell/window/WindowFitPrinting.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"

#include <X11/Xatom.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using App::ScreenArea;

// Sets (or, for none, deletes) a property of the root window of the
// connection's screen.
void Announce(::Display* connection, char const* property, std::optional<std::vector<long>> const& values,
              Atom type = XA_CARDINAL)
{
    Atom const atom = XInternAtom(connection, property, False);
    if (!values) {
        XDeleteProperty(connection, DefaultRootWindow(connection), atom);
    } else {
        XChangeProperty(connection, DefaultRootWindow(connection), atom, type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(values->data()), static_cast<int>(values->size()));
    }
    XSync(connection, False);
}

TEST(X11WorkAreaTest, TheCurrentDesktopsAreaIsReadFromTheNamedScreensRoot)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb, "1024x768", {"-screen", "1", "800x480x24"});
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    // Screen 0's root announces an area of its own throughout: the reader
    // of screen 1 must not take it.
    ::Display* const first = XOpenDisplay((":" + display.Display() + ".0").c_str());
    ::Display* const second = XOpenDisplay((":" + display.Display() + ".1").c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Announce(first, "_NET_WORKAREA", std::vector<long>{0, 40, 1024, 728});
    Announce(first, "_NET_CURRENT_DESKTOP", std::vector<long>{0});

    using Values = std::optional<std::vector<long>>;
    struct Case {
        char const* announced;
        Values workArea;
        Values currentDesktop;
        std::optional<ScreenArea> expected;
    };
    ScreenArea const panelAbove{{0, 30}, {800, 450}};
    std::vector<Case> const cases = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"one desktop's", Values{{0, 30, 800, 450}}, std::nullopt, panelAbove},
        {"two desktops', the second current", Values{{0, 0, 800, 480, 0, 30, 800, 450}}, Values{{1}}, panelAbove},
        {"two desktops', no current one", Values{{0, 30, 800, 450, 0, 0, 800, 480}}, std::nullopt, panelAbove},
        {"two desktops', a third current", Values{{0, 0, 800, 480, 0, 30, 800, 450}}, Values{{2}}, std::nullopt},
        {"a current desktop past any offset", Values{{0, 30, 800, 450}}, Values{{0x40000000}}, std::nullopt},
        {"three values", Values{{0, 30, 800}}, std::nullopt, std::nullopt},
        {"of no size", Values{{0, 0, 0, 0}}, std::nullopt, ScreenArea{{0, 0}, {0, 0}}},
        {"values past an int", Values{{0xffffffe2L, 30, 800, 0x80000000L}}, std::nullopt,
         ScreenArea{{0x7fffffff, 30}, {800, 0x7fffffff}}},
    };
    for (Case const& c : cases) {
        Announce(second, "_NET_WORKAREA", c.workArea);
        Announce(second, "_NET_CURRENT_DESKTOP", c.currentDesktop);
        EXPECT_EQ(App::X11CurrentWorkArea(":" + display.Display() + ".1"), c.expected) << c.announced;
    }
    // Of another kind than CARDINAL: none.
    Announce(second, "_NET_WORKAREA", std::vector<long>{0, 30, 800, 450}, XA_INTEGER);
    EXPECT_EQ(App::X11CurrentWorkArea(":" + display.Display() + ".1"), std::nullopt) << "INTEGER values";
    XCloseDisplay(second);
    XCloseDisplay(first);
}

} // namespace
