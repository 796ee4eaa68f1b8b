#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// The world map. So far only what its world buttons call: the focused or
// pressed world becomes the selected one, and a press on the selected world
// starts its level. The map's drawing, dragging and stored position come
// with the world-select screen itself.
class WorldSelectController : public Behaviour<IObject> {
public:
    WorldSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    // Worlds 2, 3 and 4 stand in the map's order 3, 4 and 2.
    static int MapWorld(int world);

    void OnWorldFocused(std::shared_ptr<Actor> const& button, int world);
    void OnWorldPressed(int world, std::uint64_t levelId);
    int GetSelectedWorld() const { return m_SelectedWorld; }

private:
    LevelTask* m_Level;
    int m_SelectedWorld = 0;
};

} // namespace App
