#pragma once

#include "engine/core/InputHub.h"

#include <cstdint>
#include <string>

namespace ZEngine {

class KeyboardObserver;

// The keyboard hub. Key identifiers are packed like ZUtil::FourCC:
// "pgdn", "esc", "up", "a"; 0 is no key. The shell delivers the desktop's key
// presses through KeyDown and KeyUp.
class KeyboardInput : public InputHub<KeyboardObserver> {
public:
    KeyboardInput() = default;

    void KeyDown(std::uint32_t key);
    void KeyUp(std::uint32_t key);

    // The name shown to the player for a key; "Unknown" when it has none.
    static std::string GetKeyName(std::uint32_t key);
};

class KeyboardObserver : public InputObserver<KeyboardObserver> {
public:
    explicit KeyboardObserver(KeyboardInput& source) : InputObserver(source) {}
    virtual ~KeyboardObserver() = default;

    virtual void OnUpdate(ZUtil::TimeStep const& timeStep) = 0;
    virtual void OnKeyDown(std::uint32_t key) = 0;
    virtual void OnKeyUp(std::uint32_t key) = 0;
};

} // namespace ZEngine
