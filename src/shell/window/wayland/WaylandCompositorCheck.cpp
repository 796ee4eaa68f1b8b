#include "shell/window/wayland/WaylandCompositorCheck.h"

#include <poll.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace App {

namespace {

using Clock = std::chrono::steady_clock;

// A compositor that answers nothing in this long is stuck: the question is
// left to SDL, as it was before it was asked here, and a driver before
// Wayland's (X11's) is not kept waiting longer.
constexpr auto AnswerBound = std::chrono::seconds(5);

struct Answers {
    bool seat = false;
    bool surfaces = false;
    bool done = false;
};

void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, char const* interface,
              std::uint32_t /*version*/)
{
    auto* const answers = static_cast<Answers*>(data);
    answers->seat = answers->seat || std::strcmp(interface, wl_seat_interface.name) == 0;
    answers->surfaces = answers->surfaces || std::strcmp(interface, wl_compositor_interface.name) == 0;
}

void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

void OnDone(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) { static_cast<Answers*>(data)->done = true; }

wl_registry_listener const RegistryListener{OnGlobal, OnGlobalRemoved};
wl_callback_listener const SyncListener{OnDone};

// wl_display_roundtrip within the bound: whether the compositor answered
// the sync, after the globals it announces.
bool RoundTripWithin(wl_display* display, Answers const& answers, Clock::time_point deadline)
{
    while (!answers.done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        wl_display_flush(display);
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        int const ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        int const why = errno;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && why == EINTR) {
                continue;
            }
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> WaylandCompositorFault()
{
    if (char const* const socket = std::getenv("WAYLAND_SOCKET"); socket != nullptr && socket[0] != '\0') {
        return std::nullopt;
    }
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    Answers answers;
    wl_registry* const registry = wl_display_get_registry(display);
    wl_callback* const sync = wl_display_sync(display);
    bool answered = false;
    if (registry != nullptr && sync != nullptr) {
        wl_registry_add_listener(registry, &RegistryListener, &answers);
        wl_callback_add_listener(sync, &SyncListener, &answers);
        answered = RoundTripWithin(display, answers, Clock::now() + AnswerBound);
    }
    if (sync != nullptr) {
        wl_callback_destroy(sync);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    if (!answered || (answers.seat && answers.surfaces)) {
        return std::nullopt;
    }
    if (!answers.surfaces) {
        return std::string("its compositor offers no surfaces to draw on (wl_compositor), and SDL's Wayland driver "
                           "cannot start without them");
    }
    return std::string("its compositor offers no input seat (wl_seat), so no keyboard or pointer could reach the "
                       "game, and SDL's Wayland driver cannot start without one");
}

} // namespace App
