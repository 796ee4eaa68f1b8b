/*
 * Makes one trial connection to the Wayland compositor and reports in words why the game could not
 * run on it. WaylandCompositorFault connects, Looked asks for the registry and a sync, and
 * RoundTripWithin pumps events until the sync is answered, the connection breaks or the deadline
 * passes. The listeners write what they hear into one Answers, which Looked reads once the trip is
 * over. libwayland's messages are held meanwhile, so that Said can put them into the fault's own
 * line.
 */
#include "shell/window/wayland/WaylandCompositorCheck.h"

#include "shell/window/wayland/WaylandLog.h"
#include "util/EscapedText.h"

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

// A compositor that answers nothing in this long is stuck: SDL's start would
// wait on it for good.
constexpr auto AnswerBound = std::chrono::seconds(5);

// What the listeners have heard. Looked owns it on its stack and libwayland keeps a pointer to it,
// so both proxies are destroyed before Looked returns.
struct Answers {
    bool seat = false;
    bool surfaces = false;
    bool done = false;
};

// Runs once for each global announced. Nothing is bound: only the interface's name matters, and a
// flag once set stays set through the globals that follow.
void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, char const* interface,
              std::uint32_t /*version*/)
{
    auto* const answers = static_cast<Answers*>(data);
    answers->seat = answers->seat || std::strcmp(interface, wl_seat_interface.name) == 0;
    answers->surfaces = answers->surfaces || std::strcmp(interface, wl_compositor_interface.name) == 0;
}

// Has nothing to do but must exist: libwayland aborts when an event meets a null listener entry.
void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

void OnDone(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) { static_cast<Answers*>(data)->done = true; }

wl_registry_listener const RegistryListener{OnGlobal, OnGlobalRemoved};
wl_callback_listener const SyncListener{OnDone};

// How a round trip ended.
enum class RoundTrip { Answered, Broken, Unanswered };

// wl_display_roundtrip within the bound: whether the compositor answered
// the sync, after the globals it announces; Broken where the connection
// failed (its error is the display's), or poll did (errno).
RoundTrip RoundTripWithin(wl_display* display, Answers const& answers, Clock::time_point deadline)
{
    while (!answers.done) {
        // prepare_read refuses while events are queued, so they are dispatched first; sleeping in
        // poll with events still queued could miss an answer already read.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return RoundTrip::Broken;
            }
        }
        // Requests are only buffered until now. Unflushed, the sync would never reach the
        // compositor and the wait would run out.
        wl_display_flush(display);
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        // The time left shrinks with each pass: 1200 ms into the 5 seconds, poll gets 3800. At
        // zero or below poll is skipped, since a negative timeout would make it wait for good, and
        // the result counts as a timeout.
        int const ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        int const why = errno;
        if (ready <= 0) {
            // A successful prepare_read must end in a read or a cancel, or libwayland goes on
            // counting this thread as a reader.
            wl_display_cancel_read(display);
            // A signal cut the wait short. The deadline is a fixed point in time, so going round
            // again does not extend it.
            if (ready < 0 && why == EINTR) {
                continue;
            }
            // The cancel may have changed errno, and Looked reads it after the return.
            errno = why;
            return ready < 0 ? RoundTrip::Broken : RoundTrip::Unanswered;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return RoundTrip::Broken;
        }
    }
    return RoundTrip::Answered;
}

// What libwayland said of it, or else the error in words.
std::string Said(std::string const& libwayland, int error)
{
    // libwayland's text wins over the error number. With EPIPE and no text the result is " (Broken
    // pipe)"; with neither it is empty and the sentence ends without brackets.
    if (!libwayland.empty()) {
        return " (libwayland: " + ZUtil::Shortened(libwayland, 300) + ")";
    }
    return error != 0 ? " (" + std::string(std::strerror(error)) + ")" : "";
}

// Why the round trip broke, in words: what the compositor did.
std::string BrokenConnection(wl_display* display, int pollError, std::string const& libwayland)
{
    int const error = wl_display_get_error(display);
    // The display has no error of its own, so the failure was poll's and its errno is the one to
    // tell.
    if (error == 0) {
        return "the game's connection to its compositor could not be read" + Said(libwayland, pollError);
    }
    wl_interface const* interface = nullptr;
    std::uint32_t object = 0;
    wl_display_get_protocol_error(display, &interface, &object);
    // Either one is enough: the interface can be null when the object named is no longer known,
    // while its id is still given.
    if (interface != nullptr || object != 0) {
        return "its compositor ended the game's connection with a protocol error" + Said(libwayland, error);
    }
    if (error == EPIPE || error == ECONNRESET) {
        return "its compositor closed the game's connection before it answered" + Said(libwayland, error);
    }
    return "its compositor sent the game a message the Wayland protocol does not allow" + Said(libwayland, error);
}

// The compositor's answer to the look, in words where the game cannot use it.
std::optional<std::string> Looked(wl_display* display, HeldWaylandLog& held)
{
    Answers answers;
    wl_registry* const registry = wl_display_get_registry(display);
    // Asked after the registry, since the compositor handles requests in order: once the sync is
    // done, the globals have all been announced, and a flag still false means the global is
    // absent.
    wl_callback* const sync = wl_display_sync(display);
    RoundTrip trip = RoundTrip::Broken;
    if (registry != nullptr && sync != nullptr) {
        wl_registry_add_listener(registry, &RegistryListener, &answers);
        wl_callback_add_listener(sync, &SyncListener, &answers);
        trip = RoundTripWithin(display, answers, Clock::now() + AnswerBound);
    }
    // Taken before the proxies are destroyed, which may change errno.
    int const why = errno;
    if (sync != nullptr) {
        wl_callback_destroy(sync);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    // The held messages are not taken here, so they are logged when the hold ends.
    if (trip == RoundTrip::Unanswered) {
        return "its compositor did not answer the game within " + std::to_string(AnswerBound.count()) + " seconds";
    }
    if (trip == RoundTrip::Broken) {
        return BrokenConnection(display, why, held.Take());
    }
    if (!answers.surfaces) {
        return std::string("its compositor offers no surfaces to draw on (wl_compositor), and SDL's Wayland driver "
                           "cannot start without them");
    }
    if (!answers.seat) {
        return std::string("its compositor offers no input seat (wl_seat), so no keyboard or pointer could reach the "
                           "game, and SDL's Wayland driver cannot start without one");
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> WaylandCompositorFault()
{
    if (char const* const socket = std::getenv("WAYLAND_SOCKET"); socket != nullptr && socket[0] != '\0') {
        return std::nullopt;
    }
    // Made before connecting, so that messages about a failed connect are held too.
    HeldWaylandLog held;
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        int const why = errno;
        return "no compositor answers there" + Said(held.Take(), why);
    }
    // Finished before the disconnect, because the reason for a break is read from the live
    // display.
    std::optional<std::string> fault = Looked(display, held);
    wl_display_disconnect(display);
    return fault;
}

} // namespace App
