#pragma once

// Window tests: a virtual X server, the environment of a program shown on
// it, a client of that display standing outside the game, and the processes
// a program started. Include it after gtest: X11's headers define None and
// Bool.
#include "ProcessHelpers.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ShellTest {

// Reads the display number Xvfb picked and wrote to the pipe.
inline std::string ReadDisplay(int fd)
{
    std::string number;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    return number;
}

// How clients reach a virtual X server: through its local socket only, or
// over TCP as well (as an ssh forward's clients do, at localhost:NUMBER).
enum class Reached { Locally, AlsoOverTcp };

// A virtual X server on a display number it picks itself; empty Display()
// when it could not start. Its one screen is WIDTHxHEIGHT at depth 24, or
// WIDTHxHEIGHTxDEPTH; the options are more of Xvfb's ("-extension GLX").
class VirtualDisplay {
public:
    explicit VirtualDisplay(std::string const& xvfb, std::string const& screen = "1024x768",
                            std::vector<std::string> const& options = {}, Reached reached = Reached::Locally)
        : VirtualDisplay(XvfbCommand(xvfb, screen, options, reached), {})
    {
    }
    // Any X server that writes the number it picks to a descriptor
    // (-displayfd): Xvfb, Xephyr, Xvnc. The command is its program and
    // arguments; the environment's entries stand in place of the test's own.
    VirtualDisplay(std::vector<std::string> const& command, std::vector<std::string> const& environment)
    {
        // The server writes the display number to the pipe.
        int fds[2];
        if (command.empty() || ::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Killed with the test program however that ends (interrupted, say):
        // in a session of its own, below, nothing else ends it.
        std::vector<std::string> arguments;
        if (std::string const setpriv = FindProgram("setpriv"); !setpriv.empty()) {
            arguments = {setpriv, "--pdeathsig", "KILL", "--"};
        }
        arguments.insert(arguments.end(), {command.front(), "-displayfd", std::to_string(fds[1])});
        arguments.insert(arguments.end(), command.begin() + 1, command.end());
        // In a session of its own, so that only the test signals it. Left in
        // the test's process group, a server the test stopped would be sent
        // SIGHUP and SIGCONT by the kernel as soon as that group lost its
        // last parent outside it (the launcher of the test program ending,
        // say): the server resets on SIGHUP, dropping every client, and goes
        // on answering. Ignoring SIGHUP would not do: Xvfb installs its own
        // handler, and the SIGCONT would still come.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        m_Server = std::make_unique<Child>(arguments, environment, &actions, &attributes);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (m_Server->Started()) {
            m_Display = ReadDisplay(fds[0]);
        }
        ::close(fds[0]);
    }
    ~VirtualDisplay() { End(); }
    VirtualDisplay(VirtualDisplay const&) = delete;
    VirtualDisplay& operator=(VirtualDisplay const&) = delete;

    std::string const& Display() const { return m_Display; }
    pid_t ServerPid() const { return m_Server ? m_Server->Pid() : -1; }

    // Sends the server a signal (SIGSTOP stops it answering).
    void Signal(int signal) const
    {
        if (m_Server && m_Server->Started()) {
            m_Server->Signal(signal);
        }
    }

    // Ends the server (by SIGTERM unless another signal is named) and waits
    // for it: its clients' connections break. A client of this process must
    // be closed first: Xlib ends a program whose connection breaks.
    void End(int signal = SIGTERM)
    {
        if (m_Server && m_Server->Started()) {
            m_Server->Signal(signal);
            m_Server->Signal(SIGCONT); // a stopped server takes it too
            m_Server->Wait(std::chrono::seconds(20));
        }
    }

private:
    static std::vector<std::string> XvfbCommand(std::string const& xvfb, std::string const& screen,
                                                std::vector<std::string> const& options, Reached reached)
    {
        bool const depthGiven = std::count(screen.begin(), screen.end(), 'x') == 2;
        std::vector<std::string> command{xvfb, "-screen", "0", screen + (depthGiven ? "" : "x24"),
                                         reached == Reached::AlsoOverTcp ? "-listen" : "-nolisten", "tcp"};
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }

    std::unique_ptr<Child> m_Server;
    std::string m_Display;
};

// The environment of the program on that display. Under the sanitizers, the
// leak check stays off for the program: SDL and its D-Bus and X11 helpers
// keep allocations until the process ends. The shell's own code is
// leak-checked in process by the headless tests.
inline std::vector<std::string> WindowEnvironment(std::string const& displayName)
{
    char const* asan = std::getenv("ASAN_OPTIONS");
    return {"DISPLAY=" + displayName, std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
}

inline std::vector<std::string> WindowEnvironment(VirtualDisplay const& display)
{
    return WindowEnvironment(":" + display.Display());
}

// A process as /proc shows it: its state (R running, S sleeping, T stopped,
// Z a zombie; 0 when it is gone), its parent and, for a zombie, how it ended
// as waitpid would tell its parent.
struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    std::optional<int> waitStatus;
};

inline ProcessStat StatOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    // Read as a line: the read of a process reaped since the open fails (ESRCH).
    std::string text;
    std::getline(file, text);
    auto const close = text.rfind(')'); // the name in brackets may hold anything
    if (close == std::string::npos) {
        return {};
    }
    // The fields from the third (the state) on; the wait status is the 52nd.
    std::istringstream line(text.substr(close + 1));
    std::vector<std::string> fields{std::istream_iterator<std::string>(line), std::istream_iterator<std::string>()};
    if (fields.size() < 2 || fields[0].size() != 1) {
        return {};
    }
    ProcessStat stat{fields[0][0], static_cast<pid_t>(std::stoi(fields[1])), std::nullopt};
    if (stat.state == 'Z' && fields.size() >= 50) {
        stat.waitStatus = std::stoi(fields[49]);
    }
    return stat;
}

// The processes whose parent is pid.
inline std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue; // not a process
        }
        pid_t const process = static_cast<pid_t>(std::stoi(name));
        if (StatOf(process).parent == pid) {
            children.push_back(process);
        }
    }
    return children;
}

// A channel of an X pixel, scaled to 0-255.
inline int Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// A client of the display of its own, standing in for a window manager or
// xdotool: it finds a window by its title and acts on it.
class OutsideClient {
public:
    explicit OutsideClient(std::string const& display) : m_Display(XOpenDisplay((":" + display).c_str()))
    {
        // A window listed a moment ago may be gone when it is read (a box
        // closing): Xlib's own handler would end the whole test program.
        XSetErrorHandler(IgnoreError);
    }
    ~OutsideClient()
    {
        if (m_Display != nullptr) {
            XCloseDisplay(m_Display);
        }
    }
    OutsideClient(OutsideClient const&) = delete;
    OutsideClient& operator=(OutsideClient const&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }

    Window Root() const { return DefaultRootWindow(m_Display); }
    // The top-level windows with that title, bottom first.
    std::vector<Window> WindowsTitled(std::string const& title) const
    {
        std::vector<Window> found;
        for (Window const child : TreeOf(Root()).children) {
            if (TitleOf(child) == title) {
                found.push_back(child);
            }
        }
        return found;
    }
    // The top-level window with that title (the top one); 0 when there is none.
    Window WindowTitled(std::string const& title) const
    {
        std::vector<Window> const found = WindowsTitled(title);
        return found.empty() ? 0 : found.back();
    }
    // The game's window, titled "Rux".
    Window GameWindow() const { return WindowTitled("Rux"); }
    // The window with that title at any depth (in a window manager's frame,
    // say); 0 when there is none.
    Window FramedWindowTitled(std::string const& title) const { return TitledBelow(Root(), title); }
    // The game's, titled "Rux".
    Window FramedGameWindow() const { return FramedWindowTitled("Rux"); }
    // The window it sits in; 0 when it is gone.
    Window ParentOf(Window window) const { return TreeOf(window).parent; }
    // The window's width and height in pixels, when it is mapped.
    std::optional<std::pair<int, int>> MappedSize(Window window) const
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_Display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        return std::pair{attributes.width, attributes.height};
    }
    // The red, green and blue the display shows in the box of the window at
    // (x, y), width by height pixels, row by row from the top, each 0-255;
    // none when it cannot be read (the window gone, or not shown).
    std::vector<std::array<int, 3>> ShownColours(Window window, int x, int y, int width, int height) const
    {
        std::vector<std::array<int, 3>> colours;
        XImage* const image = XGetImage(m_Display, window, x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return colours;
        }
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                unsigned long const pixel = XGetPixel(image, column, row);
                colours.push_back({Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                                   Channel(pixel, image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return colours;
    }
    // What the screen shows in that box of the window, as a player sees
    // it: whatever window lies on top there. (The window's own contents
    // where another covers it are undefined.)
    std::vector<std::array<int, 3>> ScreenColours(Window window, int x, int y, int width, int height) const
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        if (XTranslateCoordinates(m_Display, window, Root(), x, y, &rootX, &rootY, &child) == 0) {
            return {};
        }
        return ShownColours(Root(), rootX, rootY, width, height);
    }
    void Resize(Window window, int width, int height) const
    {
        XResizeWindow(m_Display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(m_Display, False);
    }
    void Destroy(Window window) const
    {
        XDestroyWindow(m_Display, window);
        XSync(m_Display, False);
    }
    // Closes the connection of the client that made the window, as xkill
    // and a window manager's kill do.
    void KillClientOf(Window window) const
    {
        XKillClient(m_Display, window);
        XSync(m_Display, False);
    }
    // The window that holds the screen's window-manager selection: 0 while no
    // window manager runs.
    Window WindowManagerOwner() const { return XGetSelectionOwner(m_Display, XInternAtom(m_Display, "WM_S0", False)); }
    // Asks the window manager to iconify the window, as a minimise button does.
    void Iconify(Window window) const
    {
        XIconifyWindow(m_Display, window, DefaultScreen(m_Display));
        XSync(m_Display, False);
    }
    void Map(Window window) const
    {
        XMapWindow(m_Display, window);
        XSync(m_Display, False);
    }
    // Moves the pointer to the middle of the window, through the server as
    // a player does (its XTEST extension).
    void MovePointerInto(Window window) const
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_Display, window, &attributes);
        MovePointerInto(window, attributes.width / 2, attributes.height / 2);
    }
    // Moves the pointer to (x, y) in the window.
    void MovePointerInto(Window window, int x, int y) const
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_Display, window, Root(), x, y, &rootX, &rootY, &child);
        MovePointerTo(rootX, rootY);
    }
    // Moves the pointer to that place on the screen, as MovePointerInto does.
    void MovePointerTo(int x, int y) const
    {
        XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), x, y, CurrentTime);
        XSync(m_Display, False);
    }
    // Moves the pointer to (x, y) in the window and clicks there.
    void ClickAt(Window window, int x, int y) const
    {
        MovePointerInto(window, x, y);
        ClickHere();
    }
    // Moves the pointer to the middle of the window and clicks there.
    void Click(Window window) const
    {
        MovePointerInto(window);
        ClickHere();
    }
    // Presses and releases the first button where the pointer is.
    void ClickHere() const
    {
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XSync(m_Display, False);
    }
    // Gives the window the keyboard, as a window manager does for the window
    // a player picks.
    void Focus(Window window) const
    {
        XSetInputFocus(m_Display, window, RevertToPointerRoot, CurrentTime);
        XSync(m_Display, False);
    }
    // Types the keys, each pressed and let go, into whichever window the
    // server gives them to.
    void Type(std::vector<KeySym> const& keys) const
    {
        for (KeySym const key : keys) {
            Type(key);
        }
    }
    // Clicks in the middle of the window and types the key.
    void ClickAndType(Window window, KeySym key) const
    {
        Click(window);
        Type(key);
    }
    // Presses and releases the key that gives the symbol in the keyboard
    // layout this client read when it connected; false when none gives it.
    bool Type(KeySym key) const
    {
        KeyCode const code = XKeysymToKeycode(m_Display, key);
        if (code == 0) {
            return false;
        }
        XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
        XSync(m_Display, False);
        return true;
    }

private:
    static int IgnoreError(::Display*, XErrorEvent*) { return 0; }

    struct Tree {
        Window parent = 0;
        std::vector<Window> children;
    };
    // The window's parent and children, bottom first; none when it is gone.
    Tree TreeOf(Window window) const
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_Display, window, &root, &parent, &children, &count) == 0) {
            return {};
        }
        Tree tree{parent, std::vector<Window>(children, children + count)};
        if (children != nullptr) {
            XFree(children);
        }
        return tree;
    }

    // The window with that title, the window itself or one below it.
    Window TitledBelow(Window window, std::string const& title) const
    {
        if (TitleOf(window) == title) {
            return window;
        }
        for (Window const child : TreeOf(window).children) {
            if (Window const found = TitledBelow(child, title); found != 0) {
                return found;
            }
        }
        return 0;
    }

    // The window's title: its UTF-8 name where it has one (SDL's message
    // box sets only that), else its plain one.
    std::string TitleOf(Window window) const
    {
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(m_Display, window, XInternAtom(m_Display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(m_Display, "UTF8_STRING", False), &type, &format, &items, &after,
                               &bytes) == Success &&
            bytes != nullptr) {
            title.assign(reinterpret_cast<char const*>(bytes), items);
            XFree(bytes);
            return title;
        }
        char* name = nullptr;
        if (XFetchName(m_Display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    ::Display* m_Display;
};

// A connection to the display opened as the game's are, with a window made
// on it, that an outside client then closed (as xkill does): the next call
// on it finds the break. Null when the display could not be opened.
inline ::Display* KilledConnection(std::string const& display)
{
    ::Display* const connection = XOpenDisplay((":" + display).c_str());
    if (connection == nullptr) {
        return nullptr;
    }
    Window const window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 16, 16, 0, 0, 0);
    XSync(connection, False);
    OutsideClient(display).KillClientOf(window);
    return connection;
}

} // namespace ShellTest
