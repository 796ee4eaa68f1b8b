#include "shell/window/WindowFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace App {

// Printed by name when a case fails.
std::ostream& operator<<(std::ostream& out, WindowSize const& size)
{
    return out << size.width << "x" << size.height;
}

std::ostream& operator<<(std::ostream& out, WindowPosition const& position)
{
    return out << position.x << "," << position.y;
}

} // namespace App

namespace {

using App::CentreWindowIn;
using App::FitWindowInside;
using App::WindowPosition;
using App::WindowSize;

WindowSize const Default{960, 640};

TEST(WindowFit, TheDefaultWindowShrinksToTheLargestOfItsShapeInsideTheUsableArea)
{
    struct Case {
        char const* screen;
        WindowSize usable;
        WindowSize expected;
    };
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
            ASSERT_GE(fitted.width, 1);
            ASSERT_GE(fitted.height, 1);
            ASSERT_LE(fitted.width, std::min(width, Default.width)) << width << "x" << height;
            ASSERT_LE(fitted.height, std::min(height, Default.height)) << width << "x" << height;
            ASSERT_LE(std::abs(fitted.height * 3 - fitted.width * 2), 2) << fitted << " in " << width << "x" << height;
            // One pixel wider is too wide, or too tall at the default's shape.
            bool const filled = fitted.width == std::min(width, Default.width) || (fitted.width + 1) * 2 > height * 3;
            ASSERT_TRUE(filled) << fitted << " in " << width << "x" << height;
        }
    }
}

// Centred in the usable area, not the screen; where the window is larger,
// at the area's edge.
TEST(WindowFit, TheWindowSitsCentredInTheUsableArea)
{
    struct Case {
        char const* screen;
        App::ScreenArea usable;
        WindowSize window;
        WindowPosition expected;
    };
    Case const cases[] = {
        {"1024x600, a panel along the bottom", {{0, 0}, {1024, 570}}, {855, 570}, {84, 0}},
        {"800x480, a panel along the top", {{0, 30}, {800, 450}}, {675, 450}, {62, 30}},
        {"a dock at the left", {{64, 0}, {1856, 1080}}, {960, 640}, {512, 220}},
        {"a window taller than the area", {{0, 30}, {1024, 570}}, {480, 640}, {272, 30}},
        {"a window larger than the area", {{10, 20}, {320, 240}}, {480, 320}, {10, 20}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(CentreWindowIn(c.window, c.usable), c.expected) << c.screen;
    }
}

} // namespace
