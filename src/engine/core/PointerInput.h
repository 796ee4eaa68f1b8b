#pragma once

#include "engine/core/InputHub.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <map>

namespace ZEngine {

class PointerObserver;

// Pointer event types as the observers receive them.
enum PointerEventType : int {
    PointerRelease = 0,
    PointerPress = 1,
    PointerMove = 2,
    PointerCancel = 3,
};

// The touch hub: gives each live touch one of twelve slots and passes every
// press, move, release and cancel to its observers as it arrives. Positions
// are screen pixels with the origin at the lower left.
class PointerInput : public InputHub<PointerObserver> {
public:
    static constexpr std::uint32_t MaxPointers = 12;

    PointerInput();

    std::uint32_t GetMaxPointers() const { return MaxPointers; }

    void PointerPressed(std::uint64_t touch, b2Vec2 const& position, float time);
    void PointerMoved(std::uint64_t touch, b2Vec2 const& position, float time);
    void PointerReleased(std::uint64_t touch, b2Vec2 const& position, float time);
    void PointerCancelled(std::uint64_t touch, b2Vec2 const& position, float time);
    void CancelAllPointers();

private:
    // Slot values: 1 held by a live touch, 0 freed by a release, 3 freed by a
    // cancel. Any value but 1 is free.
    static constexpr std::int32_t SlotHeld = 1;

    int FindFreeSlot() const;
    void EndPointer(std::uint64_t touch, int type, b2Vec2 const& position, float time);
    void Notify(int slot, int type, b2Vec2 const& position, float time);

    std::array<std::int32_t, MaxPointers> m_Slots{};
    std::map<std::uint64_t, int> m_Touches;
};

class PointerObserver : public InputObserver<PointerObserver> {
public:
    explicit PointerObserver(PointerInput& source) : InputObserver(source) {}
    virtual ~PointerObserver() = default;

    virtual void OnUpdate(ZUtil::TimeStep const& timeStep) = 0;
    virtual void OnPointerEvent(int index, int type, b2Vec2 const& position, float time) = 0;
};

} // namespace ZEngine
