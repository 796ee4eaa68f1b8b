// libwayland's own messages are lines of the game's, written out by the one
// rule, once: raw on standard error, a display's name (or a compositor's
// text) could end the line or move a terminal's cursor. While the look at
// the compositor holds them, they are its own line's to say.
#include "shell/window/wayland/WaylandLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wayland-client-core.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A display name too long for a socket's path, which libwayland names in
// its message, with ESC and a newline in it.
std::string const HostileName = "\x1b[31m\nfar" + std::string(120, 'x');

TEST(WaylandLogTest, LibwaylandsMessagesAreWrittenOutOnceAndHeldForTheLook)
{
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO); // the death test reads standard error
            App::InstallWaylandLog();
            ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
            if (wl_display_connect(HostileName.c_str()) != nullptr) {
                std::_Exit(3);
            }
            {
                App::HeldWaylandLog held;
                ::unsetenv("XDG_RUNTIME_DIR");
                if (wl_display_connect("wayland-rux") != nullptr) {
                    std::_Exit(3);
                }
                std::fprintf(stderr, "held [%s]\n", held.Take().c_str());
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        testing::AllOf(testing::StartsWith("libwayland: error: socket path \"/tmp/\\x1b[31m\\x0afarxxx"),
                       testing::Not(testing::HasSubstr("\x1b")),
                       testing::EndsWith(" plus null terminator exceeds 108 bytes\n"
                                         "held [error: XDG_RUNTIME_DIR is invalid or not set in the environment.]\n")));
}

} // namespace
