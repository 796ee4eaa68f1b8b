#include "util/Utf8.h"

#include <gtest/gtest.h>

namespace {

using ZUtil::ReadUtf8;

TEST(Utf8Test, WellFormedSequencesReadAsTheirCodePointsAndWriteBackTheSame)
{
    for (char32_t const c : {char32_t{0}, char32_t{'a'}, char32_t{0x7F}, char32_t{0x80}, char32_t{0xF6},
                             char32_t{0x7FF}, char32_t{0x800}, char32_t{0x44F}, char32_t{0xFFFD}, char32_t{0x10000},
                             char32_t{0x10FFFF}}) {
        std::string const bytes = ZUtil::Utf8(c);
        ZUtil::Utf8Character const read = ReadUtf8(bytes, 0);
        EXPECT_TRUE(read.valid) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(read.codePoint, c);
        EXPECT_EQ(read.length, bytes.size());
    }
    EXPECT_EQ(ZUtil::Utf8(0xF6), "\xC3\xB6");
    EXPECT_EQ(ReadUtf8("a\xC3\xB6z", 1).codePoint, 0xF6u) << "read where it starts";
    EXPECT_EQ(ZUtil::Utf8(0xD800), "") << "a surrogate has no UTF-8";
    EXPECT_EQ(ZUtil::Utf8(0x110000), "");
}

// A byte that starts no well-formed character is read alone, so that text
// around it keeps its characters.
TEST(Utf8Test, AByteThatStartsNoWellFormedCharacterIsReadAlone)
{
    char const* const broken[] = {
        "\xB6",             // a continuation with no lead
        "\xC3",             // cut short
        "\xC3z",            // a lead whose continuation is missing
        "\xC1\xBF",         // overlong: '\x7F' in two bytes
        "\xE0\x80\xAF",     // overlong '/'
        "\xE0\x82\x80",     // overlong: U+0080 in three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (std::string const text : broken) {
        ZUtil::Utf8Character const read = ReadUtf8(text, 0);
        EXPECT_FALSE(read.valid) << text;
        EXPECT_EQ(read.length, 1u) << text;
        EXPECT_EQ(read.codePoint, static_cast<unsigned char>(text[0])) << text;
    }
}

TEST(Utf8Test, CodePointsAreNamedAsUnicodeWritesThem)
{
    EXPECT_EQ(ZUtil::CodePointName(0xF6), "U+00F6");
    EXPECT_EQ(ZUtil::CodePointName(0x44F), "U+044F");
    EXPECT_EQ(ZUtil::CodePointName(0xFFFD), "U+FFFD");
    EXPECT_EQ(ZUtil::CodePointName(0x1F600), "U+1F600");
}

} // namespace
