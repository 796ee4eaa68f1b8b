/*
 * Reads a Box2D contact from the matrix's side, in pixels and cell indices, and runs the bounce
 * animations of the cells hit. The indices from Read are meant for Play, which swaps a cell to its
 * bounce; ReturnFinished has to be called regularly to swap it back. Prepare must come first,
 * because until then there are no bounces to play.
 */
#include "game/behaviours/surfaces/MatrixContact.h"

#include "game/level/AnimationInstance.h"
#include "game/objects/ActletMatrix.h"
#include "game/physics/CollisionWorld.h"

#include <boost/format.hpp>

#include <algorithm>

namespace App {

MatrixContact MatrixContact::Read(bool isA, b2Contact* contact, ActletMatrix const& matrix)
{
    MatrixContact read;
    read.other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    read.otherObject = CollisionWorld::GetPhysicsObject(read.other->GetBody());

    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // Box2D's normal runs from fixture A to fixture B, so it is reversed when the matrix is B.
    read.normal = isA ? world.normal : -world.normal;

    // The world manifold does not carry the number of points, and entries beyond that number hold
    // nothing usable. With no points, the point stays at the origin and both cells at 0.
    int const points = contact->GetManifold()->pointCount;
    float const ppm = CollisionWorld::PixelsPerMetre;
    if (points >= 2) {
        read.point = ppm * 0.5f * (world.points[0] + world.points[1]);
    } else if (points == 1) {
        read.point = ppm * world.points[0];
    }

    b2AABB const bounds = matrix.GetBounds();
    int const count = matrix.GetCellCount();
    if (points >= 1) {
        read.cellA = CellIndex(world.points[0].x * ppm, bounds.lowerBound.x, bounds.upperBound.x, count);
        read.cellB = points >= 2 ? CellIndex(world.points[1].x * ppm, bounds.lowerBound.x, bounds.upperBound.x, count)
                                 : read.cellA;
    }
    return read;
}

int MatrixContact::CellIndex(float x, float left, float right, int count)
{
    // A matrix of no width has every point over its first cell.
    if (count <= 0 || !(right > left)) {
        return 0;
    }
    // For four cells from 100 to 260, an x of 190 gives 2.25 and so cell 2, while 260 gives 4 and
    // is clamped to cell 3.
    float const v = (x - left) / (right - left) * static_cast<float>(count);
    float const clamped = std::clamp(v, 0.0f, static_cast<float>(count - 1));
    return static_cast<int>(clamped);
}

// Has to run while the cells show their rest animations, or a bounce in progress would be recorded
// as the rest.
void CellBounceAnimations::Prepare(ActletMatrix& matrix, bool freezeRest)
{
    m_Rest.clear();
    m_Bounce.clear();
    for (int i = 0; i < matrix.GetCellCount(); ++i) {
        std::shared_ptr<AnimationInstance> rest = matrix.GetCellAnimation(i);
        if (rest && freezeRest) {
            rest->SetSpeed(0.0f);
        }
        // Empty pointers are stored too, here and for the bounces, so that an index in either list
        // is the cell's index.
        m_Rest.push_back(rest);
        // Each cell has an instance under its own name, bounce0, bounce1 and so on, so neighbours
        // can be at different points of their bounce.
        std::shared_ptr<AnimationInstance> bounce =
            matrix.GetAnimationInstance((boost::format("bounce%1%") % i).str(), "bounce");
        if (bounce) {
            bounce->SetEndMode(1);
        }
        m_Bounce.push_back(bounce);
    }
}

void CellBounceAnimations::Play(ActletMatrix& matrix, int a, int b) const
{
    PlayCell(matrix, a);
    if (b != a) {
        PlayCell(matrix, b);
    }
}

void CellBounceAnimations::PlayCell(ActletMatrix& matrix, int cell) const
{
    if (cell < 0 || cell >= static_cast<int>(m_Bounce.size()) || !m_Bounce[cell]) {
        return;
    }
    matrix.SetCellAnimation(cell, m_Bounce[cell]);
    m_Bounce[cell]->Restart();
}

void CellBounceAnimations::ReturnFinished(ActletMatrix& matrix) const
{
    for (std::size_t i = 0; i < m_Bounce.size(); ++i) {
        int const cell = static_cast<int>(i);
        // A cell that has been given some other animation in the meantime is left as it is.
        if (m_Bounce[i] && matrix.GetCellAnimation(cell) == m_Bounce[i] && m_Bounce[i]->IsAtEnd()) {
            matrix.SetCellAnimation(cell, m_Rest[i]);
        }
    }
}

} // namespace App
