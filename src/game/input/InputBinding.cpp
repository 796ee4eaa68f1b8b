/*
 * Answers whether a bound key, joystick button or axis range is held now, was held before and for
 * how long. LoadInputVector reads the stored type code, builds the matching kind and lets its Load
 * fill in the fields; Save writes the same keys back, so the two must change together. The
 * bindings keep plain pointers to the keyboard and joystick input they were given, so those must
 * outlive them. No state is cached here: a query reads the device again.
 */
#include "game/input/InputBinding.h"

#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/JoystickInput.h"
#include "engine/core/KeyboardInput.h"
#include "persistence/PersistentData.h"

#include <boost/format.hpp>

namespace App {

namespace {

// Bindings stay on this device: local policy, so they are never pushed.
void SaveInt(PersistentData& data, std::string const& key, std::int32_t value)
{
    data.SetInt(key, value, OnConflict::KeepLocal, true);
}

void SaveFloat(PersistentData& data, std::string const& key, float value)
{
    data.SetFloat(key, value, OnConflict::KeepLocal, true);
}

// A missing key gives 0. Ids are stored as signed 32-bit values and cast back here, so one above
// 2147483647 is stored as a negative number and still comes back unchanged.
std::uint32_t LoadId(PersistentData const& data, std::string const& key)
{
    return static_cast<std::uint32_t>(data.GetInt(key, 0));
}

// Joystick bindings hold no joystick number: they count on every joystick.
template <typename Predicate>
bool OnAnyJoystick(ZEngine::BufferedJoystickInput const& joystick, Predicate holds)
{
    // With no joystick the loop does not run and the answer is false.
    for (std::int32_t j = 0; j < joystick.GetJoystickCount(); ++j) {
        if (holds(static_cast<std::uint32_t>(j))) {
            return true;
        }
    }
    return false;
}

} // namespace

// Writing the code matters even for an empty binding: it replaces the type stored before, which
// would otherwise bring the old key or button back on the next load.
void InputVectorNull::Save(PersistentData& data, std::string const& prefix) const
{
    SaveInt(data, prefix + "/type", NoneType);
}

bool InputVectorKey::IsDown() const { return m_Keyboard->GetKeyState(m_Key).IsDown(); }

bool InputVectorKey::WasDown() const { return m_Keyboard->GetKeyState(m_Key).WasDown(); }

int InputVectorKey::GetHoldCount() const { return m_Keyboard->GetKeyState(m_Key).GetHoldCount(); }

std::string InputVectorKey::GetDisplayName() const { return ZEngine::KeyboardInput::GetKeyName(m_Key); }

void InputVectorKey::Load(PersistentData& data, std::string const& prefix) { m_Key = LoadId(data, prefix + "/key"); }

void InputVectorKey::Save(PersistentData& data, std::string const& prefix) const
{
    SaveInt(data, prefix + "/type", KeyType);
    SaveInt(data, prefix + "/key", static_cast<std::int32_t>(m_Key));
}

bool InputVectorJoyButton::IsDown() const
{
    return OnAnyJoystick(*m_Joystick, [this](std::uint32_t j) { return m_Joystick->GetButton(j, m_Button).IsDown(); });
}

bool InputVectorJoyButton::WasDown() const
{
    return OnAnyJoystick(*m_Joystick, [this](std::uint32_t j) { return m_Joystick->GetButton(j, m_Button).WasDown(); });
}

int InputVectorJoyButton::GetHoldCount() const
{
    // -1 stands for "no joystick holds it so far". Counts below 0 are skipped, or an idle joystick
    // would win the minimum: counts of -1, 12 and 5 give 5.
    int fewest = -1;
    for (std::int32_t j = 0; j < m_Joystick->GetJoystickCount(); ++j) {
        int const held = m_Joystick->GetButton(static_cast<std::uint32_t>(j), m_Button).GetHoldCount();
        if (held >= 0 && (fewest < 0 || held < fewest)) {
            fewest = held;
        }
    }
    return fewest;
}

std::string InputVectorJoyButton::GetDisplayName() const { return (boost::format("Joy Button %1%") % m_Button).str(); }

void InputVectorJoyButton::Load(PersistentData& data, std::string const& prefix)
{
    m_Button = LoadId(data, prefix + "/button");
}

void InputVectorJoyButton::Save(PersistentData& data, std::string const& prefix) const
{
    SaveInt(data, prefix + "/type", JoyButtonType);
    SaveInt(data, prefix + "/button", static_cast<std::int32_t>(m_Button));
}

// Both ends belong to the range: with 0.5 to 1.0, a value of 1.0 counts and 0.49 does not.
bool InputVectorJoyAxis::InRange(float value) const { return m_Minimum <= value && value <= m_Maximum; }

bool InputVectorJoyAxis::IsDown() const
{
    return OnAnyJoystick(*m_Joystick,
                         [this](std::uint32_t j) { return InRange(m_Joystick->GetAxis(j, m_Axis).GetValue()); });
}

bool InputVectorJoyAxis::WasDown() const
{
    // The range test of IsDown, applied to the previous value. As both ask about any joystick, a
    // second one entering the range while the first stays in it shows no change.
    return OnAnyJoystick(*m_Joystick,
                         [this](std::uint32_t j) { return InRange(m_Joystick->GetAxis(j, m_Axis).GetPrevious()); });
}

std::string InputVectorJoyAxis::GetDisplayName() const
{
    // The lower bound alone picks the sign: -1.0 to -0.5 shows "-", 0.5 to 1.0 shows "+".
    return (boost::format("Joy %1%%2%") % ZEngine::JoystickInput::GetAxisName(m_Axis) % (m_Minimum < 0.0f ? "-" : "+"))
        .str();
}

void InputVectorJoyAxis::Load(PersistentData& data, std::string const& prefix)
{
    m_Axis = LoadId(data, prefix + "/axis");
    m_Minimum = data.GetFloat(prefix + "/min", 0.0f);
    m_Maximum = data.GetFloat(prefix + "/max", 0.0f);
}

void InputVectorJoyAxis::Save(PersistentData& data, std::string const& prefix) const
{
    SaveInt(data, prefix + "/type", JoyAxisType);
    SaveInt(data, prefix + "/axis", static_cast<std::int32_t>(m_Axis));
    SaveFloat(data, prefix + "/min", m_Minimum);
    SaveFloat(data, prefix + "/max", m_Maximum);
}

InputVectorPtr LoadInputVector(PersistentData& data, std::string const& prefix,
                               ZEngine::BufferedKeyboardInput& keyboard, ZEngine::BufferedJoystickInput& joystick)
{
    InputVectorPtr vector;
    // A missing type reads as 0, which matches none of the codes. The default branch returns at
    // once, because the Load call below needs an object.
    switch (data.GetInt(prefix + "/type", 0)) {
    case IInputVector::NoneType: vector = std::make_unique<InputVectorNull>(); break;
    case IInputVector::KeyType: vector = std::make_unique<InputVectorKey>(keyboard, 0); break;
    case IInputVector::JoyButtonType: vector = std::make_unique<InputVectorJoyButton>(joystick, 0); break;
    case IInputVector::JoyAxisType: vector = std::make_unique<InputVectorJoyAxis>(joystick, 0, 0.0f, 0.0f); break;
    default: return vector;
    }
    // The zeros passed to the constructors are placeholders that Load replaces before the caller
    // gets the binding.
    vector->Load(data, prefix);
    return vector;
}

} // namespace App
