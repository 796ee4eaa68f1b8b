#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class HelperBirdBehaviour;
class LevelTask;

// A place where the helper bird rests: the hero touching the perch sends the
// bird here (when it rests elsewhere) and the perch rings.
class HelperBirdPerchBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    HelperBirdPerchBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    b2Vec2 GetPerchPoint() const { return m_PerchPoint; }

private:
    void OnBeginContact(bool isA, b2Contact* contact) override;

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    b2Vec2 m_PerchPoint{0.0f, 0.0f};
    std::weak_ptr<HelperBirdBehaviour> m_Bird;
    std::shared_ptr<AnimationInstance> m_IdleAnimation;
    std::shared_ptr<AnimationInstance> m_RingingAnimation;
};

} // namespace App
