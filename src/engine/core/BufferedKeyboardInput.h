#pragma once

#include "engine/core/BufferedButtonState.h"
#include "engine/core/KeyboardInput.h"

#include <cstdint>
#include <unordered_map>

namespace ZEngine {

// What game code polls of the keyboard: a state per key with at most one
// visible change per frame. A key's entry is made the first time it is
// queried or receives an event, and is kept.
class BufferedKeyboardInput : public KeyboardObserver {
public:
    using KeyState = BufferedButtonState;

    explicit BufferedKeyboardInput(KeyboardInput& source) : KeyboardObserver(source) {}

    KeyState const& GetKeyState(std::uint32_t key) { return m_Keys[key]; }
    // The key pressed last of those now down (fewest frames held; any one of
    // a tie), or identifier 0 and its state when none is down.
    KeyState const& GetPressedKey(std::uint32_t& key);

    void OnUpdate(ZUtil::TimeStep const& timeStep) override;
    void OnKeyDown(std::uint32_t key) override { m_Keys[key].OnDown(); }
    void OnKeyUp(std::uint32_t key) override { m_Keys[key].OnUp(); }

private:
    std::unordered_map<std::uint32_t, KeyState> m_Keys;
};

} // namespace ZEngine
