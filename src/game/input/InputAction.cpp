/*
 * Merges several key, button and axis bindings into one action and lets the player replace them.
 * Construction fills the list with defaults, then overlays stored bindings, and the state queries
 * combine the answers of the whole list. For a capture, BeginCapture records the axes at rest,
 * then CaptureBinding is called repeatedly until it returns true. Captured input goes through
 * SetBinding, which swaps the list entry and saves it under the same prefix that loading uses.
 */
#include "game/input/InputAction.h"

#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "persistence/PersistentData.h"
#include "util/Exceptions.h"
#include "util/FourCC.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>

namespace App {

namespace {

constexpr std::uint32_t Code(char const* characters) { return ZUtil::FourCC(characters).GetValue(); }

constexpr std::uint32_t CaptureAxes[] = {Code("x"), Code("y"), Code("z"), Code("r"), Code("u"), Code("v")};

// An axis counts as moved once it lies this far from rest and from centre.
constexpr float AxisThreshold = 50.0f;

// Menu navigation keys stay free, so the controls screen can always be used.
bool IsReservedKey(std::uint32_t key)
{
    static constexpr std::uint32_t reserved[] = {Code("up"),   Code("down"), Code("left"),
                                                 Code("rght"), Code("ret"),  Code("kent")};
    return std::find(std::begin(reserved), std::end(reserved), key) != std::end(reserved);
}

} // namespace

InputAction::InputAction(InputServices const& services, std::string name, std::vector<std::uint32_t> const& defaultKeys)
    : m_Services(services), m_Name(std::move(name))
{
    // Without the engine's inputs (no engine yet) every binding reads as up.
    for (std::uint32_t key : defaultKeys) {
        if (m_Services.keyboard != nullptr) {
            m_Bindings.push_back(std::make_unique<InputVectorKey>(*m_Services.keyboard, key));
        } else {
            // The placeholder keeps the numbering intact, so index 1 still belongs to the second
            // default key.
            m_Bindings.push_back(std::make_unique<InputVectorNull>());
        }
    }
    LoadStoredBindings();
}

void InputAction::LoadStoredBindings()
{
    // Both devices are dereferenced below, so one missing device is enough to skip loading.
    if (m_Services.data == nullptr || !HasInputs()) {
        return;
    }
    // The defaults set the count, so they must be in place first; a stored binding numbered beyond
    // them is not read.
    for (int index = 0; index < GetBindingCount(); ++index) {
        InputVectorPtr stored =
            LoadInputVector(*m_Services.data, Prefix(index), *m_Services.keyboard, *m_Services.joystick);
        // A null result leaves the default in place.
        if (stored) {
            m_Bindings[static_cast<std::size_t>(index)] = std::move(stored);
        }
    }
}

std::string InputAction::Prefix(int index) const { return (boost::format("input/%1%/%2%") % m_Name % index).str(); }

bool InputAction::IsDown() const
{
    return std::any_of(m_Bindings.begin(), m_Bindings.end(), [](InputVectorPtr const& b) { return b->IsDown(); });
}

// Pressing a second binding while the first is held gives no new press, because the first one was
// already down.
bool InputAction::WasPressed() const
{
    return IsDown() &&
           std::none_of(m_Bindings.begin(), m_Bindings.end(), [](InputVectorPtr const& b) { return b->WasDown(); });
}

// Letting go of one of two held bindings is no release; the last one has to come up.
bool InputAction::WasReleased() const
{
    return !IsDown() &&
           std::any_of(m_Bindings.begin(), m_Bindings.end(), [](InputVectorPtr const& b) { return b->WasDown(); });
}

int InputAction::GetHoldCount() const
{
    int fewest = -1;
    for (InputVectorPtr const& binding : m_Bindings) {
        int const held = binding->GetHoldCount();
        // Negative counts mean not held and are skipped: counts of 7, -1 and 3 give 3.
        if (held >= 0 && (fewest < 0 || held < fewest)) {
            fewest = held;
        }
    }
    return fewest;
}

std::string InputAction::GetBindingName(int index) const
{
    return HasBinding(index) ? m_Bindings[static_cast<std::size_t>(index)]->GetDisplayName() : "None";
}

void InputAction::BeginCapture()
{
    if (!HasInputs()) {
        return;
    }
    ZEngine::BufferedJoystickInput& joystick = *m_Services.joystick;
    for (std::int32_t j = 0; j < joystick.GetJoystickCount(); ++j) {
        for (std::uint32_t axis : CaptureAxes) {
            // Overwrites the values of an earlier capture, so each capture compares against fresh
            // rest positions.
            m_RestValues[{j, axis}] = joystick.GetAxis(static_cast<std::uint32_t>(j), axis).GetValue();
        }
    }
}

bool InputAction::CaptureBinding(int index)
{
    if (!HasBinding(index)) {
        return true;
    }
    if (!HasInputs()) {
        return false;
    }
    // The first source that ends the capture stops the chain, so one poll stores at most one
    // binding, with keys taking precedence over buttons and buttons over axes.
    return CaptureKey(index) || CaptureButton(index) || CaptureAxis(index);
}

bool InputAction::CaptureKey(int index)
{
    std::uint32_t key = 0;
    if (!m_Services.keyboard->GetPressedKey(key).WasPressed()) {
        return false;
    }
    if (key == Code("esc")) {
        return true; // cancelled: the binding stays
    }
    if (key == Code("del") || key == Code("bksp")) {
        // Clearing stores an empty binding rather than erasing the entry, so the other bindings
        // keep their numbers.
        SetBinding(index, std::make_unique<InputVectorNull>());
        return true;
    }
    if (IsReservedKey(key)) {
        // The capture stays open, and the same poll goes on to buttons and axes.
        return false;
    }
    SetBinding(index, std::make_unique<InputVectorKey>(*m_Services.keyboard, key));
    return true;
}

bool InputAction::CaptureButton(int index)
{
    std::uint32_t joystick = 0;
    std::uint32_t button = 0;
    if (!m_Services.joystick->GetPressedButton(joystick, button).WasPressed()) {
        return false;
    }
    SetBinding(index, std::make_unique<InputVectorJoyButton>(*m_Services.joystick, button));
    return true;
}

bool InputAction::CaptureAxis(int index)
{
    ZEngine::BufferedJoystickInput& joystick = *m_Services.joystick;
    for (std::int32_t j = 0; j < joystick.GetJoystickCount(); ++j) {
        for (std::uint32_t axis : CaptureAxes) {
            float const value = joystick.GetAxis(static_cast<std::uint32_t>(j), axis).GetValue();
            if (std::fabs(value) < AxisThreshold) {
                continue;
            }
            float const rest = m_RestValues[{j, axis}]; // a joystick new since BeginCapture rests at 0
            // With a rest value of 30, a reading of 70 is only 40 away and is ignored, while 85 is
            // taken.
            if (std::fabs(rest - value) < AxisThreshold) {
                continue;
            }
            // The range covers only the half the axis was pushed to: a reading of 80 binds 50 to
            // 100, and -80 binds -100 to -50.
            float const minimum = value >= 0.0f ? AxisThreshold : -100.0f;
            float const maximum = value >= 0.0f ? 100.0f : -AxisThreshold;
            SetBinding(index, std::make_unique<InputVectorJoyAxis>(joystick, axis, minimum, maximum));
            return true;
        }
    }
    return false;
}

void InputAction::SetBinding(int index, InputVectorPtr binding)
{
    if (!HasBinding(index)) {
        throw ZUtil::ArgumentException("index");
    }
    if (!binding) {
        throw ZUtil::ArgumentNullException("binding");
    }
    // Both checks come before this move, so a throw leaves the old binding untouched. Afterwards
    // the parameter is empty, which is why saving goes through the list entry.
    m_Bindings[static_cast<std::size_t>(index)] = std::move(binding);
    if (m_Services.data != nullptr) {
        m_Bindings[static_cast<std::size_t>(index)]->Save(*m_Services.data, Prefix(index));
        m_Services.data->Commit();
    }
}

} // namespace App
