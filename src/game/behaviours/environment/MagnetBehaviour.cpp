/*
 * Lights the cells of a magnet floor where the player stands and keeps all cell animations on one
 * clock. OnStart registers with the box group and fills two lists, idle and active, with one entry
 * for each cell. In a sub-step, OnPreStep first sets the cells back to idle, then OnPostSolve
 * lights those under the player's contact points, so a cell stays lit only while contacts keep
 * being solved there. Update sets the time of the animations.
 */
#include "game/behaviours/environment/MagnetBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>

namespace App {

MagnetBehaviour::MagnetBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                 LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

MagnetBehaviour::~MagnetBehaviour() = default;

// A magnet listens to exactly one box group: a second one, a matrix without
// cells or without width leaves it inert but for its clock.
void MagnetBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> const matrix = GetOwner();
    if (!matrix) {
        return;
    }
    std::shared_ptr<BoxGroupPhysicsBehaviour> group;
    for (auto const& behaviour : matrix->GetBehaviours()) {
        if (auto found = std::dynamic_pointer_cast<BoxGroupPhysicsBehaviour>(behaviour)) {
            // Nothing has been registered or filled yet at this point, so giving up leaves both
            // lists empty, which the other methods take as nothing to do.
            if (group) {
                LogDataFix(*this, matrix.get(), "BoxGroupPhysicsBehaviour",
                               "is given twice; the magnet stays inert");
                return;
            }
            group = found;
        }
    }
    if (!group) {
        LogMissing(*this, *matrix, "no BoxGroupPhysicsBehaviour; it stays inert");
        return;
    }
    b2AABB const bounds = matrix->GetBounds();
    // A positive width is needed because CellIndexAt divides by it; the negated test also rejects
    // NaN.
    if (matrix->GetCellCount() <= 0 || !(bounds.upperBound.x - bounds.lowerBound.x > 0.0f)) {
        LogDataFix(*this, matrix.get(), "cells", "leave the magnet no cells or no width; it stays inert");
        return;
    }
    group->AddListener(this);
    group->Start();
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        auto idle = matrix->GetAnimationInstance((boost::format("idle%1%") % i).str(), "idle");
        if (idle) {
            // The speed is zero because Update sets the time itself; otherwise the animation could
            // advance on its own and drift from the clock.
            idle->SetSpeed(0.0f);
        }
        // A missing animation is stored as null too, so that the position in the list remains the
        // cell's index.
        m_IdleAnimations.push_back(idle);
        auto active = matrix->GetAnimationInstance((boost::format("active%1%") % i).str(), "active");
        if (active) {
            active->SetSpeed(0.0f);
        }
        m_ActiveAnimations.push_back(active);
    }
}

void MagnetBehaviour::Update(ZUtil::TimeStep const& ts)
{
    m_Clock += ts.GetDelta();
    for (auto const* list : {&m_IdleAnimations, &m_ActiveAnimations}) {
        for (auto const& animation : *list) {
            // An end time of zero would make fmod return NaN. With a clock of 2.5 and an end time
            // of 1, the animation is set to 0.5.
            if (animation && animation->GetEndTime() > 0.0f) {
                animation->SetTime(std::fmod(m_Clock, animation->GetEndTime()));
            }
        }
    }
    if (std::shared_ptr<ActletMatrix> const matrix = GetOwner()) {
        matrix->InvalidateCells();
    }
}

void MagnetBehaviour::OnPreStep(ZUtil::TimeStep const&)
{
    std::shared_ptr<ActletMatrix> const matrix = GetOwner();
    if (!matrix) {
        return;
    }
    // The smaller count keeps the index inside both the matrix and the list, which is empty for an
    // inert magnet.
    int const cells = std::min(matrix->GetCellCount(), static_cast<int>(m_IdleAnimations.size()));
    for (int i = 0; i < cells; ++i) {
        matrix->SetCellAnimation(i, m_IdleAnimations[static_cast<std::size_t>(i)]);
    }
}

int MagnetBehaviour::CellIndexAt(float x) const
{
    std::shared_ptr<ActletMatrix> const matrix = GetOwner();
    int const cells = static_cast<int>(m_IdleAnimations.size());
    if (!matrix || cells == 0) {
        return 0;
    }
    b2AABB const bounds = matrix->GetBounds();
    float const t = (x - bounds.lowerBound.x) / (bounds.upperBound.x - bounds.lowerBound.x);
    // With bounds from 100 to 164 and 4 cells, x = 140 gives 2.5 and so cell 2. The right edge
    // gives 4 and is clamped to cell 3; points beyond either end go to the nearest end cell.
    float const index = std::clamp(t * static_cast<float>(cells), 0.0f, static_cast<float>(cells - 1));
    return static_cast<int>(index);
}

void MagnetBehaviour::Light(ActletMatrix& matrix, int index)
{
    // The index must lie within the list. A cell without an active animation keeps the idle one
    // from OnPreStep.
    if (auto const& active = m_ActiveAnimations[static_cast<std::size_t>(index)]) {
        matrix.SetCellAnimation(index, active);
    }
}

// Only the player standing on top lights cells: the normal, turned to point
// from the magnet to the other body, must point up.
void MagnetBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    std::shared_ptr<ActletMatrix> const matrix = GetOwner();
    if (!matrix || m_ActiveAnimations.empty()) {
        return;
    }
    b2Fixture* const other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    // A body without a physics object gives null here as well and is passed over.
    auto* const player = dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    if (player == nullptr) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // The world normal points from fixture A to fixture B, and side is true when the magnet is
    // fixture A.
    b2Vec2 const normal = side ? manifold.normal : -manifold.normal;
    if (!(normal.y > 0.1f)) {
        return;
    }
    // Only this many of the world manifold's points hold values.
    int const points = contact->GetManifold()->pointCount;
    if (points <= 0) {
        return;
    }
    player->NotifyMagnet();
    int const first = CellIndexAt(manifold.points[0].x * CollisionWorld::PixelsPerMetre);
    Light(*matrix, first);
    // One contact has at most two points, so it lights at most two cells: a player resting on
    // cells 1 and 3 by its corners leaves cell 2 idle.
    if (points > 1) {
        int const second = CellIndexAt(manifold.points[1].x * CollisionWorld::PixelsPerMetre);
        if (second != first) {
            Light(*matrix, second);
        }
    }
}

} // namespace App
