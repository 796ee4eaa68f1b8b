// Whether windows stacked above a window cover all of it, asked of a real X
// server; and the look waits on the server as often with a thousand windows
// above as with one. Its round trips are counted where libxcb sends each
// request and waits for each reply (Xlib's go there too): this program's
// definitions stand in for libxcb's own, count, and hand on to them. A wait
// after requests sent since the last one is a round trip; the waits that
// follow it with nothing sent between read replies already on their way.
#include "shell/window/x11/X11WindowCover.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <dlfcn.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

std::atomic<bool> sent{false};
std::atomic<int> roundTrips{0};

template <typename Function>
Function Next(char const* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void NoteWait()
{
    if (sent.exchange(false)) {
        ++roundTrips;
    }
}

} // namespace

extern "C" unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                                         xcb_protocol_request_t const* request)
{
    using Send = unsigned int (*)(xcb_connection_t*, int, struct iovec*, xcb_protocol_request_t const*);
    static Send const next = Next<Send>("xcb_send_request");
    sent = true;
    return next(c, flags, vector, request);
}

extern "C" std::uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                                            xcb_protocol_request_t const* request)
{
    using Send = std::uint64_t (*)(xcb_connection_t*, int, struct iovec*, xcb_protocol_request_t const*);
    static Send const next = Next<Send>("xcb_send_request64");
    sent = true;
    return next(c, flags, vector, request);
}

extern "C" std::uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                                     xcb_protocol_request_t const* request, unsigned int fdCount,
                                                     int* fds)
{
    using Send =
        std::uint64_t (*)(xcb_connection_t*, int, struct iovec*, xcb_protocol_request_t const*, unsigned int, int*);
    static Send const next = Next<Send>("xcb_send_request_with_fds64");
    sent = true;
    return next(c, flags, vector, request, fdCount, fds);
}

extern "C" void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    using Wait = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static Wait const next = Next<Wait>("xcb_wait_for_reply");
    NoteWait();
    return next(c, request, e);
}

extern "C" void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e)
{
    using Wait = void* (*)(xcb_connection_t*, std::uint64_t, xcb_generic_error_t**);
    static Wait const next = Next<Wait>("xcb_wait_for_reply64");
    NoteWait();
    return next(c, request, e);
}

namespace {

class X11WindowCoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        display = std::make_unique<ShellTest::VirtualDisplay>(xvfb, "1024x768");
        ASSERT_FALSE(display->Display().empty()) << "Xvfb did not start";
        connection = XOpenDisplay((":" + display->Display()).c_str());
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override
    {
        if (connection != nullptr) {
            XCloseDisplay(connection);
        }
    }

    Window Make(Window parent, int x, int y, int width, int height, bool mapped = true) const
    {
        Window const window = XCreateSimpleWindow(connection, parent, x, y, static_cast<unsigned>(width),
                                                  static_cast<unsigned>(height), 0, 0, 0);
        if (mapped) {
            XMapWindow(connection, window);
        }
        return window;
    }
    Window Root() const { return DefaultRootWindow(connection); }

    // Whether the window is covered, and how many round trips the look made.
    std::pair<bool, int> Look(Window window) const
    {
        XSync(connection, False);
        sent = false;
        int const before = roundTrips;
        bool const covered = App::IsX11WindowCovered(connection, window);
        return {covered, roundTrips - before};
    }

    std::unique_ptr<ShellTest::VirtualDisplay> display;
    ::Display* connection = nullptr;
};

TEST_F(X11WindowCoverTest, WindowsAboveCoverAllOfItOnTheScreenInAFewRoundTrips)
{
    // In a frame (a window manager's, say) partly off the screen: its inside
    // lies from 910 to 1109 across, of which up to 1023 is on the screen.
    Window const frame = Make(Root(), 900, 100, 300, 200);
    Window const window = Make(frame, 10, 10, 200, 100);
    EXPECT_FALSE(Look(window).first);

    // Above it in its frame: a window over all of it covers it, and lowered
    // below it no longer does.
    Window const inner = Make(frame, 0, 0, 300, 200);
    auto const [one, oneTrips] = Look(window);
    EXPECT_TRUE(one);
    ASSERT_GT(oneTrips, 0) << "no round trip was counted: libxcb's own functions were called, not these";
    XLowerWindow(connection, inner);
    EXPECT_FALSE(Look(window).first);

    // A thousand windows above its frame, none of which covers it: small
    // ones, half of them unmapped, an unmapped one and an input-only one
    // over the whole screen.
    for (int i = 0; i < 1000; ++i) {
        Make(Root(), (i * 37) % 1000, (i * 53) % 700, 20, 20, i % 2 == 0);
    }
    Make(Root(), 0, 0, 1024, 768, false);
    XMapWindow(connection,
               XCreateWindow(connection, Root(), 0, 0, 1024, 768, 0, 0, InputOnly, CopyFromParent, 0, nullptr));
    auto const [uncovered, uncoveredTrips] = Look(window);
    EXPECT_FALSE(uncovered);
    EXPECT_EQ(uncoveredTrips, oneTrips) << "the look made more round trips with more windows above";

    // Two side by side cover what lies on the screen: the second reaches
    // the screen's right edge only with its border on both sides, both of
    // which count (965 + 49 + 2 x 5 = 1024).
    Make(Root(), 905, 105, 60, 110);
    XSetWindowBorderWidth(connection, Make(Root(), 965, 110, 49, 100), 5);
    auto const [covered, coveredTrips] = Look(window);
    EXPECT_TRUE(covered);
    EXPECT_EQ(coveredTrips, oneTrips);
}

} // namespace
