/*
 * Rows of screen sizes for parameterized tests, which run once per row and print it through the
 * stream operator.
 */
#pragma once

// The screens the suite checks, from square to 21:9, small and large.
#include <ostream>

namespace SampleTests {

struct Shape {
    // Ends the test's name, so it must be unique and hold only letters, digits and underscores:
    // 4_3, not 4:3.
    char const* name;
    float width;
    float height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Shape's namespace.
inline std::ostream& operator<<(std::ostream& out, Shape const& shape)
{
    return out << shape.name << " " << shape.width << " x " << shape.height;
}

inline constexpr Shape Shapes[] = {
    {"4_3_small", 640, 480},   {"4_3", 800, 600},       {"4_3_large", 1280, 960},  {"4_3_ipad", 1024, 768},
    {"3_2_small", 480, 320},   {"3_2", 960, 640},       {"16_9_small", 854, 480},  {"16_9", 1280, 720},
    {"16_9_large", 1920, 1080}, {"21_9", 1680, 720},    {"21_9_large", 2560, 1080}, {"square", 700, 700},
    {"8_3", 1600, 600},         {"12_5", 1200, 500},
};

} // namespace SampleTests
