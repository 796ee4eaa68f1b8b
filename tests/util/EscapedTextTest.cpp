#include "util/EscapedText.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapedTextTest, ControlBytesAndBackslashesAreWrittenOutAndPlainTextStays)
{
    struct Case {
        std::string text;
        char const* shown;
    };
    Case const cases[] = {
        {"rght 12.5 -x_/%", "rght 12.5 -x_/%"},
        {std::string("\x1b[2J\0z\n", 7), "\\x1b[2J\\x00z\\x0a"},
        {"a\\x1b", "a\\\\x1b"}, // a literal backslash cannot pass for an escape
        {"\xc3\xa9\x7f", "\\xc3\\xa9\\x7f"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ZUtil::Escaped(c.text), c.shown);
    }
}

TEST(EscapedTextTest, LongTextIsCutAndItsLengthSaid)
{
    EXPECT_EQ(ZUtil::Escaped(std::string(100000, 'v'), 4), "vvvv... (100000 bytes)");
    EXPECT_EQ(ZUtil::Escaped("four", 4), "four");
}

} // namespace
