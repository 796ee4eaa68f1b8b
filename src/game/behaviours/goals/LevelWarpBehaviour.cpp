/*
 * Turns the hero's contact with the box into one deferred call to the hero's EnterLevelWarp.
 * OnStart registers for the box's events and reads the target, OnBeginContact queues the warp, and
 * the queued callback runs after the sub-step and sets m_Fired.
 */
#include "game/behaviours/goals/LevelWarpBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/CollisionWorld.h"

namespace App {

LevelWarpBehaviour::LevelWarpBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : Behaviour<Box>(id, data), m_Level(level)
{
}

void LevelWarpBehaviour::OnStart()
{
    std::shared_ptr<Box> box = GetOwner();
    if (!box) {
        return;
    }
    box->AddListener(this);
    m_TargetLevel = GetProperties().GetUInt64("level", 0);
    Project const* const project = m_Level != nullptr ? m_Level->GetProject() : nullptr;
    if (m_TargetLevel == 0 || (project != nullptr && !project->HasLevel(m_TargetLevel))) {
        LogMissing(*this, *box, "\"level\" names no level of the project; it warps nowhere");
    }
}

void LevelWarpBehaviour::OnBeginContact(bool isA, b2Contact* contact)
{
    // The target stays 0 until OnStart has read it, so a contact before that does nothing.
    if (m_Fired || m_TargetLevel == 0 || m_Level == nullptr) {
        return;
    }
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    auto* player = dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    if (player == nullptr) {
        return;
    }
    // The warp and the hero may both be gone by the time the queue runs.
    std::weak_ptr<Box> box = GetOwner();
    std::weak_ptr<Actor> playerActor = player->GetActor();
    m_Level->GetCollisionWorld()->AddPostStepCallback([this, box, playerActor](ZUtil::TimeStep const&) {
        // The box is tested first because the captured this is a raw pointer: m_Fired may be read
        // only while the box is still there. Several contacts in one sub-step can queue several
        // callbacks, and m_Fired lets only the first one through.
        if (box.expired() || m_Fired) {
            return;
        }
        if (std::shared_ptr<Actor> actor = playerActor.lock()) {
            if (auto hero = FirstBehaviourOf<RuxPlayerBehaviour>(*actor)) {
                hero->EnterLevelWarp(m_TargetLevel);
            }
        }
        m_Fired = true;
    });
}

} // namespace App
