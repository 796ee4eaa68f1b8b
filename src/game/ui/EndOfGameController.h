#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"
#include "game/ui/ScreenMotion.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class InputHelper;
class LevelLayer;
class LevelTask;

// The congratulations screen at the end of the game. Everything it shows is
// laid out in its level; it only moves it, by offsets from where the level
// put each piece, measured in visible view heights: the "congratulations"
// actor drops in from above, the hero figure ("tobo") and the salamander rise
// from below, and after 14 s or at the first tap, the objects of the
// "extraInfoLayer" slide up into view. A further tap goes to "nextLevel"
// behind a short fade to black, once; without a next level, to the title.
// A press of accept, Return or cancel counts as a tap.
class EndOfGameController : public Behaviour<IObject> {
public:
    static constexpr float InformationTime = 14.0f;
    static constexpr float LeaveArmTime = 0.5f;
    static constexpr float FadeSeconds = 0.35f;

    EndOfGameController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~EndOfGameController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    float GetTime() const { return m_Time; }
    bool IsInformationShown() const { return m_InformationShown; }
    float GetInformationTime() const { return m_InformationTime; }
    bool IsLeaving() const { return m_Leaving; }

private:
    struct Figure {
        std::weak_ptr<Actor> actor;
        b2Vec2 home{0.0f, 0.0f};
    };

    bool Tapped() const;
    void RecordHome(Figure& figure);
    void Leave();
    void Place(float viewHeight);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Input;
    Figure m_Tobo;
    Figure m_Salamander;
    Figure m_Congratulations;
    std::weak_ptr<LevelLayer> m_ExtraInfoLayer;
    std::vector<ScreenElement> m_ExtraInfo;
    std::uint64_t m_NextLevel = 0;
    bool m_InformationShown = false;
    float m_Time = 0.0f;
    float m_InformationTime = 0.0f;
    bool m_Leaving = false;
};

} // namespace App
