#include "game/behaviours/common/LaunchSpeed.h"

#include "util/Exceptions.h"

#include <cmath>

namespace App {

float GetLaunchSpeed(float const& distance, float const& endSpeed, float const& gravity)
{
    float const radicand = endSpeed * endSpeed + (gravity * -2.0f) * distance;
    // Written so that a NaN radicand is refused as well; an overflowed one
    // would launch at an infinite speed and leave the body's position NaN.
    if (!(radicand > 0.0f) || std::isinf(radicand)) {
        throw ZUtil::ArgumentException("no solution");
    }
    return std::sqrt(radicand);
}

} // namespace App
