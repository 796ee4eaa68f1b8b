#pragma once

#include "game/behaviours/boss/FinalBossParts.h"
#include "game/behaviours/boss/FinalBossSpawnable.h"
#include "game/behaviours/boss/SpikeBlockList.h"
#include "game/behaviours/switches/AlternationTarget.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class Camera;
class IBullet;
class ParticleEffect;
class RuxPlayerBehaviour;

// The final boss fight. The boss hovers at the right of the view while the
// camera follows the player to the first arena area; there the camera stops
// and the boss alternates waves of spawned enemies and obstacles with aimed
// shots from its hands. Landing on it ends the area: everything spawned
// goes, the player is knocked back and the camera follows the player to the
// next area; the hit in the last area kills it and finishes the level, the
// camera following the knocked-back player. Its logic runs once per physics
// sub-step, in its body's pre-step.
class FinalBossBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    // The fight's phases in order; snapshots store the number.
    enum class State : int { Waiting = 0, Approach = 1, Travel = 2, Fight = 3, Dying = 4, Defeated = 5, Ending = 6 };
    // The spawnable enemy kinds, in the order the boss walks them; the spike
    // blocks follow them as the ninth list.
    enum EnemyKind : int { Beetles, Jumpers, GreenJumpers, Turtles, Fish, Bats, Birds, Spiders, EnemyKindCount };
    static constexpr int SpikeBlockListIndex = EnemyKindCount;

    FinalBossBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~FinalBossBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // Camera control.
    void LateUpdate(float value) override;

    // For the ending cutscene: the arms rest and the fight logic stops; the
    // boss keeps hovering about its last target.
    void EnterEndingState();
    void PlayEndingAnimation();
    // Sends the area's start or end bits, always with bit 4, to every target.
    void AlternateArea(bool areaEnd);
    // An aimed shot from a hand at the player, when a bullet is free and the
    // aim lies in the hand's sector.
    void FireAtPlayer(FinalBossArm& arm, std::shared_ptr<Object> const& source, b2Vec2 const& from);
    std::shared_ptr<IBullet> GetFreeBullet() const;

    std::shared_ptr<Actor> GetOwnerActor() const { return GetOwner(); }
    FinalBossHead& GetHead() { return m_Head; }
    FinalBossArm& GetArm(bool left) { return left ? m_LeftArm : m_RightArm; }
    bool IsInert() const { return m_Inert; }
    State GetState() const { return m_State; }
    int GetAreaIndex() const { return m_AreaIndex; }
    int GetAreaCount() const { return static_cast<int>(m_AreaOffsets.size()); }
    float GetAreaLimitX() const { return m_AreaLimitX; }
    int GetWaveCount() const { return m_WaveCount; }
    float GetWaveTimer() const { return m_WaveTimer; }
    float GetHitTimer() const { return m_HitTimer; }
    bool IsShootingWave() const { return m_ShootingWave; }
    float GetCameraBlend() const { return m_CameraBlend; }
    float GetDeathTimer() const { return m_DeathTimer; }
    b2Vec2 GetHoverCentre() const { return m_Position; }
    b2Vec2 GetHoverTarget() const { return m_Target; }
    std::vector<std::unique_ptr<FinalBossBehaviourEnemy>> const& GetEnemies(EnemyKind kind) const
    {
        return m_Enemies[static_cast<std::size_t>(kind)];
    }
    std::vector<std::unique_ptr<FinalBossBehaviourObstacle>> const& GetSpikeBlocks() const
    {
        return m_SpikeBlocks.GetBlocks();
    }
    std::vector<FinalBossBehaviourEnemySpawnable*> const& GetChosen() const { return m_Chosen; }
    std::vector<std::shared_ptr<ParticleEffect>> const& GetPrespawnEffects() const { return m_PrespawnEffects; }
    std::vector<std::weak_ptr<IBullet>> const& GetBullets() const { return m_Bullets; }

    // Appends one spawn pattern's free spawnables to chosen.
    void ChooseSpawnPattern(std::vector<FinalBossBehaviourEnemySpawnable*>& chosen);

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPostSolve(bool side, b2Contact* contact) override;

    bool ReadAreas(Actor const& owner);
    void FillBulletPool(Actor const& owner);
    void BindSpawnables();
    void MakeEffects(Actor const& owner);
    void StepState(float dt, Camera& camera, Actor& owner, std::shared_ptr<RuxPlayerBehaviour> const& player);
    void BeginAreaFight(Camera& camera);
    void DeactivateBullets();
    void TakeHit(Camera& camera, Actor& owner, std::shared_ptr<RuxPlayerBehaviour> const& player);
    void RecordWin(RuxPlayerBehaviour const& player);
    void StepDeath(float dt, Camera& camera, Actor& owner, std::shared_ptr<RuxPlayerBehaviour> const& player);
    void StepWave(float dt, Camera const& camera);
    void StepHover(float dt, Camera const& camera, Actor& owner);
    bool FightReached(Camera const& camera, std::shared_ptr<RuxPlayerBehaviour> const& player) const;
    bool IsLow() const;
    bool IsHiddenInTravel() const;
    void ShowBetweenAreas(Actor& owner);
    void ShowRiseCue(Actor& owner);
    void FollowPlayerAgain(Camera& camera, std::shared_ptr<RuxPlayerBehaviour> const& player, bool zeroDeadZone);
    void SetArmsIdle();
    void SetBodyPartsVisible(Actor& owner, bool visible);
    void HideMarkers(std::size_t count);
    void ShowMarkers(b2Vec2 const& base);
    bool AddFreeMembers(std::vector<FinalBossBehaviourEnemySpawnable*>& chosen, int list) const;
    bool AnyInPlay(int list) const;
    FinalBossBehaviourEnemySpawnable* Slot(int list, std::size_t index) const;
    std::size_t ListSize(int list) const;
    bool AreaFlag(std::vector<bool> const& flags) const;
    void ApplyRestoredState(State previousState);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    std::vector<std::weak_ptr<IBullet>> m_Bullets;
    FinalBossHead m_Head;
    FinalBossArm m_LeftArm;
    FinalBossArm m_RightArm;
    AlternationTargetList m_AlternationTargets;
    std::shared_ptr<ParticleEffect> m_SpawnEffect;
    std::vector<std::shared_ptr<ParticleEffect>> m_PrespawnEffects;
    std::shared_ptr<ParticleEffect> m_DeathEffect;
    float m_PositionTime = 0.0f;
    float m_ParameterTime = 0.0f;
    std::vector<float> m_AreaOffsets;
    std::vector<bool> m_AreaShootOnly;
    std::vector<bool> m_AreaFishOnly;
    std::vector<unsigned int> m_AreaStartExtraAlternate;
    std::vector<unsigned int> m_AreaEndExtraAlternate;
    b2Vec2 m_ArenaHalfExtent{0.0f, 0.0f};
    b2Vec2 m_ApproachPeriods{0.0f, 0.0f};
    b2Vec2 m_ApproachAmplitudes{0.0f, 0.0f};
    b2Vec2 m_ApproachOffset{0.0f, 0.0f};
    b2Vec2 m_FightPeriods{0.0f, 0.0f};
    b2Vec2 m_FightAmplitudes{0.0f, 0.0f};
    b2Vec2 m_FightOffset{0.0f, 0.0f};
    // How far above the camera's centre he hovers in a fight: while his
    // hands shoot, and the rest of the fight (arrival, spawn waves).
    float m_FightHeight = 0.0f;
    float m_ShootingHeight = 0.0f;
    // How far right of the area's centre he hovers while his hands shoot,
    // when the data sets it; else where he hovers the rest of the fight.
    bool m_HasShootingOffsetX = false;
    float m_ShootingOffsetX = 0.0f;
    // Where in the level those heights count from, when the data sets it;
    // else from the camera's centre.
    bool m_HasFightBaseY = false;
    // Whether the shots still flying when an area's fight begins are taken away.
    bool m_ClearShotsAtFight = false;
    float m_FightBaseY = 0.0f;
    // Where he waits and approaches, when the data sets it: a height counted
    // as the fight's heights are, hovering as gently as in a fight.
    std::optional<float> m_ApproachHeight;
    // When the data sets it, an area's fight begins once the hero's centre
    // passes the area's limit plus this, wherever the camera is, and the
    // camera glides to the limit; else when the camera reaches the limit.
    std::optional<float> m_FightStartOffsetX;
    // Whether he vanishes after a hit's wince and shows again only when the
    // next area's fight begins, rather than flying there in sight.
    bool m_HideBetweenAreas = false;
    // Whether his hands hold their fire on the way to the first area, where
    // he waits in sight near the hero rather than at the view's edge.
    bool m_HoldFireUntilFight = false;
    // How long, when a shooting wave ends and a spawn wave follows, he stays
    // low with his hands still and shaking before he rises: the warning that
    // he is about to. 0: he rises at once.
    float m_RiseCueTime = 0.0f;
    // When the data sets it (above 0), at most this many spawn waves in a
    // row: then a shooting wave comes, which brings him low, rather than a
    // draw that may keep him high wave after wave. 0: the draw decides.
    int m_MaxSpawnWavesInARow = 0;
    int m_SpawnWavesInARow = 0;
    // Alternation bits sent at the killing landing, so that the win shows
    // with his burst (a lamp, say); the last area's end bits still go when
    // his death has run. 0: none.
    unsigned int m_DeathAlternate = 0;
    // Through that warning his body also plays its "manic" animation.
    std::shared_ptr<AnimationInstance> m_BodyAnimation;
    std::shared_ptr<AnimationInstance> m_RiseCueAnimation;
    float m_PrespawnTime = 0.0f;
    float m_SpawnTime = 0.0f;
    float m_WavePeriod = 0.0f;
    State m_State = State::Waiting;
    float m_Clock = 0.0f;
    b2Vec2 m_Periods{0.0f, 0.0f};
    b2Vec2 m_Amplitudes{0.0f, 0.0f};
    b2Vec2 m_Offset{0.0f, 0.0f};
    b2Vec2 m_Position{0.0f, 0.0f};
    b2Vec2 m_Target{0.0f, 0.0f};
    float m_PlayerStartX = 0.0f;
    b2Vec2 m_CameraTarget{0.0f, 0.0f};
    float m_CameraBlend = 0.0f;
    float m_AreaLimitX = 0.0f;
    int m_WaveCount = 0;
    int m_AreaIndex = 0;
    float m_WaveTimer = 0.0f;
    float m_HitTimer = 0.0f;
    bool m_ShootingWave = false;
    float m_DeathTimer = 0.0f;
    std::array<std::vector<std::unique_ptr<FinalBossBehaviourEnemy>>, EnemyKindCount> m_Enemies;
    SpikeBlockList m_SpikeBlocks;
    std::vector<FinalBossBehaviourEnemySpawnable*> m_Chosen;
    // Every slot in list order, for the snapshot's index of the chosen ones.
    std::vector<FinalBossBehaviourEnemySpawnable*> m_AllSlots;
    // Level data the fight cannot run on: the boss stays put and does nothing.
    bool m_Inert = false;
};

} // namespace App
