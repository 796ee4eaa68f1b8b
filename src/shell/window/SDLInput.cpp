/*
 * Turns SDL's events into records for the shell. Translate is the way in: it maps a key through
 * the two EngineKeyFromSDL overloads, a controller's axis through AxisCode or DpadAxis, and sends
 * the left mouse button on through Touch. Whether the button is held and where it last was carry
 * over between mouse and window events. A controller counts only once its added event has opened
 * it; until then JoystickNumber finds nothing and its axes and buttons are ignored.
 */
#include "shell/window/SDLInput.h"

#include "engine/core/KeyboardInput.h"
#include "shell/script/InputScript.h"
#include "util/FourCC.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace App {

namespace {

std::uint32_t Code(char const* name) { return ZUtil::FourCC(name).GetValue(); }

// EngineKeyFromSDL must look here before it tries its character rules: Space lies just below their
// printable range, and Delete, whose symbol is 127, would otherwise be taken for a character
// beyond ASCII.
std::unordered_map<SDL_Keycode, std::uint32_t> BuildNamedKeys()
{
    std::unordered_map<SDL_Keycode, std::uint32_t> keys = {
        {SDLK_UP, Code("up")},          {SDLK_DOWN, Code("down")},       {SDLK_LEFT, Code("left")},
        {SDLK_RIGHT, Code("rght")},     {SDLK_HOME, Code("home")},       {SDLK_END, Code("end")},
        {SDLK_PAGEUP, Code("pgup")},    {SDLK_PAGEDOWN, Code("pgdn")},   {SDLK_INSERT, Code("ins")},
        {SDLK_DELETE, Code("del")},     {SDLK_BACKSPACE, Code("bksp")},  {SDLK_RETURN, Code("ret")},
        {SDLK_KP_ENTER, Code("kent")},  {SDLK_TAB, Code("tag")},         {SDLK_SPACE, Code("spc")},
        {SDLK_ESCAPE, Code("esc")},     {SDLK_PAUSE, Code("paus")},      {SDLK_CLEAR, Code("clr")},
        {SDLK_PRINTSCREEN, Code("prt")}, {SDLK_SYSREQ, Code("sreq")},    {SDLK_POWER, Code("pow")},
        {SDLK_HELP, Code("help")},      {SDLK_MENU, Code("menu")},       {SDLK_UNDO, Code("undo")},
        {SDLK_MODE, Code("mode")},      {SDLK_CAPSLOCK, Code("cplk")},   {SDLK_NUMLOCKCLEAR, Code("nmlk")},
        {SDLK_SCROLLLOCK, Code("sclk")}, {SDLK_LSHIFT, Code("lsft")},    {SDLK_RSHIFT, Code("rsft")},
        {SDLK_LCTRL, Code("lctl")},     {SDLK_RCTRL, Code("rctl")},      {SDLK_LALT, Code("lalt")},
        {SDLK_RALT, Code("ralt")},      {SDLK_LGUI, Code("lsup")},       {SDLK_RGUI, Code("rsup")},
        {SDLK_KP_MULTIPLY, Code("k*")}, {SDLK_KP_PLUS, Code("k+")},      {SDLK_KP_MINUS, Code("k-")},
        {SDLK_KP_PERIOD, Code("k.")},   {SDLK_KP_DIVIDE, Code("k/")},    {SDLK_KP_EQUALS, Code("k=")},
    };
    // A PC keyboard's Menu key, next to the right Ctrl, comes as "Application".
    keys[SDLK_APPLICATION] = Code("menu");
    // Listed one by one because SDL's codes for F13 to F15 do not follow on from F12. Index 0
    // becomes "f1" and 14 "f15".
    SDL_Keycode const functionKeys[] = {SDLK_F1, SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,  SDLK_F6,  SDLK_F7, SDLK_F8,
                                        SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15};
    for (int i = 0; i < 15; ++i) {
        keys[functionKeys[i]] = ZUtil::FourCC("f" + std::to_string(i + 1)).GetValue();
    }
    // Zero stands first so that the index is the digit: SDL's own codes run from 1 to 9 with 0
    // after them.
    SDL_Keycode const keypadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                        SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
    for (int i = 0; i < 10; ++i) {
        keys[keypadDigits[i]] = ZUtil::FourCC(std::string{'k', static_cast<char>('0' + i)}).GetValue();
    }
    return keys;
}

// Full travel is 100 either way: 32767 gives 100 and 16384 about 50. The negative side reaches one
// step further, and -32768 would give slightly less than -100, so it is cut there.
float AxisValue(Sint16 value) { return std::fmax(-100.0f, static_cast<float>(value) * (100.0f / 32767.0f)); }

std::uint32_t AxisCode(Uint8 axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return Code("x");
    case SDL_CONTROLLER_AXIS_LEFTY: return Code("y");
    case SDL_CONTROLLER_AXIS_RIGHTX: return Code("z");
    case SDL_CONTROLLER_AXIS_RIGHTY: return Code("r");
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return Code("u");
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return Code("v");
    default: return 0;
    }
}

// The direction pad reads as the axes "dpdX" and "dpdY" (up and left negative).
bool DpadAxis(Uint8 button, std::uint32_t& axis, float& value)
{
    // The outputs are written only for the four pad buttons; for others the caller's values stay.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: axis = Code("dpdX"); value = -100.0f; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: axis = Code("dpdX"); value = 100.0f; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: axis = Code("dpdY"); value = -100.0f; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: axis = Code("dpdY"); value = 100.0f; return true;
    default: return false;
    }
}

} // namespace

std::uint32_t EngineKeyFromSDL(SDL_Keycode key)
{
    static auto const named = BuildNamedKeys();
    if (auto const found = named.find(key); found != named.end()) {
        return found->second;
    }
    // Printable keys are named by their character; upper-case letters are not
    // keys of their own.
    if (key > ' ' && key <= '~' && !(key >= 'A' && key <= 'Z')) {
        return static_cast<std::uint32_t>(key);
    }
    // A key of another layout's (ö, ß, ², я) comes as its character, which
    // has an identifier of its own; keys without one carry the scancode bit.
    if (key > '~' && (key & SDLK_SCANCODE_MASK) == 0) {
        return ZEngine::KeyboardInput::CharacterKey(static_cast<char32_t>(key));
    }
    // Upper-case letters, control characters without a name, and keys with the scancode bit that
    // the table lacks end here. The overload below takes 0 as its cue to try the key's place.
    return 0;
}

std::uint32_t EngineKeyFromSDL(SDL_Keycode key, SDL_Scancode place)
{
    if (std::uint32_t const code = EngineKeyFromSDL(key); code != 0) {
        return code;
    }
    // SDL names a place by the US key there: "A", "`", "="; longer names are
    // no character keys.
    std::string const name = SDL_GetScancodeName(place);
    // A place without a name gives an empty string, which stops here too.
    if (name.size() != 1) {
        return 0;
    }
    char const c = name[0];
    // SDL names letters in upper case, which the lookup refuses, so "A" is turned into 'a' and
    // gives 97; "`" goes through as it is.
    return EngineKeyFromSDL(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Closes the controllers still open at the end. The handles are SDL's, so this must run before its
// controller support is shut down.
SDLInputTranslator::~SDLInputTranslator()
{
    for (auto& [id, entry] : m_Controllers) {
        SDL_GameControllerClose(entry.second);
    }
}

void SDLInputTranslator::Touch(AppDelegate& shell, TouchEvent::Kind type, int x, int y, std::uint32_t timestampMs) const
{
    TouchEvent touch;
    // One identity for each record sent from here, so that the moves and the end belong to the
    // touch that began.
    touch.touch = MousePointerIdentity();
    touch.type = type;
    // Points become pixels, and milliseconds seconds: at a scale of 2, x 150 becomes 300, and 1500
    // ms becomes 1.5.
    touch.x = static_cast<double>(x) * m_Scale;
    touch.y = static_cast<double>(y) * m_Scale;
    touch.timestamp = static_cast<double>(timestampMs) / 1000.0;
    shell.OnTouchEvent(touch);
}

// An empty result, not 0, marks an unknown controller, as 0 is the first one's number.
std::optional<std::uint32_t> SDLInputTranslator::JoystickNumber(SDL_JoystickID id) const
{
    auto const found = m_Controllers.find(id);
    if (found == m_Controllers.end()) {
        return std::nullopt;
    }
    return found->second.first;
}

void SDLInputTranslator::OpenController(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex)) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    // The device index serves for opening; later events name the controller by its instance id, so
    // the map is keyed by that.
    SDL_JoystickID const id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // Opening a device again gives the same handle with one more reference; closing it drops just
    // that one, and the kept entry stays open.
    if (m_Controllers.count(id) != 0) {
        SDL_GameControllerClose(controller);
        return;
    }
    // Numbers are not given out again: a lone controller unplugged and put back goes from 0 to 1.
    m_Controllers[id] = {m_NextJoystick++, controller};
}

void SDLInputTranslator::CloseController(SDL_JoystickID id)
{
    auto const found = m_Controllers.find(id);
    if (found != m_Controllers.end()) {
        SDL_GameControllerClose(found->second.second);
        m_Controllers.erase(found);
    }
}

bool SDLInputTranslator::Translate(SDL_Event const& event, AppDelegate& shell)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        std::uint32_t const key = EngineKeyFromSDL(event.key.keysym.sym, event.key.keysym.scancode);
        if (key == 0 || event.key.repeat != 0) {
            return false;
        }
        DeviceEvent device;
        device.kind = event.type == SDL_KEYDOWN ? DeviceEvent::Kind::KeyDown : DeviceEvent::Kind::KeyUp;
        device.code = key;
        shell.OnDeviceEvent(device);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL also makes mouse events out of touches on a touchscreen; those are left out.
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        bool const down = event.type == SDL_MOUSEBUTTONDOWN;
        // A release that comes after its touch was cancelled finds the button already up and is
        // dropped, so a touch does not end twice.
        if (down == m_MouseDown) {
            return false;
        }
        m_MouseDown = down;
        // Kept for a later cancel, since a window event carries no pointer position.
        m_MouseX = event.button.x;
        m_MouseY = event.button.y;
        Touch(shell, down ? TouchEvent::Kind::Began : TouchEvent::Kind::Ended, event.button.x, event.button.y, event.button.timestamp);
        return true;
    }
    case SDL_MOUSEMOTION:
        if (!m_MouseDown || event.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        m_MouseX = event.motion.x;
        m_MouseY = event.motion.y;
        Touch(shell, TouchEvent::Kind::Moved, event.motion.x, event.motion.y, event.motion.timestamp);
        return true;
    case SDL_WINDOWEVENT: {
        bool const leaves =
            event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED;
        if (!leaves || !m_MouseDown) {
            return false;
        }
        m_MouseDown = false;
        Touch(shell, TouchEvent::Kind::Cancelled, m_MouseX, m_MouseY, event.window.timestamp);
        return true;
    }
    // The same field holds a device index here and an instance id in the removal below.
    case SDL_CONTROLLERDEVICEADDED: OpenController(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: CloseController(event.cdevice.which); return true;
    case SDL_CONTROLLERAXISMOTION: {
        auto const joystick = JoystickNumber(event.caxis.which);
        std::uint32_t const axis = AxisCode(event.caxis.axis);
        if (!joystick || axis == 0) {
            return false;
        }
        shell.OnDeviceEvent({DeviceEvent::Kind::AxisMoved, *joystick, axis, AxisValue(event.caxis.value)});
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto const joystick = JoystickNumber(event.cbutton.which);
        if (!joystick) {
            return false;
        }
        bool const down = event.type == SDL_CONTROLLERBUTTONDOWN;
        std::uint32_t axis = 0;
        float value = 0.0f;
        if (DpadAxis(event.cbutton.button, axis, value)) {
            // Letting go of the pad sends the same axis back to 0: left gives -100 when pressed
            // and 0 when released.
            shell.OnDeviceEvent({DeviceEvent::Kind::AxisMoved, *joystick, axis, down ? value : 0.0f});
        } else {
            shell.OnDeviceEvent({down ? DeviceEvent::Kind::ButtonDown : DeviceEvent::Kind::ButtonUp, *joystick,
                                 event.cbutton.button, 0.0f});
        }
        return true;
    }
    default: return false;
    }
}

} // namespace App
