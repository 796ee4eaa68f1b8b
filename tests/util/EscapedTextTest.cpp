#include "util/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A player's own folder reads as its name; what could split, reorder, hide
// or forge a line is written out, and a backslash is doubled, so that no
// text can pass for another's escape.
TEST(EscapedTextTest, PrintableTextStaysAndEverythingElseIsWrittenOut)
{
    struct Case {
        std::string text;
        char const* shown;
    };
    Case const cases[] = {
        {"rght 12.5 -x_/%", "rght 12.5 -x_/%"},
        {std::string("\x1b[2J\0z\n", 7), "\\x1b[2J\\x00z\\x0a"},
        {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
        {"a\\x1b", "a\\\\x1b"}, // a literal backslash cannot pass for an escape
        {"C:\\games\\", "C:\\\\games\\\\"},
        {"/home/j\xc3\xbcrgen/.local", "/home/j\xc3\xbcrgen/.local"},
        {"/home/\xd1\x8f/\xe6\x97\xa5", "/home/\xd1\x8f/\xe6\x97\xa5"},
        {"/a\xff" "b", "/a\\xffb"},                        // no UTF-8
        {"/a\xc3", "/a\\xc3"},                             // cut short
        {"/a\xc2\x85" "b", "/a\\xc2\\x85b"},               // C1 next line
        {"/a\xe2\x80\xa8" "b", "/a\\xe2\\x80\\xa8b"},      // line separator
        {"/a\xe2\x80\xa9" "b", "/a\\xe2\\x80\\xa9b"},      // paragraph separator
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
        // The non-characters U+FDD0 to U+FDEF, first and last, and the
        // characters on either side of them.
        {"/a\xef\xb7\x8f", "/a\xef\xb7\x8f"},               // U+FDCF
        {"/a\xef\xb7\x90", "/a\\xef\\xb7\\x90"},            // U+FDD0
        {"/a\xef\xb7\xa0", "/a\\xef\\xb7\\xa0"},            // U+FDE0
        {"/a\xef\xb7\xaf", "/a\\xef\\xb7\\xaf"},            // U+FDEF
        {"/a\xef\xb7\xb0", "/a\xef\xb7\xb0"},               // U+FDF0
        {"/a\xf0\x9f\xbf\xbe", "/a\\xf0\\x9f\\xbf\\xbe"},    // non-character U+1FFFE
        {"/a\xef\xbf\xbd\xf0\x9f\x98\x80\xd8\xa7", "/a\xef\xbf\xbd\xf0\x9f\x98\x80\xd8\xa7"}, // shown
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ZUtil::WrittenOut(c.text), c.shown) << ZUtil::WrittenOut(ZUtil::WrittenOut(c.text));
    }
}

// Into a buffer, as much as fits, never half an escape or half a character.
TEST(EscapedTextTest, WrittenIntoABufferItStopsBeforeWhatDoesNotFit)
{
    std::string const text = "ab\n\xc3\xbc\\";
    ASSERT_EQ(ZUtil::WrittenOut(text), "ab\\x0a\xc3\xbc\\\\");
    struct Case {
        std::size_t room;
        char const* written;
    };
    for (Case const c : {Case{0, ""}, Case{3, "ab"}, Case{6, "ab\\x0a"}, Case{7, "ab\\x0a"}, Case{8, "ab\\x0a\xc3\xbc"},
                         Case{9, "ab\\x0a\xc3\xbc"}, Case{10, "ab\\x0a\xc3\xbc\\\\"}, Case{64, "ab\\x0a\xc3\xbc\\\\"}}) {
        char buffer[64];
        std::size_t const size = ZUtil::WriteOutInto(text, buffer, c.room);
        EXPECT_EQ(std::string(buffer, size), c.written) << c.room;
    }
}

TEST(EscapedTextTest, LongTextIsCutAndItsLengthSaid)
{
    EXPECT_EQ(ZUtil::Shortened(std::string(100000, 'v'), 4), "vvvv... (100000 bytes)");
    EXPECT_EQ(ZUtil::Shortened("four", 4), "four");
    EXPECT_EQ(ZUtil::Shortened("a\nb", 4), "a\nb") << "cut, not written out: the line it goes into is";
    EXPECT_EQ(ZUtil::ShortenedPath(std::string(4096, 'p')), std::string(4096, 'p'));
    EXPECT_EQ(ZUtil::ShortenedPath(std::string(5000, 'p')), std::string(4096, 'p') + "... (5000 bytes)");
}

} // namespace
