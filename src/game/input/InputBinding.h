#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ZEngine {
class BufferedJoystickInput;
class BufferedKeyboardInput;
} // namespace ZEngine

namespace App {

class PersistentData;

// One concrete input bound to a player action: nothing, a key, a joystick
// button or a range of a joystick axis. Joystick bindings hold no joystick
// number: they count on every joystick.
class IInputVector {
public:
    // Type codes as stored under "<prefix>/type": the characters packed like
    // ZUtil::FourCC.
    static constexpr std::int32_t NoneType = 1852796517; // "none"
    static constexpr std::int32_t KeyType = 7038329; // "key"
    static constexpr std::int32_t JoyButtonType = 1784837492; // "jbut"
    static constexpr std::int32_t JoyAxisType = 1784772723; // "jaxs"

    virtual ~IInputVector() = default;

    virtual bool IsDown() const = 0;
    virtual bool WasDown() const = 0;
    // Frames held, -1 when not held.
    virtual int GetHoldCount() const = 0;
    virtual std::string GetDisplayName() const = 0;
    // Reads the kind's own fields under the prefix.
    virtual void Load(PersistentData& data, std::string const& prefix) = 0;
    // Writes the type code and the fields under the prefix (kept local, pending).
    virtual void Save(PersistentData& data, std::string const& prefix) const = 0;
};

using InputVectorPtr = std::unique_ptr<IInputVector>;

class InputVectorNull : public IInputVector {
public:
    bool IsDown() const override { return false; }
    bool WasDown() const override { return false; }
    int GetHoldCount() const override { return -1; }
    std::string GetDisplayName() const override { return "None"; }
    void Load(PersistentData&, std::string const&) override {}
    void Save(PersistentData& data, std::string const& prefix) const override;
};

class InputVectorKey : public IInputVector {
public:
    InputVectorKey(ZEngine::BufferedKeyboardInput& keyboard, std::uint32_t key) : m_Keyboard(&keyboard), m_Key(key) {}

    bool IsDown() const override;
    bool WasDown() const override;
    int GetHoldCount() const override;
    std::string GetDisplayName() const override;
    void Load(PersistentData& data, std::string const& prefix) override;
    void Save(PersistentData& data, std::string const& prefix) const override;

    std::uint32_t GetKey() const { return m_Key; }

private:
    ZEngine::BufferedKeyboardInput* m_Keyboard;
    std::uint32_t m_Key;
};

class InputVectorJoyButton : public IInputVector {
public:
    InputVectorJoyButton(ZEngine::BufferedJoystickInput& joystick, std::uint32_t button)
        : m_Joystick(&joystick), m_Button(button)
    {
    }

    bool IsDown() const override;
    bool WasDown() const override;
    // The fewest frames held over the joysticks.
    int GetHoldCount() const override;
    std::string GetDisplayName() const override;
    void Load(PersistentData& data, std::string const& prefix) override;
    void Save(PersistentData& data, std::string const& prefix) const override;

private:
    ZEngine::BufferedJoystickInput* m_Joystick;
    std::uint32_t m_Button;
};

// Held while the axis lies within [minimum, maximum] on any joystick.
class InputVectorJoyAxis : public IInputVector {
public:
    InputVectorJoyAxis(ZEngine::BufferedJoystickInput& joystick, std::uint32_t axis, float minimum, float maximum)
        : m_Joystick(&joystick), m_Axis(axis), m_Minimum(minimum), m_Maximum(maximum)
    {
    }

    bool IsDown() const override;
    bool WasDown() const override;
    int GetHoldCount() const override { return IsDown() ? 0 : -1; }
    std::string GetDisplayName() const override;
    void Load(PersistentData& data, std::string const& prefix) override;
    void Save(PersistentData& data, std::string const& prefix) const override;

private:
    bool InRange(float value) const;

    ZEngine::BufferedJoystickInput* m_Joystick;
    std::uint32_t m_Axis;
    float m_Minimum;
    float m_Maximum;
};

// The binding stored under the prefix, read back with its kind's Load; empty
// when nothing is stored there or the type code names no kind.
InputVectorPtr LoadInputVector(PersistentData& data, std::string const& prefix,
                               ZEngine::BufferedKeyboardInput& keyboard, ZEngine::BufferedJoystickInput& joystick);

} // namespace App
