// The game's window on virtual X servers of 16 and 24 bits a pixel (some VNC
// servers give 16): what the game draws is what the display shows; and a
// window destroyed from outside closes without waiting on the server.
#include "engine/renderer/CurrentGL.h"
#include "shell/window/GameWindow.h"
#include "shell/window/WindowVideo.h"
#include "shell/window/x11/X11WindowWatch.h"
#include "support/GLTest.h"
#include "support/InAChild.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// The red, green and blue the display shows at the window's corner, read by
// a client of its own in the window's own visual; -1s when it cannot tell.
std::array<int, 3> ShownColour(std::string const& display, Window window)
{
    std::array<int, 3> colour{-1, -1, -1};
    ::Display* const connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return colour;
    }
    if (XImage* const image = XGetImage(connection, window, 8, 8, 1, 1, AllPlanes, ZPixmap)) {
        unsigned long const pixel = XGetPixel(image, 0, 0);
        colour = {ShellTest::Channel(pixel, image->red_mask), ShellTest::Channel(pixel, image->green_mask),
                  ShellTest::Channel(pixel, image->blue_mask)};
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return colour;
}

// The colour the window is cleared to, in 0-255.
constexpr std::array<int, 3> Drawn{255, 128, 64};

bool Near(std::array<int, 3> const& colour, std::array<int, 3> const& wanted)
{
    for (std::size_t i = 0; i < colour.size(); ++i) {
        if (std::abs(colour[i] - wanted[i]) > 8) {
            return false;
        }
    }
    return true;
}

// In a child process, as a run opens its window (SDL's video and the X error
// handlers are the process's own): clears the window on the display to a
// colour and reads it back from outside until it shows (exit status 0), or
// says what it saw. The window's context must be of the kind given (exit
// status 2).
[[noreturn]] void DrawAndLook(std::string const& name,
                              App::GLContextKind kind = App::GLContextKind::DesktopCompatibility)
{
    ::alarm(120);
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    App::WindowVideo const video;
    App::GameWindow const window("Rux", {{480, 320}, App::WindowPosition{0, 0}});
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.Get(), &info) != SDL_TRUE) {
        std::_Exit(4);
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        XScreenNumberOfScreen(attributes.screen) != DefaultScreen(info.info.x11.display)) {
        std::fprintf(stderr, "the window is not on the screen the display's name gives\n");
        std::_Exit(1);
    }
    window.GetView().SetCurrent();
    if (window.GetView().GetKind() != kind ||
        ZRenderer::IsDesktopGLCurrent() != (kind == App::GLContextKind::DesktopCompatibility)) {
        std::fprintf(stderr, "the window draws with %s\n", reinterpret_cast<char const*>(glGetString(GL_VERSION)));
        std::_Exit(2);
    }
    std::array<int, 3> shown{};
    for (int frame = 0; frame < 100; ++frame) {
        glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        window.GetView().Present();
        shown = ShownColour(name, info.info.x11.window);
        if (Near(shown, Drawn)) {
            std::_Exit(0);
        }
        SDL_Delay(20);
    }
    std::fprintf(stderr, "the display shows %d,%d,%d\n", shown[0], shown[1], shown[2]);
    std::_Exit(1);
}

TEST(GameWindowTest, WhatTheGameDrawsIsWhatADisplayOf16Or24BitsAPixelShows)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    for (char const* screen : {"1024x768x16", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        ShellTest::VirtualDisplay const display(xvfb, screen);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        EXPECT_EXIT(DrawAndLook(":" + display.Display()), testing::ExitedWithCode(0), "");
    }
}

// A window draws with desktop OpenGL, on which tools laid over the game can
// draw; where the driver offers none it can have (Mesa told to offer
// OpenGL 2.0 at most, below the 2.1 asked for), with OpenGL ES 1.1. Either
// shows what the game draws.
TEST(GameWindowTest, AWindowDrawsWithDesktopOpenGLOrWhereItHasNoneWithOpenGLES)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    EXPECT_EXIT(DrawAndLook(":" + display.Display(), App::GLContextKind::DesktopCompatibility),
                testing::ExitedWithCode(0), "");
    // Asked in a child: Mesa reads its variables once, at its first start in
    // a process, and the fallback's child below sets one.
    std::string const refusal = TestSupport::InAChild([] { return TestSupport::OpenGLES1Refusal().value_or(""); });
    if (!refusal.empty()) {
        GTEST_SKIP() << "the window's fallback is not tried: " << refusal;
    }
    EXPECT_EXIT(
        {
            ::setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1);
            DrawAndLook(":" + display.Display(), App::GLContextKind::OpenGLES1);
        },
        testing::ExitedWithCode(0), "");
}

// A server of two screens: the window opens on, and shows the game on, the
// screen the display's name gives, each of its two, whatever their depths.
TEST(GameWindowTest, TheGameShowsOnTheScreenTheDisplaysNameGives)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    for (char const* second : {"800x480x24", "800x480x16"}) {
        SCOPED_TRACE(second);
        ShellTest::VirtualDisplay const display(xvfb, "1024x768", {"-screen", "1", second});
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        for (char const* screen : {".0", ".1"}) {
            EXPECT_EXIT(DrawAndLook(":" + display.Display() + screen), testing::ExitedWithCode(0), "") << screen;
        }
    }
}

// Leaves the stack below the caller's frame set, as the calls of a game in
// play leave it (the intro's, say): memory a library reads without setting
// it first then holds what they left.
[[gnu::noinline]] void LeaveTheStackSet()
{
    unsigned char volatile used[256 * 1024];
    std::memset(const_cast<unsigned char*>(used), 0xa5, sizeof used);
}

[[gnu::noinline]] void CloseOnASetStack(std::unique_ptr<App::GameWindow>& window)
{
    LeaveTheStackSet();
    window.reset();
}

// In a child process: the game's window, watched as a run watches it, is
// reparented into another client's window, and that client ends, which
// destroys its windows and so the game's (never unmapped). The watch hears
// of it, and closing the window then returns at once (exit status 0), from
// a stack shifted by that many 16 bytes.
[[noreturn]] void CloseAWindowDestroyedWithItsParent(std::string const& name, int shift)
{
    ::alarm(60);
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    App::WindowVideo const video;
    auto window = std::make_unique<App::GameWindow>("Rux", App::WindowOpening{{480, 320}, App::WindowPosition{0, 0}});
    App::WatchX11Window(window->Get());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ::Display* const parentsClient = XOpenDisplay(name.c_str());
    if (SDL_GetWindowWMInfo(window->Get(), &info) != SDL_TRUE || parentsClient == nullptr) {
        std::_Exit(4);
    }
    Window const parent = XCreateSimpleWindow(parentsClient, DefaultRootWindow(parentsClient), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(parentsClient, parent);
    XReparentWindow(parentsClient, info.info.x11.window, parent, 10, 10);
    XSync(parentsClient, False);
    // SDL handles the reparent's events, and what it asks of the window
    // then is answered, before the window goes: nothing but its
    // DestroyNotify tells of its end.
    for (int round = 0; round < 2; ++round) {
        XSync(info.info.x11.display, False);
        SDL_PumpEvents();
    }
    XSync(info.info.x11.display, False);
    XCloseDisplay(parentsClient);
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!App::IsX11WindowLost()) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "the window's destruction went unnoticed\n");
            std::_Exit(5);
        }
        SDL_Event event;
        SDL_WaitEventTimeout(&event, 20);
    }
    unsigned char volatile* const shifted = static_cast<unsigned char*>(__builtin_alloca(16 * shift + 1));
    shifted[0] = 1;
    CloseOnASetStack(window);
    std::_Exit(0);
}

TEST(GameWindowTest, AWindowDestroyedWithItsParentIsNoticedAndClosesAtOnce)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    // Not reset as each child, its last client, leaves: a connection made
    // meanwhile (the next child's) may be refused.
    ShellTest::VirtualDisplay const display(xvfb, "1024x768", {"-noreset"});
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    // SDL's wait comes or not by what its unset memory holds, which the
    // stack's alignment decides: every alignment to 128 bytes is tried.
    for (int shift = 0; shift < 8; ++shift) {
        ASSERT_EXIT(CloseAWindowDestroyedWithItsParent(":" + display.Display(), shift), testing::ExitedWithCode(0), "")
            << "the stack shifted by " << 16 * shift << " bytes";
    }
}

} // namespace
