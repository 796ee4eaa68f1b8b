#include "engine/core/PointerInput.h"

namespace ZEngine {

PointerInput::PointerInput() = default;

int PointerInput::FindFreeSlot() const
{
    for (std::uint32_t slot = 0; slot < MaxPointers; ++slot) {
        if (m_Slots[slot] != SlotHeld) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void PointerInput::PointerPressed(std::uint64_t touch, b2Vec2 const& position, float time)
{
    // A touch that is pressed again without having ended would otherwise keep
    // its old slot held for good; end it first so the slot comes free.
    if (m_Touches.count(touch) != 0) {
        EndPointer(touch, PointerRelease, position, time);
    }
    int const slot = FindFreeSlot();
    if (slot < 0) {
        return; // every slot is held: this touch is ignored for its whole life
    }
    Notify(slot, PointerPress, position, time);
    m_Slots[static_cast<std::size_t>(slot)] = SlotHeld;
    m_Touches[touch] = slot;
}

void PointerInput::PointerMoved(std::uint64_t touch, b2Vec2 const& position, float time)
{
    auto const found = m_Touches.find(touch);
    if (found != m_Touches.end()) {
        Notify(found->second, PointerMove, position, time);
    }
}

void PointerInput::PointerReleased(std::uint64_t touch, b2Vec2 const& position, float time)
{
    EndPointer(touch, PointerRelease, position, time);
}

void PointerInput::PointerCancelled(std::uint64_t touch, b2Vec2 const& position, float time)
{
    EndPointer(touch, PointerCancel, position, time);
}

void PointerInput::CancelAllPointers()
{
    while (!m_Touches.empty()) {
        EndPointer(m_Touches.begin()->first, PointerCancel, b2Vec2(0.0f, 0.0f), 0.0f);
    }
}

void PointerInput::EndPointer(std::uint64_t touch, int type, b2Vec2 const& position, float time)
{
    auto const found = m_Touches.find(touch);
    if (found == m_Touches.end()) {
        return;
    }
    int const slot = found->second;
    Notify(slot, type, position, time);
    m_Slots[static_cast<std::size_t>(slot)] = type;
    m_Touches.erase(touch);
}

void PointerInput::Notify(int slot, int type, b2Vec2 const& position, float time)
{
    NotifyObservers([&](PointerObserver& observer) { observer.OnPointerEvent(slot, type, position, time); });
}

} // namespace ZEngine
