#pragma once

#include "engine/core/InputHub.h"

#include <cstdint>
#include <string>

namespace ZEngine {

class KeyboardObserver;

// The keyboard hub. Key identifiers are packed like ZUtil::FourCC:
// "pgdn", "esc", "up", "a"; 0 is no key. A key whose symbol is a character
// beyond ASCII (ö, ß, ², я) is identified by that character's code point with
// the top bit set, which no packed identifier has. The shell delivers the
// desktop's key presses through KeyDown and KeyUp.
class KeyboardInput : public InputHub<KeyboardObserver> {
public:
    KeyboardInput() = default;

    void KeyDown(std::uint32_t key);
    void KeyUp(std::uint32_t key);

    // The name shown to the player for a key; "Unknown" when it has none.
    // A character key is named by its character, letters in upper case as
    // "a" is "A", where the game's text can draw it (Latin-1), and by its
    // code point ("U+044F") elsewhere.
    static std::string GetKeyName(std::uint32_t key);

    // The identifier of the key whose symbol is that character; 0 for ASCII
    // (whose keys are packed), a control character or no character at all.
    static std::uint32_t CharacterKey(char32_t codePoint);
    // The character of a key made by CharacterKey; 0 for any other identifier.
    static char32_t KeyCharacter(std::uint32_t key);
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
