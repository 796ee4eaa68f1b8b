// The window's boxes on a virtual X server, with the real box program where
// the box itself is what is checked: it fits the screen, it is drawn on a
// server without core fonts and on a Wayland desktop without X11, and it
// ends with its game however the game ends; an error that ends a window game
// during play is shown in a box before the game ends; and a box reads as the
// line it echoes.
#include "ProcessHelpers.h"
#include "shell/alerts/AlertText.h"
#include "shell/alerts/Alerts.h"
#include "shell/cloud/CloudStore.h"
#include "support/DatabaseRows.h"
#include "support/TempDir.h"
#include "util/EscapedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "Compositor.h"
#include "VirtualDisplay.h"
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;
using ShellTest::WindowEnvironment;

std::string const Build = RUX_BINARY_DIR;

// Whether the process is gone (or a zombie nobody reaps).
bool ProcessEnded(pid_t pid)
{
    std::string const stat = ShellTest::FileBytes("/proc/" + std::to_string(pid) + "/stat");
    auto const close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0 || stat.compare(close + 1, 3, " X ") == 0;
}

// The live processes of the process group.
std::vector<pid_t> GroupMembers(pid_t group)
{
    std::vector<pid_t> members;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        pid_t const pid = static_cast<pid_t>(std::stoi(name));
        if (::getpgid(pid) == group && !ProcessEnded(pid)) {
            members.push_back(pid);
        }
    }
    return members;
}

class AlertWindowTest : public testing::Test {
protected:
    // A virtual screen of that size, the server started with the options;
    // false (the test failed) when none starts.
    bool StartDisplay(std::string const& screen, std::vector<std::string> const& options = {})
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            return false;
        }
        outside.reset(); // one at a time, the client before its server
        display.reset();
        display = std::make_unique<VirtualDisplay>(xvfb, screen, options);
        if (display->Display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        outside = std::make_unique<OutsideClient>(display->Display());
        return outside->IsOpen();
    }

    // The size of the mapped window with that title, once it is on screen.
    std::optional<std::pair<int, int>> WaitForWindow(std::string const& title)
    {
        std::optional<std::pair<int, int>> size;
        WaitFor(
            [&] {
                Window const window = outside->WindowTitled(title);
                size = window != 0 ? outside->MappedSize(window) : std::nullopt;
                return size.has_value();
            },
            std::chrono::seconds(60));
        return size;
    }

    // Runs the program in a window until it plays, then has another program
    // read the save file (the reader, until sqlite3_close) and another
    // machine's coins arrive, which the game merges and commits at once: the
    // save is refused, and the game stops with an error.
    std::unique_ptr<Child> PlayUntilASaveIsRefused(std::string const& program, ShellTest::OutputTo const& output,
                                                   sqlite3** reader)
    {
        std::string const shots = dir.File("shots");
        auto game = std::make_unique<Child>(
            std::vector<std::string>{program, "--bundle", Build + "/bundle", "--documents", Docs(), "--cloud-dir",
                                     dir.File("cloud"), "--size", "480x320", "--screenshot", shots + "@10"},
            WindowEnvironment(*display), output.Get());
        EXPECT_TRUE(game->Started());
        EXPECT_TRUE(WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 20)); }, std::chrono::seconds(60)))
            << "the game did not start playing";
        EXPECT_EQ(sqlite3_open((Docs() + "/persistent-data.db").c_str(), reader), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(*reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        App::CloudStore(dir.File("cloud")).SetString("tobo-stats/1101/coin-count", "7");
        return game;
    }

    std::string Docs() const { return dir.File("docs"); }

    // The game's box program, once it runs.
    static pid_t BoxOf(pid_t game)
    {
        for (pid_t const child : ShellTest::ChildrenOf(game)) {
            if (ShellTest::FileBytes("/proc/" + std::to_string(child) + "/cmdline").find("rux-alert") !=
                std::string::npos) {
                return child;
            }
        }
        return 0;
    }

    TestSupport::TempDir dir;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<OutsideClient> outside; // goes before its server
};

// The real program in bin, beside a stand-in box program that appends each
// box's message to the file boxes and is dismissed at once.
void GameWithStandInBoxes(fs::path const& bin, std::string const& boxes)
{
    fs::create_directories(bin);
    fs::copy_file(Build + "/src/rux", bin / "rux");
    fs::copy_file(Build + "/src/rux-sound-probe", bin / "rux-sound-probe");
    // $5 is the message, after --parent-pipe 3, the kind and the title.
    std::ofstream(bin / "rux-alert") << "#!/bin/sh\nprintf '%s\\n---\\n' \"$5\" >> '" << boxes << "'\nexit 0\n";
    fs::permissions(bin / "rux-alert", fs::perms::owner_all);
}

// The damaged-save message with a long documents folder, as a player's can be.
std::string const LongMessage =
    "The save file \"/home/a-player-with-a-long-name/.local/share/rux/persistent-data.db\" is damaged (database "
    "disk image is malformed). The game leaves it as it is: to start with fresh progress, move it out of "
    "\"/home/a-player-with-a-long-name/.local/share/rux\" (or start the game with another documents folder).";

// The real box program on the display, watching a pipe whose write end the
// test holds (closing it ends the box), its output in a file. Its PATH is
// an empty folder of the test's own: where SDL's box cannot be shown, SDL
// falls back on zenity, found on the PATH (a desktop's), whose box would
// take the place of the one the box program draws itself. More of its
// environment may be given.
class BoxProgram {
public:
    BoxProgram(VirtualDisplay const& display, std::vector<std::string> const& arguments, std::string const& output,
               std::vector<std::string> const& environment = {})
    {
        fs::path const emptyPath = fs::path(output).parent_path() / "empty-path";
        fs::create_directories(emptyPath);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        m_Watched = pipeEnds[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 3);
        std::vector<std::string> command{Build + "/src/rux-alert", "--parent-pipe", "3"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The entries given first: the C library takes the first of a name.
        std::vector<std::string> all = environment;
        std::vector<std::string> defaults = WindowEnvironment(display);
        defaults.push_back("PATH=" + emptyPath.string());
        for (std::string const& entry : defaults) {
            std::string const name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(all.begin(), all.end(), [&](std::string const& given) { return given.rfind(name, 0) == 0; })) {
                all.push_back(entry);
            }
        }
        m_Program = std::make_unique<Child>(command, all, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[0]);
    }
    ~BoxProgram() { Unwatch(); }
    BoxProgram(BoxProgram const&) = delete;
    BoxProgram& operator=(BoxProgram const&) = delete;

    bool Started() const { return m_Program && m_Program->Started(); }
    bool Running() const { return m_Program && m_Program->Running(); }
    // Closes the pipe: the box goes.
    void Unwatch()
    {
        if (m_Watched >= 0) {
            ::close(std::exchange(m_Watched, -1));
        }
    }
    int Wait() { return m_Program->Wait(std::chrono::seconds(60)); }

private:
    int m_Watched = -1;
    std::unique_ptr<Child> m_Program;
};

// SDL's X11 box draws each line of its message unbroken: unwrapped, this one
// is wider than a 1366-pixel screen (the box's font is 7 pixels wide here).
// So does the box the program draws itself where the X server has no core
// fonts for SDL's, within the room the program gives it (AlertRoom of the
// screen's usable area, the whole screen without a window manager).
TEST_F(AlertWindowTest, ABoxIsWrappedToFitTheScreen)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    struct Case {
        char const* screen;
        std::vector<std::string> options;
    };
    // A screen so narrow that the fewest columns a box holds are wider than
    // its room: the box drawn breaks them to the room.
    for (Case const& c : {Case{"1366x768", {}}, Case{"640x480", {}}, Case{"640x480", {"-fp", "built-ins"}},
                          Case{"200x480", {"-fp", "built-ins"}}}) {
        std::string const screen = std::string(c.screen) + (c.options.empty() ? "" : " without core fonts");
        ASSERT_TRUE(StartDisplay(c.screen, c.options));
        BoxProgram box(*display, {"error", "Error", LongMessage, "OK"}, dir.File("box.txt"));
        ASSERT_TRUE(box.Started());

        std::optional<std::pair<int, int>> const size = WaitForWindow("Error");
        box.Unwatch();
        ASSERT_TRUE(size) << screen << ": no box was shown: " << ShellTest::FileBytes(dir.File("box.txt"));
        int const screenWidth = std::stoi(c.screen);
        int const screenHeight = std::stoi(std::string(c.screen).substr(std::string(c.screen).find('x') + 1));
        EXPECT_LE(size->first, screenWidth) << screen;
        EXPECT_LE(size->second, screenHeight) << screen;
        if (!c.options.empty()) { // the box drawn: within the room the program gave it
            EXPECT_LE(size->first, App::AlertRoom(screenWidth)) << screen;
            EXPECT_LE(size->second, App::AlertRoom(screenHeight)) << screen;
        }
        EXPECT_NE(box.Wait(), -1) << screen << ": the box outlived its pipe";
    }
}

// The buttons in a row across the bottom of a box, left to right: each a
// span of pixels other than the box's ground (the colour given, or its top
// left corner's) on a row just above the lowest such pixel. None when the
// box cannot be read.
std::vector<std::pair<int, int>> ButtonSpans(std::vector<std::array<int, 3>> const& pixels, int width, int& row,
                                             std::optional<std::array<int, 3>> const& groundColour = std::nullopt)
{
    std::vector<std::pair<int, int>> spans;
    if (pixels.empty()) {
        return spans;
    }
    std::array<int, 3> const groundPixel = groundColour.value_or(pixels[0]);
    int const height = static_cast<int>(pixels.size()) / width;
    auto const ground = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)] == groundPixel; };
    int lowest = height - 1;
    while (lowest > 0 && std::all_of(pixels.begin() + lowest * width, pixels.begin() + (lowest + 1) * width,
                                     [&](std::array<int, 3> const& pixel) { return pixel == groundPixel; })) {
        --lowest;
    }
    row = lowest - 4;
    for (int x = 0; x < width && row > 0; ++x) {
        if (!ground(x, row) && (x == 0 || ground(x - 1, row))) {
            spans.push_back({x, x});
        }
        if (!ground(x, row)) {
            spans.back().second = x;
        }
    }
    return spans;
}

// Where a box is seen on the X display: the window that shows it, and the
// box's left, top, width and height in it.
struct SeenBox {
    Window window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The ground of the box the program draws.
std::array<int, 3> const DrawnGround{0xF0, 0xF0, 0xF0};

// The box the program draws, on a screen read whole from the X display's
// root: the rectangle of its ground's colour from the first such pixel, its
// top left corner, along its top row and down its left column (its margins
// are ground). A compositor shown on the display draws it among its own
// pixels, its pointer too, which may hold the same colour elsewhere. None
// when it is not there.
std::optional<SeenBox> DrawnBoxOnTheScreen(OutsideClient const& outside, int width, int height)
{
    auto const pixels = outside.ShownColours(outside.Root(), 0, 0, width, height);
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    auto const ground = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] ==
               DrawnGround;
    };
    auto const first = std::find(pixels.begin(), pixels.end(), DrawnGround);
    if (first == pixels.end()) {
        return std::nullopt;
    }
    int const left = static_cast<int>(first - pixels.begin()) % width;
    int const top = static_cast<int>(first - pixels.begin()) / width;
    int right = left;
    while (right + 1 < width && ground(right + 1, top)) {
        ++right;
    }
    int bottom = top;
    while (bottom + 1 < height && ground(left, bottom + 1)) {
        ++bottom;
    }
    return SeenBox{outside.Root(), left, top, right - left + 1, bottom - top + 1};
}

// The box seen on the screen, as seen in the top-level window that shows it
// (a compositor's); none when no window does.
std::optional<SeenBox> InItsTopWindow(std::string const& display, SeenBox box)
{
    ::Display* const connection = XOpenDisplay((":" + display).c_str());
    if (connection == nullptr) {
        return std::nullopt;
    }
    Window const root = DefaultRootWindow(connection);
    Window child = 0;
    Window none = 0;
    int x = 0;
    int y = 0;
    bool const found = XTranslateCoordinates(connection, root, root, box.x, box.y, &x, &y, &child) != 0 &&
                       child != 0 &&
                       XTranslateCoordinates(connection, root, child, box.x, box.y, &x, &y, &none) != 0;
    XCloseDisplay(connection);
    if (!found) {
        return std::nullopt;
    }
    return SeenBox{child, x, y, box.width, box.height};
}

// Where SDL has no box to show, the box program draws a box of its own, its
// words drawn, which Enter answers with the return key's button ("Yes"), Esc
// with the escape key's ("No"), and a click with the button clicked: on an X
// server without core fonts for SDL's box, and on a Wayland desktop without
// X11 (weston with a seat, no DISPLAY), where SDL's box is zenity's alone
// (that box never showed, and waited for good); neither desktop has zenity
// (BoxProgram).
TEST_F(AlertWindowTest, WhereSdlHasNoBoxTheBoxIsDrawnAndAnsweredByKeysAndTheMouse)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    struct Case {
        char const* name;
        std::function<void(SeenBox const& box, std::vector<std::pair<int, int>> const& buttons, int row)> answer;
        int status;
        // Tried on X only: weston shown on Xvfb now and then hears nothing of
        // the X pointer (its own stays where it was), though it hears the
        // keys. The box takes a click alike on both, as one of SDL's events.
        bool byMouse = false;
    };
    auto const typing = [this](KeySym key) {
        return [this, key](SeenBox const& box, std::vector<std::pair<int, int>> const&, int) {
            // The pointer just off the box: a compositor draws it among
            // the box's pixels.
            outside->MovePointerInto(box.window, box.x + box.width + 2, box.y + box.height + 2);
            outside->Focus(box.window);
            outside->Type(key);
        };
    };
    auto const clicking = [this](std::size_t button) {
        return [this, button](SeenBox const& box, std::vector<std::pair<int, int>> const& buttons, int row) {
            outside->ClickAt(box.window, box.x + (buttons.at(button).first + buttons.at(button).second) / 2,
                             box.y + row);
        };
    };
    Case const cases[] = {
        {"Enter", typing(XK_Return), 1},
        {"Esc", typing(XK_Escape), 0},
        {"a click on No", clicking(0), 0, true},
        {"a click on Yes", clicking(1), 1, true},
    };
    for (bool const wayland : {false, true}) {
        if (wayland && ShellTest::FindProgram("weston").empty()) {
            GTEST_SKIP() << "weston is not installed (Debian package weston, installed by tools/install-deps.sh)";
        }
        // Each desktop's own X server: the compositor is shown on the second.
        ASSERT_TRUE(StartDisplay("1024x768", wayland ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"-fp", "built-ins"}));
        std::unique_ptr<ShellTest::Compositor> const weston =
            wayland ? std::make_unique<ShellTest::Compositor>(ShellTest::CompositorKind::WestonOnXDisplay,
                                                              ":" + display->Display())
                    : nullptr;
        ASSERT_TRUE(!weston || !weston->WhyNotRunning()) << *weston->WhyNotRunning();
        std::vector<std::string> const environment =
            weston ? weston->WaylandEnvironment() : std::vector<std::string>{};
        // The box as the X display shows it: its own window, or among the compositor's pixels.
        auto const seen = [&]() -> std::optional<SeenBox> {
            if (wayland) {
                // In weston's window, given the keyboard as a window manager would.
                std::optional<SeenBox> const box = DrawnBoxOnTheScreen(*outside, 1024, 768);
                return box ? InItsTopWindow(display->Display(), *box) : std::nullopt;
            }
            Window const window = outside->WindowTitled("Reset");
            std::optional<std::pair<int, int>> const size = window != 0 ? outside->MappedSize(window) : std::nullopt;
            return size ? std::optional<SeenBox>(SeenBox{window, 0, 0, size->first, size->second}) : std::nullopt;
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wayland ? " on a Wayland desktop" : " on an X server"));
            if (wayland && c.byMouse) {
                continue;
            }
            std::string const said = dir.File("box.txt");
            BoxProgram box(*display, {"information", "Reset", "Erase all progress and settings?", "No", "Yes"}, said,
                           environment);
            ASSERT_TRUE(box.Started());
            // Drawn: the words in ink above two buttons.
            std::optional<SeenBox> shown;
            std::vector<std::pair<int, int>> buttons;
            int row = 0;
            bool const drawn = WaitFor(
                [&] {
                    shown = seen();
                    if (!shown) {
                        return false;
                    }
                    auto const pixels = outside->ShownColours(shown->window, shown->x, shown->y, shown->width,
                                                              shown->height);
                    buttons = ButtonSpans(pixels, shown->width, row, DrawnGround);
                    if (buttons.size() != 2 || row < 20) {
                        return false;
                    }
                    auto const aboveButtons = pixels.begin() + (row - 20) * shown->width;
                    return std::count_if(pixels.begin(), aboveButtons, [](std::array<int, 3> const& pixel) {
                               return pixel[0] + pixel[1] + pixel[2] < 150;
                           }) > 50;
                },
                std::chrono::seconds(60));
            ASSERT_TRUE(drawn) << buttons.size() << " buttons; the box program said: " << ShellTest::FileBytes(said);
            c.answer(*shown, buttons, row);
            EXPECT_EQ(box.Wait(), c.status) << ShellTest::FileBytes(said);
            // The next box is found only once this one is gone from the screen.
            EXPECT_TRUE(WaitFor([&] { return !seen(); }, std::chrono::seconds(60))) << "the box stayed on screen";
        }
    }
}

// On a Wayland desktop without X11 and zenity, a box whose picture cannot be
// drawn (no OpenGL driver for SDL's renderer, or the renderer switched off)
// is not shown: its program ends by itself, and the game's line says so
// and that the box was answered No, its cancel button, as the game takes
// it: a RESET prompt erases nothing.
TEST_F(AlertWindowTest, AWaylandBoxThatCannotBeDrawnIsSaidAndAnsweredNo)
{
#ifdef RUX_SANITIZED
    // SDL 2.26's Wayland driver keeps what libdbus hands it where the box
    // fails, and LeakSanitizer would end the box program for SDL's leak.
    GTEST_SKIP() << "a box that fails on Wayland ends with SDL's own leaks, which LeakSanitizer reports";
#endif
    if (ShellTest::FindProgram("Xvfb").empty() || ShellTest::FindProgram("weston").empty()) {
        GTEST_SKIP() << "Xvfb or weston is not installed (Debian packages xvfb and weston, installed by "
                        "tools/install-deps.sh)";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    ShellTest::Compositor const weston(ShellTest::CompositorKind::WestonOnXDisplay, ":" + display->Display());
    ASSERT_FALSE(weston.WhyNotRunning()) << *weston.WhyNotRunning();
    fs::create_directories(dir.Path() / "empty-path");
    for (std::string const& variable : {"__EGL_VENDOR_LIBRARY_FILENAMES=" + dir.File("no-driver.json"),
                                        std::string("SDL_FRAMEBUFFER_ACCELERATION=0")}) {
        SCOPED_TRACE(variable);
        std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", variable, "PATH=" + dir.File("empty-path")};
        for (std::string const& entry : weston.WaylandEnvironment()) {
            if (entry.rfind("DISPLAY=", 0) != 0) {
                command.push_back(entry);
            }
        }
        command.push_back(Build + "/src/rux-alert");
        // Outlives the presenter, which answers a box still open as it ends.
        std::optional<bool> answer;
        App::SDLAlertPresenter alerts(command);
        testing::internal::CaptureStdout();
        alerts.AskYesNo("Reset", "Erase all progress and settings?", [&](bool yes) { answer = yes; });
        bool const answered = WaitFor(
            [&] {
                alerts.Poll();
                return answer.has_value();
            },
            std::chrono::seconds(60));
        // Taken before any failure is told, which would go into it unseen.
        std::string const printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(answered) << "the box program is still running:\n" << printed;
        EXPECT_EQ(answer, false);
        EXPECT_THAT(printed, testing::MatchesRegex("An alert could not be shown \\(answered No\\): Reset: Erase all "
                                                   "progress and settings\\?: SDL's box: [^\n]*; the box of its own: "
                                                   "[^\n]+\n"));
    }
}

// Where the window lies on the screen: its left, top, width and height;
// none when it is not shown. Read through a connection of its own, closed
// at once: Xlib ends a program whose connection breaks with the server.
std::optional<std::array<int, 4>> PlaceOf(std::string const& display, Window window)
{
    ::Display* const connection = XOpenDisplay((":" + display).c_str());
    if (connection == nullptr) {
        return std::nullopt;
    }
    std::optional<std::array<int, 4>> place;
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(connection, window, &attributes) != 0 && attributes.map_state == IsViewable &&
        XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child) != 0) {
        place = std::array<int, 4>{x, y, attributes.width, attributes.height};
    }
    XCloseDisplay(connection);
    return place;
}

// The dark pixels (the text's ink) of a box that lie within `strip` pixels
// of its edges.
long InkNearTheEdges(std::vector<std::array<int, 3>> const& pixels, int width, int strip)
{
    int const height = static_cast<int>(pixels.size()) / std::max(width, 1);
    long ink = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<int, 3> const& pixel = pixels[static_cast<std::size_t>(y * width + x)];
            bool const nearAnEdge = x < strip || y < strip || x >= width - strip || y >= height - strip;
            ink += nearAnEdge && pixel[0] + pixel[1] + pixel[2] < 150 ? 1 : 0;
        }
    }
    return ink;
}

// A text far taller than a 1280x800 screen, on a server with core fonts
// (SDL's box) and on one without (the box the program draws): the box is cut
// to lie wholly on the screen, its two buttons drawn, and Esc answers it.
// The box drawn lies within the room the program gave it (AlertRoom of the
// screen's usable area, the whole screen without a window manager), its
// text a margin clear of its edges.
TEST_F(AlertWindowTest, ABoxOfATextTallerThanTheScreenLiesWhollyOnItAndAnswersEsc)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    auto const lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i > 0 ? "\n" : "") + std::string("Line ") + std::to_string(i) + " of the text";
        }
        return text;
    };
    struct Text {
        char const* name;
        std::string text;
    };
    Text const texts[] = {{"300 lines", lines(300)}, {"2000 lines", lines(2000)}, {"a word of 100 kB", std::string(100000, 'w')}};
    for (bool const coreFonts : {false, true}) {
        ASSERT_TRUE(StartDisplay("1280x800", coreFonts ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"-fp", "built-ins"}));
        for (Text const& text : texts) {
            SCOPED_TRACE(std::string(text.name) + (coreFonts ? ", SDL's box" : ", the box drawn"));
            std::string const said = dir.File("box.txt");
            BoxProgram box(*display, {"error", "Tall", text.text, "No", "Yes"}, said);
            ASSERT_TRUE(box.Started());
            std::optional<std::pair<int, int>> const size = WaitForWindow("Tall");
            ASSERT_TRUE(size) << "no box was shown: " << ShellTest::FileBytes(said);
            Window const window = outside->WindowTitled("Tall");
            std::optional<std::array<int, 4>> const place = PlaceOf(display->Display(), window);
            ASSERT_TRUE(place);
            auto const [x, y, width, height] = *place;
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + width, 1280) << x << "+" << width;
            EXPECT_LE(y + height, 800) << y << "+" << height;
            std::vector<std::pair<int, int>> buttons;
            std::vector<std::array<int, 3>> pixels;
            int row = 0;
            EXPECT_TRUE(WaitFor(
                [&, boxWidth = width, boxHeight = height] {
                    pixels = outside->ShownColours(window, 0, 0, boxWidth, boxHeight);
                    buttons = ButtonSpans(pixels, boxWidth, row);
                    return buttons.size() == 2;
                },
                std::chrono::seconds(60)))
                << buttons.size() << " buttons";
            if (!coreFonts) {
                EXPECT_LE(width, App::AlertRoom(1280));
                EXPECT_LE(height, App::AlertRoom(800));
                EXPECT_EQ(InkNearTheEdges(pixels, width, 8), 0);
            }
            outside->Focus(window);
            outside->Type(XK_Escape);
            EXPECT_EQ(box.Wait(), 0) << ShellTest::FileBytes(said);
        }
    }
}

// SDL's start connects to the session bus and, where no address is set,
// runs `dbus-launch --autolaunch` and waits for it: a bus that never answers
// (one the environment names, here a socket of the test's own), or a
// launcher that never ends (a stand-in found on the PATH, where Debian's
// /usr/bin/dbus-launch is not installed), would hold the box program in its
// start, and an X server that ends meanwhile would leave it waiting. The box
// program's start reaches no bus: the server ends, and the program ends with
// it.
TEST_F(AlertWindowTest, TheBoxProgramsStartWaitsOnNoSessionBus)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    // A bus that takes connections and never answers.
    std::string const socketPath = dir.File("bus");
    int const bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bus, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(bus, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(bus, 8), 0);
    auto const busReached = [bus] {
        pollfd waiting{bus, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    };
    // A launcher that says it ran and never ends.
    fs::path const launcherPath = dir.Path() / "launcher";
    fs::create_directories(launcherPath);
    std::string const launched = dir.File("launched");
    std::ofstream(launcherPath / "dbus-launch") << "#!/bin/sh\n: > '" << launched << "'\nexec sleep 600\n";
    fs::permissions(launcherPath / "dbus-launch", fs::perms::owner_all);
    struct Case {
        char const* name;
        std::vector<std::string> environment;
        std::function<bool()> reached;
    };
    Case const cases[] = {
        {"a bus that never answers", {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socketPath}, busReached},
        {"no bus, a launcher that never ends",
         {"DBUS_SESSION_BUS_ADDRESS=", "PATH=" + launcherPath.string()},
         [&] { return fs::exists(launched); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartDisplay("1024x768"));
        std::vector<std::string> environment = c.environment;
        environment.push_back("XDG_RUNTIME_DIR=" + dir.File("runtime")); // no bus of the user's there
        std::string const said = dir.File("box.txt");
        BoxProgram box(*display, {"error", "Started", "Shown.", "OK"}, said, environment);
        ASSERT_TRUE(box.Started());
        // The box is shown, or its start waits on the bus.
        EXPECT_TRUE(WaitFor([&] { return outside->WindowTitled("Started") != 0 || c.reached() || !box.Running(); },
                            std::chrono::seconds(60)));
        outside.reset();
        display->End();
        EXPECT_NE(box.Wait(), -1) << "the box program outlived its display";
        EXPECT_FALSE(c.reached()) << "the box program's start reached the bus";
    }
    ::close(bus);
}

// What the box program says of its own goes out written out as the game's
// lines are: an argument it cannot take stays one line that reads as what it
// was given. Run by the game, it says it raw to the game, which writes it
// out in its line, once: a backslash in SDL's reason (from the name of a
// video driver there is none of) comes out doubled, not twice doubled.
TEST_F(AlertWindowTest, TheBoxProgramWritesOutWhatItEchoes)
{
    fs::create_directories(dir.Path() / "empty-path");
    // Outlives the presenter, which answers a box still open as it ends.
    std::optional<bool> answer;
    App::SDLAlertPresenter alerts({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=", "SDL_VIDEODRIVER=a\\b",
                                   "PATH=" + dir.File("empty-path"), Build + "/src/rux-alert"});
    testing::internal::CaptureStdout();
    alerts.ShowError("Broken", [&](bool yes) { answer = yes; });
    bool const answered = WaitFor(
        [&] {
            alerts.Poll();
            return answer.has_value();
        },
        std::chrono::seconds(60));
    // Taken before any failure is told, which would go into it unseen.
    std::string const printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered) << printed;
    EXPECT_THAT(printed, testing::HasSubstr("; the box of its own: its window cannot be made: a\\\\b not available\n"));

    std::string const said = dir.File("said.txt");
    ShellTest::OutputTo const toFile(said, ShellTest::WithErrors{});
    Child box({Build + "/src/rux-alert", "--parent-pipe", "3\n\x1b]0;x\x07\\", "error", "Error", "Broken", "OK"}, {},
              toFile.Get());
    ASSERT_TRUE(box.Started());
    EXPECT_EQ(box.Wait(std::chrono::seconds(60)), 2);
    EXPECT_EQ(ShellTest::FileBytes(said),
              "rux-alert: --parent-pipe needs a descriptor, not \"3\\x0a\\x1b]0;x\\x07\\\\\"\n");
}

// The game is killed with its error's box open: the box program, and the
// child SDL forked to draw the box, go with it.
TEST_F(AlertWindowTest, ABoxEndsWithItsGameHoweverTheGameEnds)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    // A game folder without a project: the game shows its error in a box.
    fs::create_directories(dir.Path() / "bundle");
    Child game({Build + "/src/rux", "--bundle", dir.File("bundle"), "--documents", dir.File("docs"), "--size",
                "480x320"},
               WindowEnvironment(*display), ShellTest::OutputTo("/dev/null").Get());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitForWindow("Error")) << "the error's box was not shown";
    pid_t const box = BoxOf(game.Pid());
    ASSERT_GT(box, 0) << "the game has no box program";
    std::vector<pid_t> const members = GroupMembers(box);
    ASSERT_FALSE(members.empty());

    game.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    bool const gone = WaitFor([&] { return std::all_of(members.begin(), members.end(), ProcessEnded); },
                              std::chrono::seconds(60));
    EXPECT_TRUE(gone) << "the box outlived its game";
    EXPECT_EQ(outside->WindowTitled("Error"), 0u) << "the box is still on screen";
    ::kill(-box, SIGKILL); // never left behind by a failing run
}

// Another program reads the save file while the game plays, so the game's
// next save (the cloud's values it merges) is refused: the game stops, and in
// a window its error is shown in a box before it ends, with what became of
// the progress. The real game runs beside a stand-in box program that notes
// each box's message and is dismissed at once.
TEST_F(AlertWindowTest, AnErrorThatEndsAWindowGameDuringPlayIsShownInABoxFirst)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(Build + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    fs::path const bin = dir.Path() / "bin";
    std::string const boxes = dir.File("boxes.txt");
    GameWithStandInBoxes(bin, boxes);
    std::string const docs = Docs();
    std::string const output = dir.File("output.txt");
    sqlite3* reader = nullptr;
    std::unique_ptr<Child> const game =
        PlayUntilASaveIsRefused((bin / "rux").string(), ShellTest::OutputTo(output), &reader);
    int const status = game->Wait(std::chrono::seconds(120));
    sqlite3_close(reader);

    EXPECT_EQ(status, 1);
    std::string const printed = ShellTest::FileBytes(output);
    std::string const shown = ShellTest::FileBytes(boxes);
    EXPECT_THAT(shown, testing::HasSubstr("The game stopped after an error while running: Another game is using \"" +
                                          docs + "\""))
        << printed;
    EXPECT_THAT(shown, testing::HasSubstr("Progress not kept: ")) << "what became of the progress";
    EXPECT_THAT(ShellTest::LastLine(printed), testing::StartsWith("Window run of ")) << printed;
    // The terminal has it once, as it happened: the box does not print it again.
    std::string const cause = "Another game is using";
    std::size_t const first = printed.find(cause);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(cause, first + 1), std::string::npos) << "printed twice:\n" << printed;
}

// A game folder whose name holds a newline and a right-to-left mark, its
// fonts damaged: the box that says so reads as the line that says it, the
// name written out in both (the newline splits neither, the mark garbles
// neither), and a backslash in it doubled.
TEST_F(AlertWindowTest, AnErrorsBoxEchoesTheFolderItNamesAsItsLineDoes)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(Build + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    fs::path const bin = dir.Path() / "bin";
    std::string const boxes = dir.File("boxes.txt");
    GameWithStandInBoxes(bin, boxes);
    fs::path const bundle = fs::canonical(dir.Path()) / "game-a\nb\xe2\x80\x8f\\x0a";
    fs::copy(Build + "/bundle", bundle, fs::copy_options::recursive);
    for (auto const& font : fs::directory_iterator(bundle / "Media/Font")) {
        fs::resize_file(font.path(), fs::file_size(font.path()) / 3);
    }
    std::string const output = dir.File("output.txt");
    Child game({(bin / "rux").string(), "--bundle", bundle.string(), "--documents", Docs(), "--size", "480x320"},
               WindowEnvironment(*display), ShellTest::OutputTo(output).Get());
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1);
    std::string const printed = ShellTest::FileBytes(output);
    std::string const start = "Error: The game's data could not be loaded. Font \"";
    std::size_t const at = printed.find(start);
    ASSERT_NE(at, std::string::npos) << printed;
    std::string const line = printed.substr(at, printed.find('\n', at) - at);
    EXPECT_EQ(ShellTest::FileBytes(boxes), line.substr(std::string("Error: ").size()) + "\n---\n");
    EXPECT_THAT(line, testing::StartsWith(start + ZUtil::WrittenOut(bundle.string()) + "/Media/Font/"));
}

// A save is refused (another program reads the save file), and the real box
// shows the error that ends the game; then the X server ends. The game ends
// on the display's loss with its closing line as the run's last line: the
// box, which loses its display too, says nothing, before or after, and goes
// with the game.
TEST_F(AlertWindowTest, TheDisplaysLossWithAnErrorsBoxOpenLeavesTheClosingLineLast)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(Build + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    std::string const output = dir.File("output.txt");
    sqlite3* reader = nullptr;
    std::unique_ptr<Child> const game =
        PlayUntilASaveIsRefused(Build + "/src/rux", ShellTest::OutputTo(output, ShellTest::WithErrors{}), &reader);
    bool const shown = WaitForWindow("Error").has_value();
    sqlite3_close(reader);
    ASSERT_TRUE(shown) << "the error's box was not shown:\n" << ShellTest::FileBytes(output);
    pid_t const box = BoxOf(game->Pid());
    ASSERT_GT(box, 0) << "the game has no box program";
    std::vector<pid_t> const members = GroupMembers(box);

    outside.reset(); // a client of this process would end it with the server
    display->End();
    int const status = game->Wait(std::chrono::seconds(120));
    // Whatever the box had to say is written by the time it is gone.
    bool const boxGone = WaitFor([&] { return std::all_of(members.begin(), members.end(), ProcessEnded); },
                                 std::chrono::seconds(60));
    ::kill(-box, SIGKILL); // never left behind by a failing run
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_TRUE(boxGone) << "the box outlived its game";
    EXPECT_EQ(status, 3) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 3);")))
        << printed;
    EXPECT_THAT(printed, testing::Not(testing::HasSubstr("X connection"))) << printed;
    EXPECT_THAT(printed, testing::Not(testing::HasSubstr("An alert could not be shown"))) << printed;
    EXPECT_THAT(
        TestSupport::Rows(Docs() + "/persistent-data.db", "SELECT integrity_check, '' FROM pragma_integrity_check;"),
        testing::ElementsAre("ok:"));
}

// A window game whose display no X server answers on (SDL held to X11)
// has nowhere to show a box: the run is refused with its message printed
// and exit status 2, and no box program is started.
TEST_F(AlertWindowTest, AWindowGameWithNoDisplayToReachOpensNoBox)
{
    fs::path const bin = dir.Path() / "bin";
    std::string const boxes = dir.File("boxes.txt");
    GameWithStandInBoxes(bin, boxes);
    std::vector<std::string> environment = WindowEnvironment(":64999");
    environment.push_back("SDL_VIDEODRIVER=x11");
    std::string const output = dir.File("output.txt");
    Child game({(bin / "rux").string(), "--bundle", Build + "/bundle", "--documents", dir.File("docs")}, environment,
               ShellTest::OutputTo(output, ShellTest::WithErrors{}).Get());
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 2);
    EXPECT_THAT(ShellTest::FileBytes(output), testing::HasSubstr("rux: no window can be opened on the display :64999"));
    EXPECT_FALSE(fs::exists(boxes)) << ShellTest::FileBytes(boxes);
}

// The program as a desktop's menu starts it, with no options, copied
// into `root`/src beside the real box program: its game folder, the one it
// finds from its own folder (`root`/bundle), is missing.
std::string MenuStartedGameWithoutItsData(fs::path const& root)
{
    fs::create_directories(root / "src");
    fs::copy_file(Build + "/src/rux", root / "src/rux");
    fs::create_symlink(Build + "/src/rux-alert", root / "src/rux-alert");
    return (root / "src/rux").string();
}

// The title and the message of a box its program shows, from its arguments
// (after --parent-pipe 3 and the box's kind).
std::pair<std::string, std::string> TitleAndMessageOf(pid_t box)
{
    std::vector<std::string> arguments;
    std::string const line = ShellTest::FileBytes("/proc/" + std::to_string(box) + "/cmdline");
    for (std::size_t at = 0; at < line.size(); at = line.find('\0', at) + 1) {
        arguments.push_back(line.substr(at, line.find('\0', at) - at));
    }
    return arguments.size() >= 6 ? std::pair{arguments[4], arguments[5]} : std::pair<std::string, std::string>{};
}

} // namespace

// Started from a desktop's menu, a game's output goes nowhere: one that
// cannot start for its data says why in a box, and ends once the box is
// dismissed, with the exit status it has anyway. Its data missing (the
// folder it looks in gone) is said under the game's name, naming where it
// looked and what brings the data back; a game folder that holds no game,
// or a damaged project, is the game's error.
TEST_F(AlertWindowTest, AGameThatCannotStartForItsDataSaysWhyInABox)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(Build + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    fs::path const menu = dir.Path() / "menu";
    std::string const missing = "The game's data is missing: it was looked for in \"" + (menu / "bundle").string() +
                                "\", which does not exist.\n\nBuilding the sample game brings it back (bash "
                                "tools/run.sh builds it and starts the game).";
    struct Case {
        char const* name;
        std::function<std::vector<std::string>(fs::path const& bundle)> make; // the command
        char const* title;
        std::string message; // empty: not checked
        int status;
    };
    Case const cases[] = {
        {"its data missing",
         [&](fs::path const&) { return std::vector<std::string>{MenuStartedGameWithoutItsData(menu)}; }, "Rux",
         missing, 2},
        {"an empty game folder",
         [](fs::path const& bundle) {
             fs::create_directories(bundle);
             return std::vector<std::string>{Build + "/src/rux", "--bundle", bundle.string()};
         },
         "Error", "", 1},
        {"a damaged project",
         [](fs::path const& bundle) {
             fs::copy(Build + "/bundle", bundle, fs::copy_options::recursive);
             fs::resize_file(bundle / "Media/project.pgame", fs::file_size(bundle / "Media/project.pgame") / 3);
             return std::vector<std::string>{Build + "/src/rux", "--bundle", bundle.string()};
         },
         "Error", "", 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = c.make(dir.Path() / c.name);
        command.insert(command.end(), {"--documents", Docs(), "--size", "480x320"});
        ShellTest::OutputTo const nowhere("/dev/null", ShellTest::WithErrors{});
        Child game(command, WindowEnvironment(*display), nowhere.Get());
        ASSERT_TRUE(game.Started());
        Window box = 0;
        pid_t boxProgram = 0;
        bool const shown = WaitFor(
            [&] {
                box = outside->WindowTitled(c.title);
                boxProgram = BoxOf(game.Pid());
                return box != 0 && outside->MappedSize(box) && boxProgram > 0;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(shown) << "no box was shown";
        auto const [title, message] = TitleAndMessageOf(boxProgram);
        EXPECT_EQ(title, c.title);
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
        outside->Focus(box); // the game's window may hold the keyboard: no window manager here gives it to the box
        outside->ClickAndType(box, XK_Return);
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), c.status);
        EXPECT_EQ(outside->WindowTitled(c.title), 0u) << "the box is still on screen";
    }
}

// A quit signal that came as the program started (before its main) quits a
// window run whose game folder is refused at once: its line is printed, and
// no box is even started. The program runs with no box program beside it,
// so that a box started would say in a line of its own that it could not be
// shown.
TEST_F(AlertWindowTest, AQuitSignalAsTheGameFolderIsRefusedOpensNoBox)
{
    if (ShellTest::FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(StartDisplay("1024x768"));
    fs::path const menu = dir.Path() / "menu";
    std::string const program = MenuStartedGameWithoutItsData(menu);
    fs::remove(menu / "src/rux-alert");
    std::string const output = dir.File("output.txt");
    Child game({RUX_EXEC_WITH_SIGNAL_PENDING, std::to_string(SIGTERM), program, "--documents", Docs()},
               WindowEnvironment(*display), ShellTest::OutputTo(output, ShellTest::WithErrors{}).Get());
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 2);
    EXPECT_EQ(ShellTest::FileBytes(output), "rux: the game's data is missing: it was looked for in \"" +
                                                (menu / "bundle").string() +
                                                "\", which does not exist; building the sample game brings it back "
                                                "(bash tools/run.sh builds it and starts the game)\n");
    EXPECT_FALSE(fs::exists(Docs())) << "a refused run writes nothing";
}
