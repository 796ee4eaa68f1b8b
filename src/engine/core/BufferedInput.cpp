/*
 * Keeps one record per pointer slot, fed by the pointer source's events and rolled once per
 * update.
 */
#include "engine/core/BufferedInput.h"

namespace ZEngine {

BufferedInput::BufferedInput(PointerInput& source) : PointerObserver(source), m_Pointers(source.GetMaxPointers())
{
}

BufferedInput::Pointer const& BufferedInput::GetPrimaryPointer() const
{
    Pointer const* primary = nullptr;
    for (auto const& pointer : m_Pointers) {
        // The fewest frames down marks the latest press: of slots held for 12 and 3 frames, the
        // second wins.
        if (pointer.IsDown() && (primary == nullptr || pointer.GetDownFrames() < primary->GetDownFrames())) {
            primary = &pointer;
        }
    }
    return primary != nullptr ? *primary : m_Pointers.front();
}

void BufferedInput::OnUpdate(ZUtil::TimeStep const&)
{
    for (auto& pointer : m_Pointers) {
        pointer.Roll();
    }
}

void BufferedInput::OnPointerEvent(int index, int type, b2Vec2 const& position, float)
{
    m_Pointers[static_cast<std::size_t>(index)].Receive({static_cast<std::uint32_t>(type), position.x, position.y});
}

// Turns one event into a state change; a release or cancel also moves the position, while an
// unknown type leaves both state and position alone.
void BufferedInput::Pointer::Apply(PointerEvent const& event)
{
    switch (event.type) {
    case PointerRelease: GoUp(Up); break;
    case PointerPress:
    case PointerMove: GoDown(); break; // a move on a pointer that is not down makes it down
    case PointerCancel: GoUp(Cancelled); break;
    default: return;
    }
    m_Position = b2Vec2(event.x, event.y);
}

} // namespace ZEngine
