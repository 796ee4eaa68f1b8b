#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

class LevelSelectController;
class TextObject;

// Opens one level ("level"). A button may name a "firstTimeLevel" that its
// first press opens instead, once; the fact is kept per button in the
// persistent dictionary. Disabled while it has no level.
class LevelButtonBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    std::uint64_t GetLevel() const { return m_LevelId; }
    void SetLevel(std::uint64_t levelId);
    std::uint64_t GetFirstTimeLevel() const { return m_FirstTimeLevel; }

protected:
    void OnPressed() override;

private:
    std::uint64_t m_LevelId = 0;
    std::uint64_t m_FirstTimeLevel = 0;
};

// A level button that leads to the level select the running level names
// ("levelSelect" of the level).
class LevelSelectButton : public LevelButtonBehaviour {
public:
    using LevelButtonBehaviour::LevelButtonBehaviour;

    void OnStart() override;
};

// Folds the level select's panel away and back. Its "caption" text object,
// when it names one, says what the next press does: "captionHide" while the
// panel shows, "captionShow" while it is folded away.
class LevelSelectMinimizeButton : public ButtonBaseBehaviour {
public:
    static constexpr char const* DefaultHide = "HIDE";
    static constexpr char const* DefaultShow = "SHOW";

    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;

protected:
    void OnPressed() override;

private:
    void ShowCaption() const;

    std::weak_ptr<LevelSelectController> m_Controller;
    std::weak_ptr<TextObject> m_Caption;
};

} // namespace App
