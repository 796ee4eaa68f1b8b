/*
 * Moves the owner after a target in the late update. The target is updated first, then its
 * position pushes the dead-zone box, whose centre plus the offset becomes the view, and the result
 * is held inside the level. The box edges persist from frame to frame and serve camera owners
 * only; another owner is set straight to the target plus the offset. OnStart, SetDeadZone and
 * RestoreState lay the box out anew.
 */
#include "game/behaviours/camera/FollowObjectBehaviour.h"

#include "game/behaviours/common/PropertyCheck.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

#include <algorithm>

namespace App {

FollowObjectBehaviour::FollowObjectBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

void FollowObjectBehaviour::OnStart()
{
    Properties const& properties = GetProperties();
    std::uint64_t const objectId = properties.GetUInt64("ObjectToFollow", 0);
    std::uint64_t const dataId = properties.GetUInt64("ClassToFollow", 0);
    if (objectId != 0) {
        m_Target = m_Level->FindObject<IObject>(objectId);
    }
    // The class is also the fallback when an object id was given but names nothing.
    if (m_Target.expired() && dataId != 0) {
        m_Target = m_Level->FindObjectByDataId<IObject>(dataId);
    }
    if (m_Target.expired() && (objectId != 0 || dataId != 0)) {
        if (std::shared_ptr<IObject> const owner = GetOwner()) {
            LogMissing(*this, *owner, "\"ObjectToFollow\" and \"ClassToFollow\" name no object of the level; "
                                      "it follows nothing");
        }
    }
    m_FollowX = properties.GetInt("followX", 1) != 0;
    m_FollowY = properties.GetInt("followY", 1) != 0;
    m_DeadZone.Set(properties.GetFloat("deadZoneX", 0.0f), properties.GetFloat("deadZoneY", 0.4f));
    // Offsets are fractions of the view that move the owner, a body perhaps.
    auto const owner = GetOwner();
    m_Offset.Set(WorldProperty(*this, owner.get(), "offsetX", 0.0f), WorldProperty(*this, owner.get(), "offsetY", 0.0f));
    // Centring the box on the camera means that a target already inside it leaves the box where it
    // is at the start.
    if (auto camera = std::dynamic_pointer_cast<Camera>(GetOwner())) {
        CentreDeadZone(camera->GetPosition(), camera->GetViewSize());
    }
}

b2Vec2 FollowObjectBehaviour::FollowedPoint(IObject const& owner, IObject const& target) const
{
    b2Vec2 const own = owner.GetPosition();
    b2Vec2 const followed = target.GetPosition();
    return b2Vec2(m_FollowX ? followed.x : own.x, m_FollowY ? followed.y : own.y);
}

void FollowObjectBehaviour::SetDeadZone(b2Vec2 const& deadZone)
{
    // The centre comes from the box and not from the camera, whose position also contains the
    // offset and the clamping to the level.
    b2Vec2 const centre = 0.5f * (m_BoxLower + m_BoxUpper);
    m_DeadZone = deadZone;
    if (auto camera = std::dynamic_pointer_cast<Camera>(GetOwner())) {
        CentreDeadZone(centre, camera->GetViewSize());
    }
}

void FollowObjectBehaviour::CentreDeadZone(b2Vec2 const& centre, b2Vec2 const& viewSize)
{
    // A dead zone of 0.4 in a view 500 high reaches 100 to each side of the centre. At 0 the box
    // is a point and follows every move.
    b2Vec2 const half(m_DeadZone.x * viewSize.x / 2.0f, m_DeadZone.y * viewSize.y / 2.0f);
    m_BoxLower = centre - half;
    m_BoxUpper = centre + half;
}

b2Vec2 FollowObjectBehaviour::DragDeadZone(b2Vec2 const& followed, b2Vec2 const& viewSize)
{
    for (int axis = 0; axis < 2; ++axis) {
        float const width = m_DeadZone(axis) * viewSize(axis);
        // Only an edge the target has passed moves, and the opposite one follows at the full
        // width. With a box from 100 to 300, a target at 350 shifts it to 150 to 350, and the
        // centre goes from 200 to 250.
        if (followed(axis) < m_BoxLower(axis)) {
            m_BoxLower(axis) = followed(axis);
            m_BoxUpper(axis) = followed(axis) + width;
        } else if (followed(axis) > m_BoxUpper(axis)) {
            m_BoxUpper(axis) = followed(axis);
            m_BoxLower(axis) = followed(axis) - width;
        }
    }
    // The offset goes into the result and not into the box, so it does not add up over the frames.
    return 0.5f * (m_BoxLower + m_BoxUpper) + b2Vec2(m_Offset.x * viewSize.x, m_Offset.y * viewSize.y);
}

b2Vec2 FollowObjectBehaviour::ClampToLevel(b2Vec2 const& position, b2Vec2 const& viewSize) const
{
    b2Vec2 const levelSize = m_Level->GetSize();
    b2Vec2 clamped = position;
    for (int axis = 0; axis < 2; ++axis) {
        float const half = viewSize(axis) / 2.0f;
        // In a level of 1000 a view of 400 keeps its centre between 200 and 800. A level smaller
        // than the view would make those bounds cross, so it is centred instead: at 150 for a
        // level of 300.
        clamped(axis) = levelSize(axis) < viewSize(axis)
                            ? levelSize(axis) / 2.0f
                            : std::min(std::max(position(axis), half), levelSize(axis) - half);
    }
    return clamped;
}

void FollowObjectBehaviour::LateUpdate(float value)
{
    std::shared_ptr<IObject> const owner = GetOwner();
    if (!owner) {
        return;
    }
    auto const camera = std::dynamic_pointer_cast<Camera>(owner);
    std::shared_ptr<IObject> const target = m_Target.lock();
    b2Vec2 position = owner->GetPosition();
    if (target) {
        // A target that moves in its own late update has to do so before its position is read, or
        // the owner would trail behind it.
        target->LateUpdate(value);
        b2Vec2 const followed = FollowedPoint(*owner, *target);
        if (camera) {
            position = DragDeadZone(followed, camera->GetViewSize());
        } else {
            // An owner without a view of its own measures the offset against the active camera's.
            std::shared_ptr<Camera> const active = m_Level->GetActiveCamera();
            b2Vec2 const view = active ? active->GetViewSize() : b2Vec2(0.0f, 0.0f);
            position = followed + b2Vec2(m_Offset.x * view.x, m_Offset.y * view.y);
        }
    }
    // Applies without a target too, so a camera that follows nothing is still held inside the
    // level.
    if (camera) {
        position = ClampToLevel(position, camera->GetViewSize());
    }
    owner->SetPosition(position);
}

void FollowObjectBehaviour::SaveState(SaveStateScope& scope)
{
    std::shared_ptr<IObject> const target = m_Target.lock();
    // Id 0 stands for no target, and RestoreState reads it that way.
    scope.Set<std::uint64_t>(ZUtil::Keys::obId, target ? target->GetId() : 0);
    scope.Set(ZUtil::Keys::ofst, m_Offset);
}

void FollowObjectBehaviour::RestoreState(SaveStateScope& scope)
{
    std::uint64_t const targetId = scope.Get<std::uint64_t>(ZUtil::Keys::obId);
    b2Vec2 const offset = scope.Get<b2Vec2>(ZUtil::Keys::ofst);
    m_Target.reset();
    if (targetId != 0) {
        // A target removed since the save is simply no longer followed.
        m_Target = m_Level->FindObject<IObject>(targetId);
    }
    m_Offset = offset;
    std::shared_ptr<IObject> const owner = GetOwner();
    std::shared_ptr<IObject> const target = m_Target.lock();
    auto const camera = std::dynamic_pointer_cast<Camera>(owner);
    if (camera && target) {
        // The box is not part of the saved state. It is rebuilt around the target, so the view may
        // come back shifted by up to half a dead zone.
        CentreDeadZone(FollowedPoint(*owner, *target), camera->GetViewSize());
    }
}

} // namespace App
