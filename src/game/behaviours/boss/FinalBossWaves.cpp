// The final boss's attack waves: the wave clock, the kind of the next wave
// and the choice of what a spawn wave brings.
#include "game/behaviours/boss/FinalBossBehaviour.h"

#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

#include "util/MathUtil.h"

#include <random>

namespace App {

namespace {

// A draw can come to nothing, when the drawn kind is ruled out or has no free slot; StepWave then
// draws again, up to this many times in all.
constexpr int ChooserRuns = 4;
// The hands' bursts in a shooting wave; the right hand fires first.
constexpr float FightBurstPeriod = 2.0f;
constexpr float LeftFightBurstClock = 1.3f;
constexpr float RightFightBurstClock = 1.8f;

// Both ends are included, so 0 and 1 make an even coin toss. The engine belongs to the level, so
// an added or dropped draw shifts the results of whatever draws from it afterwards.
int Draw(LevelTask& level, int low, int high)
{
    std::uniform_int_distribution<int> draw(low, high);
    return draw(*level.GetRandomEngine());
}

} // namespace

void FinalBossBehaviour::StepWave(float dt, Camera const& camera)
{
    float const previous = m_WaveTimer;
    m_WaveTimer += dt;
    // Taken anew each step: the spawn uses the camera's height of that moment, not the one the
    // markers were placed with.
    b2Vec2 const base(m_AreaLimitX, camera.GetPosition().y);
    if (!m_ShootingWave) {
        // Tests that the clock crossed the mark in this step, so it fires once a wave whatever dt
        // is. With a mark at 3, a step from 2.99 to 3.01 fires; the next one starts at 3.01 and
        // does not.
        if (previous < m_PrespawnTime && m_PrespawnTime <= m_WaveTimer) {
            m_LeftArm.state = FinalBossArm::Trembling;
            m_RightArm.state = FinalBossArm::Trembling;
            m_Chosen.clear();
            for (int run = 0; run < ChooserRuns && m_Chosen.empty(); ++run) {
                ChooseSpawnPattern(m_Chosen);
            }
            ShowMarkers(base);
            // Raised after the choice, so the first spawn wave chooses with a count of 0. A wave
            // that found nothing to bring counts too; shooting waves do not.
            m_WaveCount += 1;
        } else if (previous < m_SpawnTime && m_SpawnTime <= m_WaveTimer) {
            SetArmsIdle();
            HideMarkers(m_PrespawnEffects.size());
            for (FinalBossBehaviourEnemySpawnable* spawnable : m_Chosen) {
                if (m_SpawnEffect) {
                    m_SpawnEffect->SetPosition(spawnable->GetSpawnPosition(base));
                    m_SpawnEffect->Explode(0);
                }
                spawnable->Spawn(base);
            }
            m_Chosen.clear();
        }
    }
    // Before a shooting wave gives way to a spawn wave, his hands stop and
    // shake a while, and he stays low: a player who sees it knows he is
    // about to rise, and one who set off before it still reaches him.
    bool const shooting =
        m_LeftArm.state == FinalBossArm::Shooting || m_RightArm.state == FinalBossArm::Shooting;
    // Trembling hands count as well as shooting ones: once the cue has stopped the fire, the
    // longer period must still hold, or the next step would end the wave at once. With a period of
    // 10 and a cue of 1, the hands tremble from 10 and the wave ends at 11.
    bool const warned = m_ShootingWave && m_RiseCueTime > 0.0f && !AreaFlag(m_AreaShootOnly) &&
                        (shooting || m_LeftArm.state == FinalBossArm::Trembling);
    float const period = warned ? m_WavePeriod + m_RiseCueTime : m_WavePeriod;
    if (warned && shooting && previous < m_WavePeriod && m_WavePeriod <= m_WaveTimer) {
        m_LeftArm.state = FinalBossArm::Trembling;
        m_RightArm.state = FinalBossArm::Trembling;
    }
    if (m_WaveTimer >= period) {
        // The overshoot is carried into the next wave: 10.02 with a period of 10 restarts the
        // clock at 0.02, so waves do not drift with the frame rate.
        m_WaveTimer = ZUtil::PositiveModulo(m_WaveTimer, period);
        if (AreaFlag(m_AreaShootOnly)) {
            m_ShootingWave = true;
        } else if (m_ShootingWave) {
            m_ShootingWave = false;
            // The spawn wave that starts here is the first of its run. With a limit of 2, one more
            // may be drawn after it, and then shooting is forced; a limit of 0 or less leaves the
            // toss below as the sole way to shooting.
            m_SpawnWavesInARow = 1;
        } else if (m_MaxSpawnWavesInARow > 0 && m_SpawnWavesInARow >= m_MaxSpawnWavesInARow) {
            m_ShootingWave = true;
        } else {
            m_ShootingWave = Draw(*m_Level, 0, 1) == 0;
            m_SpawnWavesInARow += m_ShootingWave ? 0 : 1;
        }
        m_Head.PlayTrolling(-1);
        if (m_ShootingWave) {
            m_LeftArm.StartShooting(FightBurstPeriod, LeftFightBurstClock);
            m_RightArm.StartShooting(FightBurstPeriod, RightFightBurstClock);
        } else {
            SetArmsIdle();
        }
    }
}

void FinalBossBehaviour::ChooseSpawnPattern(std::vector<FinalBossBehaviourEnemySpawnable*>& chosen)
{
    // This branch appends without clearing, unlike the rest, and relies on the caller passing an
    // empty list. It draws nothing, so repeated runs give the same result.
    if (AreaFlag(m_AreaFishOnly)) {
        AddFreeMembers(chosen, Fish);
        return;
    }
    chosen.clear();
    bool const lastArea = m_AreaIndex == GetAreaCount() - 1;
    if (lastArea) {
        // The range decides how much of the table below is open: the first wave gets its first
        // four entries, the next two waves also spike blocks, the fourth wave birds for certain,
        // and later waves everything, with spike blocks and birds at two chances in eight each.
        int const r = m_WaveCount == 0   ? Draw(*m_Level, 0, 3)
                      : m_WaveCount <= 2 ? Draw(*m_Level, 0, 4)
                      : m_WaveCount == 3 ? Draw(*m_Level, 6, 7)
                                         : Draw(*m_Level, 0, 7);
        static constexpr int LastAreaPatterns[] = {Beetles, Jumpers, GreenJumpers, Turtles,
                                                   SpikeBlockListIndex, SpikeBlockListIndex, Birds, Birds};
        AddFreeMembers(chosen, LastAreaPatterns[r]);
        return;
    }
    // From the third wave on, the thirteen draws weigh the kinds: one each for lists 0 to 3, fish
    // and bats, two each for spike blocks and spiders, three for birds.
    int const r = m_WaveCount == 0 ? Draw(*m_Level, 0, 3) : m_WaveCount == 1 ? Draw(*m_Level, 0, 6) : Draw(*m_Level, 0, 12);
    switch (r) {
    case 0:
    case 1:
    case 2:
    case 3:
        // The draw itself is the list index here, so reordering the enemy lists changes what these
        // cases bring.
        AddFreeMembers(chosen, r);
        break;
    case 4:
        // Fish, bats, birds and spiders shut one another out. If another of the four is still in
        // play, nothing is added and StepWave draws again; leftovers of the same kind do not block
        // it.
        if (!AnyInPlay(Bats) && !AnyInPlay(Birds) && !AnyInPlay(Spiders)) {
            AddFreeMembers(chosen, Fish);
        }
        break;
    case 5:
        if (!AnyInPlay(Fish) && !AnyInPlay(Birds) && !AnyInPlay(Spiders)) {
            AddFreeMembers(chosen, Bats);
        }
        break;
    case 6:
    case 7:
        AddFreeMembers(chosen, SpikeBlockListIndex);
        break;
    case 8:
    case 9:
    case 10:
        if (!AnyInPlay(Bats) && !AnyInPlay(Fish) && !AnyInPlay(Spiders)) {
            AddFreeMembers(chosen, Birds);
        }
        break;
    default:
        if (!AnyInPlay(Bats) && !AnyInPlay(Birds) && !AnyInPlay(Fish)) {
            AddFreeMembers(chosen, Spiders);
        }
        break;
    }
}

// Takes every free slot of the list, not just one. The pointers stay owned by the lists, so they
// must not outlive them.
bool FinalBossBehaviour::AddFreeMembers(std::vector<FinalBossBehaviourEnemySpawnable*>& chosen, int list) const
{
    bool added = false;
    for (std::size_t i = 0, n = ListSize(list); i < n; ++i) {
        FinalBossBehaviourEnemySpawnable* slot = Slot(list, i);
        // A slot without an object has nothing to bring into play.
        if (slot->HasObject() && !slot->IsSpawned()) {
            chosen.push_back(slot);
            added = true;
        }
    }
    return added;
}

bool FinalBossBehaviour::AnyInPlay(int list) const
{
    for (std::size_t i = 0, n = ListSize(list); i < n; ++i) {
        if (Slot(list, i)->IsSpawned()) {
            return true;
        }
    }
    return false;
}

FinalBossBehaviourEnemySpawnable* FinalBossBehaviour::Slot(int list, std::size_t index) const
{
    // The spike blocks live outside m_Enemies, and their list number must not index it; ListSize
    // makes the same distinction, and the two have to agree.
    if (list == SpikeBlockListIndex) {
        return &m_SpikeBlocks.At(index);
    }
    return m_Enemies[static_cast<std::size_t>(list)][index].get();
}

std::size_t FinalBossBehaviour::ListSize(int list) const
{
    return list == SpikeBlockListIndex ? m_SpikeBlocks.Size() : m_Enemies[static_cast<std::size_t>(list)].size();
}

// An area without an entry reads as false, so a short or empty list is valid: with two flags, area
// 3 simply has the flag off.
bool FinalBossBehaviour::AreaFlag(std::vector<bool> const& flags) const
{
    return m_AreaIndex >= 0 && m_AreaIndex < static_cast<int>(flags.size()) &&
           flags[static_cast<std::size_t>(m_AreaIndex)];
}

void FinalBossBehaviour::ShowMarkers(b2Vec2 const& base)
{
    // Markers pair with the chosen by index. With five chosen and three effects, the last two get
    // no marker but still spawn.
    for (std::size_t i = 0; i < m_Chosen.size() && i < m_PrespawnEffects.size(); ++i) {
        ParticleEffect& marker = *m_PrespawnEffects[i];
        marker.SetPosition(m_Chosen[i]->GetSpawnPosition(base));
        marker.SetVisible(true);
        marker.StartEmitting();
    }
}

void FinalBossBehaviour::HideMarkers(std::size_t count)
{
    for (std::size_t i = 0; i < count && i < m_PrespawnEffects.size(); ++i) {
        m_PrespawnEffects[i]->SetVisible(false);
        m_PrespawnEffects[i]->StopEmitting();
    }
}

} // namespace App
