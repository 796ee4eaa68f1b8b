/*
 * Turns a time into a point on a circle and replaces path values that would make that point
 * meaningless. The point depends on nothing but the path, the centre and the time, so no rounding
 * builds up from step to step.
 */
#include "game/behaviours/orbits/OrbitPath.h"

#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"
#include "util/Log.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

namespace {

constexpr float DegreesToRadians = 0.017453292f;

void Fix(IBehaviour const& behaviour, IObject const& owner, char const* property, float& value, float safe)
{
    ZUtil::Log((boost::format("Object %1%, %2%: \"%3%\" cannot be %4%; using %5%.") % owner.GetId() %
                behaviour.GetClassName() % property % value % safe)
                   .str());
    value = safe;
}

} // namespace

b2Vec2 OrbitPath::PointAt(b2Vec2 const& centre, float time) const
{
    float degrees = startAngle;
    if (period != 0.0f) {
        // With startAngle 90 and period 4, time 1 gives 90 + 360 / 4 = 180 degrees, the point at
        // -x from the centre; a negative period runs the other way.
        degrees += time * 360.0f / period;
    }
    float const radians = degrees * DegreesToRadians;
    return b2Vec2(centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians));
}

void OrbitPath::CheckData(IBehaviour const& behaviour, IObject const& owner)
{
    if (!std::isfinite(radius)) {
        Fix(behaviour, owner, "radius", radius, 100.0f);
    }
    if (period == 0.0f || !std::isfinite(period)) {
        Fix(behaviour, owner, "period", period, 1.0f);
    }
    if (!std::isfinite(startAngle)) {
        Fix(behaviour, owner, "startAngle", startAngle, 0.0f);
    }
}

} // namespace App
