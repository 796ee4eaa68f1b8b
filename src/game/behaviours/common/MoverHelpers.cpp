/*
 * Shared steps for behaviours that move a physics body: binding to the body at start, then
 * choosing the speed and checking for pauses at each step. The functions keep no state; the speed
 * and the first-step flag belong to the caller and are passed in by reference.
 */
#include "game/behaviours/common/MoverHelpers.h"

#include "game/behaviours/platforms/MoverDetector.h"
#include "game/level/LevelLayer.h"
#include "game/objects/Actor.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "util/Exceptions.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App::MoverHelpers {

std::shared_ptr<BasePhysicsBehaviour> BindPhysics(IObject const& object, PhysicsObjectEventListener& listener)
{
    std::shared_ptr<BasePhysicsBehaviour> const physics = FirstBehaviourOf<BasePhysicsBehaviour>(object);
    if (!physics) {
        return nullptr;
    }
    physics->Start();
    // The listener is added past this check, so a failed bind leaves nothing registered.
    if (physics->GetBody() == nullptr) {
        return nullptr;
    }
    physics->AddListener(&listener);
    return physics;
}

b2Body* LiveBody(std::weak_ptr<BasePhysicsBehaviour> const& physics)
{
    std::shared_ptr<BasePhysicsBehaviour> const live = physics.lock();
    return live ? live->GetBody() : nullptr;
}

bool BeginMoverStep(Actor const& actor, ZUtil::TimeStep const& step, Properties const& properties, float& speed,
                    bool& firstStepDone, b2Body const* body, MoverDetector* detector)
{
    if (!firstStepDone) {
        speed = SlowRateSpeed(step, properties, speed);
        firstStepDone = true;
    }
    // Runs ahead of the pause test, so the detector follows the body even in steps that stop
    // there.
    if (body != nullptr && detector != nullptr) {
        detector->FollowEnabled(*body);
    }
    std::shared_ptr<LevelLayer> const layer = actor.GetLayer();
    return !(layer && layer->IsPaused()) && !actor.IsPaused();
}

std::shared_ptr<AnimationInstance> Animation(Actor& actor, std::string const& key, std::string const& name)
{
    try {
        return actor.GetAnimationInstance(key, name);
    } catch (ZUtil::InvalidOperationException const&) {
        // Key "move" with name "left" becomes "move:left". An exception from this second call
        // reaches the caller.
        return actor.GetAnimationInstance(key + ":" + name, name);
    }
}

b2Vec2 Normalised(b2Vec2 v)
{
    float const length = v.Length();
    // Guards the division against a length near zero; (3, 4) has length 5 and gives (0.6, 0.8).
    return length >= b2_epsilon ? (1.0f / length) * v : v;
}

float SlowRateSpeed(ZUtil::TimeStep const& step, Properties const& properties, float speed)
{
    if (step.GetInverseStepDelta() <= 45.0f) {
        // A missing property reads as the current speed, and a value that is not finite is
        // ignored.
        float const slow = properties.GetFloat("3gSpeed", speed);
        return std::isfinite(slow) ? slow : speed;
    }
    return speed;
}

} // namespace App::MoverHelpers
