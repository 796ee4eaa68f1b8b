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

namespace {

// A player's own folder reads as its name; what could split, reorder or
// forge a line is written out.
TEST(EscapedTextTest, APathKeepsItsPrintableUtf8AndWritesOutTheRest)
{
    struct Case {
        std::string path;
        char const* shown;
    };
    Case const cases[] = {
        {"/home/j\xc3\xbcrgen/.local", "/home/j\xc3\xbcrgen/.local"},
        {"/home/\xd1\x8f/\xe6\x97\xa5", "/home/\xd1\x8f/\xe6\x97\xa5"},
        {"/a\nb", "/a\\x0ab"},
        {"/a\xff" "b", "/a\\xffb"},                        // no UTF-8
        {"/a\xc3", "/a\\xc3"},                             // cut short
        {"/a\xc2\x85" "b", "/a\\xc2\\x85b"},               // C1 next line
        {"/a\xe2\x80\xa8" "b", "/a\\xe2\\x80\\xa8b"},      // line separator
        {"/a\xe2\x80\xae" "b", "/a\\xe2\\x80\\xaeb"},      // right-to-left override
        {"/a\xc0\xaf", "/a\\xc0\\xaf"},                    // overlong '/'
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ZUtil::EscapedPath(c.path), c.shown) << ZUtil::Escaped(c.path);
    }
}

} // namespace
