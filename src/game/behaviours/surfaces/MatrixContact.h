#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace App {

class ActletMatrix;
class AnimationInstance;
class PhysicsObject;

// A contact between an actlet matrix's body and another body, read the way
// springs and trampolines read it: the normal points from the matrix to the
// other body, the point is in pixels, and the two cell indices are those under
// the manifold's points.
struct MatrixContact {
    b2Fixture* other = nullptr;
    PhysicsObject* otherObject = nullptr;
    b2Vec2 normal{0.0f, 0.0f};
    b2Vec2 point{0.0f, 0.0f};
    int cellA = 0;
    int cellB = 0;

    static MatrixContact Read(bool isA, b2Contact* contact, ActletMatrix const& matrix);
    // The cell under x (pixels) among count cells across [left, right]; a
    // point beyond either edge takes the nearest cell.
    static int CellIndex(float x, float left, float right, int count);
    // Whether the other body touches the matrix's top.
    bool IsOnTop() const { return normal.y > 0.1f; }
};

// Per cell: the animation it rests in and its own one-shot "bounce".
class CellBounceAnimations {
public:
    // Records each cell's current animation as its rest animation and makes
    // its bounce instance stop at its end. frozen rests get speed 0.
    void Prepare(ActletMatrix& matrix, bool freezeRest);
    // Bounces cell a, and cell b when it differs.
    void Play(ActletMatrix& matrix, int a, int b) const;
    // Cells whose bounce has ended go back to their rest animation.
    void ReturnFinished(ActletMatrix& matrix) const;

    std::vector<std::shared_ptr<AnimationInstance>> const& Rest() const { return m_Rest; }

private:
    void PlayCell(ActletMatrix& matrix, int cell) const;

    std::vector<std::shared_ptr<AnimationInstance>> m_Rest;
    std::vector<std::shared_ptr<AnimationInstance>> m_Bounce;
};

} // namespace App
