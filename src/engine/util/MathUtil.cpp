/*
 * Gives a float remainder that does not go below zero, for cyclic values such as clocks.
 */
#include "engine/util/MathUtil.h"

#include "engine/util/Exceptions.h"

#include <cmath>

namespace ZUtil {

float PositiveModulo(float a, float b)
{
    // Written as a negation so that a NaN divisor throws too.
    if (!(b > 0.0f)) {
        throw ArgumentException("b");
    }
    float const result = std::fmod(a, b);
    // fmod keeps the sign of a: -1 by 4 gives -1, then 3, while -4 gives -0, then 4, the divisor
    // itself.
    return a < 0.0f ? result + b : result;
}

} // namespace ZUtil
