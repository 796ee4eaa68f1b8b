#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/TextObject.h"
#include "game/ui/IdleTimerHold.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace App {

class AnimationInstance;
class FinalBossBehaviour;
class InputHelper;
class LevelTask;

// The closing scene of the story, played in a level of its own: the level
// falls silent, the camera pans down to the height 192 at 30 units a second
// (the pan's end, P, is the reference of the script), a tint actor darkens
// and a fade actor appears between 6 and 12 s, the boss plays its ending
// animation once the camera is below it, the two characters walk together
// while their captions fade, a closing caption fades in, "credits" is
// reported and a blinking prompt waits for a confirming tap that loads
// "nextLevel" behind a white fade. The screen is kept awake until P + 20 s or
// the tap. Nothing enters the level's snapshot.
class CutsceneEndingController : public Behaviour<Actor> {
public:
    static constexpr float PanTargetY = 192.0f;
    static constexpr float PanSpeed = 30.0f;

    CutsceneEndingController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~CutsceneEndingController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    float GetTime() const { return m_Time; }
    // The scene time at which the camera reaches its target height.
    float GetPanEnd() const { return (m_CameraStartY - PanTargetY) / PanSpeed; }
    bool IsPromptShown() const { return m_PromptShown; }
    float GetPromptTime() const { return m_PromptTime; }
    bool KeepsScreenAwake() const { return m_ScreenAwake.IsHeld(); }
    bool HasPlayedBossAnimation() const { return m_BossAnimationPlayed; }
    std::uint64_t GetNextLevel() const { return m_NextLevel; }

private:
    // One character of the scene and what it was when the scene was prepared.
    struct Character {
        std::weak_ptr<Actor> actor;
        std::optional<b2Vec2> start;
        std::shared_ptr<AnimationInstance> standing;
        std::shared_ptr<AnimationInstance> walking;
    };

    void PrepareCharacter(Character& character, char const* key, bool mirrored);
    void PlaceCharacter(Character& character, float targetX, float prev, float t, float panEnd);
    float MeetingPointX() const;
    bool ConfirmPressed() const;
    void OnConfirm(float t);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Input;
    std::uint64_t m_NextLevel = 0;
    float m_Time = 0.0f;
    std::weak_ptr<Actor> m_TintObject;
    std::weak_ptr<Actor> m_FadeInObject;
    float m_CameraStartY = 0.0f;
    Character m_First;
    std::weak_ptr<TextObject> m_FirstCaption;
    Character m_Second;
    std::weak_ptr<TextObject> m_SecondCaption;
    std::weak_ptr<FinalBossBehaviour> m_Boss;
    bool m_BossAnimationPlayed = false;
    std::weak_ptr<TextObject> m_EndCaption;
    bool m_PromptShown = false;
    float m_PromptTime = 0.0f;
    std::weak_ptr<TextObject> m_ContinueText;
    IdleTimerHold m_ScreenAwake;
};

} // namespace App
