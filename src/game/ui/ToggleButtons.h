#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

// An on/off menu button: two pairs of looks ("upOn"/"downOn" and
// "upOff"/"downOff") installed as the button's up and down looks (the plain
// "up" or "down" for each the art lacks), and a press that switches the
// subclass's setting over and shows the new state.
class ToggleableButtonBehaviour : public ButtonBaseBehaviour {
public:
    ToggleableButtonBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~ToggleableButtonBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    bool IsOn() const { return m_On; }

protected:
    void OnPressed() override;
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;

    void ShowOn();
    void ShowOff();
    // Installs the looks of the given state whatever the flag says.
    void InstallLooks(bool on);

private:
    std::shared_ptr<AnimationInstance> m_UpOn;
    std::shared_ptr<AnimationInstance> m_DownOn;
    std::shared_ptr<AnimationInstance> m_UpOff;
    std::shared_ptr<AnimationInstance> m_DownOff;
    // The plain button's looks, for the state looks the art lacks.
    std::shared_ptr<AnimationInstance> m_PlainUp;
    std::shared_ptr<AnimationInstance> m_PlainDown;
    bool m_On = false;
};

// Sound effects on (volume 1) or off (volume 0), kept as "sound-volume".
class SFXToggleBehaviour : public ToggleableButtonBehaviour {
public:
    using ToggleableButtonBehaviour::ToggleableButtonBehaviour;

    void OnStart() override;
    void RestoreState(SaveStateScope& scope) override;

protected:
    void SwitchOn() override;
    void SwitchOff() override;

private:
    bool IsVolumeOn() const;
};

// The developer's comments shown or not, kept as "developer-comments".
class DeveloperCommentsToggleBehaviour : public ToggleableButtonBehaviour {
public:
    using ToggleableButtonBehaviour::ToggleableButtonBehaviour;

    void OnStart() override;

protected:
    void SwitchOn() override;
    void SwitchOff() override;

private:
    void Store(bool on);
};

} // namespace App
