#pragma once

#include "game/objects/Behaviour.h"

namespace App {

class LevelTask;

// Keeps its owner at the screen centre of the active camera, whatever layer
// the owner lies on.
class FollowCameraBehaviour : public Behaviour<IObject> {
public:
    FollowCameraBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void LateUpdate(float value) override;

private:
    LevelTask* m_Level;
};

} // namespace App
