#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/Box.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// A doorway to another level: the hero touching the box is handed the
// target level and runs its own warp. Fires once per level run.
class LevelWarpBehaviour : public Behaviour<Box>, public PhysicsObjectEventListener {
public:
    LevelWarpBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void OnBeginContact(bool isA, b2Contact* contact) override;

    bool HasFired() const { return m_Fired; }
    std::uint64_t GetTargetLevel() const { return m_TargetLevel; }

private:
    LevelTask* m_Level;
    bool m_Fired = false;
    std::uint64_t m_TargetLevel = 0;
};

} // namespace App
