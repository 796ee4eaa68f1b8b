#include "shell/view/DrawnArea.h"
#include "shell/view/GameViewport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using App::DrawingLimits;
using App::DrawnArea;
using App::FitDrawnArea;

// Limits as a software GL and an X server with big requests give them.
DrawingLimits const Usual{16384, 16384, std::int64_t{1} << 25};

// A window within the limits is drawn whole; past them, its shape at the
// largest size the limits allow, centred, every limit kept.
TEST(DrawnAreaTest, AWindowPastTheLimitsIsDrawnInItsShapeAtTheLargestSizeTheyAllowInItsMiddle)
{
    struct Case {
        int width;
        int height;
        DrawingLimits limits;
        DrawnArea expected;
    };
    Case const cases[] = {
        {960, 640, Usual, {0, 0, 960, 640}},
        {7680, 4320, Usual, {0, 0, 7680, 4320}},               // an 8K screen, whole
        {8192, 4096, Usual, {0, 0, 8192, 4096}},               // exactly the pixels allowed, whole
        {16384, 1, Usual, {0, 0, 16384, 1}},                   // exactly the widest, whole
        {1, 16384, Usual, {0, 0, 1, 16384}},                   // exactly the tallest, whole
        {32000, 32000, Usual, {13104, 13104, 5792, 5792}},     // too many pixels
        {32767, 240, Usual, {8191, 60, 16384, 120}},            // wider than the GL's viewport
        {100, 20000, Usual, {9, 1808, 81, 16384}},              // taller
        {32767, 1, Usual, {8191, 0, 16384, 1}},                 // a side never goes below a pixel
        {200, 10, DrawingLimits{100, 100, 50}, {84, 4, 31, 1}},  // the pixels win over that pixel
        {0, 640, Usual, {}},                                    // no size, nothing drawn
    };
    for (Case const& c : cases) {
        DrawnArea const area = FitDrawnArea(c.width, c.height, c.limits);
        EXPECT_EQ(area, c.expected) << c.width << "x" << c.height << " drawn at " << area.x << "," << area.y << " "
                                    << area.width << "x" << area.height;
        EXPECT_LE(area.width, c.limits.maxWidth);
        EXPECT_LE(area.height, c.limits.maxHeight);
        EXPECT_LE(std::int64_t{area.width} * area.height, c.limits.maxPixels);
    }
}

} // namespace
