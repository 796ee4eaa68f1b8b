#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

class WorldSelectController;

// A button of the world map standing for one world ("world") and one level
// ("level"). While focused it keeps the map's selected world in step with
// it; a press selects its world, or starts its level once that world is the
// selected one. Disabled without a level.
class WorldButtonBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;

    std::uint64_t GetLevelId() const { return m_LevelId; }

protected:
    void OnPressed() override;

private:
    std::uint64_t m_LevelId = 0;
    std::weak_ptr<WorldSelectController> m_WorldSelect;
};

// The same button under a second class name, which the world map gathers apart.
class WorldLevelButtonBehaviour : public WorldButtonBehaviour {
public:
    using WorldButtonBehaviour::WorldButtonBehaviour;
};

} // namespace App
