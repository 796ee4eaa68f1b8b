#pragma once

#include "shell/app/AppDelegate.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>

namespace App {

// The engine's key identifier for an SDL key, or 0 for a key the engine has
// no identifier for. A key whose symbol is a character beyond ASCII takes that
// character's identifier.
std::uint32_t EngineKeyFromSDL(SDL_Keycode key);
// The same for a key at that place on the keyboard. A key that SDL gives no
// symbol (a dead key, such as a German keyboard's ^ and ´) is taken as the key
// a US keyboard has at its place, so that it still reaches the game.
std::uint32_t EngineKeyFromSDL(SDL_Keycode key, SDL_Scancode place);

// Turns SDL's keyboard, mouse and game-controller events into the shell's
// records: keys and controllers reach the keyboard and joystick inputs, the
// left mouse button is the primary touch pointer in pixels (origin upper
// left). Main thread only.
class SDLInputTranslator {
public:
    // scale: pixels per window point.
    explicit SDLInputTranslator(float scale) : m_Scale(scale) {}
    ~SDLInputTranslator();
    SDLInputTranslator(SDLInputTranslator const&) = delete;
    SDLInputTranslator& operator=(SDLInputTranslator const&) = delete;

    // Hands the event's records to the shell; false for events it ignores.
    // A window that loses focus (or is minimised) while the left button is
    // held cancels that touch: the button's release goes to another window.
    bool Translate(SDL_Event const& event, AppDelegate& shell);

private:
    void Touch(AppDelegate& shell, TouchEvent::Kind type, int x, int y, std::uint32_t timestampMs) const;
    std::optional<std::uint32_t> JoystickNumber(SDL_JoystickID id) const;
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);

    float m_Scale;
    bool m_MouseDown = false;
    int m_MouseX = 0; // where the held button last was
    int m_MouseY = 0;
    // Controllers in the order they came, numbered from 0.
    std::map<SDL_JoystickID, std::pair<std::uint32_t, SDL_GameController*>> m_Controllers;
    std::uint32_t m_NextJoystick = 0;
};

} // namespace App
