#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <string>

namespace ZUtil {
class TimeStep;
}

namespace App {

class Actor;
class AnimationInstance;
class BasePhysicsBehaviour;
class IObject;
class Properties;

namespace MoverHelpers {

// The object's first physics behaviour, or none.
std::shared_ptr<BasePhysicsBehaviour> FindPhysics(IObject const& object);

// The actor's instance for the key and animation. A key that an earlier call
// bound to another animation gets a key of its own per animation instead of
// failing, so a mover may be configured again in another direction.
std::shared_ptr<AnimationInstance> Animation(Actor& actor, std::string const& key, std::string const& name);

// The unit vector of v, or v itself when it is too short to normalise.
b2Vec2 Normalised(b2Vec2 v);

// At slow physics rates (45 steps per second or fewer) "3gSpeed" replaces
// the speed; otherwise the speed stays.
float SlowRateSpeed(ZUtil::TimeStep const& step, Properties const& properties, float speed);

} // namespace MoverHelpers
} // namespace App
