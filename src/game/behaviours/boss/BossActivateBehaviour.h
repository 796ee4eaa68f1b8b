#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/objects/Behaviour.h"
#include "game/objects/Box.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;
class Object;

// The start of a boss fight: the first touch of the player on the box sends
// one alternation (with "Alternate") and starts a clock; when the clock
// passes "ActivateInstanceTimeout" the object "ActivateInstance" is
// unpaused. Once per level run; a snapshot taken before re-arms it.
class BossActivateBehaviour : public Behaviour<Box>, public PhysicsObjectEventListener {
public:
    BossActivateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void OnBeginContact(bool side, b2Contact* contact) override;

    bool IsActivated() const { return m_Activated; }
    float GetTime() const { return m_Time; }

private:
    void Activate();

    LevelTask* m_Level;
    bool m_Activated = false;
    float m_Time = 0.0f;
    bool m_Alternate = false;
    unsigned int m_AlternateMask = 0;
    AlternationTargetList m_Targets;
    std::weak_ptr<Object> m_Instance;
    float m_Timeout = 0.0f;
    std::weak_ptr<BossActivateBehaviour> m_Self;
};

} // namespace App
