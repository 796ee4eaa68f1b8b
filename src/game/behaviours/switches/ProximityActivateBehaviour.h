#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/ChangeListeners.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class LevelTask;

// Keeps its actor paused until an object of the tracked data id comes
// within a rectangle around it; with "autoDeactivate" pauses it again
// whenever none is near. Objects made after the level started are not tracked.
class ProximityActivateBehaviour : public Behaviour<Actor>, public IActorChangeListener {
public:
    ProximityActivateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // After the physics step, paused or not.
    void LateUpdate(float value) override;
    // Whoever pauses or unpauses the actor keeps the activated flag in step.
    void OnActorChanged(Actor& actor, std::uint32_t flags) override;

    bool IsActive() const { return m_Active; }

private:
    bool IsAnyTrackedNear(b2Vec2 const& position) const;

    LevelTask* m_Level;
    std::vector<std::weak_ptr<IObject>> m_Tracked;
    b2Vec2 m_Distance{100.0f, 100.0f};
    bool m_Active = false;
    bool m_AutoDeactivate = false;
};

} // namespace App
