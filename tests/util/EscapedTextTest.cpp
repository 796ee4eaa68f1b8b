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
        {"/a\xe2\x80\x8f" "b", "/a\\xe2\\x80\\x8fb"},      // right-to-left mark
        {"/a\xd8\x9c" "b", "/a\\xd8\\x9cb"},                // Arabic letter mark
        {"/a\xe2\x81\xa6\xe2\x81\xa9", "/a\\xe2\\x81\\xa6\\xe2\\x81\\xa9"}, // isolates
        {"/a\xef\xbb\xbf", "/a\\xef\\xbb\\xbf"},            // zero-width no-break space
        {"/a\xc2\xad", "/a\\xc2\\xad"},                    // soft hyphen
        {"/a\xef\xbf\xb9", "/a\\xef\\xbf\\xb9"},            // interlinear annotation anchor
        {"/a\xf3\xa0\x80\x81", "/a\\xf3\\xa0\\x80\\x81"},    // language tag
        {"/a\xf3\xa0\x81\xbf", "/a\\xf3\\xa0\\x81\\xbf"},    // cancel tag
        {"/a\xf0\x9d\x85\xb3", "/a\\xf0\\x9d\\x85\\xb3"},    // musical symbol begin beam
        {"/a\xef\xbf\xbe\xef\xbf\xbf", "/a\\xef\\xbf\\xbe\\xef\\xbf\\xbf"}, // non-characters
        {"/a\xef\xb7\x90", "/a\\xef\\xb7\\x90"},            // non-character U+FDD0
        {"/a\xf0\x9f\xbf\xbe", "/a\\xf0\\x9f\\xbf\\xbe"},    // non-character U+1FFFE
        {"/a\xef\xbf\xbd\xf0\x9f\x98\x80\xd8\xa7", "/a\xef\xbf\xbd\xf0\x9f\x98\x80\xd8\xa7"}, // shown
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ZUtil::EscapedPath(c.path), c.shown) << ZUtil::Escaped(c.path);
    }
}

} // namespace

namespace {

// A line as the program writes it: what would split, reorder or hide it is
// written out as a path's is, but a backslash stays, so that a line whose
// parts were escaped before comes out as it went in.
TEST(EscapedTextTest, AWholeLineWritesOutWhatBreaksItAndKeepsWhatWasEscapedBefore)
{
    struct Case {
        std::string line;
        char const* shown;
    };
    Case const cases[] = {
        {"C:\\games\\x1b", "C:\\games\\x1b"},
        {"/game\nRUX: forged\x1b[2J", "/game\\x0aRUX: forged\\x1b[2J"},
        {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
        {"/home/j\xc3\xbcrgen \xd8\x9c\xff", "/home/j\xc3\xbcrgen \\xd8\\x9c\\xff"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ZUtil::WholeLine(c.line), c.shown) << ZUtil::Escaped(c.line);
    }
    std::string const hostile = "/a\\b\n\xe2\x80\xae\xff" + std::string(5000, 'z');
    for (std::string const& escaped : {ZUtil::EscapedPath(hostile), ZUtil::Escaped(hostile, 6000)}) {
        EXPECT_EQ(ZUtil::WholeLine(escaped), escaped);
    }
}

} // namespace
