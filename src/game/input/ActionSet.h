#pragma once

#include "game/input/InputAction.h"

namespace App {

// The game's eight player actions with their default keys; a binding the
// player captured earlier replaces its default.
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

private:
    InputAction m_Left;
    InputAction m_Right;
    InputAction m_Up;
    InputAction m_Down;
    InputAction m_Accept;
    InputAction m_Cancel;
    InputAction m_Checkpoint;
    InputAction m_Menu;
};

} // namespace App
