/*
 * Guards float properties that come from data: a value that is not finite is swapped for a
 * fallback, and the swap is logged with the class, object and property concerned.
 */
#include "game/behaviours/PropertyCheck.h"

#include "engine/util/Log.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include <boost/format.hpp>

namespace App {

// The owner may be null; the message then shows (none) instead of an id. The remedy completes the
// sentence begun by the property's name, so it has to say both what is wrong and what is used
// instead.
void LogPropertyFix(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    std::string const& remedy)
{
    std::string const object = owner != nullptr ? std::to_string(owner->GetId()) : std::string("(none)");
    // A riseCueTime of NaN on object 12 reads: class name, on object 12: property "riseCueTime" is
    // not a finite number; using 0.
    ZUtil::Log((boost::format("%1% on object %2%: property \"%3%\" %4%") % behaviour.GetClassName() % object %
                property % remedy)
                   .str());
}

// The fallback is returned as it is, so the caller must pass a finite one.
float CheckFinite(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                  float fallback)
{
    if (std::isfinite(value)) {
        return value;
    }
    LogPropertyFix(behaviour, owner, property, (boost::format("is not a finite number; using %1%") % fallback).str());
    return fallback;
}

} // namespace App
