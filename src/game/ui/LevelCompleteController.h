#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"
#include "persistence/LevelProgress.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace App {

class LevelTask;

// The level's results screen, so far with what the hero uses of it: the hero
// hands over the run's figures when it reaches the level's end. The screen's
// layout, animation and buttons come with the screen itself.
class LevelCompleteController : public Behaviour<IObject> {
public:
    LevelCompleteController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~LevelCompleteController() override;

    void ShowResults(int coins, int jumps, bool gotSalamander, LevelProgress const& record);
    // True from the moment the results are shown.
    bool IsShowing() const { return m_Showing; }
    int GetCoins() const { return m_Coins; }
    int GetJumps() const { return m_Jumps; }
    bool GotSalamander() const { return m_GotSalamander; }
    std::optional<LevelProgress> const& GetRecord() const { return m_Record; }

private:
    LevelTask* m_Level;
    bool m_Showing = false;
    int m_Coins = 0;
    int m_Jumps = 0;
    bool m_GotSalamander = false;
    std::optional<LevelProgress> m_Record;
};

} // namespace App
