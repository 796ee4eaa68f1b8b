#pragma once

#include "game/ui/ToggleButtons.h"

#include <string>

namespace App {

// An on/off button bound to one stored true/false setting: it shows the
// stored value at start and writes and commits each press (kept local, never
// sent to cloud sync).
class SettingToggleBehaviour : public ToggleableButtonBehaviour {
public:
    using ToggleableButtonBehaviour::ToggleableButtonBehaviour;

    void OnStart() override;

protected:
    virtual std::string SettingKey() const = 0;
    virtual bool SettingDefault() const = 0;

    void SwitchOn() override { Store(true); }
    void SwitchOff() override { Store(false); }

    bool StoredValue() const;
    void ShowStored();
    void Store(bool on);
};

// "turbo-mode": the next level loaded runs faster. A restore keeps the
// snapshot's flag whatever is stored.
class TurboToggleBehaviour : public SettingToggleBehaviour {
public:
    using SettingToggleBehaviour::SettingToggleBehaviour;

protected:
    std::string SettingKey() const override { return "turbo-mode"; }
    bool SettingDefault() const override { return false; }
};

// "music-enabled": also starts or stops the running level's music at once.
class MusicToggleBehaviour : public SettingToggleBehaviour {
public:
    using SettingToggleBehaviour::SettingToggleBehaviour;

    void RestoreState(SaveStateScope& scope) override;

protected:
    std::string SettingKey() const override { return "music-enabled"; }
    bool SettingDefault() const override { return true; }
    void SwitchOn() override;
    void SwitchOff() override;
};

} // namespace App
