/*
 * Turns each libwayland message into a string and either logs it at once or keeps it in a shared
 * list. HeldWaylandLog switches between the two by a flag, and one mutex guards flag and list, as
 * messages may come from any thread that uses the library.
 */
#include "shell/window/wayland/WaylandLog.h"

#include "util/Log.h"

#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace App {

namespace {

std::mutex s_Mutex;
// A flag and not a count: the first holder to end would end the hold for a second one too.
bool s_Holding = false;
std::vector<std::string> s_Held;

void WriteOut(std::vector<std::string> const& messages)
{
    for (std::string const& message : messages) {
        ZUtil::Log("libwayland: " + message);
    }
}

void OnMessage(char const* format, va_list arguments)
{
    // The arguments can be walked only once, and they are needed twice: to measure and to write.
    va_list measured;
    va_copy(measured, arguments);
    int const size = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (size < 0) {
        return;
    }
    std::string message(static_cast<std::size_t>(size), '\0');
    // The extra byte is the terminator, which lands on the string's own: a text of 8 characters
    // gets room for 9.
    std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    if (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    std::unique_lock lock(s_Mutex);
    if (s_Holding) {
        s_Held.push_back(std::move(message));
        return;
    }
    // Released first, so that no logging happens under the mutex.
    lock.unlock();
    WriteOut({message});
}

} // namespace

void InstallWaylandLog()
{
    static std::once_flag installed;
    std::call_once(installed, [] { wl_log_set_handler_client(OnMessage); });
}

HeldWaylandLog::HeldWaylandLog()
{
    std::lock_guard const lock(s_Mutex);
    s_Holding = true;
}

HeldWaylandLog::~HeldWaylandLog()
{
    std::vector<std::string> left;
    {
        std::lock_guard const lock(s_Mutex);
        s_Holding = false;
        left.swap(s_Held);
    }
    WriteOut(left);
}

std::string HeldWaylandLog::Take()
{
    std::lock_guard const lock(s_Mutex);
    std::string taken;
    // Holding goes on afterwards. "a" and "b" give "a\nb"; nothing held gives an empty string.
    for (std::string const& message : s_Held) {
        taken += (taken.empty() ? "" : "\n") + message;
    }
    s_Held.clear();
    return taken;
}

} // namespace App
