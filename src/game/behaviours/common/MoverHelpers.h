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
class MoverDetector;
class PhysicsObjectEventListener;
class Properties;

namespace MoverHelpers {

// The object's first physics behaviour, started so that its body exists,
// with the listener registered on it; none when there is no such behaviour
// or it made no body.
std::shared_ptr<BasePhysicsBehaviour> BindPhysics(IObject const& object, PhysicsObjectEventListener& listener);

// The body of a physics behaviour that is still alive, or none.
b2Body* LiveBody(std::weak_ptr<BasePhysicsBehaviour> const& physics);

// The head of a mover's pre-step: at the first step the slow-rate speed is
// taken, and the detector is enabled exactly while the body is. False when
// the actor or its layer is paused: the step stops there.
bool BeginMoverStep(Actor const& actor, ZUtil::TimeStep const& step, Properties const& properties, float& speed,
                    bool& firstStepDone, b2Body const* body, MoverDetector* detector);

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
