/*
 * Checks that a name is joined to a folder only if it cannot climb out, whichever slash it uses.
 */
#include "util/SafePath.h"

#include <gtest/gtest.h>

TEST(SafePath, JoinsOnlyNamesThatStayUnderTheFolder)
{
    struct Case {
        std::string name;
        bool joined;
    };
    // Two dots matter only as a whole component, so "..level.plevel" joins. The length 3 keeps the
    // embedded null in the name.
    Case const cases[] = {
        {"level.plevel", true},
        {"world 1/level.plevel", true},
        {"..level.plevel", true},
        {"", false},
        {"/etc/passwd", false},
        {"../level.plevel", false},
        {"world/../../level.plevel", false},
        {"world\\..\\..\\level.plevel", false},
        {"..", false},
        {std::string("a\0b", 3), false},
    };
    for (Case const& c : cases) {
        std::optional<std::string> const path = ZUtil::JoinUnder("/res/Media/Levels/", c.name);
        EXPECT_EQ(path.has_value(), c.joined) << c.name;
        if (path) {
            EXPECT_EQ(*path, "/res/Media/Levels/" + c.name);
        }
    }
}
