/*
 * Places the owner by converting the camera's position to the screen through the camera's layer,
 * then back to the world through the owner's layer.
 */
#include "game/behaviours/camera/FollowCameraBehaviour.h"

#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

namespace App {

FollowCameraBehaviour::FollowCameraBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

void FollowCameraBehaviour::LateUpdate(float value)
{
    std::shared_ptr<Camera> const camera = m_Level->GetActiveCamera();
    std::shared_ptr<IObject> const owner = GetOwner();
    if (!camera || !owner) {
        return;
    }
    // The camera is updated first, or the owner would be placed by its earlier position.
    camera->LateUpdate(value);
    b2Vec2 const screen = camera->WorldToScreen(camera->GetPosition(), camera->GetLayer());
    owner->SetPosition(camera->ScreenToWorld(screen, owner->GetLayer()));
}

} // namespace App
