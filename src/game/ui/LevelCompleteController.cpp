#include "game/ui/LevelCompleteController.h"

namespace App {

LevelCompleteController::LevelCompleteController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

LevelCompleteController::~LevelCompleteController() = default;

void LevelCompleteController::ShowResults(int coins, int jumps, bool gotSalamander, LevelProgress const& record)
{
    m_Showing = true;
    m_Coins = coins;
    m_Jumps = jumps;
    m_GotSalamander = gotSalamander;
    m_Record = record;
}

} // namespace App
