/*
 * Decides in the contact callback whether a touch kills the enemy, hurts the one touching it or
 * does nothing, then carries a death through in stages. A kill only sets a flag and queues a
 * callback; after the physics step that callback switches the body off and starts the dying state.
 * Update then shrinks the actor until the die time has passed, and the finish hides it and
 * triggers the explosion, the prepared actor and the alternation. The queued flag links these
 * stages: clearing it cancels a death that has not yet begun.
 */
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"

#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/common/OwnerPhysics.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/switches/AlternationTarget.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

constexpr float PixelsPerMetre = CollisionWorld::PixelsPerMetre;
// A die time of 0 would divide by zero in the flattening; this is the shortest we take.
constexpr float ShortestDieTime = 0.001f;

} // namespace

KillableEnemyBehaviour::KillableEnemyBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                               LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

KillableEnemyBehaviour::~KillableEnemyBehaviour() = default;

void KillableEnemyBehaviour::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(owner.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    m_PhysicsBehaviour = physics;
    // Read once at the start and used as an offset from the body's position, in pixels, when a
    // landing is judged.
    m_VulnerableTop = physics->GetBounds().top;

    Properties const& properties = GetProperties();
    m_DieTime = properties.GetFloat("dieTime", 0.1f);
    // Written as a negated comparison so that NaN is replaced as well as zero and negative times.
    if (!(m_DieTime >= ShortestDieTime)) {
        LogDataFix(*this, owner.get(), "dieTime", "must be above 0, using 0.001");
        m_DieTime = ShortestDieTime;
    }
    m_VulnerableSize = properties.GetFloat("vulnerableSize", 8.0f);
    m_VulnerableMomentum = properties.GetFloat("vulnerableMomentum", 1000.0f);
    // The boost is added to the height the affector rises off a kill: held
    // within the world, its launch speed stays finite.
    m_JumpBoost = WorldProperty(*this, owner.get(), "jumpBoost", 0.0f);

    // The actor is created now and kept paused, so a death only has to place it and let it run. It
    // is held weakly, so this enemy does not keep it alive.
    if (std::uint64_t const spawnId = properties.GetUInt64("spawnActor", 0); spawnId != 0) {
        auto spawned = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(spawnId, owner->GetLayer()));
        if (spawned) {
            spawned->SetZIndex(owner->GetZIndex());
            spawned->SetPaused(true);
            m_SpawnedActor = spawned;
        } else {
            LogDataFix(*this, owner.get(), "spawnActor", "names no actor template, nothing is revealed");
        }
    }
    if (std::uint64_t const explosionId = properties.GetUInt64("explosionActor", 0); explosionId != 0) {
        auto effect = std::dynamic_pointer_cast<ParticleEffect>(
            m_Level->FindOrCreateObject(explosionId, owner->GetLayer()));
        if (effect) {
            effect->SetDrawOrder(owner->GetZIndex() + 1);
            m_ExplosionEffect = effect;
        } else {
            LogDataFix(*this, owner.get(), "explosionActor", "names no particle effect template, no explosion");
        }
    }
    m_AlternateOnDeath = properties.GetInt("alternateOnDeath", 0) != 0;
    m_AlternationMask = properties.GetUInt("alternationMask", 0);
    if (m_AlternateOnDeath) {
        // Collected once, so targets created after this start are not in the list.
        m_AlternationTargets = CollectAlternationTargets(*m_Level);
    }
}

void KillableEnemyBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::st8, static_cast<int>(m_State));
    scope.Set(Keys::dyTm, m_DyingTime);
    scope.Set(Keys::deMx, m_DieTime);
}

void KillableEnemyBehaviour::RestoreState(SaveStateScope& scope)
{
    int const state = scope.Get<int>(Keys::st8);
    // A saved number other than 1 or 2 comes back as Alive.
    m_State = state == 1 ? State::Dying : state == 2 ? State::Dead : State::Alive;
    m_DyingTime = scope.Get<float>(Keys::dyTm);
    m_DieTime = scope.Get<float>(Keys::deMx);
    // A death queued before the restore still runs after it, against the restored state.
    m_DeathQueued = false;
}

void KillableEnemyBehaviour::Update(ZUtil::TimeStep const& ts)
{
    if (m_State != State::Dying) {
        return;
    }
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    m_DyingTime += ts.GetDelta();
    if (m_DyingTime <= m_DieTime) {
        // Width goes from 1 to 0.5 while height goes from 1 to 0. With a die time of 0.1 and 0.05
        // elapsed, f is 0.5 and the scale is (0.75, 0.5).
        float const f = m_DyingTime / m_DieTime;
        if (f <= 0.0f) {
            owner->SetScale(b2Vec2(1.0f, 1.0f));
        } else if (f >= 1.0f) {
            owner->SetScale(b2Vec2(0.5f, 0.0f));
        } else {
            owner->SetScale(b2Vec2(1.0f - 0.5f * f, 1.0f - f));
        }
        return;
    }
    FinishDying(*owner);
}

void KillableEnemyBehaviour::FinishDying(Actor& owner)
{
    // Leaving Dying first means Update does not come here again, so the effects below run once per
    // death.
    m_State = State::Dead;
    owner.SetVisible(false);
    if (std::shared_ptr<ParticleEffect> effect = m_ExplosionEffect.lock()) {
        effect->SetPosition(owner.GetPosition());
        effect->Explode(0);
    }
    if (std::shared_ptr<Actor> spawned = m_SpawnedActor.lock()) {
        // After a Revive, a second death moves this same actor to the new place instead of
        // creating another.
        spawned->SetVisible(true);
        spawned->SetPosition(owner.GetPosition());
        spawned->SetPaused(false);
    }
    if (m_AlternateOnDeath) {
        SendAlternation(m_AlternationTargets, m_AlternationMask);
    }
}

void KillableEnemyBehaviour::Kill()
{
    // Once per death: contacts in several fixtures or sub-steps, spikes and
    // deadly objects may all ask before the queued death has run.
    if (m_DeathQueued || m_State != State::Alive) {
        return;
    }
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    m_DeathQueued = true;
    std::weak_ptr<KillableEnemyBehaviour> self = WeakSelf(*owner, this);
    // Box2D locks its world during a step, so a body cannot be disabled from a contact callback;
    // the death waits until the step is over. The weak pointer lets the callback do nothing if the
    // enemy has been destroyed by then.
    m_Level->GetCollisionWorld()->AddPostStepCallback([self](ZUtil::TimeStep const&) {
        if (std::shared_ptr<KillableEnemyBehaviour> enemy = self.lock()) {
            enemy->StartDying();
        }
    });
}

// Runs from the queued callback, which cannot be withdrawn. Revive, SetDead and RestoreState
// cancel it by clearing the flag, and the flag is lowered here so that a later Kill can queue
// again.
void KillableEnemyBehaviour::StartDying()
{
    if (!m_DeathQueued) {
        return; // revived, set dead or restored meanwhile
    }
    m_DeathQueued = false;
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    owner->PlaySound("enemyexplosion", 1.0f, 1.0f);
    m_State = State::Dying;
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_PhysicsBehaviour.lock()) {
        physics->SetPhysicsActive(false);
        m_DyingTime = 0.0f;
    }
}

void KillableEnemyBehaviour::Revive()
{
    // Drops a death still waiting for the end of the step, which would otherwise kill the revived
    // enemy straight away.
    m_DeathQueued = false;
    m_State = State::Alive;
    if (std::shared_ptr<Actor> owner = GetOwner()) {
        owner->SetVisible(true);
        owner->SetScale(b2Vec2(1.0f, 1.0f));
    }
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_PhysicsBehaviour.lock()) {
        physics->SetPhysicsActive(true);
        if (b2Body* body = physics->GetBody()) {
            // A disabled Box2D body keeps its velocities, so without this the enemy would go on
            // with the motion it had when it died.
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
        }
    }
}

void KillableEnemyBehaviour::SetDead()
{
    m_DeathQueued = false;
    // Going straight to Dead skips the dying state, so neither Update nor FinishDying acts on it.
    m_State = State::Dead;
    if (std::shared_ptr<Actor> owner = GetOwner()) {
        owner->SetVisible(false);
    }
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_PhysicsBehaviour.lock()) {
        physics->SetPhysicsActive(false);
    }
}

// Runs before the solver handles the contact. Box2D enables a touching contact again on its next
// update, so disabling it lasts for this step only and the choice is made anew each time.
void KillableEnemyBehaviour::OnPreSolve(bool isA, b2Contact* contact)
{
    std::shared_ptr<BasePhysicsBehaviour> physics = m_PhysicsBehaviour.lock();
    if (m_State != State::Alive || !physics) {
        return;
    }
    b2Fixture* const own = isA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* const other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    // Only the fixture that the physics behaviour reports takes part; contacts of other fixtures
    // on the same body are left alone.
    if (own != physics->GetFixture()) {
        return;
    }
    b2Body* const ownBody = own->GetBody();
    b2Body* const otherBody = other->GetBody();
    auto* const affector = dynamic_cast<IKillableEnemyAffector*>(CollisionWorld::GetPhysicsObject(otherBody));
    if (m_DeathQueued) {
        // Already killed in this step: nothing more to decide or reward, and an
        // affector does not bump into it.
        if (affector != nullptr) {
            contact->SetEnabled(false);
        }
        return;
    }
    if (affector != nullptr) {
        DecideLanding(*affector, *contact, *ownBody, *otherBody);
        // Disabled after a kill and after a hit alike, so the solver pushes neither body; any
        // rebound is left to the affector.
        contact->SetEnabled(false);
        return;
    }
    if (otherBody->GetType() != b2_dynamicBody) {
        return;
    }
    // Momentum is in mass times pixels per second and ignores both direction and the enemy's own
    // motion. A mass of 2 at 500 pixels per second gives 1000, which just reaches the default
    // threshold. Comparing squares avoids a square root.
    b2Vec2 const momentum = (PixelsPerMetre * otherBody->GetMass()) * otherBody->GetLinearVelocity();
    if (momentum.LengthSquared() >= m_VulnerableMomentum * m_VulnerableMomentum) {
        Kill();
        contact->SetEnabled(false);
    }
}

// Treats the touch as a landing when every contact point lies in the band at the enemy's top and
// the affector is falling, either in the world or relative to the enemy. Otherwise the affector is
// told it was hit.
void KillableEnemyBehaviour::DecideLanding(IKillableEnemyAffector& affector, b2Contact& contact, b2Body const& ownBody,
                                           b2Body const& otherBody)
{
    b2WorldManifold manifold;
    contact.GetWorldManifold(&manifold);
    int const points = contact.GetManifold()->pointCount;

    float const fall = otherBody.GetLinearVelocity().y * PixelsPerMetre;
    float const relativeFall = (otherBody.GetLinearVelocity().y - ownBody.GetLinearVelocity().y) * PixelsPerMetre;
    // With the body at y 100, a top of 16 and a size of 8, the line is at 108: a point at 110 is
    // inside the band, one at 105 is not. One point below the line is enough to spoil the landing.
    float const line = ownBody.GetPosition().y * PixelsPerMetre + m_VulnerableTop - m_VulnerableSize;
    bool inBand = true;
    for (int i = 0; i < points; ++i) {
        inBand = inBand && manifold.points[i].y * PixelsPerMetre >= line;
    }
    // A NaN speed counts as not falling: !(x < 0) holds for it.
    bool const notFalling = !(fall < 0.0f) && !(relativeFall < 0.0f);
    if (!inBand || notFalling) {
        affector.OnHitByEnemy();
        return;
    }
    Kill();
    b2Vec2 centre(0.0f, 0.0f);
    if (points == 2) {
        // The midpoint of the two contact points, converted from metres to pixels: (100, 50) and
        // (110, 50) give (105, 50).
        centre = (0.5f * PixelsPerMetre) * (manifold.points[0] + manifold.points[1]);
    } else if (points == 1) {
        centre = PixelsPerMetre * manifold.points[0];
    }
    // The direction passed is straight up whatever the contact normal was, so a touch on a corner
    // does not tilt it.
    affector.OnEnemyKilled(centre, b2Vec2(0.0f, 1.0f), m_JumpBoost);
}


} // namespace App
