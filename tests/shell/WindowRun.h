#pragma once

// The real program in a window on a virtual display, watched from outside:
// what it drew (its screenshots and the frames of each second it printed),
// and a client of the display that does to its window what a window
// manager or another program would. Include it after gtest (X11's headers
// define None and Bool), whose test class it uses.
#include "VirtualDisplay.h"
#include "support/TempDir.h"

#include <X11/Xatom.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ShellTest {

// Generous: a sanitizer build on a machine busy with other tests is slow to
// start and draw; a frozen game never gets there.
constexpr std::chrono::seconds WindowPatience{120};

// The highest frame number among the screenshots in dir, or -1.
inline int NewestShot(fs::path const& dir)
{
    int newest = -1;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(dir, error)) {
        int frame = -1;
        if (std::sscanf(entry.path().filename().c_str(), "frame-%d.png", &frame) == 1) {
            newest = std::max(newest, frame);
        }
    }
    return newest;
}

// The frames at which the recording has the line's event ("key a down").
inline std::vector<int> FramesRecorded(std::string const& recording, std::string const& event)
{
    std::vector<int> frames;
    std::istringstream lines(recording);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int frame = -1;
        std::string rest;
        if (fields >> frame && std::getline(fields >> std::ws, rest) && rest.rfind(event, 0) == 0) {
            frames.push_back(frame);
        }
    }
    return frames;
}

// The lines of the text that read "fps: N", as numbers.
inline std::vector<int> FpsLines(std::string const& printed)
{
    std::vector<int> counts;
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("fps: ", 0) == 0) {
            counts.push_back(std::stoi(line.substr(5)));
        }
    }
    return counts;
}

// What the screen shows of the game's 480x320 window: a box in its middle,
// its colours row by row, whatever lies on top; none when it cannot be read.
inline std::vector<std::array<int, 3>> ShownMiddle(OutsideClient const& outside, Window window)
{
    return outside.ScreenColours(window, 200, 130, 80, 60);
}

// A virtual display of the test's own, and a client of it standing outside
// the game; skipped when Xvfb or the built sample game is missing.
class GameDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string const xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built: nothing to run";
        }
        display = std::make_unique<VirtualDisplay>(xvfb);
        ASSERT_FALSE(display->Display().empty()) << "Xvfb did not start";
        outside = std::make_unique<OutsideClient>(display->Display());
        ASSERT_TRUE(outside->IsOpen());
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<OutsideClient> outside;
};

// The sample game in a window, a screenshot every 5 frames, its input
// recorded and the frames of each second printed, in a folder of its own.
class GameWindowRun {
public:
    GameWindowRun(VirtualDisplay const& display, fs::path const& dir)
        : m_Dir(dir), m_Output((dir / "game.txt").string(), WithErrors{})
    {
        m_Game = std::make_unique<Child>(
            std::vector<std::string>{std::string(RUX_BINARY_DIR) + "/src/rux", "--documents", File("docs"), "--size",
                                     "480x320", "--screenshot", File("shots") + "@5", "--record", File("recording.txt"),
                                     "--fps"},
            WindowEnvironment(display), m_Output.Get());
    }

    Child& Process() { return *m_Game; }
    std::string Printed() const { return FileBytes(m_Dir / "game.txt"); }
    int NewestFrame() const { return NewestShot(m_Dir / "shots"); }

    // Waits until the game has drawn 60 frames past the newest on disk now.
    bool DrawsOn() const
    {
        int const from = NewestFrame();
        return WaitFor([&] { return NewestFrame() >= from + 60; }, WindowPatience);
    }
    // Waits for whole seconds in a row, from now on, in which the game
    // showed no frame, as it counts them, and stepped none (no screenshot
    // came): StillSeconds of them. A game that plays steps a frame in fewer,
    // however loaded the machine: for its main loop to count that many
    // seconds while its game thread steps nothing, that thread would have to
    // freeze.
    bool StaysStill() const
    {
        std::size_t const before = FpsLines(Printed()).size();
        // The newest screenshot when each count was first seen.
        std::map<std::size_t, int> newestAt;
        return WaitFor(
            [&] {
                int const newest = NewestFrame();
                std::vector<int> const counts = FpsLines(Printed());
                newestAt.emplace(counts.size(), newest);
                // The second under way may have begun before the change looked for.
                if (counts.size() < before + StillSeconds + 1) {
                    return false;
                }
                auto const start = newestAt.find(counts.size() - StillSeconds);
                return start != newestAt.end() && start->second == newest &&
                       std::all_of(counts.end() - static_cast<std::ptrdiff_t>(StillSeconds), counts.end(),
                                   [](int count) { return count == 0; });
            },
            WindowPatience);
    }
    // Waits for two whole seconds in a row, from now on, in which the game
    // drew frames.
    bool PlaysOn() const
    {
        std::size_t const before = FpsLines(Printed()).size();
        // The second under way may have begun before the change looked for.
        return WaitFor(
            [&] {
                std::vector<int> const counts = FpsLines(Printed());
                return counts.size() >= before + 3 && counts.back() > 0 && counts[counts.size() - 2] > 0;
            },
            WindowPatience);
    }
    // Whether the game counts a second in which it drew frames among the
    // next `seconds` it counts from now on: it plays again within them.
    bool PlaysWithin(std::size_t seconds) const
    {
        std::size_t const before = FpsLines(Printed()).size();
        auto const played = [&](std::vector<int> const& counts) {
            auto const from = counts.begin() + static_cast<std::ptrdiff_t>(before);
            auto const to = counts.begin() + static_cast<std::ptrdiff_t>(std::min(counts.size(), before + seconds));
            return std::any_of(from, to, [](int count) { return count > 0; });
        };
        std::vector<int> counts;
        WaitFor(
            [&] {
                counts = FpsLines(Printed());
                return counts.size() >= before + seconds || played(counts);
            },
            WindowPatience);
        return played(counts);
    }
    // Skips the intro movie the game opens with by a click in its window,
    // and waits until it has drawn on: its title screen, which stands still
    // while the game is paused, is on the screen.
    bool SkipIntro(OutsideClient const& outside, Window window) const
    {
        outside.Click(window);
        return DrawsOn();
    }
    // Waits until the game has printed its first second's count: its start
    // is over.
    bool HasStarted() const
    {
        return WaitFor([&] { return !FpsLines(Printed()).empty(); }, WindowPatience);
    }

    // Ends the game with the signal; its exit status, or -1 when it did not
    // end.
    int Quit(int signal = SIGTERM)
    {
        m_Game->Signal(signal);
        return m_Game->Wait(WindowPatience);
    }
    std::string Recording() const { return FileBytes(m_Dir / "recording.txt"); }

private:
    std::string File(char const* name) const { return (m_Dir / name).string(); }

    static constexpr std::size_t StillSeconds = 4;

    fs::path m_Dir;
    OutputTo m_Output;
    std::unique_ptr<Child> m_Game;
};

// A client of the display that does to a window what a window manager, or
// another program, does: marks its state, moves it, takes the focus. Every
// call waits until the server has done it.
class StandInManager {
public:
    explicit StandInManager(std::string const& display) : m_Display(XOpenDisplay((":" + display).c_str()))
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~StandInManager()
    {
        if (m_Display != nullptr) {
            XCloseDisplay(m_Display);
        }
    }
    StandInManager(StandInManager const&) = delete;
    StandInManager& operator=(StandInManager const&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }
    Window Root() const { return DefaultRootWindow(m_Display); }

    // Takes the screen's window-manager selection, as a manager that starts
    // does: a manager holds the windows from then on.
    void TakeManagerSelection()
    {
        Window const owner = XCreateSimpleWindow(m_Display, Root(), -10, -10, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_Display, Intern("WM_S0"), owner, CurrentTime);
        XSync(m_Display, False);
    }
    // Redirects the root's maps to itself, as every manager does (and some,
    // twm and fluxbox, take no selection). Maps asked for from here on wait
    // for it, and it answers none.
    void RedirectMaps()
    {
        XSelectInput(m_Display, Root(), SubstructureRedirectMask);
        XSync(m_Display, False);
    }
    // Announces itself as an EWMH manager: the root's
    // _NET_SUPPORTING_WM_CHECK names a window of its own, which names itself
    // too unless asked not to (a manager's broken announcement).
    void AnnounceEwmh(bool checkNamesItself = true)
    {
        Window const check = XCreateSimpleWindow(m_Display, Root(), -10, -10, 1, 1, 0, 0, 0);
        long const named[1] = {static_cast<long>(check)};
        Change(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, named, 1);
        Change(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, named, checkNamesItself ? 1 : 0);
    }
    // Both: a manager that keeps EWMH's marks.
    void BecomeEwmhManager()
    {
        TakeManagerSelection();
        AnnounceEwmh();
    }
    // WM_STATE: NormalState or IconicState.
    void SetWmState(Window window, long state) const
    {
        long const values[2] = {state, 0};
        Change(window, "WM_STATE", Intern("WM_STATE"), values, 2);
    }
    // _NET_WM_STATE: the one state named (_NET_WM_STATE_HIDDEN, say), or
    // none for nullptr.
    void SetNetState(Window window, char const* state) const
    {
        long const values[1] = {state != nullptr ? static_cast<long>(Intern(state)) : 0};
        Change(window, "_NET_WM_STATE", XA_ATOM, values, state != nullptr ? 1 : 0);
    }
    // A CARDINAL property of one value: the window's _NET_WM_DESKTOP, the
    // root's _NET_CURRENT_DESKTOP.
    void SetCardinal(Window window, char const* name, unsigned long value) const
    {
        long const values[1] = {static_cast<long>(value)};
        Change(window, name, XA_CARDINAL, values, 1);
    }
    // A window of the root's size, unmapped unless asked (one that covers
    // the game's, say).
    Window MakeWindow(bool mapped) const
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_Display, Root(), &root);
        Window const window = XCreateSimpleWindow(m_Display, Root(), 0, 0, static_cast<unsigned>(root.width),
                                                  static_cast<unsigned>(root.height), 0, 0, 0);
        if (mapped) {
            XMapWindow(m_Display, window);
        }
        XSync(m_Display, False);
        return window;
    }
    // A window of that place, size and colour (0xRRGGBB), mapped.
    Window MakeWindowAt(int x, int y, int width, int height, unsigned long colour) const
    {
        Window const window = XCreateSimpleWindow(m_Display, Root(), x, y, static_cast<unsigned>(width),
                                                  static_cast<unsigned>(height), 0, 0, colour);
        Map(window);
        return window;
    }
    // Moves the window into a parent of its own that is not mapped, where
    // the window itself stays mapped; then maps that parent.
    void MoveIntoUnmappedParent(Window window)
    {
        m_Parent = MakeWindow(false);
        XReparentWindow(m_Display, window, m_Parent, 0, 0);
        XSync(m_Display, False);
    }
    void MapParent() const { Map(m_Parent); }
    void Map(Window window) const
    {
        XMapWindow(m_Display, window);
        XSync(m_Display, False);
    }
    void Unmap(Window window) const
    {
        XUnmapWindow(m_Display, window);
        XSync(m_Display, False);
    }
    void Move(Window window, int x, int y) const
    {
        XMoveWindow(m_Display, window, x, y);
        XSync(m_Display, False);
    }
    void Raise(Window window) const
    {
        XRaiseWindow(m_Display, window);
        XSync(m_Display, False);
    }
    void Focus(Window window) const
    {
        XSetInputFocus(m_Display, window, RevertToPointerRoot, CurrentTime);
        XSync(m_Display, False);
    }
    // Asks the window manager to activate the window (raise it and give it
    // the focus), as a task bar does.
    void Activate(Window window) const
    {
        // Asked by a pager (2), which managers obey.
        AskTheManager(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
    }
    // Asks the window manager to shade the window or undo its shade, as its
    // title bar's button does.
    void AskToShade(Window window, bool shaded) const { AskForNetState(window, "_NET_WM_STATE_SHADED", shaded); }
    // Asks the window manager to add the state named to the window's
    // _NET_WM_STATE, or take it out, as a pager does.
    void AskForNetState(Window window, char const* state, bool added) const
    {
        // Asked by a pager (2).
        AskTheManager(window, "_NET_WM_STATE", {added ? 1 : 0, static_cast<long>(Intern(state)), 0, 2});
    }
    // Where the window's top left corner lies on the screen.
    std::pair<int, int> PlaceOf(Window window) const
    {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_Display, window, Root(), 0, 0, &x, &y, &child);
        return {x, y};
    }
    // Shows a window no manager holds (override-redirect) at that place
    // and size, above every other, as a screen locker's or a menu's.
    Window ShowOnTop(int x, int y, int width, int height) const
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x203040;
        Window const window =
            XCreateWindow(m_Display, Root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(m_Display, window);
        XSync(m_Display, False);
        return window;
    }
    // Grabs the keyboard and the pointer from whoever has them, for the
    // window (the root for 0), as a screen locker does over its window, a
    // manager for a key binding, or a menu; whether both were had. The grab
    // holds until Ungrab, or until this client ends.
    bool Grab(Window window = 0) const
    {
        Window const on = window != 0 ? window : Root();
        bool const keyboard =
            XGrabKeyboard(m_Display, on, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        bool const pointer = XGrabPointer(m_Display, on, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                          GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        XSync(m_Display, False);
        return keyboard && pointer;
    }
    void Ungrab() const
    {
        XUngrabKeyboard(m_Display, CurrentTime);
        XUngrabPointer(m_Display, CurrentTime);
        XSync(m_Display, False);
    }
    // Locks the screen as a locker does (i3lock, slock, xsecurelock): a
    // window over all of it, then the keyboard and the pointer grabbed.
    bool LockTheScreen()
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_Display, Root(), &root);
        m_Lock = ShowOnTop(0, 0, root.width, root.height);
        return Grab(m_Lock);
    }
    void Unlock() const
    {
        Ungrab();
        XDestroyWindow(m_Display, m_Lock);
        XSync(m_Display, False);
    }
    // Whether the window's _NET_WM_STATE holds the state named.
    bool HasNetState(Window window, char const* state) const
    {
        std::vector<unsigned long> const atoms = Values(window, "_NET_WM_STATE", XA_ATOM);
        return std::find(atoms.begin(), atoms.end(), Intern(state)) != atoms.end();
    }
    // The root's _NET_CURRENT_DESKTOP; none while it is unset.
    std::optional<unsigned long> CurrentDesktop() const
    {
        std::vector<unsigned long> const values = Values(Root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
        return values.empty() ? std::nullopt : std::optional(values.front());
    }
    // Asks the window manager to show another desktop, as a pager does.
    void AskForDesktop(long desktop) const { AskTheManager(Root(), "_NET_CURRENT_DESKTOP", {desktop, CurrentTime}); }
    // Asks the window manager to show the part of the desktop whose top left
    // corner is at (x, y), as a pager or edge scrolling does on a desktop
    // larger than the screen (fvwm's pages): the manager moves every window
    // by as much the other way.
    void AskForViewport(long x, long y) const { AskTheManager(Root(), "_NET_DESKTOP_VIEWPORT", {x, y}); }
    // The window that owns the selection named (WM_S0, _NET_WM_CM_S0); 0
    // while none does.
    Window OwnerOf(char const* selection) const { return XGetSelectionOwner(m_Display, Intern(selection)); }
    // Whether a client redirects the root's maps: a window manager runs,
    // whether or not it takes the manager selection.
    bool IsMapRedirected() const
    {
        XWindowAttributes root{};
        return XGetWindowAttributes(m_Display, Root(), &root) != 0 &&
               (root.all_event_masks & SubstructureRedirectMask) != 0;
    }
    // The window that has the focus: None, PointerRoot or a window.
    Window Focused() const
    {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(m_Display, &focus, &revertTo);
        return focus;
    }

private:
    Atom Intern(char const* name) const { return XInternAtom(m_Display, name, False); }
    // The 32-bit values of the window's property of that type.
    std::vector<unsigned long> Values(Window window, char const* name, Atom type) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(m_Display, window, Intern(name), 0, 64, False, type, &actual, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            auto const* longs = reinterpret_cast<unsigned long const*>(data);
            values.assign(longs, longs + (format == 32 ? count : 0));
            XFree(data);
        }
        return values;
    }
    void Change(Window window, char const* name, Atom type, long const* values, int count) const
    {
        XChangeProperty(m_Display, window, Intern(name), type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(values), count);
        XSync(m_Display, False);
    }
    // Sends the manager a request about the window, as EWMH's clients do: a
    // message of that type to the root, with the data's longs in order.
    void AskTheManager(Window window, char const* type, std::array<long, 5> const& data) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern(type);
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        XSendEvent(m_Display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(m_Display, False);
    }

    ::Display* m_Display;
    Window m_Parent = 0;
    Window m_Lock = 0;
};

// Brings the game to its title screen, has a small window of the client's
// take the focus, and waits until the game stands still: the picture the
// paused game shows (ShownMiddle), or none when it did not get there.
inline std::vector<std::array<int, 3>> PausedPicture(GameWindowRun const& game, OutsideClient const& outside,
                                                     StandInManager const& client, Window window)
{
    if (!game.SkipIntro(outside, window)) {
        return {};
    }
    client.Focus(client.MakeWindowAt(0, 0, 64, 64, 0x808080));
    if (!game.StaysStill()) {
        return {};
    }
    return ShownMiddle(outside, window);
}

} // namespace ShellTest
