#pragma once

namespace App {

// The upward speed (pixels per second) that climbs distance pixels and still
// moves at endSpeed there, under gravity (pixels per second squared, negative
// downward). Throws ZUtil::ArgumentException "no solution" when the height
// cannot be reached: endSpeed² - 2 × gravity × distance is 0 or less, and
// when that product overflows, so that no finite speed answers.
float GetLaunchSpeed(float const& distance, float const& endSpeed, float const& gravity);

} // namespace App
