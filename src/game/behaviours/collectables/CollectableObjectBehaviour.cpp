/*
 * Turns a circle body into a pickup and defines what three kinds of pickup give. A touch by the
 * player only queues a callback; Collect runs after the physics step, switches the item off, calls
 * the subclass's OnCollected and then bursts the effect. Two guards keep the reward single:
 * m_CollectQueued between touch and callback, and the physics-active flag afterwards.
 */
#include "game/behaviours/collectables/CollectableObjectBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/objects/DataChecks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"

#include <cmath>

namespace App {

CollectableObjectBehaviour::CollectableObjectBehaviour(std::uint64_t id,
                                                       std::shared_ptr<BehaviourData const> const& data,
                                                       LevelTask* level)
    : CirclePhysicsBehaviour(id, data, level)
{
}

void CollectableObjectBehaviour::OnStart()
{
    CirclePhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor || GetBody() == nullptr) {
        return;
    }
    // Gravity and pushes do not move a kinematic body, and a sensor reports the touch without
    // blocking the player.
    GetBody()->SetType(b2_kinematicBody);
    GetFixture()->SetSensor(true);
    m_Self = WeakSelf<CollectableObjectBehaviour>(*actor, this);
    m_Player = GetLevel()->FindBehaviour<RuxPlayerBehaviour>();
    m_Effect = ResolveNamedBurst(*this, *actor, "effect", actor->GetZIndex(), false);
}

void CollectableObjectBehaviour::RestoreState(SaveStateScope& scope)
{
    CirclePhysicsBehaviour::RestoreState(scope);
    // A flag left set would make the restored item ignore every later touch.
    m_CollectQueued = false;
}

void CollectableObjectBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    b2Fixture* other = OtherFixture(side, contact);
    if (m_CollectQueued || !IsPhysicsActive()
        || dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    m_CollectQueued = true;
    // The callback holds a weak pointer instead of this, so an item destroyed before it runs is
    // simply skipped.
    std::weak_ptr<CollectableObjectBehaviour> self = m_Self;
    GetLevel()->GetCollisionWorld()->AddPostStepCallback([self](ZUtil::TimeStep const&) {
        if (std::shared_ptr<CollectableObjectBehaviour> item = self.lock()) {
            item->Collect();
        }
    });
}

void CollectableObjectBehaviour::Collect()
{
    m_CollectQueued = false;
    std::shared_ptr<Actor> actor = GetOwner();
    // Checked again because the physics may have been switched off between the touch and this
    // callback.
    if (!actor || !IsPhysicsActive()) {
        return;
    }
    // Switched off before the reward, so the item already counts as taken while OnCollected runs.
    SetPhysicsActive(false);
    actor->SetVisible(false);
    OnCollected();
    BurstAt(m_Effect, actor->GetPosition());
}

void CollectableObjectBehaviour::PlayCollectedSound()
{
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->PlaySound("axolotl", 1.0f, 1.0f);
    }
}

void SpeedPotionBehaviour::OnStart()
{
    CollectableObjectBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    // The accepted range runs from -100000 to 100000, so a negative bonus is possible; 32 is the
    // default. The id serves as 0 when there is no owner.
    m_SpeedBonus = CheckedFloatProperty(GetProperties(), "speedBonus", 32.0f, -1.0e5f, 1.0e5f,
                                        actor ? actor->GetId() : 0, GetClassName());
}

void SpeedPotionBehaviour::OnCollected()
{
    PlayCollectedSound();
    if (std::shared_ptr<RuxPlayerBehaviour> player = GetPlayer()) {
        player->AddSpeedBonus(m_SpeedBonus);
    }
}

void CollectableSalamanderBehaviour::OnCollected()
{
    // The sound below does not depend on the player, unlike the untobo potion's.
    if (std::shared_ptr<RuxPlayerBehaviour> player = GetPlayer()) {
        player->SetSalamanderCollected();
    }
    PlayCollectedSound();
}

void UntoboPotionBehaviour::OnCollected()
{
    // Without a player the potion is silent, though Collect has already hidden it and still bursts
    // the effect.
    if (std::shared_ptr<RuxPlayerBehaviour> player = GetPlayer()) {
        player->ApplyUntoboPotion();
        PlayCollectedSound();
    }
}

} // namespace App
