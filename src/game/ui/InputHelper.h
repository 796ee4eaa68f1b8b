#pragma once

#include "game/input/ActionSet.h"
#include "game/input/FocusHighlight.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"

#include <array>
#include <memory>

namespace App {

class LevelTask;

// The behaviour that holds the game's eight player actions and the menu
// focus. The player, the HUD, the menus and the screen controllers take
// their actions from it; menu buttons move the focus. Four corner actors
// frame the focused object, sliding to each new focus and pulsing; they are
// shown only in desktop mode, which this platform never is.
class InputHelper : public Behaviour<IObject> {
public:
    InputHelper(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    // The level's input helper, found by the project's "inputHelper" template
    // or spawned from it on a new unclipped layer, and started; empty when
    // the project names none or the object carries no input helper.
    static std::shared_ptr<InputHelper> FindOrSpawn(LevelTask& level);
    // The shell tells the engine whether this is a desktop build; without an
    // engine (tools, some tests) it is not.
    static bool IsDesktop();

    InputAction& GetLeft() { return m_Actions.GetLeft(); }
    InputAction& GetRight() { return m_Actions.GetRight(); }
    InputAction& GetUp() { return m_Actions.GetUp(); }
    InputAction& GetDown() { return m_Actions.GetDown(); }
    InputAction& GetAccept() { return m_Actions.GetAccept(); }
    InputAction& GetCancel() { return m_Actions.GetCancel(); }
    InputAction& GetCheckpoint() { return m_Actions.GetCheckpoint(); }
    InputAction& GetMenu() { return m_Actions.GetMenu(); }
    // Focus navigation on screens of buttons: the direction actions, and the
    // arrow keys whatever the player bound to them.
    MenuAction const& GetFocusLeft() const { return m_Actions.GetFocusLeft(); }
    MenuAction const& GetFocusRight() const { return m_Actions.GetFocusRight(); }
    MenuAction const& GetFocusUp() const { return m_Actions.GetFocusUp(); }
    MenuAction const& GetFocusDown() const { return m_Actions.GetFocusDown(); }
    // Accept, or Return or keypad Enter.
    MenuAction const& GetAcceptOrEnter() const { return m_Actions.GetAcceptOrEnter(); }

    // May be empty, which clears the focus.
    void SetFocus(std::shared_ptr<Actor> const& focus);
    std::shared_ptr<Actor> GetFocus() const { return m_Focus.lock(); }
    FocusHighlight const& GetHighlight() const { return m_Highlight; }

    // Creates the corners from the "corner" template, if any.
    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

private:
    // The actor's position in the coordinates of this behaviour's owner's layer.
    b2Vec2 FocusCentre(Actor const& actor) const;

    LevelTask* m_Level;
    // Upper left, upper right, lower right, lower left.
    std::array<std::weak_ptr<Actor>, 4> m_Corners;
    FocusHighlight m_Highlight;
    std::weak_ptr<Actor> m_Focus;
    ActionSet m_Actions;
};

} // namespace App
