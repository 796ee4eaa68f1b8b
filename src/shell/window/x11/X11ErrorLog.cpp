/*
 * Receives the X errors Xlib reports and sorts them by state the other functions set: one met
 * while a window is made ends the process, one naming a dropped picture is ignored, one against
 * the current picture is counted, and the rest are logged up to a limit. X11DrawingWindow names
 * its resources before it destroys the old ones, and compares the count after a swap to learn
 * whether a picture was refused. The shared state is changed under s_Mutex, except the refusal
 * text, set once at installation.
 */
#include "shell/window/x11/X11ErrorLog.h"

#include "util/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

namespace {

// A stream of errors (one a frame, say) would bury the run's own lines.
constexpr int PrintedAtMost = 10;

std::mutex s_Mutex;
bool s_Making = false;
bool s_Closing = false;
int s_Printed = 0;
X11RefusalText s_RefusalText = nullptr;
// What the picture is shown with, and what it was shown with before (the
// latest few surfaces'), under s_Mutex.
std::vector<unsigned long> s_Picture;
std::vector<unsigned long> s_Dropped;
// X11DrawingWindow sets two ids a picture, a window and a colormap, so 64 ids cover the last 32
// pictures dropped.
constexpr std::size_t DroppedKept = 64;
X11RefusedPictures s_Refused;
std::atomic<std::uint64_t> s_RefusedCount{0};

// The error in words, as Xlib's own message gives them. Read from Xlib's
// local tables: a handler makes no request of the server.
std::string Described(Display* display, XErrorEvent const& error)
{
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    std::string said = text[0] != '\0' ? text : "error " + std::to_string(error.error_code);
    // Core requests have numbers below 128 and names in Xlib's table;
    // an extension's are numbered by the server.
    char request[128] = "";
    if (error.request_code < 128) {
        XGetErrorDatabaseText(display, "XRequest", std::to_string(error.request_code).c_str(), "", request,
                              sizeof request);
    }
    said += " in ";
    said += request[0] != '\0' ? std::string(request)
                               : "request " + std::to_string(error.request_code) + "." +
                                     std::to_string(error.minor_code);
    char resource[32];
    std::snprintf(resource, sizeof resource, "0x%lx", error.resourceid);
    return said + ", resource " + resource;
}

// The caller holds s_Mutex; _exit runs no exit handlers or static destructors that could wait on
// it.
[[noreturn]] void RefuseRun(std::string const& error)
{
    ZUtil::LogError("rux: " + s_RefusalText(error));
    ::_exit(2);
}

int OnXError(Display* display, XErrorEvent* error)
{
    std::string const said = Described(display, *error);
    std::lock_guard const lock(s_Mutex);
    if (s_Making) {
        RefuseRun(said);
    }
    auto const names = [id = error->resourceid](std::vector<unsigned long> const& resources) {
        return std::find(resources.begin(), resources.end(), id) != resources.end();
    };
    // Tested before PutImage, so that a late one on a dropped window does not count against the
    // new picture.
    if (names(s_Dropped)) {
        return 0;
    }
    if (names(s_Picture) || error->request_code == X_PutImage) {
        s_Refused.count = ++s_RefusedCount;
        s_Refused.lastError = said;
        return 0;
    }
    // With a limit of 10, the tenth error is printed with the notice after it, and the eleventh is
    // silent.
    if (s_Printed < PrintedAtMost) {
        ++s_Printed;
        ZUtil::Log(s_Closing ? "The X server refused a request of the game's while it closed: " + said + "."
                             : "The X server refused a request of the game's: " + said + "; the game goes on.");
        if (s_Printed == PrintedAtMost) {
            ZUtil::Log("Further X errors are not printed.");
        }
    }
    return 0;
}

} // namespace

void InstallX11ErrorLog(X11RefusalText refusalText)
{
    static std::once_flag installed;
    std::call_once(installed, [refusalText] {
        // Set before the handler, which calls it without a null check.
        s_RefusalText = refusalText;
        XSetErrorHandler(OnXError);
    });
}

void NoteX11Closing()
{
    std::lock_guard const lock(s_Mutex);
    s_Closing = true;
}

void SetX11PictureResources(std::vector<unsigned long> resources)
{
    std::lock_guard const lock(s_Mutex);
    s_Dropped.insert(s_Dropped.end(), s_Picture.begin(), s_Picture.end());
    // The oldest go first: 64 kept and 2 more make 66, and the first 2 are erased.
    if (s_Dropped.size() > DroppedKept) {
        s_Dropped.erase(s_Dropped.begin(), s_Dropped.end() - DroppedKept);
    }
    s_Picture = std::move(resources);
}

X11RefusedPictures GetX11RefusedPictures()
{
    std::lock_guard const lock(s_Mutex);
    return s_Refused;
}

std::uint64_t CountX11RefusedPictures() { return s_RefusedCount.load(); }

// Holds s_Mutex only to set the flag: OnXError locks it too, and would deadlock on an error met
// during the making.
X11WindowMaking::X11WindowMaking()
{
    std::lock_guard const lock(s_Mutex);
    s_Making = true;
}

X11WindowMaking::~X11WindowMaking()
{
    std::lock_guard const lock(s_Mutex);
    s_Making = false;
}

void X11WindowMaking::Settle(SDL_Window* window) const
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        // False leaves waiting events in the queue; errors reach OnXError before this returns.
        XSync(info.info.x11.display, False);
    }
}

} // namespace App
