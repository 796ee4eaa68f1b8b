#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// The level's opening title card. So far only what the pause menu asks of
// it: whether the card is up. The card itself comes with the level-start
// screen.
class LevelStartController : public Behaviour<IObject> {
public:
    LevelStartController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
        : Behaviour<IObject>(id, data), m_Level(level)
    {
    }

    // True from the card's showing to its hiding.
    bool IsActive() const { return m_Active; }

private:
    LevelTask* m_Level;
    bool m_Active = false;
};

} // namespace App
