/*
 * Wraps floats and adds ints so that the results stay in range.
 */
#include "util/MathUtil.h"

#include "util/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZUtil {

float PositiveModulo(float a, float b)
{
    // Negated so that a NaN b throws too.
    if (!(b > 0.0f)) {
        throw ArgumentException("b");
    }
    float const result = std::fmod(a, b);
    // With b 4, -1 gives 3, but -4 gives 4 itself.
    return a < 0.0f ? result + b : result;
}

int SaturatingAdd(int a, int b)
{
    long long const sum = static_cast<long long>(a) + static_cast<long long>(b);
    return static_cast<int>(
        std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace ZUtil
