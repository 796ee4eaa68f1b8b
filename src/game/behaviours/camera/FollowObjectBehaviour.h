#pragma once

#include "game/objects/Behaviour.h"

#include <box2d/box2d.h>

#include <memory>

namespace App {

class Camera;
class LevelTask;

// Moves its owner, normally a camera, after a target object: the target may
// move freely inside a dead-zone box (fractions of the view size) before the
// box and the camera are dragged along; an offset (fractions of the view)
// shifts the view, and a camera is kept inside the level.
class FollowObjectBehaviour : public Behaviour<IObject> {
public:
    FollowObjectBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    // A saved target that no longer exists leaves the behaviour following nothing.
    void RestoreState(SaveStateScope& scope) override;
    void LateUpdate(float value) override;

    void SetTarget(std::shared_ptr<IObject> const& target) { m_Target = target; }
    void SetOffset(b2Vec2 const& offset) { m_Offset = offset; }
    // The dead zone in fractions of the view size; the box shrinks or grows
    // about its centre at once.
    void SetDeadZone(b2Vec2 const& deadZone);

private:
    // The target's position on the followed axes, the owner's own on the others.
    b2Vec2 FollowedPoint(IObject const& owner, IObject const& target) const;
    b2Vec2 DragDeadZone(b2Vec2 const& followed, b2Vec2 const& viewSize);
    b2Vec2 ClampToLevel(b2Vec2 const& position, b2Vec2 const& viewSize) const;
    void CentreDeadZone(b2Vec2 const& centre, b2Vec2 const& viewSize);

    LevelTask* m_Level;
    std::weak_ptr<IObject> m_Target;
    bool m_FollowX = true;
    bool m_FollowY = true;
    b2Vec2 m_DeadZone{0.0f, 0.0f};
    b2Vec2 m_BoxLower{0.0f, 0.0f};
    b2Vec2 m_BoxUpper{0.0f, 0.0f};
    b2Vec2 m_Offset{0.0f, 0.0f};
};

} // namespace App
