// The game's connections to its display broken from outside, under a real
// SDL window with an OpenGL ES context on a virtual X server: wherever the
// break is met, the process ends in place with the display-lost lines and
// status 3, and a crash with no break behind it stays a crash.
#include "shell/window/SDLGLView.h"
#include "shell/window/WindowVideo.h"
#include "shell/window/x11/X11CrashCheck.h"
#include "shell/window/x11/X11WindowWatch.h"
#include "util/Log.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"
#include <SDL_syswm.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The display-lost line of a run not launched yet, as the ending writes it.
std::string const LostLine = "The connection to the display .* was lost .*: the game does not start\\.";
// Its end, saying what found the loss: Xlib (a regular expression), the
// watch of the connection.
std::string const FoundByXlib = " Found by Xlib's I/O error on the connection\\.";
std::string const FoundByTheWatch = ". Found by the hang-up watch: the connection hung up.\n";

// In a child process: the ending's lines go to standard error, where the
// death test reads them, and an alarm ends a call that never returns.
void InChild(std::string const& display)
{
    ::alarm(120);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::setenv("DISPLAY", display.c_str(), 1);
    App::PrepareDisplayLossEnding("bundle", "docs", "");
}

// A connection of the game's to Xvfb breaking; skipped without Xvfb.
class X11BreakTest : public testing::Test {
protected:
    void SetUp() override { Start(ShellTest::Reached::Locally); }

    void Start(ShellTest::Reached reached)
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        m_Display.reset();
        // Not reset as each child, its last client, leaves: a connection
        // made meanwhile (the next child's) may be refused.
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb, "1024x768", std::vector<std::string>{"-noreset"},
                                                                reached);
        ASSERT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
    }

    ShellTest::VirtualDisplay& Server() const { return *m_Display; }
    std::string const& Number() const { return m_Display->Display(); }
    std::string Name() const { return ":" + Number(); }

    // In the child: SDL's video started as a run starts it, its handlers
    // installed and its X connections noted (exit status 4 when it fails).
    static void StartVideo()
    {
        try {
            new App::WindowVideo; // for the child's life
        } catch (std::exception const&) {
            std::_Exit(4);
        }
    }

    // In the child: a window of the game's on the display (exit status 4
    // or 5 when SDL or the window fails), watched as a run watches its own.
    static SDL_Window* WatchedWindow(Uint32 flags)
    {
        StartVideo();
        App::SDLGLView::SetContextAttributes();
        SDL_Window* const window = SDL_CreateWindow("Rux", 0, 0, 480, 320, flags);
        if (window == nullptr) {
            std::_Exit(5);
        }
        App::WatchX11Window(window);
        return window;
    }

    // In the child: a connection of the game's to the display, its handlers
    // installed, that an outside client closed (exit status 4 when it could
    // not be opened).
    ::Display* KilledGameConnection() const
    {
        InChild(Name());
        App::InstallX11ErrorHandler();
        ::Display* game = nullptr;
        App::NoteX11ConnectionsMadeBy([&] { game = ShellTest::KilledConnection(Number()); });
        if (game == nullptr) {
            std::_Exit(4);
        }
        return game;
    }

    // How a child process ended: its wait status (-1 when it was still
    // running a minute after the step, far beyond any load) and what it
    // printed.
    struct Ended {
        int status = -1;
        std::string printed;
    };

    // Runs body in a child process. The body calls the step it is handed
    // where something must happen from outside: outside then runs in this
    // process, handed the child's pid, and the child goes on.
    static Ended RunWithAStepOutside(std::function<void(std::function<void()> const&)> const& body,
                                     std::function<void(pid_t)> const& outside)
    {
        Ended ended;
        std::FILE* const output = std::tmpfile();
        // The child says it is ready, and is told to go on, through a
        // socket pair: telling a child that has ended raises no SIGPIPE.
        int ends[2];
        if (output == nullptr || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "no file or socket pair for the child";
            return ended;
        }
        pid_t const child = ::fork();
        if (child == 0) {
            ::alarm(120);
            ::dup2(::fileno(output), STDOUT_FILENO);
            ::dup2(::fileno(output), STDERR_FILENO);
            ::close(ends[0]);
            body([&] {
                char byte = 1;
                if (::send(ends[1], &byte, 1, MSG_NOSIGNAL) != 1) {
                    std::_Exit(9);
                }
                ssize_t got = -1;
                while ((got = ::recv(ends[1], &byte, 1, 0)) < 0 && errno == EINTR) {
                }
                if (got != 1) {
                    std::_Exit(9);
                }
            });
            std::_Exit(6);
        }
        ::close(ends[1]);
        char byte = 0;
        if (child > 0 && ::recv(ends[0], &byte, 1, 0) == 1) {
            outside(child);
            [[maybe_unused]] ssize_t const sent = ::send(ends[0], &byte, 1, MSG_NOSIGNAL);
        }
        ::close(ends[0]);
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child > 0 && ::waitpid(child, &ended.status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                ended.status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::rewind(output);
        char buffer[4096];
        for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
            ended.printed.append(buffer, got);
        }
        std::fclose(output);
        return ended;
    }

private:
    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

bool ExitedWith(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

// A crash handed on: the process ended by its signal, or by a sanitizer's
// report of it (status 1), never with the display-lost status nor going on
// (the children's own statuses, 4 and over).
bool EndedAsACrash(int status)
{
    return status != -1 && (WIFSIGNALED(status) || ExitedWith(status, 1));
}

// Xlib meets the break in whichever call reads or writes the connection
// next: a round trip, the modifier map SDL asks for on a focus change, the
// events SDL reads after the window's swaps. Each ends the process there,
// saying so; none returns into Xlib or reads a reply cut short. (Swaps
// after the break, which Mesa's software swap may spin in for seconds, do
// not hold the process: the watch of the window's hang-up ends it.)
TEST_F(X11BreakTest, ABreakMetByAnyCallEndsTheProcessWithTheDisplayLostLines)
{
    EXPECT_EXIT(
        {
            InChild(Name());
            SDL_Window* const window = WatchedWindow(SDL_WINDOW_OPENGL);
            App::SDLGLView view(window);
            App::X11HangUpWatch const watch(window);
            view.SetCurrent();
            glClear(GL_COLOR_BUFFER_BIT);
            view.Present();
            {
                ShellTest::OutsideClient const outside(Number());
                outside.KillClientOf(outside.GameWindow());
            }
            view.Present();
            view.Present();
            SDL_PumpEvents();
            std::_Exit(6); // the break went unnoticed
        },
        testing::ExitedWithCode(3), LostLine);

    for (auto const& [name, call] : std::initializer_list<std::pair<char const*, std::function<void(::Display*)>>>{
             {"a round trip", [](::Display* game) { XSync(game, False); }},
             {"the modifier map", [](::Display* game) { XFreeModifiermap(XGetModifierMapping(game)); }},
         }) {
        EXPECT_EXIT(
            {
                ::Display* const game = KilledGameConnection();
                call(game);
                call(game);
                std::_Exit(6);
            },
            testing::ExitedWithCode(3), LostLine + FoundByXlib)
            << name;
    }
}

// Another thread logging as the loss is met (the game thread saying sound
// is off, say) cannot put a line after the closing line.
TEST_F(X11BreakTest, TheEndingsLinesAreTheRunsLastEvenWithAnotherThreadLogging)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            std::thread([] {
                for (;;) {
                    ZUtil::Log("another thread's line");
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            XSync(game, False);
            std::_Exit(6);
        },
        testing::ExitedWithCode(3),
        testing::EndsWith("(exit status 3); progress not kept: the display was lost before the game started.\n"));
}

// Standard output a pipe that no one reads (a launcher that ignores what the
// game prints, say) holds the lines' write: the ending still ends the
// process, soon, with the display-lost status.
TEST_F(X11BreakTest, AnEndingWhoseLinesCannotBeWrittenStillEndsTheProcess)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            // The ending answers an alarm itself: a stuck write is told by
            // a status of its own after a minute instead.
            ::alarm(0);
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(7);
            }).detach();
            int unread[2];
            if (::pipe(unread) != 0 || ::dup2(unread[1], STDOUT_FILENO) < 0) {
                std::_Exit(4);
            }
            ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
            char const full[4096] = {};
            while (::write(STDOUT_FILENO, full, sizeof full) > 0) {
            }
            ::fcntl(STDOUT_FILENO, F_SETFL, 0);
            XSync(game, False);
            std::_Exit(6);
        },
        testing::ExitedWithCode(3), "");
}

// A hang-up that comes while no thread reads the connection (each waiting
// in a library for a reply that will not come, say) ends the process all
// the same: here nothing of the game's talks to the display after the
// break. Over TCP (an ssh forward's display) an ended server shuts the
// connection down for reading, which counts too.
TEST_F(X11BreakTest, AHangUpNoCallReadsEndsTheProcessOverALocalSocketAndOverTcp)
{
    enum class Break { ClientKilled, ServerEnded, ServerKilled };
    struct Case {
        ShellTest::Reached reached;
        Break how;
    };
    for (Case const c : {Case{ShellTest::Reached::Locally, Break::ClientKilled},
                         Case{ShellTest::Reached::Locally, Break::ServerEnded},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ClientKilled},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ServerEnded},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ServerKilled}}) {
        Start(c.reached);
        bool const tcp = c.reached == ShellTest::Reached::AlsoOverTcp;
        std::string const name = (tcp ? "localhost:" : ":") + Number();
        Ended const ended = RunWithAStepOutside(
            [&](std::function<void()> const& step) {
                InChild(name);
                SDL_Window* const window = WatchedWindow(0);
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                SDL_GetWindowWMInfo(window, &info);
                ::sockaddr_storage peer{};
                ::socklen_t length = sizeof peer;
                ::getpeername(ConnectionNumber(info.info.x11.display), reinterpret_cast<::sockaddr*>(&peer), &length);
                if ((peer.ss_family != AF_UNIX) != tcp) {
                    std::_Exit(7); // not reached as the case says
                }
                App::X11HangUpWatch const watch(window);
                step();
                for (;;) {
                    ::pause();
                }
            },
            [&](pid_t) {
                if (c.how == Break::ClientKilled) {
                    ShellTest::OutsideClient const outside(Number());
                    outside.KillClientOf(outside.GameWindow());
                } else {
                    Server().End(c.how == Break::ServerEnded ? SIGTERM : SIGKILL);
                }
            });
        EXPECT_TRUE(ExitedWith(ended.status, 3)) << name << ", break " << static_cast<int>(c.how) << ": wait status "
                                                 << ended.status << "\n"
                                                 << ended.printed;
        EXPECT_THAT(ended.printed, testing::HasSubstr(FoundByTheWatch));
    }
}

// How a library crashes: on memory it may not touch (as on a reply a
// broken connection never gave), on a failed assertion, on a trap.
enum class Crash { Fault, Abort, Trap };

[[noreturn]] void CrashBy(Crash crash)
{
    if (crash == Crash::Fault) {
        void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<int volatile*>(page) = 1;
    } else if (crash == Crash::Abort) {
        std::abort();
    }
    __builtin_trap();
}

// The sockets of the process whose peer is that TCP port, lowest first.
std::vector<int> SocketsTo(int port)
{
    std::vector<int> sockets;
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        ::sockaddr_in peer{};
        ::socklen_t length = sizeof peer;
        if (::getpeername(descriptor, reinterpret_cast<::sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) {
            sockets.push_back(descriptor);
        }
    }
    return sockets;
}

// Waits for poll to report one of the events on the socket; false when a
// minute, far beyond any load, went by.
bool PollSays(int socket, short events)
{
    ::pollfd watched{socket, events, 0};
    return ::poll(&watched, 1, 60000) == 1 && (watched.revents & events) != 0;
}

// A crash inside a library while the connection of the window's display is
// broken is the display's loss: it ends as any loss does, saying so.
TEST_F(X11BreakTest, ACrashWhileTheWindowsConnectionIsBrokenEndsAsTheDisplaysLoss)
{
    for (Crash const crash : {Crash::Fault, Crash::Abort, Crash::Trap}) {
        EXPECT_EXIT(
            {
                KilledGameConnection(); // nothing reads it: Xlib never hears of the break
                CrashBy(crash);
            },
            testing::ExitedWithCode(3), LostLine + " Found by a crash \\(SIG(SEGV|ABRT|ILL)\\) with the connection broken\\.")
            << "crash " << static_cast<int>(crash);
    }
}

// Over TCP, as a library crashes under SDL_CreateWindow with the server
// killed as the window was first asked for: SDL's video has started, no
// window is there yet, and the server's end is gone. With nothing written
// since, the connection is only shut down for reading (which poll tells by
// POLLRDHUP alone); once the game wrote to it, the reset leaves it naming
// no peer. Either way the crash is the display's loss. (The server's port is
// 6000 plus the display's number, whatever screen the name gives.)
TEST_F(X11BreakTest, ACrashAfterTheServerEndedOverTcpEndsAsTheDisplaysLoss)
{
    for (bool const wroteSince : {false, true}) {
        Start(ShellTest::Reached::AlsoOverTcp);
        int const port = 6000 + std::stoi(Number());
        std::string const name = "127.0.0.1:" + Number() + ".0";
        Ended const ended = RunWithAStepOutside(
            [&](std::function<void()> const& step) {
                InChild(name);
                StartVideo();
                std::vector<int> const connections = SocketsTo(port);
                if (connections.size() != 2) {
                    std::_Exit(7); // not SDL's two connections
                }
                step(); // the server is killed
                for (int const connection : connections) {
                    if (!PollSays(connection, POLLRDHUP)) {
                        std::_Exit(8);
                    }
                    if (wroteSince) {
                        // A request (NoOp) Xlib would have sent; the
                        // server's reset answers it.
                        unsigned char const noOp[4] = {127, 0, 1, 0};
                        ::sockaddr_storage peer{};
                        ::socklen_t length = sizeof peer;
                        if (::write(connection, noOp, sizeof noOp) != sizeof noOp || !PollSays(connection, POLLERR) ||
                            ::getpeername(connection, reinterpret_cast<::sockaddr*>(&peer), &length) == 0 ||
                            errno != ENOTCONN) {
                            std::_Exit(8); // not reset as the case says
                        }
                    }
                }
                CrashBy(Crash::Fault);
            },
            [&](pid_t) { Server().End(SIGKILL); });
        EXPECT_TRUE(ExitedWith(ended.status, 3)) << (wroteSince ? "reset" : "shut down") << ": wait status "
                                                 << ended.status << "\n"
                                                 << ended.printed;
        EXPECT_THAT(ended.printed, testing::ContainsRegex(LostLine + " Found by a crash \\(SIGSEGV\\) with the "
                                                                    "connection broken\\.\n"));
        EXPECT_THAT(ShellTest::LastLine(ended.printed),
                    testing::EndsWith("(exit status 3); progress not kept: the display was lost before the game "
                                      "started."));
    }
}

// With the display alive, a crash stays the crash it is: the process ends by
// its signal (or by the sanitizer's report of it), never with the
// display-lost lines.
TEST_F(X11BreakTest, ACrashWithNoBreakBehindItIsNeverHidden)
{
    for (Crash const crash : {Crash::Fault, Crash::Abort, Crash::Trap}) {
        EXPECT_EXIT(
            {
                InChild(Name());
                App::InstallX11ErrorHandler();
                ::Display* game = nullptr;
                App::NoteX11ConnectionsMadeBy([&] { game = XOpenDisplay(Name().c_str()); });
                if (game == nullptr) {
                    std::_Exit(4);
                }
                XSync(game, False);
                CrashBy(crash);
            },
            EndedAsACrash, testing::Not(testing::HasSubstr("The connection to the display")))
            << "crash " << static_cast<int>(crash);
    }
}

int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// The sockets of the process whose peer is a local X server, lowest first.
std::vector<int> SocketsToALocalServer()
{
    std::vector<int> sockets;
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        ::sockaddr_storage peer{};
        ::socklen_t length = sizeof peer;
        if (::getpeername(descriptor, reinterpret_cast<::sockaddr*>(&peer), &length) == 0 &&
            peer.ss_family == AF_UNIX &&
            ::memmem(reinterpret_cast<::sockaddr_un const*>(&peer)->sun_path,
                     length - offsetof(::sockaddr_un, sun_path), "/.X11-unix/X", 12) != nullptr) {
            sockets.push_back(descriptor);
        }
    }
    return sockets;
}

// Only SDL's second connection (the one it wakes its event wait with)
// closed by the server, as xkill -id of that client does, and the window
// still playing: a crash is a crash.
TEST_F(X11BreakTest, ACrashWithOnlyAnotherConnectionBrokenStaysACrash)
{
    Ended const ended = RunWithAStepOutside(
        [&](std::function<void()> const& step) {
            InChild(Name());
            SDL_Window* const window = WatchedWindow(0);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(window, &info);
            int const windows = ConnectionNumber(info.info.x11.display);
            step(); // every client but the window's is killed
            XSync(info.info.x11.display, False); // the window's connection answers
            bool anotherBroken = false;
            for (int const descriptor : SocketsToALocalServer()) {
                anotherBroken = anotherBroken || (descriptor != windows && PollSays(descriptor, POLLHUP));
            }
            if (!anotherBroken) {
                std::_Exit(7); // SDL's second connection was not killed
            }
            CrashBy(Crash::Fault);
        },
        [&](pid_t) {
            Window const gameWindow = ShellTest::OutsideClient(Number()).GameWindow();
            ::Display* const killer = XOpenDisplay(Name().c_str());
            if (gameWindow == 0 || killer == nullptr) {
                ADD_FAILURE() << "no window titled Rux, or no connection to kill from";
                return;
            }
            XErrorHandler const before = XSetErrorHandler(IgnoreError);
            // Xvfb's default of 256 clients gives each 21 bits of ids: the
            // top bits name the client (the test's own connection among them).
            unsigned long const game = gameWindow >> 21;
            unsigned long const own = XAllocID(killer) >> 21;
            for (unsigned long client = 1; client < 256; ++client) {
                if (client != game && client != own) {
                    XKillClient(killer, client << 21);
                }
            }
            XSync(killer, False);
            XCloseDisplay(killer);
            XSetErrorHandler(before);
        });
    EXPECT_TRUE(EndedAsACrash(ended.status)) << "wait status " << ended.status << "\n" << ended.printed;
    EXPECT_THAT(ended.printed, testing::Not(testing::HasSubstr("The connection to the display")));
}

// The game's connections to the display as a case makes them: the window's
// display and another; -1s when they could not be made.
struct Connections {
    int window = -1;
    int other = -1;
};

// The window's connection, as SDL gives it, and SDL's other one.
Connections SdlConnectionsOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<int> const sockets = SocketsToALocalServer();
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || sockets.size() != 2) {
        return {};
    }
    int const windows = ConnectionNumber(info.info.x11.display);
    return {windows, sockets[0] == windows ? sockets[1] : sockets[0]};
}

// Which of them breaks in a case: the window's or the other, shut down in the
// process (as poll then tells a connection the server closed); or neither,
// the window's descriptor closed and opened again on another socket, one
// that hung up.
enum class Breaks { Windows, Other, AnotherSocketInTheWindowsPlace };

// A crash is the display's loss when the connection of the window's display
// is broken, and only then: never for another connection of the game's
// broken (SDL's second one, the one it wakes its event wait with), nor for
// another socket that took the window's descriptor number (the same device,
// as every socket has, but another inode). The window's connection is known
// from SDL's video start on as the first it opened, then from the window.
TEST_F(X11BreakTest, ACrashIsTheDisplaysLossOnlyWhenTheWindowsOwnConnectionIsBroken)
{
    struct Case {
        char const* name;
        std::function<Connections()> make; // in the child
    };
    Case const cases[] = {
        {"SDL's video started, no window watched yet",
         [] {
             StartVideo();
             return SdlConnectionsOf(SDL_CreateWindow("Rux", 0, 0, 480, 320, 0));
         }},
        // Whatever was noted before (here SDL's second connection).
        {"the window watched",
         [] {
             StartVideo();
             std::vector<int> const sockets = SocketsToALocalServer();
             if (!sockets.empty()) {
                 App::NoteWindowX11Connection(sockets.back());
             }
             SDL_Window* const window = SDL_CreateWindow("Rux", 0, 0, 480, 320, 0);
             App::WatchX11Window(window);
             return SdlConnectionsOf(window);
         }},
        // The window's connection is said, not guessed from the order made.
        {"the window's connection opened first, at the higher descriptor",
         [this] {
             App::InstallX11ErrorHandler();
             ::Display* first = nullptr;
             ::Display* second = nullptr;
             App::NoteX11ConnectionsMadeBy([&] {
                 int const held = ::open("/dev/null", O_RDONLY);
                 first = XOpenDisplay(Name().c_str());
                 ::close(held); // the second takes its place, below the first
                 second = XOpenDisplay(Name().c_str());
             });
             if (first == nullptr || second == nullptr || ConnectionNumber(second) > ConnectionNumber(first)) {
                 return Connections{};
             }
             App::NoteWindowX11Connection(ConnectionNumber(first));
             return Connections{ConnectionNumber(first), ConnectionNumber(second)};
         }},
    };
    for (Case const& c : cases) {
        for (Breaks const breaks : {Breaks::Windows, Breaks::Other, Breaks::AnotherSocketInTheWindowsPlace}) {
            auto const body = [&] {
                InChild(Name());
                Connections const connections = c.make();
                if (connections.window < 0 || connections.other < 0) {
                    std::_Exit(7); // not made as the case says
                }
                if (breaks == Breaks::AnotherSocketInTheWindowsPlace) {
                    int pair[2];
                    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || ::close(pair[1]) != 0 ||
                        ::dup2(pair[0], connections.window) < 0) {
                        std::_Exit(8);
                    }
                } else {
                    ::shutdown(breaks == Breaks::Windows ? connections.window : connections.other, SHUT_RDWR);
                }
                CrashBy(Crash::Fault);
            };
            if (breaks == Breaks::Windows) {
                EXPECT_EXIT(body(), testing::ExitedWithCode(3),
                            "Found by a crash \\(SIGSEGV\\) with the connection broken\\.")
                    << c.name;
            } else {
                EXPECT_EXIT(body(), EndedAsACrash, testing::Not(testing::HasSubstr("The connection to the display")))
                    << c.name << (breaks == Breaks::Other ? ", the other broken" : ", another socket in its place");
            }
        }
    }
}

// A fatal signal another process sends (kill -SEGV from outside) is never
// taken for the loss: it takes its default action, raised again, whether
// the window's connection is broken or not. The process's own abort is
// checked as a crash is (above).
TEST_F(X11BreakTest, ASignalSentByAnotherProcessIsNeverTakenForTheLoss)
{
    for (bool const broken : {false, true}) {
        for (int const signal : {SIGSEGV, SIGABRT}) {
            Ended const ended = RunWithAStepOutside(
                [&](std::function<void()> const& step) {
                    if (broken) {
                        KilledGameConnection();
                    } else {
                        InChild(Name());
                        App::InstallX11ErrorHandler();
                        App::NoteX11ConnectionsMadeBy([&] {
                            if (XOpenDisplay(Name().c_str()) == nullptr) {
                                std::_Exit(4);
                            }
                        });
                    }
                    step(); // the signal comes
                    // A signal taken is acted on at once: going on for 20 s
                    // means it was swallowed.
                    std::this_thread::sleep_for(std::chrono::seconds(20));
                },
                [&](pid_t child) { ::kill(child, signal); });
            EXPECT_TRUE(EndedAsACrash(ended.status))
                << (broken ? "broken, " : "alive, ") << strsignal(signal) << ": wait status " << ended.status << "\n"
                << ended.printed;
            EXPECT_THAT(ended.printed, testing::Not(testing::HasSubstr("The connection to the display")));
        }
    }
}

// A run that printed its closing line has ended as far as it says: a loss
// met after it (as SDL's video stops, say) adds no second ending and keeps
// the run's own status, 0 as well as any other.
TEST_F(X11BreakTest, ALossMetAfterTheRunsClosingLineKeepsItsStatusAndSaysNothing)
{
    for (int const status : {0, 1}) {
        EXPECT_EXIT(
            {
                ::Display* const game = KilledGameConnection();
                App::NoteRunClosed(status);
                XSync(game, False);
                std::_Exit(6);
            },
            testing::ExitedWithCode(status), testing::Not(testing::HasSubstr("The connection to the display")))
            << "closed with status " << status;
    }
}

// The crash check knows the X server's TCP port from the display's name:
// 6000 plus the display's number, whatever screen the name gives; none for
// a local display.
TEST(X11CrashCheck, TheTcpPortIsTheDisplaysNumberPlus6000)
{
    struct Row {
        char const* name;
        int port;
    };
    for (Row const row : {Row{"127.0.0.1:5.2", 6005}, Row{"localhost:10.0", 6010}, Row{"tcp/:3.1", 6003},
                          Row{"host:0.4", 6000}, Row{"host:59535", 65535}, Row{"host:59536", -1}, Row{":5.2", -1},
                          Row{"unix/:4", -1}, Row{"garbage", -1}}) {
        EXPECT_EQ(App::X11TcpPortOf(row.name), row.port) << row.name;
    }
}

// SDL puts an error handler of its own in front of the game's as its video
// starts, and passes errors on to the one it found. Installing the game's
// again after that (a run whose video was started first) must not make the
// game's pass errors back to SDL's: an error about no window of the game's
// then went round the two for ever. It reaches the handler the game put
// first, its error log, once: one line.
TEST_F(X11BreakTest, AnErrorAboutAnotherResourceIsPassedOnOnceAfterAnInstallAfterSdlStarted)
{
    EXPECT_EXIT(
        {
            InChild(Name());
            // The log's lines, kept to be counted.
            int const lines = ::memfd_create("log", 0);
            if (lines < 0 || ::dup2(lines, STDOUT_FILENO) < 0) {
                std::_Exit(7);
            }
            SDL_Window* const window = WatchedWindow(0);
            App::InstallX11ErrorHandler();
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
                std::_Exit(6);
            }
            XUnmapWindow(info.info.x11.display, 0x3fffffff); // no window of anyone's
            XSync(info.info.x11.display, False);
            std::fflush(stdout);
            std::string logged(64 * 1024, '\0');
            ssize_t const size = ::pread(lines, logged.data(), logged.size(), 0);
            logged.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
            std::size_t found = 0;
            for (std::size_t at = logged.find("refused a request"); at != std::string::npos;
                 at = logged.find("refused a request", at + 1)) {
                ++found;
            }
            std::_Exit(found == 1 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// The handler exists so that the programs the game starts (its box program,
// xdg-open) do not inherit SIGPIPE ignored, as ignoring it would pass on:
// one started after it is installed has SIGPIPE at its default.
TEST(X11WindowWatchTest, AProgramStartedAfterTheHandlerHasSigpipeAtItsDefault)
{
    std::string const cat = ShellTest::FindProgram("cat");
    ASSERT_FALSE(cat.empty());
    EXPECT_EXIT(
        {
            ::alarm(120);
            App::InstallX11ErrorHandler();
            int ends[2];
            if (::pipe(ends) != 0) {
                std::_Exit(4);
            }
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
            ShellTest::Child program({cat, "/proc/self/status"}, {}, &actions);
            ::close(ends[1]);
            std::string status;
            char buffer[4096];
            for (ssize_t got = 0; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
                status.append(buffer, static_cast<std::size_t>(got));
            }
            std::size_t const at = status.find("SigIgn:");
            if (at == std::string::npos) {
                std::_Exit(5);
            }
            unsigned long long const ignored = std::strtoull(status.c_str() + at + 7, nullptr, 16);
            std::_Exit((ignored & (1ULL << (SIGPIPE - 1))) == 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// A write to a broken connection fails with EPIPE instead of ending the
// process by SIGPIPE, which would come before Xlib saw the break.
TEST(X11WindowWatchTest, AWriteToABrokenConnectionFailsInsteadOfEndingTheProcess)
{
    EXPECT_EXIT(
        {
            App::InstallX11ErrorHandler();
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
                std::_Exit(4);
            }
            ::close(ends[1]);
            char const byte = 0;
            bool const failed = ::write(ends[0], &byte, 1) < 0 && errno == EPIPE;
            std::_Exit(failed ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
