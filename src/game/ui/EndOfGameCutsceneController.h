#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class HUDController;
class PauseMenuController;
class RuxPlayerBehaviour;

// The short scene that closes the final boss level. Idle until an
// alternation signal with bit 0 reaches it; then, over eight seconds of level
// time: the HUD is hidden, the hero frozen and hidden and the "koveth" actor
// takes its place, the camera pans to where "sarvel" waits, the two walk up
// to each other, the boss achievements are reported at 7 s and "nextLevel"
// loads behind a fade through white at 8 s. Every further signal restarts the
// timeline. Nothing enters the level's snapshot.
class EndOfGameCutsceneController : public Behaviour<IObject>, public IAlternationTarget {
public:
    static constexpr unsigned int ArmBit = 1U;
    static constexpr float AchievementTime = 7.0f;
    static constexpr float LoadTime = 8.0f;

    EndOfGameCutsceneController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                LevelTask* level);
    ~EndOfGameCutsceneController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;
    void Alternate(unsigned int mask) override;

    bool IsRunning() const { return m_Running; }
    float GetTimer() const { return m_Timer; }

private:
    void StopCameraFollowing() const;
    void StepKoveth(float old, float t);
    void StepSarvel(float old, float t);
    void ReportAchievements();

    LevelTask* m_Level;
    std::weak_ptr<HUDController> m_Hud;
    std::weak_ptr<PauseMenuController> m_PauseMenu;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    std::uint64_t m_NextLevel = 0;
    b2Vec2 m_SarvelStart{0.0f, 0.0f};
    std::weak_ptr<Actor> m_Sarvel;
    std::shared_ptr<AnimationInstance> m_SarvelInitial;
    std::shared_ptr<AnimationInstance> m_SarvelWalking;
    b2Vec2 m_KovethStart{0.0f, 0.0f};
    std::weak_ptr<Actor> m_Koveth;
    std::shared_ptr<AnimationInstance> m_KovethInitial;
    std::shared_ptr<AnimationInstance> m_KovethWalking;
    float m_CameraStartX = 0.0f;
    b2Vec2 m_SarvelEnd{0.0f, 0.0f};
    b2Vec2 m_KovethMiddle{0.0f, 0.0f};
    b2Vec2 m_KovethEnd{0.0f, 0.0f};
    float m_CameraEndX = 0.0f;
    bool m_Running = false;
    float m_Timer = 0.0f;
    // A level change, once asked for, is not asked for again by a later arming.
    bool m_LevelRequested = false;
};

} // namespace App
