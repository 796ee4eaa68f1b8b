/*
 * Swaps unusable float values for a fallback or a limit and logs the swap. Two functions check a
 * value the caller already holds; the third reads the property itself and leaves the checking to
 * CheckedFloatProperty.
 */
#include "game/behaviours/common/PropertyCheck.h"

#include "game/objects/IBehaviour.h"
#include "game/objects/DataChecks.h"
#include "game/objects/IObject.h"

#include <boost/format.hpp>

namespace App {

float CheckFinite(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                  float fallback)
{
    if (std::isfinite(value)) {
        return value;
    }
    LogDataFix(behaviour, owner, property, (boost::format("is not a finite number; using %1%") % fallback).str());
    // The fallback is returned unchecked, so callers must pass a finite one.
    return fallback;
}

float BoundWorldValue(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                      float fallback)
{
    // Tested first because comparisons with NaN are false: the range test below would let it
    // through.
    if (std::isnan(value)) {
        LogDataFix(behaviour, owner, property, (boost::format("is not a number; using %1%") % fallback).str());
        return fallback;
    }
    // A value of 2500000 becomes 1000000 and negative infinity becomes -1000000; the limit itself
    // passes unchanged.
    if (std::fabs(value) > MaxWorldPixels) {
        float const used = value < 0.0f ? -MaxWorldPixels : MaxWorldPixels;
        LogDataFix(behaviour, owner, property,
                   (boost::format("is %1%, outside %2%..%3%; using %4%") % value % -MaxWorldPixels % MaxWorldPixels
                    % used).str());
        return used;
    }
    return value;
}

float WorldProperty(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float fallback)
{
    return CheckedFloatProperty(behaviour.GetProperties(), property, fallback, -MaxWorldPixels, MaxWorldPixels,
                                owner != nullptr ? owner->GetId() : 0, behaviour.GetClassName());
}

} // namespace App
