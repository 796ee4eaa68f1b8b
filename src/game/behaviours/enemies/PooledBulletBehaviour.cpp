/*
 * Runs one reusable bullet through start, launch, flight and return to the pool. Fire places the
 * actor, sets its velocity and opens a short phase in which objects it already touches are noted
 * and passed through. After that a solved contact queues a hit, which parks the bullet and plays
 * its burst once the step is over. Each post-step also parks a bullet that should retire or has
 * left the view. The active flag governs all of this: Fire ignores a bullet in flight, and the hit
 * and view checks ignore a parked one.
 */
#include "game/behaviours/enemies/PooledBulletBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/enemies/BulletIdSet.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelGeometry.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

PooledBulletBehaviour::PooledBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : PooledBulletBehaviour(id, data, level, Style{})
{
}

PooledBulletBehaviour::PooledBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level, Style style)
    : Behaviour<Actor>(id, data), m_Level(level), m_Style(style)
{
}

PooledBulletBehaviour::~PooledBulletBehaviour() = default;

void PooledBulletBehaviour::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    // Queued callbacks hold this weak pointer, so one that outlives the bullet finds nothing and
    // does nothing.
    m_Self = WeakSelf(*owner, this);
    if (std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*owner)) {
        // Started from here, so the lines below do not depend on the order in which the actor
        // starts its behaviours.
        physics->Start();
        physics->AddListener(this);
        if (b2Body* body = physics->GetBody()) {
            // Without gravity the shot keeps the straight line and the speed that Fire gives it.
            body->SetGravityScale(0.0f);
        }
        if (!m_Style.followRotation) {
            physics->SetApplyRotation(false);
        }
        m_Physics = physics;
    } else {
        LogMissing(*this, *owner, "no physics behaviour; its shots do not move");
    }
    m_Active = false;
    owner->SetVisible(false);
    owner->SetPaused(true);

    Properties const& properties = GetProperties();
    m_Speed = properties.GetFloat("speed", m_Speed);
    if (!std::isfinite(m_Speed)) {
        LogDataFix(*this, owner.get(), "speed", "not a finite number; using 0");
        m_Speed = 0.0f;
    }
    if (m_Speed == 0.0f) {
        LogMissing(*this, *owner, "\"speed\" is 0; its shots do not move");
    }
    m_DeathEffect = ResolveNamedBurst(*this, *owner, "effect", owner->GetZIndex(), true);
    // Called last, so a derived class finds the physics link, the speed and the burst already set
    // up.
    OnBulletStart(*owner);
}

void PooledBulletBehaviour::Fire(std::shared_ptr<Object> const& source, b2Vec2 const& position,
                                 b2Vec2 const& direction)
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (m_Active || !owner) {
        return;
    }
    m_Active = true;
    owner->SetVisible(true);
    owner->SetPaused(false);
    // The angle is reset before OnLaunch, which may turn the actor; the other way round, that turn
    // would be lost.
    owner->SetPositionAndAngle(position, 0.0f);
    if (auto shooter = std::dynamic_pointer_cast<Actor>(source)) {
        // With an offset of -1, a shooter at index 10 gets its bullet at 9. A source that is not
        // an Actor leaves the index as it was.
        owner->SetZIndex(shooter->GetZIndex() + m_Style.zFromSource);
    }
    OnLaunch(*owner, direction);
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock()) {
        if (b2Body* body = physics->GetBody(); body != nullptr && body->GetType() != b2_staticBody) {
            // The speed is in pixels per second and the body wants metres. The result is set even
            // when it is zero, which clears the velocity left from an earlier flight.
            b2Vec2 const velocity = (m_Speed / CollisionWorld::PixelsPerMetre) * direction;
            body->SetLinearVelocity(velocity);
            if (velocity.x != 0.0f || velocity.y != 0.0f) {
                body->SetAwake(true);
            }
            body->SetAngularVelocity(0.0f);
        }
    }
    m_JustFired = true;
    m_HitQueued = false;
    m_SeenInView = false;
    // The ids belong to one flight; keeping them would let this shot pass through whatever the
    // previous one started in.
    m_Overlaps.clear();
    std::weak_ptr<PooledBulletBehaviour> self = m_Self;
    m_Level->GetCollisionWorld()->AddPostStepCallback([self](ZUtil::TimeStep const&) {
        if (std::shared_ptr<PooledBulletBehaviour> bullet = self.lock()) {
            // Ends the launch phase after the physics step; from then on no new object joins the
            // pass-through list.
            bullet->m_JustFired = false;
        }
    });
}

void PooledBulletBehaviour::Deactivate()
{
    m_Active = false;
    if (std::shared_ptr<Actor> owner = GetOwner()) {
        owner->SetVisible(false);
        owner->SetPaused(true);
    }
}

// Box2D does not solve a contact disabled here and sends no post-solve for it, so the bullet
// passes through without registering a hit. As disabling lasts for one step, the listed objects
// are checked again each time.
void PooledBulletBehaviour::OnPreSolve(bool side, b2Contact* contact)
{
    b2Fixture* other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    PhysicsObject* object = CollisionWorld::GetPhysicsObject(other->GetBody());
    std::shared_ptr<LevelGeometry> geometry = m_Level->GetGeometry();
    if (geometry && geometry.get() == object && geometry->IsOneWayFixture(other)) {
        contact->SetEnabled(false);
        return;
    }
    // Objects touched in this phase, such as a shooter whose body surrounds the muzzle, are
    // remembered by id and let through for the whole flight.
    if (m_JustFired) {
        // The level geometry is one physics object for every wall: taking it
        // into the pass-through list would let the shot through all of them.
        if (object == nullptr || (geometry && geometry.get() == object)) {
            return;
        }
        m_Overlaps.insert(object->GetId());
        contact->SetEnabled(false);
        return;
    }
    if (object != nullptr && m_Overlaps.count(object->GetId()) != 0) {
        contact->SetEnabled(false);
    }
}

void PooledBulletBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    (void)side;
    // One hit per flight: several contacts may be solved in a step, but only the first queues the
    // burst. Fire and RestoreState lower the flag again.
    if (m_HitQueued || !m_Active) {
        return;
    }
    m_HitQueued = true;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    int const points = contact->GetManifold()->pointCount;
    b2Vec2 point(0.0f, 0.0f);
    if (points == 2) {
        // Two contact points are averaged, so (2, 1) and (4, 1) give (3, 1), still in metres until
        // the scaling below.
        point = 0.5f * (manifold.points[0] + manifold.points[1]);
    } else if (points == 1) {
        point = manifold.points[0];
    }
    point *= CollisionWorld::PixelsPerMetre;
    std::weak_ptr<PooledBulletBehaviour> self = m_Self;
    // The point is captured by value because the contact may no longer exist when the callback
    // runs, and parking waits until the step is over.
    m_Level->GetCollisionWorld()->AddPostStepCallback([self, point](ZUtil::TimeStep const&) {
        if (std::shared_ptr<PooledBulletBehaviour> bullet = self.lock()) {
            bullet->OnHit(point);
        }
    });
}

void PooledBulletBehaviour::OnHit(b2Vec2 const& point)
{
    Deactivate();
    BurstAt(m_DeathEffect, point);
}

void PooledBulletBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    (void)step;
    if (!m_Active) {
        return;
    }
    std::shared_ptr<Actor> owner = GetOwner();
    if (ShouldRetire() || (owner && IsOutOfView(*owner))) {
        Deactivate();
    }
}

namespace {

// Whether the box lies outside the view and does not fly back towards it
// along an axis on which it is outside.
bool LeavingView(b2AABB const& box, b2AABB const& view, b2Vec2 const& velocity)
{
    // One axis is enough: a box beyond both the right and the upper edge that flies left but still
    // up is leaving. A velocity of zero counts as leaving, so a shot standing still outside is not
    // kept waiting.
    return (box.lowerBound.x > view.upperBound.x && velocity.x >= 0.0f) ||
           (box.lowerBound.y > view.upperBound.y && velocity.y >= 0.0f) ||
           (view.lowerBound.x > box.upperBound.x && velocity.x <= 0.0f) ||
           (view.lowerBound.y > box.upperBound.y && velocity.y <= 0.0f);
}

bool Overlap(b2AABB const& a, b2AABB const& b)
{
    // Boxes that merely touch at an edge count as overlapping.
    return !(a.lowerBound.x > b.upperBound.x || a.lowerBound.y > b.upperBound.y || b.lowerBound.x > a.upperBound.x ||
             b.lowerBound.y > a.upperBound.y);
}

} // namespace

// Tells whether the bullet can be parked and, on the way, records that it has been seen. Without
// an active camera it answers no, so the bullet stays in flight.
bool PooledBulletBehaviour::IsOutOfView(Actor const& owner)
{
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return false;
    }
    b2AABB const sight = camera->GetViewAABB(owner.GetLayer());
    b2AABB const box = owner.GetAABB();
    // Tested against the bare view: reaching only the margin does not count as having been seen.
    if (Overlap(box, sight)) {
        m_SeenInView = true;
    }
    b2AABB view = sight;
    // The margin is a share of the view's size added on every side. A view of 400 by 300 with a
    // margin of 0.5 grows by 200 and 150 per side, to 800 by 600.
    b2Vec2 const margin = m_Style.viewMargin * (sight.upperBound - sight.lowerBound);
    view.lowerBound -= margin;
    view.upperBound += margin;
    if (Overlap(box, view)) {
        return false;
    }
    // Direction matters only for a shot that has not been seen yet, so one fired from far outside
    // can still fly in.
    if (!m_Style.parkOnlyWhenLeaving || m_SeenInView) {
        return true;
    }
    std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock();
    b2Body const* body = physics ? physics->GetBody() : nullptr;
    // With no body the velocity is taken as zero, which counts as leaving, so the bullet is
    // parked.
    return LeavingView(box, view, body != nullptr ? body->GetLinearVelocity() : b2Vec2(0.0f, 0.0f));
}

void PooledBulletBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::actv, m_Active);
    // The ids are saved so that a restored shot still passes through the objects it was fired
    // from. The speed is not saved, as OnStart reads it from the data.
    SaveIdSet(scope, Keys::ovrl, m_Overlaps);
}

void PooledBulletBehaviour::RestoreState(SaveStateScope& scope)
{
    m_Active = scope.Get<bool>(Keys::actv);
    RestoreIdSet(scope, Keys::ovrl, m_Overlaps);
    m_HitQueued = false;
    // Not saved: a restored flight is judged by its direction alone until it is seen.
    m_SeenInView = false;
}

} // namespace App
