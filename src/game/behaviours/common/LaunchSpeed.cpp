#include "game/behaviours/common/LaunchSpeed.h"

#include "util/Exceptions.h"

#include <cmath>

namespace App {

float GetLaunchSpeed(float const& distance, float const& endSpeed, float const& gravity)
{
    float const radicand = endSpeed * endSpeed + (gravity * -2.0f) * distance;
    // Written so that a NaN radicand is refused as well.
    if (!(radicand > 0.0f)) {
        throw ZUtil::ArgumentException("no solution");
    }
    return std::sqrt(radicand);
}

} // namespace App
