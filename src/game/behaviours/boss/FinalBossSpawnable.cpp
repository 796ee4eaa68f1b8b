/*
 * Keeps arena objects ready for reuse: Bind makes one and parks it, Spawn moves it to the base
 * point plus its offset and wakes it, and Kill bursts the effect and parks it again. The base
 * class shares creation, offset and effect, but the two kinds track being in play differently: an
 * obstacle by its own flag, an enemy by asking its killable behaviour. Bind has to come before
 * Spawn, and an enemy's path or orbit must be set before the Spawn that is to use it.
 */
#include "game/behaviours/boss/FinalBossSpawnable.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/orbits/OrbitBehaviour.h"
#include "game/behaviours/platforms/DiagonalBehaviour.h"
#include "game/behaviours/platforms/OscillatingBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

FinalBossBehaviourEnemySpawnable::FinalBossBehaviourEnemySpawnable(LevelTask* level, FinalBossBehaviour* boss)
    : m_Level(level), m_Boss(boss)
{
}

FinalBossBehaviourEnemySpawnable::~FinalBossBehaviourEnemySpawnable() = default;

// The object is started here, so callers have to park it themselves. Only a weak link is kept, so
// the slot does not keep the object alive.
std::shared_ptr<Actor> FinalBossBehaviourEnemySpawnable::MakeObject(b2Vec2 const& offset,
                                                                    std::uint64_t objectTemplate)
{
    m_Offset = offset;
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    if (!owner) {
        return nullptr;
    }
    auto object = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(objectTemplate, owner->GetLayer()));
    if (object) {
        object->Start();
        m_Object = object;
    }
    return object;
}

void FinalBossBehaviourEnemySpawnable::BindEffect(std::uint64_t effectTemplate)
{
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    // Template 0 means the slot has no death effect of its own, and the link stays empty.
    if (!owner || effectTemplate == 0) {
        return;
    }
    m_DeathEffect = std::dynamic_pointer_cast<ParticleEffect>(m_Level->FindOrCreateObject(effectTemplate,
                                                                                          owner->GetLayer()));
}

void FinalBossBehaviourEnemySpawnable::BurstDeathEffect() const
{
    if (std::shared_ptr<Actor> object = m_Object.lock()) {
        BurstAt(m_DeathEffect, object->GetPosition());
    }
}

// --- Obstacle ---

void FinalBossBehaviourObstacle::Bind(b2Vec2 const& offset, std::uint64_t objectTemplate,
                                      std::uint64_t effectTemplate)
{
    // Template 0 leaves the slot without an object, so HasObject stays false.
    if (objectTemplate == 0) {
        return;
    }
    if (std::shared_ptr<Actor> object = MakeObject(offset, objectTemplate)) {
        object->SetPaused(true);
        object->SetVisible(false);
        if (std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*object)) {
            physics->SetPhysicsActive(false);
            m_Physics = physics;
        }
    }
    BindEffect(effectTemplate);
    m_Spawned = false;
    m_Lifetime = 0.0f;
}

void FinalBossBehaviourObstacle::Despawn()
{
    if (std::shared_ptr<Actor> object = m_Object.lock()) {
        object->Start();
        object->SetPaused(true);
        object->SetVisible(false);
        // Looked up again after Start rather than taken from the old link, so that the next Spawn
        // wakes the physics the object has now.
        std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*object);
        m_Physics = physics;
        if (physics) {
            physics->SetPhysicsActive(false);
        }
    }
    m_Spawned = false;
    m_Lifetime = 0.0f;
}

void FinalBossBehaviourObstacle::Spawn(b2Vec2 const& base)
{
    if (IsSpawned()) {
        return;
    }
    // Set before the object is checked, so a slot whose object is gone also counts as spawned
    // until Kill or Despawn clears it.
    m_Spawned = true;
    m_Lifetime = 0.0f;
    std::shared_ptr<Actor> object = m_Object.lock();
    if (!object) {
        return;
    }
    // Placed while still paused and hidden, so the block is not shown at its old position.
    object->SetPositionAndAngle(GetSpawnPosition(base), 0.0f);
    object->SetPaused(false);
    object->SetVisible(true);
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock()) {
        physics->SetPhysicsActive(true);
        if (b2Body* body = physics->GetBody()) {
            // Clears any motion the body kept from its last use, so the block starts from rest.
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
        }
    }
}

void FinalBossBehaviourObstacle::Kill()
{
    if (!IsSpawned()) {
        return;
    }
    // The burst reads the object's current position, so it comes before Despawn starts the object
    // afresh.
    BurstDeathEffect();
    Despawn();
}

// --- Enemy ---

void FinalBossBehaviourEnemy::Bind(b2Vec2 const& offset, std::uint64_t objectTemplate, std::uint64_t effectTemplate)
{
    if (objectTemplate == 0) {
        return;
    }
    if (std::shared_ptr<Actor> object = MakeObject(offset, objectTemplate)) {
        m_Killable = FirstBehaviourOf<KillableEnemyBehaviour>(*object);
        m_Oscillating = FirstBehaviourOf<OscillatingBehaviour>(*object);
        m_Diagonal = FirstBehaviourOf<DiagonalBehaviour>(*object);
        m_Orbit = FirstBehaviourOf<OrbitBehaviour>(*object);
        // The object was made live, so it is parked at once; the links above are already in place
        // for the first Spawn.
        Despawn();
    }
    BindEffect(effectTemplate);
}

// Parking rests wholly on SetDead: nothing is paused or hidden here, and no effect is burst.
void FinalBossBehaviourEnemy::Despawn()
{
    std::shared_ptr<Actor> object = m_Object.lock();
    if (!object) {
        return;
    }
    if (auto killable = FirstBehaviourOf<KillableEnemyBehaviour>(*object)) {
        killable->SetDead();
    }
}

bool FinalBossBehaviourEnemy::IsSpawned() const
{
    if (m_Object.expired()) {
        return false;
    }
    // Asked afresh instead of stored, so an enemy that dies in play frees its slot without a call
    // to this class.
    std::shared_ptr<KillableEnemyBehaviour> killable = m_Killable.lock();
    return !killable || !killable->IsDead();
}

void FinalBossBehaviourEnemy::Spawn(b2Vec2 const& base)
{
    if (IsSpawned()) {
        return;
    }
    b2Vec2 const position = GetSpawnPosition(base);
    std::shared_ptr<OscillatingBehaviour> oscillating = m_Oscillating.lock();
    if (oscillating) {
        oscillating->Configure(position, m_PathDirection, m_PathMin, m_PathMax, m_PathSpeed, 0.0f);
    }
    std::shared_ptr<OrbitBehaviour> orbit = m_Orbit.lock();
    if (orbit) {
        // The centre lies one radius from the spawn point along y, which puts that point on the
        // circle: position (100, 50) with radius 20 gives centre (100, 70). The start angle
        // decides where on it the enemy begins.
        orbit->SetOrbit(position + b2Vec2(0.0f, m_OrbitRadius), m_OrbitRadius, m_OrbitPeriod, m_OrbitStartAngle);
    }
    std::shared_ptr<Actor> object = m_Object.lock();
    if (!object) {
        return;
    }
    object->SetPositionAndAngle(position, 0.0f);
    if (std::shared_ptr<KillableEnemyBehaviour> killable = m_Killable.lock()) {
        killable->Revive();
    }
    if (oscillating) {
        // The path was configured before the revival and is reset after it, so the enemy begins
        // this life at the start of its new path; the orbit below follows the same order.
        oscillating->Reset();
    }
    if (std::shared_ptr<DiagonalBehaviour> diagonal = m_Diagonal.lock()) {
        diagonal->SetPosition(position);
    }
    if (orbit) {
        orbit->Reset();
    }
    // Unpaused last, once position, life and movement are all set.
    object->SetPaused(false);
}

void FinalBossBehaviourEnemy::Kill()
{
    if (!IsSpawned()) {
        return;
    }
    BurstDeathEffect();
    Despawn();
}

// Only stores the values: an enemy already in play keeps its path until its next Spawn. They have
// no effect on an enemy without an oscillating behaviour.
void FinalBossBehaviourEnemy::SetPath(b2Vec2 const& direction, float minMove, float maxMove, float speed)
{
    m_PathDirection = direction;
    m_PathMin = minMove;
    m_PathMax = maxMove;
    m_PathSpeed = speed;
}

// Also waits for the next Spawn, and matters only to an enemy with an orbit behaviour.
void FinalBossBehaviourEnemy::SetOrbit(float radius, float period, float startAngle)
{
    m_OrbitRadius = radius;
    m_OrbitPeriod = period;
    m_OrbitStartAngle = startAngle;
}

} // namespace App
