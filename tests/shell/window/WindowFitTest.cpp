/*
 * Checks the arithmetic behind a window's size and place, with no display involved. Each function
 * is tested on its own: FitWindowInside for the size, App::UsableArea for the part of the screen
 * to use, App::PlaceWindow for the window's corner. Tables pin exact results for single cases, and
 * two sweeps check rules that must hold over many sizes. The tests share only the constant
 * Default, so they can run in any order. The printing operators make a failure show values such as
 * 960x640.
 */
#include "shell/window/WindowFit.h"

#include <gtest/gtest.h>
#include "shell/window/WindowFitPrinting.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

using App::FitWindowInside;
using App::ScreenArea;
using App::WindowPosition;
using App::WindowSize;

// A 3:2 shape. The expected sizes and the factors 3 and 2 in the sweep below rest on it, so a
// change here means working them out again.
WindowSize const Default{960, 640};

TEST(WindowFit, TheDefaultWindowShrinksToTheLargestOfItsShapeInsideTheUsableArea)
{
    struct Case {
        char const* screen;
        WindowSize usable;
        WindowSize expected;
    };
    // The tighter side decides. In 1024x600 the height allows 600 * 3 / 2 = 900 of width; in
    // 320x240 the width allows 320 * 2 / 3 = 213.3 of height, so 213. An area with a zero or
    // negative side gives the default unchanged.
    Case const cases[] = {
        {"full HD: the default as it is", {1920, 1080}, {960, 640}},
        {"full HD less a dock at its side", {1856, 1080}, {960, 640}},
        {"exactly the default", {960, 640}, {960, 640}},
        {"a netbook: its height bounds the window", {1024, 600}, {900, 600}},
        {"1024x768 less a panel above and one below", {1024, 540}, {810, 540}},
        {"800x480", {800, 480}, {720, 480}},
        {"320x240: its width bounds the window", {320, 240}, {320, 213}},
        {"portrait 600x1024", {600, 1024}, {600, 400}},
        {"one pixel narrower than the default", {959, 1000}, {959, 639}},
        {"an area not known", {0, 0}, {960, 640}},
        {"an area of no height", {1024, 0}, {960, 640}},
        {"an area of no width", {0, 600}, {960, 640}},
        {"an area of negative width", {-1, 600}, {960, 640}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(FitWindowInside(Default, c.usable), c.expected) << c.screen;
    }
}

// Over a range of areas: the window fits, is never larger than the default,
// keeps its shape to the nearest pixel and leaves no room to grow.
TEST(WindowFit, AFittedWindowFitsKeepsItsShapeAndFillsTheAreaOnOneSide)
{
    for (int width = 1; width <= 1400; width += 7) {
        for (int height = 1; height <= 1000; height += 11) {
            WindowSize const fitted = FitWindowInside(Default, {width, height});
            // In an area one pixel wide the exact height would be 2/3 of a pixel; it must come out
            // as 1, not 0.
            ASSERT_GE(fitted.width, 1);
            ASSERT_GE(fitted.height, 1);
            ASSERT_LE(fitted.width, std::min(width, Default.width)) << width << "x" << height;
            ASSERT_LE(fitted.height, std::min(height, Default.height)) << width << "x" << height;
            // Compares height / width with 2 / 3 in whole numbers. 320x213 gives 639 against 640,
            // a difference of 1.
            ASSERT_LE(std::abs(fitted.height * 3 - fitted.width * 2), 2) << fitted << " in " << width << "x" << height;
            // One pixel wider is too wide, or too tall at the default's shape.
            bool const filled = fitted.width == std::min(width, Default.width) || (fitted.width + 1) * 2 > height * 3;
            // In 1024x600 the width 900 is below both limits, but 901 * 2 = 1802 is more than 600
            // * 3 = 1800, so the height is what stops it.
            ASSERT_TRUE(filled) << fitted << " in " << width << "x" << height;
        }
    }
}

// The work area cut to the screen; the screen where the work area says
// nothing usable.
TEST(WindowFit, TheUsableAreaIsTheWorkAreaOnTheScreenElseTheScreen)
{
    ScreenArea const netbook{{0, 0}, {1024, 600}};
    // Its corner is not at zero, so a result that left the corner out would fail.
    ScreenArea const secondMonitor{{1024, 0}, {1280, 1024}};
    // As both corner and size, the far edge is past what an int holds, so it must not be reached
    // by plain int addition.
    int const huge = std::numeric_limits<int>::max();
    struct Case {
        char const* workArea;
        ScreenArea screen;
        std::optional<ScreenArea> announced;
        ScreenArea expected;
    };
    // The overlap is taken edge by edge. From x = 512 a width of 1024 ends at 1536, cut to 1024,
    // which leaves 512. From -100 a width of 1124 ends at 1024, and the start moves to 0.
    Case const cases[] = {
        {"none announced", netbook, std::nullopt, netbook},
        {"a panel along the top", netbook, ScreenArea{{0, 30}, {1024, 570}}, {{0, 30}, {1024, 570}}},
        {"of no size", netbook, ScreenArea{{0, 0}, {0, 0}}, netbook},
        {"of no height", netbook, ScreenArea{{0, 30}, {1024, 0}}, netbook},
        {"of negative width", netbook, ScreenArea{{0, 30}, {-1, 570}}, netbook},
        {"off the screen", netbook, ScreenArea{{1024, 0}, {1024, 600}}, netbook},
        {"at the far end of the numbers", netbook, ScreenArea{{huge, huge}, {huge, huge}}, netbook},
        {"partly off the screen", netbook, ScreenArea{{512, 30}, {1024, 570}}, {{512, 30}, {512, 570}}},
        {"partly before the screen", netbook, ScreenArea{{-100, -30}, {1124, 600}}, {{0, 0}, {1024, 570}}},
        {"across two monitors, on the second", secondMonitor, ScreenArea{{0, 30}, {2304, 994}},
         {{1024, 30}, {1280, 994}}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(App::UsableArea(c.screen, c.announced), c.expected) << c.workArea;
    }
}

// Centred in the usable area, not the screen; where the window is larger
// than the area, at its start, moved back onto the screen.
TEST(WindowFit, TheWindowSitsCentredInTheUsableAreaAndOnTheScreen)
{
    ScreenArea const netbook{{0, 0}, {1024, 600}};
    struct Case {
        char const* screen;
        ScreenArea screenArea;
        ScreenArea usable;
        WindowSize window;
        WindowPosition expected;
    };
    // Half the spare room goes before the window, rounded down: (1024 - 855) / 2 = 84. A window
    // 590 tall in an area starting at 30 would end at 620 on a screen of 600, so it moves up to
    // 10. If it is larger than the screen, the screen's start wins over its end.
    Case const cases[] = {
        {"1024x600, a panel along the bottom", netbook, {{0, 0}, {1024, 570}}, {855, 570}, {84, 0}},
        {"800x480, a panel along the top", {{0, 0}, {800, 480}}, {{0, 30}, {800, 450}}, {675, 450}, {62, 30}},
        {"a dock at the left", {{0, 0}, {1920, 1080}}, {{64, 0}, {1856, 1080}}, {960, 640}, {512, 220}},
        {"taller than the area, which starts below a panel", netbook, {{0, 30}, {1024, 570}}, {480, 590}, {272, 10}},
        {"as tall as the screen", netbook, {{0, 30}, {1024, 570}}, {1000, 600}, {12, 0}},
        {"taller than the area, a panel along the bottom", netbook, {{0, 0}, {1024, 570}}, {480, 590}, {272, 0}},
        {"larger than the screen", {{0, 0}, {320, 240}}, {{0, 0}, {320, 240}}, {480, 320}, {0, 0}},
        {"wider than a second monitor's area", {{1024, 0}, {800, 480}}, {{1024, 30}, {800, 450}}, {900, 400},
         {1024, 55}},
    };
    for (Case const& c : cases) {
        // The usable area comes before the screen here, the reverse of the table's order. Both are
        // ScreenArea, so a swap would still compile.
        EXPECT_EQ(App::PlaceWindow(c.window, c.usable, c.screenArea), c.expected) << c.screen;
    }
}

// Over a range of windows and areas: a window no larger than the screen is
// wholly on it, and one that fits the area is wholly inside it.
TEST(WindowFit, AWindowThatFitsTheScreenIsWhollyOnIt)
{
    ScreenArea const screen{{100, 50}, {1024, 600}};
    for (int areaTop = 0; areaTop <= 90; areaTop += 30) {
        // The area ends 20 above the screen's bottom whatever its top, so its height runs from 580
        // down to 490.
        ScreenArea const usable{{100, 50 + areaTop}, {1024, 600 - areaTop - 20}};
        for (int width = 1; width <= 1100; width += 13) {
            for (int height = 1; height <= 700; height += 7) {
                WindowPosition const at = App::PlaceWindow({width, height}, usable, screen);
                // Far edges may touch: a window ending exactly where the area ends counts as
                // inside.
                auto const inside = [&](ScreenArea const& area) {
                    return at.x >= area.corner.x && at.y >= area.corner.y &&
                           at.x + width <= area.corner.x + area.size.width &&
                           at.y + height <= area.corner.y + area.size.height;
                };
                if (width <= usable.size.width && height <= usable.size.height) {
                    ASSERT_TRUE(inside(usable)) << width << "x" << height << " at " << at;
                }
                // Checked apart from the area: a window 589 tall is too tall for an area of 580
                // but must still be wholly on the screen of 600.
                if (width <= screen.size.width && height <= screen.size.height) {
                    ASSERT_TRUE(inside(screen)) << width << "x" << height << " at " << at;
                } else {
                    // Too large on at least one side, so only the top left corner is required to
                    // be on or past the screen's own.
                    ASSERT_TRUE(at.x >= screen.corner.x && at.y >= screen.corner.y) << at;
                }
            }
        }
    }
}

} // namespace
