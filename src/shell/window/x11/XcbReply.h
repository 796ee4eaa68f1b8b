#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace App {

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Waits for the reply to a request sent through xcb; null when the server
// refused it. Asked so on Xlib's connection, a refusal (about another
// client's window that is gone by now, say) comes back here and is dropped,
// where Xlib's handlers would print it.
template <typename Cookie, typename Reply>
XcbReply<Reply> AwaitXcbReply(xcb_connection_t* connection, Cookie cookie,
                              Reply* (*wait)(xcb_connection_t*, Cookie, xcb_generic_error_t**))
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<Reply> reply(wait(connection, cookie, &error), &std::free);
    std::free(error);
    return reply;
}

} // namespace App
