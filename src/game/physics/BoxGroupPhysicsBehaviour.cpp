/*
 * Lays a single box body over an actlet matrix and keeps it there. OnStart sizes the rect from the
 * matrix, creates the body at its position and adds one fixture; later change reports from the
 * matrix move that body.
 */
#include "game/physics/BoxGroupPhysicsBehaviour.h"

#include "game/level/LevelTask.h"
#include "game/objects/ActletMatrix.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

namespace App {

BoxGroupPhysicsBehaviour::BoxGroupPhysicsBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : Behaviour<ActletMatrix>(id, data), PhysicsObject(level->GenerateId()), m_Level(level)
{
}

void BoxGroupPhysicsBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    m_Rect = PhysicsRect::FromHalfSize(matrix->GetHalfSize(), GetProperties(), matrix->GetId(), GetClassName());

    b2BodyDef body;
    body.type = b2_kinematicBody;
    body.position = CollisionWorld::MetresPerPixel * matrix->GetPosition();
    body.fixedRotation = true;
    m_Level->GetCollisionWorld()->CreateBody(this, body);

    b2PolygonShape const shape = m_Rect.MakeBoxShape();
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    fixture.filter = MakeCollisionFilter(CollisionCategory::Ordinary | CollisionCategory::Fixed, GetProperties());
    // Box2D clones the shape here, so the local one may go out of scope.
    m_Fixture = GetBody()->CreateFixture(&fixture);
}

void BoxGroupPhysicsBehaviour::OnActletMatrixChanged(ActletMatrix& matrix, std::uint32_t flags)
{
    // Reports can arrive before OnStart has made the body.
    if ((flags & (ChangeFlags::Position | ChangeFlags::Angle)) != 0 && GetBody() != nullptr) {
        // The angle is held at 0, so a turn of the matrix leaves the box upright.
        GetBody()->SetTransform(CollisionWorld::MetresPerPixel * matrix.GetPosition(), 0.0f);
    }
}

} // namespace App
