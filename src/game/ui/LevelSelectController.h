#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class ButtonBaseBehaviour;
class LevelButtonBehaviour;
class LevelTask;
class Project;

// The level-select screen of one world. At start it remembers the world,
// enables each level button by its level's progress and links the buttons
// into a column under the back button (left half) and the minimize button
// (right half), shows the status icons (salamander, all coins, jump par or
// best, perfect star) and puts the hero into level-select mode. Every frame
// it reports the screen, spins the stars and slides its layer away or back.
class LevelSelectController : public Behaviour<IObject> {
public:
    LevelSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~LevelSelectController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    void ToggleMinimized() { m_Minimized = !m_Minimized; }
    bool IsMinimized() const { return m_Minimized; }
    float GetMinimizeProgress() const { return m_MinimizeProgress; }

    static void SetUpLevelButton(Project& project, std::shared_ptr<LevelButtonBehaviour> const& button,
                                 std::shared_ptr<ButtonBaseBehaviour> const& back,
                                 std::shared_ptr<ButtonBaseBehaviour> const& minimize);

private:
    enum class IconKind { Salamander, Diamond, Shoe };

    std::shared_ptr<ButtonBaseBehaviour> FindAnchor(char const* key) const;
    // The actors of the class the property names; none when it names no class.
    std::vector<std::shared_ptr<Actor>> ActorsOfClass(char const* key) const;
    void SetUpIcon(Project& project, Actor& icon, IconKind kind) const;

    LevelTask* m_Level;
    float m_Elapsed = 0.0f;
    std::vector<std::weak_ptr<Actor>> m_Stars;
    bool m_Minimized = false;
    float m_MinimizeProgress = 0.0f;
};

} // namespace App
