/*
 * Checks typed reads from a store of text values, with every test reading the same sample set.
 * Each getter is handed a default, and the cases settle when it comes back: for numbers and
 * colours when the key is missing or its text cannot be parsed, for strings only when the key is
 * missing.
 */
#include "util/Properties.h"

#include <gtest/gtest.h>

#include <limits>

using App::Properties;
using ZUtil::Colour;

namespace {

Properties Sample()
{
    Properties properties;
    properties.Set("empty", "");
    properties.Set("negative", "-7");
    properties.Set("padded", "007");
    properties.Set("trailing", "1x");
    properties.Set("speed", "2.5px");
    properties.Set("id", "18446744073709551615");
    properties.Set("tint", "rgba(300,-5,10,1.5)");
    properties.Set("rgb", "rgb(1,2,3)");
    properties.Set("word", "yes");
    return properties;
}

} // namespace

TEST(Properties, MissingEmptyAndUnparsableValuesGiveTheDefault)
{
    Properties const p = Sample();
    struct Case {
        char const* key;
        int asInt;
        unsigned int asUInt;
        float asFloat;
    };
    Case const cases[] = {
        {"missing", 5, 5u, 5.0f},
        {"empty", 5, 5u, 5.0f},
        {"word", 5, 5u, 5.0f},
        {"negative", -7, 5u, -7.0f},
        {"padded", 7, 7u, 7.0f},
        {"trailing", 1, 1u, 1.0f},
        {"speed", 2, 2u, 2.5f},
    };
    // No sample parses to 5, so an expected 5 can only be the default. "-7" gives -7 and -7.0 but
    // 5 as unsigned, which takes no sign; "2.5px" gives 2, 2 and 2.5.
    for (auto const& c : cases) {
        EXPECT_EQ(p.GetInt(c.key, 5), c.asInt) << c.key;
        EXPECT_EQ(p.GetUInt(c.key, 5u), c.asUInt) << c.key;
        EXPECT_EQ(p.GetFloat(c.key, 5.0f), c.asFloat) << c.key;
    }
    EXPECT_EQ(p.GetUInt64("id", 3), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(p.GetUInt64("negative", 3), 3u);
}

TEST(Properties, StringsAreReturnedAsStoredAndOnlyAMissingKeyGivesTheDefault)
{
    Properties const p = Sample();
    EXPECT_EQ(p.GetString("empty", "default"), "");
    EXPECT_EQ(p.GetString("word", "default"), "yes");
    EXPECT_EQ(p.GetString("missing", "default"), "default");
}

TEST(Properties, ColoursAreParsedFromRgbaText)
{
    Properties const p = Sample();
    Colour<unsigned char> const fallback(1, 1, 1, 1);
    EXPECT_EQ(p.GetColour("tint", fallback), Colour<unsigned char>(255, 0, 10, 255));
    // Text without an alpha is not read in part: the whole fallback is returned.
    EXPECT_EQ(p.GetColour("rgb", fallback), fallback);
    EXPECT_EQ(p.GetColour("missing", fallback), fallback);
}
