#pragma once

#include "game/input/InputBinding.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace App {

// What an action reads and where its bindings are stored: the engine's
// buffered keyboard and joysticks, and the project's persistent dictionary
// (null where there is none; captured bindings then last only as long as the
// action).
struct InputServices {
    ZEngine::BufferedKeyboardInput* keyboard = nullptr;
    ZEngine::BufferedJoystickInput* joystick = nullptr;
    PersistentData* data = nullptr;
};

// A named player action ("left", "accept") with an ordered list of bindings,
// numbered from 0. It is held when any binding is held; its press and release
// edges are taken over all bindings together. The player replaces a binding
// by capturing a new key, button or axis; the replacement is stored under
// "input/<name>/<number>" and read back by the next action of that name.
class InputAction {
public:
    // Binds one key per entry of `defaultKeys`, then replaces each binding
    // that the dictionary holds a stored one for.
    InputAction(InputServices const& services, std::string name, std::vector<std::uint32_t> const& defaultKeys);
    InputAction(InputAction const&) = delete;
    InputAction& operator=(InputAction const&) = delete;

    std::string const& GetName() const { return m_Name; }
    int GetBindingCount() const { return static_cast<int>(m_Bindings.size()); }

    bool IsDown() const;
    bool WasPressed() const;
    bool WasReleased() const;
    // The fewest frames held over the bindings, -1 when none is held.
    int GetHoldCount() const;
    // "None" for an index outside the bindings.
    std::string GetBindingName(int index) const;

    // Notes every axis's rest value, so an axis already held when the capture
    // begins is not taken for the player's choice.
    void BeginCapture();
    // One polling step of capturing binding `index`; true when the capture has
    // ended (a binding was stored, the player cancelled, or the index names no
    // binding).
    bool CaptureBinding(int index);
    // Replaces binding `index`, stores it and commits the dictionary. Throws
    // ZUtil::ArgumentException for an index outside the bindings and
    // ZUtil::ArgumentNullException for a null binding; nothing changes then.
    void SetBinding(int index, InputVectorPtr binding);

private:
    using AxisKey = std::pair<std::int32_t, std::uint32_t>;

    std::string Prefix(int index) const;
    bool HasBinding(int index) const { return index >= 0 && index < GetBindingCount(); }
    bool HasInputs() const { return m_Services.keyboard != nullptr && m_Services.joystick != nullptr; }
    void LoadStoredBindings();
    bool CaptureKey(int index);
    bool CaptureButton(int index);
    bool CaptureAxis(int index);

    InputServices m_Services;
    std::string m_Name;
    std::vector<InputVectorPtr> m_Bindings;
    std::map<AxisKey, float> m_RestValues;
};

} // namespace App
