#pragma once

#include "game/input/InputAction.h"

#include <cstdint>
#include <vector>

namespace App {

// An action as the menus read it: the player's bindings of the action, and
// fixed keys besides that no rebinding takes away (the capture never takes
// the arrow keys or Return), so a screen of buttons stays usable whatever
// the player bound.
class MenuAction {
public:
    MenuAction(InputAction& action, InputServices const& services, std::vector<std::uint32_t> const& fixedKeys);

    bool IsDown() const { return m_Action.IsDown() || m_Fixed.IsDown(); }
    bool WasPressed() const { return m_Action.WasPressed() || m_Fixed.WasPressed(); }

private:
    InputAction& m_Action;
    InputAction m_Fixed;
};

// The game's eight player actions with their default keys; a binding the
// player captured earlier replaces its default. The four focus directions of
// the menus are the direction actions with their arrow keys kept.
class ActionSet {
public:
    explicit ActionSet(InputServices const& services);

    InputAction& GetLeft() { return m_Left; }
    InputAction& GetRight() { return m_Right; }
    InputAction& GetUp() { return m_Up; }
    InputAction& GetDown() { return m_Down; }
    InputAction& GetAccept() { return m_Accept; }
    InputAction& GetCancel() { return m_Cancel; }
    InputAction& GetCheckpoint() { return m_Checkpoint; }
    InputAction& GetMenu() { return m_Menu; }

    MenuAction const& GetFocusLeft() const { return m_FocusLeft; }
    MenuAction const& GetFocusRight() const { return m_FocusRight; }
    MenuAction const& GetFocusUp() const { return m_FocusUp; }
    MenuAction const& GetFocusDown() const { return m_FocusDown; }
    MenuAction const& GetAcceptOrEnter() const { return m_AcceptOrEnter; }

private:
    InputAction m_Left;
    InputAction m_Right;
    InputAction m_Up;
    InputAction m_Down;
    InputAction m_Accept;
    InputAction m_Cancel;
    InputAction m_Checkpoint;
    InputAction m_Menu;
    MenuAction m_FocusLeft;
    MenuAction m_FocusRight;
    MenuAction m_FocusUp;
    MenuAction m_FocusDown;
    MenuAction m_AcceptOrEnter;
};

} // namespace App
