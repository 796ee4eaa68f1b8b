/*
 * Stateless helpers that find a physics behaviour, fetch an animation instance, normalise a
 * direction and pick a speed for slow physics rates.
 */
#include "game/behaviours/platforms/MoverHelpers.h"

#include "engine/util/Exceptions.h"
#include "engine/util/Properties.h"
#include "engine/util/TimeStep.h"
#include "game/objects/Actor.h"
#include "game/physics/BasePhysicsBehaviour.h"

#include <cmath>

namespace App::MoverHelpers {

std::shared_ptr<BasePhysicsBehaviour> FindPhysics(IObject const& object)
{
    for (auto const& behaviour : object.GetBehaviours()) {
        if (auto physics = std::dynamic_pointer_cast<BasePhysicsBehaviour>(behaviour)) {
            return physics;
        }
    }
    return nullptr;
}

std::shared_ptr<AnimationInstance> Animation(Actor& actor, std::string const& key, std::string const& name)
{
    try {
        return actor.GetAnimationInstance(key, name);
    } catch (ZUtil::InvalidOperationException const&) {
        // With key "forwards" and animation "left" the second try uses "forwards:left", so the
        // instance bound earlier to "forwards" stays as it is.
        return actor.GetAnimationInstance(key + ":" + name, name);
    }
}

b2Vec2 Normalised(b2Vec2 v)
{
    float const length = v.Length();
    // Dividing by a length near zero would give huge or infinite components, so such a vector
    // comes back unchanged.
    return length >= b2_epsilon ? (1.0f / length) * v : v;
}

float SlowRateSpeed(ZUtil::TimeStep const& step, Properties const& properties, float speed)
{
    if (step.GetInverseStepDelta() <= 45.0f) {
        float const slow = properties.GetFloat("3gSpeed", speed);
        // An infinite or NaN property value falls back to the given speed.
        return std::isfinite(slow) ? slow : speed;
    }
    return speed;
}

} // namespace App::MoverHelpers
