/*
 * Makes the cells of a matrix collectable one by one through a single static body. OnStart gives
 * each cell a sensor fixture tagged with its index; OnBeginContact reads the tag, takes the cell
 * out of m_ActiveCells and queues Collect, which hides the cell and rewards it after the step.
 * m_ActiveCells is the one record of what is left: it filters touches, decides when the body goes
 * off and is what gets saved.
 */
#include "game/behaviours/collectables/CollectableObjectGroupBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
// The helper bird's class as level data names it: the bird collects for the player.
constexpr char const* HelperBirdClass = "HelperBirdBehaviour";
// A cell narrower than this (pixels) would make a degenerate circle.
constexpr float SmallestCellRadius = 1.0f;
} // namespace

// The level must not be null: it supplies the physics object's id while the bases are built,
// before m_Level is set.
CollectableObjectGroupBehaviour::CollectableObjectGroupBehaviour(std::uint64_t id,
                                                                 std::shared_ptr<BehaviourData const> const& data,
                                                                 LevelTask* level)
    : Behaviour<ActletMatrix>(id, data), PhysicsObject(level->GenerateId()), m_Level(level)
{
}

void CollectableObjectGroupBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    m_Self = WeakSelf<CollectableObjectGroupBehaviour>(*matrix, this);
    m_Player = m_Level->FindBehaviour<RuxPlayerBehaviour>();
    m_Effect = ResolveNamedBurst(*this, *matrix, "effect", matrix->GetDrawOrder(), false);

    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = CollisionWorld::MetresPerPixel * matrix->GetPosition();
    b2Body* body = m_Level->GetCollisionWorld()->CreateBody(this, def);

    float radius = matrix->GetCellHalfSize().x;
    // Written as a negated >= so that a radius that is not a number fails the test too.
    if (!(radius >= SmallestCellRadius)) {
        LogDataFix(*this, matrix.get(), "actletWidth", "makes cells too narrow to touch; using a radius of 1 pixel");
        radius = SmallestCellRadius;
    }
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        b2CircleShape shape;
        shape.m_radius = radius * CollisionWorld::MetresPerPixel;
        // Relative to the body, which stands at the matrix's position; both are converted from
        // pixels to metres. Box2D copies the shape in CreateFixture, so a local one is enough.
        shape.m_p = CollisionWorld::MetresPerPixel * matrix->GetCellOffset(i);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        // The only link from a fixture back to its cell; OnBeginContact relies on it.
        fixture.userData.pointer = static_cast<std::uintptr_t>(i);
        fixture.friction = 0.2f;
        fixture.restitution = 0.0f;
        fixture.density = 0.0f;
        fixture.isSensor = true;
        fixture.filter.categoryBits = CollisionCategory::Ordinary;
        fixture.filter.maskBits = CollisionCategory::All;
        fixture.filter.groupIndex = 0;
        body->CreateFixture(&fixture);
        m_ActiveCells.insert(i);
    }
}

bool CollectableObjectGroupBehaviour::Collects(PhysicsObject* toucher)
{
    if (toucher == nullptr) {
        return false;
    }
    // The player is itself the physics object of its body, whereas the bird is one behaviour among
    // others on the touching actor, so it takes a search through that actor's behaviours.
    if (dynamic_cast<RuxPlayerBehaviour*>(toucher) != nullptr) {
        return true;
    }
    auto* physics = dynamic_cast<BasePhysicsBehaviour*>(toucher);
    std::shared_ptr<Actor> owner = physics != nullptr ? physics->GetOwnerActor() : nullptr;
    if (!owner) {
        return false;
    }
    for (auto const& behaviour : owner->GetBehaviours()) {
        // Compared by text, so the constant has to match the class name exactly or the bird
        // collects nothing.
        if (behaviour->GetClassName() == HelperBirdClass) {
            return true;
        }
    }
    return false;
}

void CollectableObjectGroupBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    b2Fixture* own = OwnFixture(side, contact);
    b2Fixture* other = OtherFixture(side, contact);
    int const cell = static_cast<int>(own->GetUserData().pointer);
    if (!m_ActiveCells.contains(cell) || !Collects(CollisionWorld::GetPhysicsObject(other->GetBody()))) {
        return;
    }
    // Taken at once, so further touches of the same step find it gone.
    m_ActiveCells.erase(cell);
    std::weak_ptr<CollectableObjectGroupBehaviour> self = m_Self;
    // Box2D does not allow a body to be enabled or disabled during a step, and Collect may switch
    // this one off, so the work waits until the step is over.
    m_Level->GetCollisionWorld()->AddPostStepCallback([self, cell](ZUtil::TimeStep const&) {
        if (std::shared_ptr<CollectableObjectGroupBehaviour> group = self.lock()) {
            group->Collect(cell);
        }
    });
}

void CollectableObjectGroupBehaviour::Collect(int cell)
{
    // Normally gone since the touch; erasing again covers a RestoreState that put the cell back
    // before this callback ran.
    m_ActiveCells.erase(cell);
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix || cell < 0 || cell >= matrix->GetCellCount()) {
        return;
    }
    matrix->SetCellVisible(cell, false);
    OnCollected();
    BurstAt(m_Effect, matrix->GetPosition() + matrix->GetCellOffset(cell));
    // When the last two cells are touched in one step, both are already erased, so the first
    // callback switches the body off; the second still hides and rewards its own cell.
    if (m_ActiveCells.empty() && GetBody() != nullptr) {
        GetBody()->SetEnabled(false);
    }
}

void CollectableObjectGroupBehaviour::SaveState(SaveStateScope& scope)
{
    SaveStateScope active = scope.GetChild(Keys::actv);
    // The count comes first, then the cells under running indices: cells 0, 2 and 5 are stored as
    // count 3 with 0, 2, 5 at indices 0, 1, 2.
    active.Set(Keys::cnt, static_cast<int>(m_ActiveCells.size()));
    std::uint32_t index = 0;
    for (int cell : m_ActiveCells) {
        active.Set<int>(index++, cell);
    }
}

void CollectableObjectGroupBehaviour::RestoreState(SaveStateScope& scope)
{
    SaveStateScope active = scope.GetChild(Keys::actv);
    int const count = active.Get<int>(Keys::cnt);
    // Emptied first, so cells missing from the snapshot do not stay collectable. A count of zero
    // or less leaves the set empty.
    m_ActiveCells.clear();
    for (int k = 0; k < count; ++k) {
        m_ActiveCells.insert(active.Get<int>(static_cast<std::uint32_t>(k)));
    }
}

} // namespace App
