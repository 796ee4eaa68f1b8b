/*
 * Runs the lifetimes of a fixed set of blocks and keeps their state in the boss's snapshot. The
 * blocks are all made in the constructor and a killed one keeps its place, so an index means the
 * same block in Age, SaveState and RestoreState.
 */
#include "game/behaviours/boss/SpikeBlockList.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <cstdint>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
constexpr float Lifetime = 2.5f;
}

SpikeBlockList::SpikeBlockList(LevelTask* level, FinalBossBehaviour* boss, int count)
{
    for (int i = 0; i < count; ++i) {
        m_Blocks.push_back(std::make_unique<FinalBossBehaviourObstacle>(level, boss));
    }
}

void SpikeBlockList::Age(float dt)
{
    for (auto const& block : m_Blocks) {
        if (block->IsSpawned()) {
            block->AddLifetime(dt);
            if (block->GetLifetime() > Lifetime) {
                block->Kill();
            }
        }
    }
}

void SpikeBlockList::SaveState(SaveStateScope& scope) const
{
    // Blocks out of play are written too, so that restoring also takes back blocks spawned since
    // the save.
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        SaveStateScope block = scope.GetChild(static_cast<std::uint32_t>(i));
        block.Set(Keys::actv, m_Blocks[i]->IsSpawned());
        block.Set(Keys::time, m_Blocks[i]->GetLifetime());
    }
}

void SpikeBlockList::RestoreState(SaveStateScope& scope)
{
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        SaveStateScope block = scope.GetChild(static_cast<std::uint32_t>(i));
        m_Blocks[i]->SetSpawnState(block.Get<bool>(Keys::actv), block.Get<float>(Keys::time));
    }
}

} // namespace App
