#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class Actor;
class HUDController;
class InputHelper;
class LevelTask;
class TextObject;

// The level's opening title card: "STAGE world-level" and the level's name,
// a "ready" sign that flies in from the left, a window in which a touch or
// left/right cuts the wait short, then the card splits off the screen (its
// upper part upwards, the rest downwards) and hands the screen back to the
// HUD. Runs once per level load and keeps nothing in the level's snapshot.
class LevelStartController : public Behaviour<IObject> {
public:
    static constexpr float FlyInStart = 0.2f;
    static constexpr float SkipFrom = 0.45f;
    static constexpr float SkipTo = 2.0f;
    static constexpr float SplitStart = 2.25f;
    static constexpr float HideAfter = 2.5f;
    // Entries at or above this height leave upwards.
    static constexpr float SplitLine = 224.0f;

    LevelStartController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~LevelStartController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    // True from the card's showing to its hiding.
    bool IsActive() const { return m_Active; }
    float GetElapsed() const { return m_Elapsed; }

    // The world number the player sees for the level data's world.
    static int DisplayedWorld(int world);

private:
    struct Entry {
        std::weak_ptr<IObject> object;
        b2Vec2 home;
    };

    void Show();
    void Hide();
    bool SkipPressed() const;

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Inputs;
    std::weak_ptr<HUDController> m_Hud;
    bool m_Active = false;
    std::weak_ptr<TextObject> m_StageText;
    std::weak_ptr<TextObject> m_NameText;
    std::weak_ptr<Actor> m_Ready;
    std::vector<Entry> m_Entries;
    b2Vec2 m_ReadyHome{0.0f, 0.0f};
    float m_Elapsed = 0.0f;
};

} // namespace App
