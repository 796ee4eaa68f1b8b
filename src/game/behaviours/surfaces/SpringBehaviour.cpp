/*
 * Launches what lands on top of a matrix of cells: the hero at once through Bounce, other dynamic
 * bodies through a callback after the step. OnPreStep empties the velocity record, OnPreSolve
 * notes how fast each fixture arrives, and OnPostSolve uses that to tell a landing from mere
 * resting. A landing also starts the bounce of the cells under it, which Update later returns to
 * rest.
 */
#include "game/behaviours/surfaces/SpringBehaviour.h"
#include "game/behaviours/common/PropertyCheck.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/physics/BodyListening.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "util/Log.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

namespace {

constexpr float DefaultPower = 200.0f;

} // namespace

SpringBehaviour::SpringBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<ActletMatrix>(id, data), m_Level(level)
{
}

void SpringBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    // Stopping here also leaves the cells unprepared, so Update finds nothing to return.
    if (!ListenToFirstBody<BoxGroupPhysicsBehaviour>(*matrix, this)) {
        LogMissing(*this, *matrix, "no BoxGroupPhysicsBehaviour; it stays inert");
        return;
    }

    m_JumpPower = GetProperties().GetFloat("jumpPower", DefaultPower);
    m_PhysicsPower = GetProperties().GetFloat("physicsPower", DefaultPower);
    if (!std::isfinite(m_JumpPower)) {
        ZUtil::Log((boost::format("Object %1%, SpringBehaviour: \"jumpPower\" is not a number; using %2%.")
                    % matrix->GetId() % DefaultPower).str());
        m_JumpPower = DefaultPower;
    }
    // A throw needs a positive height; without one the spring still bounces
    // the hero but leaves other bodies alone.
    if (!(m_PhysicsPower > 0.0f) || !std::isfinite(m_PhysicsPower)) {
        ZUtil::Log((boost::format("Object %1%, SpringBehaviour: \"physicsPower\" must be above 0; "
                                  "other bodies are not launched.") % matrix->GetId()).str());
        // Zero means no throw: OnPostSolve then still plays the sound and bounces the cells, but
        // queues no launch.
        m_PhysicsPower = 0.0f;
    }
    // Heights beyond the world's limit have no finite launch speed.
    m_JumpPower = BoundWorldValue(*this, matrix.get(), "jumpPower", m_JumpPower, DefaultPower);
    m_PhysicsPower = BoundWorldValue(*this, matrix.get(), "physicsPower", m_PhysicsPower, DefaultPower);
    // False leaves the rest animations running at their own speed.
    m_Cells.Prepare(*matrix, false);
}

void SpringBehaviour::Update(ZUtil::TimeStep const& ts)
{
    (void)ts;
    if (std::shared_ptr<ActletMatrix> matrix = GetOwner()) {
        m_Cells.ReturnFinished(*matrix);
    }
}

void SpringBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    (void)step;
    m_ApproachVelocities.clear();
}

void SpringBehaviour::OnPreSolve(bool isA, b2Contact* contact)
{
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    // The velocity has to be taken before the solver runs, because by post-solve the contact may
    // already have cancelled the fall. A later pre-solve of the same fixture overwrites the entry.
    m_ApproachVelocities[other] = other->GetBody()->GetLinearVelocity();
}

void SpringBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    MatrixContact const read = MatrixContact::Read(isA, contact, *matrix);
    if (!read.IsOnTop()) {
        return;
    }
    auto const found = m_ApproachVelocities.find(read.other);
    // A fixture without a record counts as motionless and fails the next test, which is how a
    // landing already handled is turned away.
    b2Vec2 const approach = found == m_ApproachVelocities.end() ? b2Vec2(0.0f, 0.0f) : found->second;
    // Only a downward approach is a landing: -3 passes, while 0 for a resting body or 2 for a
    // rising one does not. NaN is turned away as well.
    if (!(approach.y < 0.0f)) {
        return;
    }
    // A landing is handled once: the record is used up, so a second solve of
    // the same contact in this sub-step does not play the sound again.
    m_ApproachVelocities.erase(read.other);

    if (auto* player = dynamic_cast<RuxPlayerBehaviour*>(read.otherObject)) {
        matrix->PlaySoundAt("megajump", read.point, 1.0f, 1.0f);
        player->Bounce(b2Vec2(0.0f, 1.0f), m_JumpPower);
    } else {
        b2Body* body = read.other->GetBody();
        if (read.otherObject == nullptr || body->GetType() != b2_dynamicBody) {
            // Leaving here also skips the cells, so static and kinematic bodies do not set the
            // spring moving.
            return;
        }
        matrix->PlaySoundAt("megajump", read.point, 1.0f, 1.0f);
        if (m_PhysicsPower > 0.0f && m_Level != nullptr) {
            // The body may be gone when the callback runs: it is found again by its id.
            std::weak_ptr<ActletMatrix> owner = matrix;
            std::uint64_t const otherId = read.otherObject->GetId();
            // The callback captures this behaviour by raw pointer, so it tests the owner first; if
            // the matrix has gone, the behaviour may have gone with it.
            m_Level->GetCollisionWorld()->AddPostStepCallback([this, owner, otherId, body](ZUtil::TimeStep const&) {
                if (!owner.expired()) {
                    LaunchBody(otherId, body);
                }
            });
        }
    }
    m_Cells.Play(*matrix, read.cellA, read.cellB);
}

// The pointer may be stale, so it is only compared with the bodies in the world's list until a
// match is found. The id is checked as well because a new body can occupy the address of a
// destroyed one.
void SpringBehaviour::LaunchBody(std::uint64_t bodyOwnerId, b2Body* body)
{
    // Only a body still in the world and still owned by the same physics object.
    CollisionWorld* world = m_Level->GetCollisionWorld();
    bool alive = false;
    for (b2Body* b = world->GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b == body) {
            PhysicsObject* object = CollisionWorld::GetPhysicsObject(b);
            alive = object != nullptr && object->GetId() == bodyOwnerId;
            break;
        }
    }
    // The order of the two tests matters: the body is not touched unless it was found alive.
    if (!alive || body->GetType() == b2_staticBody) {
        return;
    }
    // The power is a height in pixels, and the speed that reaches it under the world's gravity
    // comes out in pixels per second, hence the division before it goes to Box2D.
    float const speed = GetLaunchSpeed(m_PhysicsPower, 0.0f, CollisionWorld::Gravity.y);
    // The sideways speed is kept, while the vertical one is replaced rather than added to, so how
    // hard the body fell does not change its launch.
    float const vx = body->GetLinearVelocity().x;
    body->SetLinearVelocity(b2Vec2(vx, speed / CollisionWorld::PixelsPerMetre));
}

} // namespace App
