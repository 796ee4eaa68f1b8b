#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"
#include "game/objects/TextObject.h"
#include "game/ui/ScreenMotion.h"
#include "game/level/LevelProgress.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace App {

class HUDController;
class InputHelper;
class LevelTask;

// The level's results screen. Its objects lie on a layer of their own, hidden
// during play. When the hero completes the level the screen hides the HUD,
// fills in the run's coins and jumps (against the best or the par) and the
// salamander mark, and slides in over two seconds; at the two-second mark it
// counts the win, gives the menu focus to "initialFocus" and from then on
// "cancel" leads back to the level select.
class LevelCompleteController : public Behaviour<IObject> {
public:
    static constexpr float SettleSeconds = 2.0f;

    LevelCompleteController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~LevelCompleteController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    // Called once by the hero; the record already holds this run.
    void ShowResults(int coins, int jumps, bool gotSalamander, LevelProgress const& record);
    // True from the moment the results are shown.
    bool IsShowing() const { return m_Showing; }
    float GetTime() const { return m_Timer; }
    int GetCoins() const { return m_Coins; }
    int GetJumps() const { return m_Jumps; }
    bool GotSalamander() const { return m_GotSalamander; }
    std::optional<LevelProgress> const& GetRecord() const { return m_Record; }

private:
    void OnSettled();
    void Place(b2AABB const& view);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Input;
    std::weak_ptr<HUDController> m_Hud;
    bool m_Showing = false;
    std::weak_ptr<TextObject> m_CoinCountText;
    std::weak_ptr<TextObject> m_CoinTotalText;
    std::weak_ptr<TextObject> m_JumpCountText;
    std::weak_ptr<TextObject> m_JumpTargetText;
    std::weak_ptr<TextObject> m_JumpTargetCaption;
    std::weak_ptr<Actor> m_SalamanderCheck;
    std::weak_ptr<Actor> m_Title;
    std::weak_ptr<Actor> m_Hero;
    std::vector<ScreenElement> m_Elements;
    b2Vec2 m_TitleHome{0.0f, 0.0f};
    b2Vec2 m_HeroHome{0.0f, 0.0f};
    float m_Timer = 0.0f;
    int m_Coins = 0;
    int m_Jumps = 0;
    bool m_GotSalamander = false;
    std::optional<LevelProgress> m_Record;
};

} // namespace App
