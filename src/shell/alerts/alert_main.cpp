// rux-alert [--parent-pipe FD] KIND TITLE MESSAGE CANCEL [OTHER]: shows one
// SDL message box (KIND "error" or "information") with the cancel button and,
// when given, a second one; where SDL's box cannot be shown (an X server
// without core fonts, a Wayland desktop without zenity), a box of its own
// drawn like it (DrawnAlertBox). Exit status: 0 the cancel button (or the
// box closed), 1 the other button, 2 the box could not be shown (the reason
// on standard error, written out as the game's lines are: with
// --parent-pipe the game writes it out, once).
// The box fits the smallest screen: its text is wrapped to the screen's
// width and, taller than the screen, cut, a mark saying so (DrawnAlertBox,
// App::CutAlertLines).
// The game runs it so that its main thread never waits inside a box and can
// close one (by ending this program) when the game quits. With
// --parent-pipe, the box also goes when the pipe's write end closes: the
// game holds it, so its box ends with it however it ends.
// The box's display going away (the X server ended, or the box's client
// killed from outside) closes the box, silently: status 0.
#include "shell/alerts/AlertText.h"
#include "shell/alerts/DrawnAlertBox.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Thread.h"

#include <SDL.h>
// After SDL: X11's headers define None and Bool.
#include <X11/Xlib.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The exit status of a box that was closed without a button.
constexpr int Closed = 0;

// This program, which SDL's X11 box forks to draw in.
pid_t s_Leader = 0;

// Whether what this program says goes to the game (--parent-pipe), which
// writes it out in a line of its own, or to whoever ran it.
bool s_ToTheGame = false;

// The environment's variable that holds the session bus's address.
constexpr char const* BusAddress = "DBUS_SESSION_BUS_ADDRESS";

// A line on standard error, written out as the game's lines are: by this
// program, unless the game, which writes it out, reads it.
void Say(std::string const& line)
{
    std::string const said = (s_ToTheGame ? line : ZUtil::WrittenOut(line)) + "\n";
    std::fwrite(said.data(), 1, said.size(), stderr);
}

// Ends the box as closed, with whatever it forked: when this program leads a
// group of its own, every other member of it goes too.
[[noreturn]] void EndClosed()
{
    if (::getpgrp() == ::getpid()) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGTERM, &ignore, nullptr);
        ::kill(0, SIGTERM);
    }
    ::_exit(Closed);
}

extern "C" void OnEndClosed(int) { EndClosed(); }

// Xlib calls this on the break of a connection, in whichever process of the
// box met it, instead of printing a line and exiting: SDL would take the
// drawing child's end as a failure and try its other ways to show a box, each
// with a message of its own. The child hands the end to this program and
// waits to be ended with it (without a group of its own, until it is gone).
extern "C" int OnDisplayGone(Display*)
{
    if (::getpid() == s_Leader) {
        EndClosed();
    }
    ::kill(s_Leader, SIGUSR1);
    timespec const moment{0, 1000000};
    while (::getppid() == s_Leader) {
        ::nanosleep(&moment, nullptr);
    }
    ::_exit(Closed);
}

// Does nothing: a write to the broken connection fails instead of ending the
// process before Xlib hears of the break. (A handler, unlike ignoring the
// signal, is not passed on to a program SDL starts.)
extern "C" void OnBrokenPipe(int) {}

void OnSignal(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// Posted once the pipe's thread is about to wait on it.
sem_t s_Waiting;

// Waits on the pipe until its write end closes, then ends this program's
// whole process group: SDL's X11 box draws in a child it forks.
void EndWithThePipe(int fd)
{
    char byte = 0;
    ssize_t got = 0;
    ::sem_post(&s_Waiting);
    while ((got = ::read(fd, &byte, 1)) > 0 || (got < 0 && errno == EINTR)) {
    }
    ::kill(0, SIGKILL);
}

// The smallest screen: the usable width of the narrowest display and the
// usable height of the lowest, in pixels (a guess where SDL cannot tell), and
// the narrowest's dots per inch (0 when unknown).
struct BoxScreen {
    int width = 1024;
    int height = 768;
    float dpi = 0.0f;
};

// Starts SDL's video, without the session bus: SDL's start connects to it
// (for a screen saver and input methods a box has no use for) and, where
// no address is set, libdbus runs `dbus-launch --autolaunch` and waits for
// it, which may wait for good on an X server that ends meanwhile; a bus
// that never answers holds the start as long. "disabled:" is an address of
// no transport libdbus knows: it connects nowhere and launches nothing.
// The address is put back for what SDL starts later (zenity, whose box may
// want the bus for a screen reader).
bool StartVideo()
{
    char const* const address = std::getenv(BusAddress);
    std::optional<std::string> const kept = address != nullptr ? std::optional<std::string>(address) : std::nullopt;
    ::setenv(BusAddress, "disabled:", 1);
    // As the game's window does: SDL's Wayland window that turns to libdecor
    // while it is shown waits for good on a compositor such as cage.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1");
    bool const started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (kept) {
        ::setenv(BusAddress, kept->c_str(), 1);
    } else {
        ::unsetenv(BusAddress);
    }
    return started;
}

BoxScreen SmallestScreen()
{
    // SDL is asked about the screens only; SIGTERM keeps ending this program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    BoxScreen screen;
    if (StartVideo()) {
        bool known = false;
        for (int display = 0, count = SDL_GetNumVideoDisplays(); display < count; ++display) {
            SDL_Rect bounds{};
            float horizontal = 0.0f;
            if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) {
                continue;
            }
            if (!known || bounds.w < screen.width) {
                screen.width = bounds.w;
                screen.dpi = SDL_GetDisplayDPI(display, nullptr, &horizontal, nullptr) == 0 ? horizontal : 0.0f;
            }
            screen.height = known ? std::min(screen.height, bounds.h) : bounds.h;
            known = true;
        }
    }
    return screen;
}

// The lines of the text.
std::vector<std::string> LinesOf(std::string const& text)
{
    std::vector<std::string> lines;
    for (std::string_view const line : App::AlertLines(text)) {
        lines.emplace_back(line);
    }
    return lines;
}

// The lines joined into one text.
std::string Joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    return text;
}

// The message for SDL's X11 box, which draws each line as wide as it is and
// the box as tall as its lines: wrapped to the screen's width, and cut to
// its height.
std::string FittedForSdl(std::string const& wrapped, BoxScreen const& screen, bool inTheOutput)
{
    std::size_t const columns = App::AlertColumns(screen.width, screen.dpi);
    return Joined(App::CutAlertLines(LinesOf(wrapped), App::SdlAlertLines(screen.height, screen.dpi), inTheOutput,
                                     [columns](std::string const& mark) {
                                         return LinesOf(App::WrapAlertText(mark, columns));
                                     }));
}

} // namespace

int main(int argc, char** argv)
{
    s_Leader = ::getpid();
    OnSignal(SIGUSR1, OnEndClosed);
    OnSignal(SIGPIPE, OnBrokenPipe);
    XSetIOErrorHandler(OnDisplayGone);
    if (argc >= 3 && std::strcmp(argv[1], "--parent-pipe") == 0) {
        char* end = nullptr;
        long const fd = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || fd < 0 || fd > 1023) {
            Say("rux-alert: --parent-pipe needs a descriptor, not \"" + std::string(argv[2]) + "\"");
            return 2;
        }
        s_ToTheGame = true;
        // A leader of its own group, so that ending the group ends no other program.
        ::setpgid(0, 0);
        // A box that could outlive the game is not shown.
        ::sem_init(&s_Waiting, 0, 0);
        try {
            ZUtil::Thread::Detached([fd] { EndWithThePipe(static_cast<int>(fd)); }, ZUtil::SmallStackBytes);
        } catch (ZUtil::ThreadRefusedException const& error) {
            Say("rux-alert: the thread that ends the box with the game cannot be made: " + ZUtil::MessageOf(error));
            return 2;
        }
        // SDL's X11 box forks its drawing child: a thread still starting
        // then may hold a lock (a sanitizer's allocator's, say) that the
        // child would wait on for good. Waiting on the pipe, it holds none.
        while (::sem_wait(&s_Waiting) != 0 && errno == EINTR) {
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 5 && argc != 6) {
        Say("usage: rux-alert [--parent-pipe FD] error|information TITLE MESSAGE CANCEL [OTHER]");
        return 2;
    }
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, argv[4]},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, argc == 6 ? argv[5] : ""},
    };
    int const buttonCount = argc == 6 ? 2 : 1;
    if (buttonCount == 1) {
        buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    BoxScreen const screen = SmallestScreen();
    // The game's output has an error's whole text: the game prints it.
    bool const isError = std::strcmp(argv[1], "error") == 0;
    std::string const wrapped = App::WrapAlertText(argv[3], App::AlertColumns(screen.width, screen.dpi));
    std::string const forSdl = FittedForSdl(wrapped, screen, isError);
    SDL_MessageBoxData data{};
    data.flags = isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.title = argv[2];
    data.message = forSdl.c_str();
    data.numbuttons = buttonCount;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::string const refused = SDL_GetError();
        // The box of its own measures its text in its own font: it is given
        // the whole of it to cut.
        data.message = wrapped.c_str();
        SDL_Point const room{App::AlertRoom(screen.width), App::AlertRoom(screen.height)};
        try {
            pressed = App::ShowDrawnAlertBox(data, RUX_BOX_FONT, App::AlertScale(screen.dpi), room, isError);
        } catch (std::exception const& error) {
            Say("SDL's box: " + refused + "; the box of its own: " + ZUtil::MessageOf(error));
            return 2;
        }
    }
    return pressed == 1 ? 1 : 0;
}
