/*
 * Derives pixels per point from the display's facts and caches the first result for the process. A
 * native scale is preferred to the logical one, and 1 is used when neither is reported.
 */
#include "shell/window/ContentScale.h"

#include <sys/utsname.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace App {

namespace {

float NextFloatAbove(double value)
{
    // The cast may round down; one step up ensures the result lies above the exact quotient.
    return std::nextafterf(static_cast<float>(value), std::numeric_limits<float>::max());
}

bool IsEarlyRetinaTablet(std::string const& machine)
{
    return machine == "iPad3,1" || machine == "iPad3,2" || machine == "iPad3,3";
}

} // namespace

float ComputeContentScale(ScreenFacts const& facts)
{
    float scale = 1.0f;
    if (facts.hasNativeScale) {
        scale = facts.nativeScale;
        double const m = facts.shorterSidePoints;
        // With a logical scale of 2 this gives just above 640 / 375, about 1.7067. The 414-point
        // case below applies at any native scale.
        if (scale == 2.0f && !facts.isPad && m == 375.0) {
            scale = NextFloatAbove(facts.scale * 320.0 / 375.0);
        } else if (!facts.isPad && m == 414.0) {
            scale = NextFloatAbove(facts.scale * 330.0 / 414.0);
        }
    } else if (facts.hasScale) {
        scale = static_cast<float>(facts.scale);
    }
    // Comes last because it overrides every scale chosen above.
    if (IsEarlyRetinaTablet(facts.machineName)) {
        scale = 1.0f;
    }
    return scale;
}

float GetContentScale(ScreenFacts const& facts)
{
    // Read by the game thread and the main thread; computed once.
    static std::atomic<float> cached{0.0f};
    float value = cached.load();
    if (value != 0.0f) {
        return value;
    }
    value = ComputeContentScale(facts);
    float expected = 0.0f;
    // If another thread stored first, the failed exchange loads its value into expected, so both
    // return the same scale.
    return cached.compare_exchange_strong(expected, value) ? value : expected;
}

std::string GetMachineName()
{
    utsname name{};
    if (uname(&name) != 0) {
        return {};
    }
    return name.machine;
}

} // namespace App
