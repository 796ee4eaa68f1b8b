#include "shell/window/X11DisplayName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names Xlib reads, of every form, and names it cannot: a name read wrongly
// would be called malformed when its server merely did not answer.
TEST(X11DisplayName, NamesAreReadAsXlibReadsThem)
{
    struct Case {
        std::string name;
        bool read;
        unsigned long number;
        unsigned long screen;
    };
    Case const cases[] = {
        {":0", true, 0, 0},
        {":1.0", true, 1, 0},
        {":12.3", true, 12, 3},
        {"localhost:10.0", true, 10, 0},
        {"unix:0", true, 0, 0},
        {"tcp/example.org:7.1", true, 7, 1},
        {"[::1]:5", true, 5, 0}, // an IPv6 host
        {"node::2", true, 2, 0}, // a DECnet one
        {"garbage", false, 0, 0},
        {"", false, 0, 0},
        {":", false, 0, 0},
        {":1.", false, 0, 0},
        {":x", false, 0, 0},
        {":1.x", false, 0, 0},
        {":1.0.0", false, 0, 0},
        {":1x", false, 0, 0},
        {"host:1/", false, 0, 0},
    };
    for (Case const& c : cases) {
        std::optional<App::X11DisplayName> const read = App::ReadX11DisplayName(c.name);
        ASSERT_EQ(read.has_value(), c.read) << "[" << c.name << "]";
        if (read) {
            EXPECT_EQ(read->number, c.number) << c.name;
            EXPECT_EQ(read->screen, c.screen) << c.name;
        }
    }
}

} // namespace
