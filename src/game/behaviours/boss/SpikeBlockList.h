#pragma once

#include "game/behaviours/boss/FinalBossSpawnable.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace App {

class FinalBossBehaviour;
class LevelTask;
class SaveStateScope;

// The final boss's spike blocks: made with the boss, aged while in play and
// killed two and a half seconds after they appear. They are no level
// objects of their own, so the boss's snapshot keeps their state.
class SpikeBlockList {
public:
    SpikeBlockList(LevelTask* level, FinalBossBehaviour* boss, int count);

    std::size_t Size() const { return m_Blocks.size(); }
    FinalBossBehaviourObstacle& At(std::size_t index) const { return *m_Blocks[index]; }
    std::vector<std::unique_ptr<FinalBossBehaviourObstacle>> const& GetBlocks() const { return m_Blocks; }

    // Ages every block in play by dt and kills those past their lifetime.
    void Age(float dt);

    // One child scope per block, keyed by its index.
    void SaveState(SaveStateScope& scope) const;
    void RestoreState(SaveStateScope& scope);

private:
    std::vector<std::unique_ptr<FinalBossBehaviourObstacle>> m_Blocks;
};

} // namespace App
