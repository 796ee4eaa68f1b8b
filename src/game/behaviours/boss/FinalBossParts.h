#pragma once

#include <box2d/box2d.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace ZUtil {
class TimeStep;
}

namespace App {

class Actor;
class AnimationInstance;
class FinalBossBehaviour;
class LevelTask;
class SaveStateScope;

// The boss's head: follows the body, taunts, laughs and winces.
class FinalBossHead {
public:
    FinalBossHead(LevelTask* level, FinalBossBehaviour* boss);

    void Setup();
    // A negative index picks one of the three taunts at random.
    void PlayTrolling(int index);
    void PlayHurt();
    void SetVisible(bool visible);
    void Update(ZUtil::TimeStep const& ts);
    void PlaceHead();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetLaughTimer() const { return m_LaughTimer; }
    std::shared_ptr<Actor> GetActor() const { return m_Head.lock(); }

private:
    LevelTask* m_Level;
    FinalBossBehaviour* m_Boss;
    std::shared_ptr<AnimationInstance> m_DefaultAnimation;
    std::array<std::shared_ptr<AnimationInstance>, 3> m_Trolling;
    std::shared_ptr<AnimationInstance> m_HurtAnimation;
    std::array<std::string, 2> m_LaughSounds{"drevikLaugh1", "drevikLaugh2"};
    std::weak_ptr<Actor> m_Head;
    std::pair<int, int> m_TrollingRange{0, 2};
    std::pair<int, int> m_LaughRange{0, 1};
    float m_Time = 0.0f;
    float m_LaughTimer = 1.5f;
    float m_HurtTimer = 0.0f;
};

// One of the boss's two arms: a sleeve and a hand that bob, tremble before
// enemies come, and fire aimed bursts with a recoil.
class FinalBossArm {
public:
    enum State : int { Idle = 0, Shooting = 1, Trembling = 2 };

    FinalBossArm(LevelTask* level, FinalBossBehaviour* boss, bool isLeft);

    void Setup();
    void SetVisible(bool visible);
    void UpdateShooting(ZUtil::TimeStep const& ts);
    void Place();
    // Shooting from now on: one shot per burst, bursts period seconds apart,
    // the first when the clock (starting at clock) passes the period.
    void StartShooting(float period, float clock);

    void SaveState(SaveStateScope& scope) const;
    void RestoreState(SaveStateScope& scope);

    // The boss's own bookkeeping writes these directly.
    int state = Idle;
    float time = 0.0f;
    int burstSize = 0;
    float burstPeriod = 0.0f;
    float shotInterval = 0.0f;
    float burstClock = 0.0f;
    int shotsLeft = 0;
    float shotTimer = 0.0f;
    float recoilTime = 0.0f;
    b2Vec2 recoilDirection{0.0f, 0.0f};

    bool IsLeft() const { return m_IsLeft; }
    std::shared_ptr<Actor> GetSleeve() const { return m_Sleeve.lock(); }
    std::shared_ptr<Actor> GetHand() const { return m_Hand.lock(); }
    b2Vec2 GetHandOffset() const { return m_HandOffset; }

private:
    std::shared_ptr<Actor> MakePart(char const* suffix, int zOffset) const;

    LevelTask* m_Level;
    FinalBossBehaviour* m_Boss;
    std::weak_ptr<Actor> m_Sleeve;
    std::weak_ptr<Actor> m_Hand;
    bool m_IsLeft;
    b2Vec2 m_SleeveAnchor;
    b2Vec2 m_HandOffset;
    float m_PhaseOffset;
};

} // namespace App
