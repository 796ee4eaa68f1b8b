#pragma once

#include "engine/core/FrameBufferedState.h"
#include "engine/core/PointerInput.h"

#include <cstdint>
#include <vector>

namespace ZEngine {

// What game code reads of the touches: one record per pointer slot, each
// showing at most one change of state per frame.
class BufferedInput : public PointerObserver {
public:
    struct PointerEvent {
        std::uint32_t type;
        float x;
        float y;
    };

    // One slot's record: 0 up, 1 down, 2 cancelled.
    class Pointer : public FrameBufferedState<Pointer, PointerEvent> {
    public:
        static constexpr std::uint32_t Cancelled = 2;

        bool WasReleased() const { return m_State == Up && m_PreviousState != Up; }
        b2Vec2 GetPosition() const { return m_Position; }
        std::int32_t GetDownFrames() const { return m_DownFrames; }

    private:
        friend class BufferedInput;
        friend class FrameBufferedState;

        void Apply(PointerEvent const& event);

        b2Vec2 m_Position{0.0f, 0.0f};
    };

    explicit BufferedInput(PointerInput& source);

    int GetPointerCount() const { return static_cast<int>(m_Pointers.size()); }
    // The caller keeps the index below GetPointerCount.
    Pointer const& GetPointer(int index) const { return m_Pointers[static_cast<std::size_t>(index)]; }
    // The latest press still down (lowest index on a tie); record 0 when
    // nothing is down.
    Pointer const& GetPrimaryPointer() const;

    void OnUpdate(ZUtil::TimeStep const& timeStep) override;
    void OnPointerEvent(int index, int type, b2Vec2 const& position, float time) override;

private:
    std::vector<Pointer> m_Pointers;
};

} // namespace ZEngine
