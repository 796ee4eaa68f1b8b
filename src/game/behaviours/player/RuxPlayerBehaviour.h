#pragma once

#include "engine/core/BufferedInput.h"
#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/player/RuxPlayerJump.h"
#include "game/behaviours/player/RuxPlayerOutcome.h"
#include "game/behaviours/player/RuxPlayerTuning.h"
#include "game/physics/BoxPhysicsBehaviour.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace App {

class AnimationInstance;
class HUDController;
class InputHelper;
class LevelCompleteController;
class ParticleEffect;

// The hero. It never jumps on command: every landing on a surface facing
// upwards starts the next jump, and the player only steers left and right.
// Its per-step update runs in the physics pre-step hook; contact handlers and
// the services other behaviours call only record, and the next step acts.
// Its body's user data is this object, which is how contacts recognise it.
class RuxPlayerBehaviour : public BoxPhysicsBehaviour, public IKillableEnemyAffector {
public:
    RuxPlayerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~RuxPlayerBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // The first call raises the jump height a little at low physics rates.
    void Update(ZUtil::TimeStep const& ts) override;

    // --- Services to other behaviours; each may be called inside the physics step
    // unless it says otherwise. ---

    // A directed launch (spring, bouncer, boss) at the next step, at least as
    // high as minHeight pixels.
    void Bounce(b2Vec2 const& direction, float minHeight);
    // A trampoline launch at the next step, higher with each bounce of a series.
    void TrampolineBounce();
    // Raises the top speed by bonus pixels per second.
    void AddSpeedBonus(float bonus);
    // Shows the magnet pose at the next step and skips that step's rebound.
    void NotifyMagnet();
    // Slow walking form, at once: top speed halved, any rise cut, category 1.
    void ApplyUntoboPotion();
    // The helper bird's lift: the upward speed is raised towards targetSpeed
    // at rate (pixels per second squared) and gravity is left out below it.
    bool HasForcedSpeed() const { return m_Jump.forcedSpeedActive; }
    void BeginForcedSpeed(float targetSpeed, float rate);
    void EndForcedSpeed() { m_Jump.forcedSpeedActive = false; }
    // While set, steering input is ignored.
    void SetInputDisabled(bool disabled) { m_InputDisabled = disabled; }
    void SetLevelSelectMode(bool levelSelect) { m_LevelSelectMode = levelSelect; }
    // Counts a coin at once and shows it on the HUD.
    void CollectCoin();
    void SetSalamanderCollected() { m_SalamanderCollected = true; }
    // Starts the level-complete sequence, at once (not inside the physics step).
    void CompleteLevel();
    // Starts the warp to levelId, at once (not inside the physics step).
    void EnterLevelWarp(std::uint64_t levelId);
    // The next step does not turn a pending rebound into a jump.
    void BlockRebound() { m_Jump.reboundBlocked = true; }
    int GetDeathCount() const { return m_Outcome.deathCount; }
    // Counts one jump unless jumps are not counted yet, the jump is off an enemy,
    // or the count is at its limit of 999.
    void CountJump();

    // IKillableEnemyAffector: a rebound off a killed enemy, or death after this step.
    void OnEnemyKilled(b2Vec2 const& centre, b2Vec2 const& direction, float extraHeight) override;
    void OnHitByEnemy() override { m_Outcome.deathPending = true; }

    // --- What the run has reached, for the screens and cutscenes. ---
    std::shared_ptr<Actor> GetActor() const { return GetOwner(); }
    bool IsDead() const { return m_Outcome.dead; }
    bool HasWon() const { return m_Outcome.won; }
    bool IsWarping() const { return m_Outcome.warping; }
    bool IsUntoboActive() const { return m_UntoboActive; }
    int GetJumpCount() const { return m_JumpCount; }
    int GetCoinsCollected() const { return m_CoinsCollected; }
    int GetCoinsTotal() const { return m_CoinsTotal; }
    bool IsSalamanderCollected() const { return m_SalamanderCollected; }
    float GetJumpHeight() const { return m_Tuning.jumpHeight; }
    float GetTrampolinePeak() const { return m_Jump.trampolinePeak; }
    float GetTrampolineFactor() const { return m_Jump.trampolineFactor; }

protected:
    b2BodyDef CreateBodyDef() override;
    b2Fixture* CreateFixtures() override;
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;
    void OnPreSolve(bool isA, b2Contact* contact) override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

private:
    std::weak_ptr<ParticleEffect> MakeEffect(Actor const& actor, char const* key);
    float LaunchSpeedFor(float height) const;
    void SetCategory(std::uint16_t category);
    void AfterStep(std::function<void(RuxPlayerBehaviour&)> const& change);
    void SetBodyEnabled(bool enabled);

    void PlayNormal(Actor& actor, HUDController* hud, float dt);
    int Steering(Actor& actor, HUDController* hud);
    int TouchAnywhere(Actor const& actor, ZEngine::BufferedInput::Pointer const& pointer) const;
    bool RestartKeyPressed(HUDController* hud) const;
    std::shared_ptr<IObject> FindHudObject(HUDController const& hud) const;
    void Launch(Actor& actor, b2Vec2 const& p, float dt, float& vx, float& vy);
    void SetJumpPose(float vStart);
    void PlayDeath(Actor& actor, HUDController* hud, float dt);
    void PlayWin(Actor& actor, HUDController* hud, float dt);
    void PlayWarp(Actor& actor, HUDController* hud, float dt);
    void PlayFlight(Actor& actor, HUDController* hud, float t0, float t1, b2Vec2 const& start);

    std::weak_ptr<HUDController> m_Hud;
    std::weak_ptr<LevelCompleteController> m_LevelCompleteController;
    std::shared_ptr<InputHelper> m_InputHelper;
    std::shared_ptr<AnimationInstance> m_JumpAnimation;
    std::shared_ptr<AnimationInstance> m_MagnetAnimation;
    std::shared_ptr<AnimationInstance> m_StandingAnimation;
    std::shared_ptr<AnimationInstance> m_WalkingAnimation;
    std::shared_ptr<AnimationInstance> m_DeathJumpAnimation;
    bool m_UntoboActive = false;
    float m_StartX = 0.0f;
    bool m_CountingJumps = false;
    float m_RestoreGraceTimer = 0.0f;
    bool m_FirstUpdateDone = false;
    int m_CoinsCollected = 0;
    int m_CoinsTotal = 0;
    int m_JumpCount = 0;
    int m_BestJumpCount = 0;
    int m_JumpPar = 0;
    bool m_SalamanderCollected = false;
    bool m_LevelSelectMode = false;
    b2Vec2 m_PreSolveVelocity{0.0f, 0.0f};
    std::weak_ptr<ParticleEffect> m_DustEffect;
    std::weak_ptr<ParticleEffect> m_ExplosionEffect;
    RuxPlayerTuning m_Tuning;
    RuxPlayerJump m_Jump;
    RuxPlayerOutcome m_Outcome;
    bool m_InputDisabled = false;
};

} // namespace App
