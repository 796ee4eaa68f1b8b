/*
 * Checks two tables of pure lookups and one value kept for the whole process. Screen facts, mostly
 * built by Native, go through ComputeContentScale and are compared exactly, while machine names go
 * through PlatformType, whose number then selects a name and a code. GetContentScale differs from
 * these because its answer outlives the call, so its test can only compare two calls with each
 * other. The last test covers the machine name's source and the conversion of strings to NSString
 * and back.
 */
#include "shell/window/ContentScale.h"
#include "shell/app/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using App::ScreenFacts;

ScreenFacts Native(float nativeScale, double scale, double shorterSide, bool pad = false, char const* machine = "")
{
    ScreenFacts facts;
    facts.hasNativeScale = true;
    facts.nativeScale = nativeScale;
    facts.scale = scale;
    facts.shorterSidePoints = shorterSide;
    facts.isPad = pad;
    facts.machineName = machine;
    return facts;
}

// The expected scale is one float step above the rounded quotient, and the table compares without
// tolerance, so that step counts.
float Above(double value) { return std::nextafterf(static_cast<float>(value), std::numeric_limits<float>::max()); }

TEST(ContentScaleTest, ScreensMapOntoTheDesignHeightAsTheTableGivesThem)
{
    struct Case {
        char const* name;
        ScreenFacts facts;
        float expected;
    };
    // These facts never set hasNativeScale, so the scale has to come from the ordinary one. The
    // old tablet is a copy that also leaves isPad alone: its machine name is what turns 2 into 1.
    ScreenFacts scaleOnly;
    scaleOnly.scale = 1.5;
    ScreenFacts nothing;
    nothing.hasScale = false;
    // The 3 is there to be ignored: with hasScale false the result is 1, and a 3 would mean the
    // flag was not looked at.
    nothing.scale = 3.0;
    ScreenFacts oldTablet = scaleOnly;
    oldTablet.scale = 2.0;
    oldTablet.machineName = "iPad3,2";
    // The 414-point phone shows which scale is corrected: 3.0 * 330 / 414 is about 2.391, while
    // its native 2.608 would give about 2.079. The tablets iPad3,1 and iPad3,4 have equal facts
    // but for the machine name, which alone separates 1 from 2.
    Case const cases[] = {
        {"375-point phone at native 2", Native(2.0f, 2.0, 375.0), 1.7066668f},
        {"375-point phone at native 3 keeps 3", Native(3.0f, 3.0, 375.0), 3.0f},
        {"414-point phone", Native(2.608f, 3.0, 414.0), Above(3.0 * 330.0 / 414.0)},
        {"375-point tablet takes no correction", Native(2.0f, 2.0, 375.0, true), 2.0f},
        {"414-point tablet takes no correction", Native(3.0f, 3.0, 414.0, true), 3.0f},
        {"early retina tablet draws at 1", Native(2.0f, 2.0, 768.0, true, "iPad3,1"), 1.0f},
        {"early retina tablet without native scale", oldTablet, 1.0f},
        {"later tablet keeps its scale", Native(2.0f, 2.0, 768.0, true, "iPad3,4"), 2.0f},
        {"a display with only a scale", scaleOnly, 1.5f},
        {"a display with no scale", nothing, 1.0f},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(App::ComputeContentScale(c.facts), c.expected) << c.name;
    }
    // Ties the literal in the first row to its formula: 2 * 320 / 375 is 1.70666..., and the next
    // float up is 1.7066668.
    EXPECT_EQ(Above(2.0 * 320.0 / 375.0), 1.7066668f);
}

TEST(ContentScaleTest, TheProcessScaleIsComputedOnceAndKept)
{
    // No number is expected here, since an earlier caller in the same process may have fixed the
    // scale already. The second call brings other facts and must still get the first answer.
    float const first = App::GetContentScale(Native(2.0f, 2.0, 600.0));
    EXPECT_EQ(App::GetContentScale(Native(3.0f, 3.0, 600.0)), first);
}

TEST(DeviceInfoTest, PlatformStringsMapToFamiliesAndNames)
{
    struct Case {
        char const* platform;
        double width;
        int type;
        char const* name;
        char const* code;
    };
    // Name and code are looked up separately from the type, so one can be known where the other is
    // not: type 19 has the name iFPGA but only a general code.
    Case const cases[] = {
        {"iPad3,1", 1024, 18, "Unknown iOS device", "Unknown iPad"},
        {"iPhone4,1", 320, 8, "iPhone 5", "Unknown iPhone"},
        {"iPhone4,9", 320, 8, "iPhone 5", "Unknown iPhone"},
        {"iFPGA", 320, 19, "iFPGA", "Unknown iOS device"},
        {"iPhone1,2", 320, 5, "iPhone 3G", "N82"},
        {"iPod4,1", 320, 12, "iPod touch 4G", "N80"},
        {"iPhone9,1", 320, 16, "Unknown iPhone", "Unknown iPhone"},
        {"x86_64", 480, 2, "iPhone Simulator", "Unknown iOS device"},
        {"i386", 1024, 3, "iPad Simulator", "Unknown iOS device"},
        {"aarch64", 1024, 0, "Unknown iOS device", "Unknown iOS device"},
    };
    for (Case const& c : cases) {
        int const type = App::DeviceInfo::PlatformType(c.platform, c.width);
        EXPECT_EQ(type, c.type) << c.platform;
        EXPECT_EQ(App::DeviceInfo::PlatformString(type), c.name) << c.platform;
        EXPECT_EQ(App::DeviceInfo::PlatformCode(type), c.code) << c.platform;
    }
    // No row of the table yields type 1, so its name is asked for directly.
    EXPECT_EQ(App::DeviceInfo::PlatformString(1), "iPhone Simulator");
}

TEST(DeviceInfoTest, ThePlatformIsTheMachineNameAndStringsKeepTheirBytes)
{
    EXPECT_EQ(App::DeviceInfo::Platform(), App::GetMachineName());
    EXPECT_FALSE(App::DeviceInfo::Platform().empty());
    EXPECT_EQ(App::DeviceInfo::GetSysInfoByName("hw.nonsense"), "");
    EXPECT_EQ(ZUtil::FromNSString(nullptr), "");
    EXPECT_EQ(ZUtil::FromNSString(""), "");
    // Characters of two, three and four UTF-8 bytes, the last needing a surrogate pair in an
    // NSString. The literal is split before the "e" because that letter is a hex digit and would
    // otherwise be read as part of the escape.
    std::string const text = "Stra\xc3\x9f" "e \xe2\x86\x92 \xf0\x9f\x8e\xae";
    EXPECT_EQ(ZUtil::FromNSString(ZUtil::ToNSString(text)), text);
}

} // namespace
