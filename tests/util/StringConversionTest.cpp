/*
 * Checks conversion between text and numbers or colours in both directions. ToString appends to
 * the caller's string. FromString reads a value from the start of a text, ignores whatever follows
 * it, and answers whether it found one; on failure the caller's variable keeps its value. The
 * tables sit at the edges of each type, where rounding, overflow, signs and clamping decide the
 * result.
 */
#include "util/StringConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using ZUtil::Colour;
using ZUtil::FromString;
using ZUtil::ToString;

namespace {

std::string FloatText(float value)
{
    std::string text;
    ToString(value, text);
    return text;
}

} // namespace

TEST(ToString, FloatTextHasAtMostThreeFractionDigitsAndScientificFormOutsideTheFixedRange)
{
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        char const* text;
    };
    // Trailing zeros go, but one fraction digit stays, and exponents have at least two digits:
    // 123456 is 1.23456e5, rounded to 1.235e05. The form is chosen before rounding: 0.00099996
    // lies below 1e-3, so it prints as 1.0e-03 and not as 0.001, although its digits 9.9996 round
    // up to 10.
    Case const cases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {2.71828f, "2.718"},
        {123456.0f, "1.235e05"},
        {0.0005f, "5.0e-04"},
        {-0.25f, "-0.25"},
        {0.0f, "0.0"},
        {-0.0f, "0.0"},            // no sign on digits that are all zero
        {1.05f, "1.05"},           // leading fraction zeros stay
        {100000.0f, "1.0e05"},     // the fixed range ends below 1e5
        {99999.9f, "99999.898"},   // the nearest float, rounded to three digits
        {0.001f, "0.001"},         // ... and starts at 1e-3
        {0.0009999f, "9.999e-04"},
        {-0.0004f, "-4.0e-04"},
        {1e10f, "1.0e10"},
        {1e-30f, "1.0e-30"},
        {0.9999996f, "1.0"},       // the rounded fraction carries into the integer part
        {999960.0f, "1.0e06"},     // ... in scientific form too, into the exponent
        {-999960.0f, "-1.0e06"},
        {0.00099996f, "1.0e-03"},
        {12345.6789f, "12345.679"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(FloatText(c.value), c.text) << "value " << c.value;
    }
}

TEST(ToString, AppendsToWhatTheTextHolds)
{
    std::string text = "x=";
    ToString(-42, text);
    text += ",";
    ToString(0, text);
    text += ",";
    // The smallest int has no positive counterpart, so making it positive in the same type before
    // writing its digits would overflow.
    ToString(std::numeric_limits<int>::min(), text);
    text += ",";
    ToString(2.5f, text);
    EXPECT_EQ(text, "x=-42,0,-2147483648,2.5");
}

TEST(FromString, FloatTextReadsBackToTheSameFloat)
{
    // Persisted settings go through this round trip; these values survive it exactly.
    for (float value : {100000.0f, 99999.9f, 2.5f, -0.25f, 0.0005f}) {
        float parsed = 0.0f;
        ASSERT_TRUE(FromString(FloatText(value), parsed)) << FloatText(value);
        EXPECT_EQ(parsed, value) << FloatText(value);
    }
}

TEST(FromString, IntegersParseALeadingNumberAndRejectSignsOnUnsignedAndOverflow)
{
    struct Case {
        char const* text;
        bool intOk;
        int intValue;
        bool uintOk;
        unsigned int uintValue;
    };
    // The pairs around each limit differ by one: 2147483648 is too large for int but fits
    // unsigned, and 4294967296 fits neither. A plus sign is accepted for int and refused for
    // unsigned; leading blanks are refused for both.
    Case const cases[] = {
        {"12abc", true, 12, true, 12u},
        {"-7", true, -7, false, 0u},
        {"007", true, 7, true, 7u},
        {"+5", true, 5, false, 0u},
        {" 1", false, 0, false, 0u},
        {"", false, 0, false, 0u},
        {"x1", false, 0, false, 0u},
        {"--1", false, 0, false, 0u},
        {"2147483647", true, 2147483647, true, 2147483647u},
        {"2147483648", false, 0, true, 2147483648u},
        {"-2147483648", true, std::numeric_limits<int>::min(), false, 0u},
        {"-2147483649", false, 0, false, 0u},
        {"4294967295", false, 0, true, 4294967295u},
        {"4294967296", false, 0, false, 0u},
    };
    for (auto const& c : cases) {
        // 99 is no row's expected value, so a failed parse that wrote anything would show. The
        // zeros in the failing columns are never compared.
        int i = 99;
        unsigned int u = 99u;
        EXPECT_EQ(FromString(c.text, i), c.intOk) << c.text;
        EXPECT_EQ(i, c.intOk ? c.intValue : 99) << c.text; // a failure leaves the value alone
        EXPECT_EQ(FromString(c.text, u), c.uintOk) << c.text;
        EXPECT_EQ(u, c.uintOk ? c.uintValue : 99u) << c.text;
    }
}

TEST(FromString, SixtyFourBitIdentifiersUseTheFullRange)
{
    std::uint64_t id = 1;
    EXPECT_TRUE(FromString(std::string("18446744073709551615"), id));
    EXPECT_EQ(id, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(FromString(std::string("18446744073709551616"), id));
    EXPECT_FALSE(FromString(std::string("+1"), id));
    EXPECT_EQ(id, std::numeric_limits<std::uint64_t>::max());

    // On some platforms this is a different type from std::uint64_t, even at the same width, so it
    // is tried separately. The text is 2^32, one more than 32 bits can hold.
    unsigned long long same = 0;
    EXPECT_TRUE(FromString(std::string("4294967296"), same));
    EXPECT_EQ(same, 4294967296ull);
}

TEST(FromString, FloatsParseALeadingRealNumber)
{
    struct Case {
        char const* text;
        bool ok;
        float value;
    };
    Case const cases[] = {
        {"3.5px", true, 3.5f},
        {"-1.5E3x", true, -1500.0f},
        {"1e", true, 1.0f},        // an exponent without digits is not part of the number
        {".5", true, 0.5f},
        {"+2", true, 2.0f},
        {" 1", false, 0.0f},
        {"", false, 0.0f},
        {"px", false, 0.0f},
    };
    for (auto const& c : cases) {
        float f = -99.0f;
        EXPECT_EQ(FromString(c.text, f), c.ok) << c.text;
        EXPECT_EQ(f, c.ok ? c.value : -99.0f) << c.text;
    }
    float f = 0.0f;
    EXPECT_TRUE(FromString(std::string("nan"), f));
    // NaN is not equal even to itself, so a comparison could not check it.
    EXPECT_TRUE(std::isnan(f));
    EXPECT_TRUE(FromString(std::string("-inf"), f));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
}

TEST(FromString, ColoursClampTheirChannelsAndScaleAlpha)
{
    using Bytes = Colour<unsigned char>;
    struct Case {
        char const* text;
        bool ok;
        Bytes colour;
    };
    // Alpha is given from 0 to 1 and rounded into a byte: 0.5 is 127.5 of 255 and gives 128, 0.25
    // is 63.75 and gives 64. Colour channels are clamped, so 300 becomes 255 and -5 becomes 0.
    // Unlike numbers, a colour may follow leading blanks, but none may stand between "rgba" and
    // its bracket, and the closing bracket is required.
    Case const cases[] = {
        {"rgba(255, 128, 0, 0.5)", true, Bytes(255, 128, 0, 128)},
        {"rgba(300,-5,10,1.5)", true, Bytes(255, 0, 10, 255)},
        {"  rgba( 1 ,2, 3 ,\t0.999 ) and more", true, Bytes(1, 2, 3, 255)},
        {"rgba(1,2,3,-1)", true, Bytes(1, 2, 3, 0)},
        {"rgba(1,2,3,0.25)", true, Bytes(1, 2, 3, 64)},
        {"rgb(1,2,3)", false, Bytes()},
        {"rgba(1,2,3)", false, Bytes()},
        {"rgba (1,2,3,1)", false, Bytes()},
        {"rgba(1,2,3,1", false, Bytes()},
        {"", false, Bytes()},
    };
    for (auto const& c : cases) {
        // Differs from every colour in the table, so a failed parse that had stored even its first
        // channels would be noticed.
        Bytes const before(9, 9, 9, 9);
        Bytes colour = before;
        EXPECT_EQ(FromString(c.text, colour), c.ok) << c.text;
        EXPECT_EQ(colour, c.ok ? c.colour : before) << c.text;
    }
}
