#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace App {

class AnimationInstance;
class InputAction;
class InputHelper;
class LevelTask;

// The base of every menu button. It gives its actor the looks "up", "down"
// and "disabled", turns touches on the actor and the input helper's "accept"
// (while focused) and "cancel" (for a cancel button) into presses, calls
// OnPressed when the last press source lets go over the button (after playing
// the sample its "sound" property names, if any), and hands the menu focus to
// its neighbours with the direction actions, one step a frame.
class ButtonBaseBehaviour : public Behaviour<Actor> {
public:
    // How far beyond the actor's box a touch still counts as on the button.
    static constexpr float TouchMargin = 8.0f;
    // A button that moves more than this on the screen in a frame drops its presses.
    static constexpr float MoveTolerance = 0.1f;

    ButtonBaseBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~ButtonBaseBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void LateUpdate(float value) override;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Enabled; }
    // True while a press source holds the button.
    bool IsHeld() const { return m_PressCount > 0; }

    void SetUpAnimation(std::shared_ptr<AnimationInstance> const& animation);
    void SetDownAnimation(std::shared_ptr<AnimationInstance> const& animation);

    std::shared_ptr<Actor> GetFocusUp() const { return m_FocusUp.lock(); }
    std::shared_ptr<Actor> GetFocusDown() const { return m_FocusDown.lock(); }
    void SetFocusUp(std::shared_ptr<Actor> const& actor) { m_FocusUp = actor; }
    void SetFocusDown(std::shared_ptr<Actor> const& actor) { m_FocusDown = actor; }
    void SetCancelButton(bool cancelButton) { m_CancelButton = cancelButton; }
    std::shared_ptr<InputHelper> GetInputHelper() const { return m_InputHelper; }
    // Empty once the owner has gone.
    std::shared_ptr<Actor> GetOwnerActor() const { return GetOwner(); }

protected:
    virtual void OnPressed() = 0;

    LevelTask* GetLevel() const { return m_Level; }
    // True when the input helper's focus is on the owner now.
    bool HasFocus() const;
    // Shows the look that fits the button's state: "disabled", or "up".
    void ShowRestingLook();

private:
    void ReleaseAllPresses(bool showUp);
    void Show(std::shared_ptr<AnimationInstance> const& animation);
    // Adds the action's hold to count; true when the action let go this frame
    // after arming.
    static bool TrackAction(InputAction& action, bool& armed, int& count);
    int CountPointers(Actor& owner, bool& released);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_InputHelper;
    std::weak_ptr<Actor> m_FocusLeft;
    std::weak_ptr<Actor> m_FocusRight;
    std::weak_ptr<Actor> m_FocusDown;
    std::weak_ptr<Actor> m_FocusUp;
    bool m_Focused = false;
    bool m_Enabled = false;
    std::optional<b2Vec2> m_LastScreenPosition;
    std::shared_ptr<AnimationInstance> m_Up;
    std::shared_ptr<AnimationInstance> m_Down;
    std::shared_ptr<AnimationInstance> m_Disabled;
    std::shared_ptr<AnimationInstance> m_UpToDown;
    std::shared_ptr<AnimationInstance> m_DownToUp;
    std::string m_Sound;
    std::set<int> m_PressingPointers;
    bool m_AcceptArmed = false;
    bool m_CancelArmed = false;
    bool m_CancelButton = false;
    int m_PressCount = 0;
};

} // namespace App
