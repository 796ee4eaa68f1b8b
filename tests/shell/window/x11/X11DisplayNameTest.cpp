#include "shell/window/x11/X11DisplayName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names Xlib reads, of every form, and names it cannot: a name read wrongly
// would be called malformed when its server merely did not answer, and one
// whose server is reached over TCP must be told from a local one for its
// connection's break to be seen after a crash.
TEST(X11DisplayName, NamesAreReadAsXlibReadsThem)
{
    struct Case {
        std::string name;
        bool read;
        unsigned long number;
        unsigned long screen;
        std::string protocol;
        std::string host;
        bool overNetwork;
    };
    Case const cases[] = {
        {":0", true, 0, 0, "", "", false},
        {":1.0", true, 1, 0, "", "", false},
        {":12.3", true, 12, 3, "", "", false},
        {"localhost:10.0", true, 10, 0, "", "localhost", true},
        {"unix:0", true, 0, 0, "", "unix", false},
        {"unix/:4", true, 4, 0, "unix", "", false},
        {"tcp/example.org:7.1", true, 7, 1, "tcp", "example.org", true},
        {"tcp/:2", true, 2, 0, "tcp", "", true},
        {"[::1]:5", true, 5, 0, "", "[::1]", true}, // an IPv6 host
        {"node::2", true, 2, 0, "", "node:", true}, // a DECnet one
        {"garbage", false, 0, 0, "", "", false},
        {"", false, 0, 0, "", "", false},
        {":", false, 0, 0, "", "", false},
        {":1.", false, 0, 0, "", "", false},
        {":x", false, 0, 0, "", "", false},
        {":1.x", false, 0, 0, "", "", false},
        {":1.0.0", false, 0, 0, "", "", false},
        {":1x", false, 0, 0, "", "", false},
        {"host:1/", false, 0, 0, "", "", false},
    };
    for (Case const& c : cases) {
        std::optional<App::X11DisplayName> const read = App::ReadX11DisplayName(c.name);
        ASSERT_EQ(read.has_value(), c.read) << "[" << c.name << "]";
        if (read) {
            EXPECT_EQ(read->number, c.number) << c.name;
            EXPECT_EQ(read->screen, c.screen) << c.name;
            EXPECT_EQ(read->protocol, c.protocol) << c.name;
            EXPECT_EQ(read->host, c.host) << c.name;
            EXPECT_EQ(read->OverNetwork(), c.overNetwork) << c.name;
        }
    }
}

} // namespace
