#pragma once

#include "game/level/Animation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZUtil {
class TimeStep;
}

namespace App {

class SaveStateScope;

// One playback of a clip: its own time, speed, direction and rule for the
// clip's end. Clips are shared; every object showing one plays it through an
// instance of its own.
class AnimationInstance {
public:
    enum Direction : std::uint32_t { Forward = 0, Reverse = 1 };
    enum EndMode : std::uint32_t { Wrap = 0, Stop = 1, PingPong = 2 };

    // An empty clip throws ZUtil::ArgumentNullException.
    explicit AnimationInstance(std::shared_ptr<Animation> animation);

    std::uint64_t GetAnimationId() const { return m_Animation->GetId(); }
    std::string GetAnimationName() const { return m_Animation->GetName(); }

    void SetSpeed(float speed) { m_Speed = speed; }
    // 0 wrap, 1 stop, 2 ping-pong; any other mode lets the time run on past the ends.
    void SetEndMode(std::uint32_t mode) { m_EndMode = mode; }
    // Not clamped; the end flags are left alone.
    void SetTime(float time) { m_Time = time; }
    float GetEndTime() const { return m_EndTime; }
    bool IsAtEnd() const { return m_AtEnd; }

    // Back to the start of the current direction: 0 forward, the end time in reverse.
    void Restart();
    // Advances by speed x the step's simulated time and applies the end
    // mode. True when the time moved by more than 100 float steps, that is
    // when the shown frame may have changed.
    bool Update(ZUtil::TimeStep const& ts);
    AnimationFrameRef GetCurrentFrame() const { return m_Animation->GetFrame(m_Time); }

    void SaveState(SaveStateScope& scope) const;
    // Reads back what SaveState wrote. A value that was never saved (the
    // snapshot predates this instance) leaves the field as it is; a value of
    // another type throws std::bad_variant_access.
    void RestoreState(SaveStateScope& scope);

private:
    float AdvanceForward(float delta);
    float AdvanceReverse(float delta);

    std::shared_ptr<Animation> m_Animation;
    float m_EndTime;
    float m_Speed = 1.0f;
    std::uint32_t m_Direction = Forward;
    std::uint32_t m_EndMode = Wrap;
    float m_Time = 0.0f;
    bool m_AtEnd = false;
    bool m_JustLooped = false;
    bool m_JustReversed = false;
};

} // namespace App
