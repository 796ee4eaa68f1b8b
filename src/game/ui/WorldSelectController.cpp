#include "game/ui/WorldSelectController.h"

#include "game/level/LevelTask.h"
#include "game/ui/ActionButtons.h"

namespace App {

WorldSelectController::WorldSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

int WorldSelectController::MapWorld(int world)
{
    switch (world) {
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 2;
    default:
        return world;
    }
}

void WorldSelectController::OnWorldFocused(std::shared_ptr<Actor> const& button, int world)
{
    (void)button;
    m_SelectedWorld = MapWorld(world);
}

void WorldSelectController::OnWorldPressed(int world, std::uint64_t levelId)
{
    int const mapped = MapWorld(world);
    if (mapped != m_SelectedWorld) {
        m_SelectedWorld = mapped;
        return;
    }
    LoadMenuLevel(*m_Level, levelId);
}

} // namespace App
