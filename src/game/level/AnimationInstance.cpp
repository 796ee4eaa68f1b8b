/*
 * Moves one playback's time through a shared clip and applies the end mode when it reaches an end.
 * Update scales the step by the speed and passes it to AdvanceForward or AdvanceReverse, which
 * return the new time and may set flags or turn the direction. The saved state holds the playback
 * values but not which clip is playing, so it has to be restored into an instance already made for
 * the right clip.
 */
#include "game/level/AnimationInstance.h"

#include "game/objects/ObjectMath.h"

#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

namespace App {
namespace {

// Movements within the almost-equal rule do not count as a change of frame.
bool MovedNoticeably(float from, float to) { return !AlmostEqual(from, to); }

template <typename T>
void RestoreIfSaved(SaveStateScope const& scope, ZUtil::FourCC key, T& field)
{
    if (scope.Has(key)) {
        field = scope.Get<T>(key);
    }
}

std::shared_ptr<Animation> RequireAnimation(std::shared_ptr<Animation> animation)
{
    if (!animation) {
        throw ZUtil::ArgumentNullException("animation");
    }
    return animation;
}

} // namespace

// m_Animation is declared before m_EndTime, so the null check runs before GetLength is called.
AnimationInstance::AnimationInstance(std::shared_ptr<Animation> animation)
    : m_Animation(RequireAnimation(std::move(animation))), m_EndTime(m_Animation->GetLength())
{
}

void AnimationInstance::Restart()
{
    m_AtEnd = false;
    m_Time = m_Direction == Reverse ? m_EndTime : 0.0f;
}

bool AnimationInstance::Update(ZUtil::TimeStep const& ts)
{
    float newTime = 0.0f;
    // A clip without length has nowhere to move: its time goes to 0 and it counts as at its end,
    // without looping or turning.
    if (m_EndTime <= 0.0f) {
        m_AtEnd = true;
    } else {
        m_AtEnd = false;
        m_JustLooped = false;
        m_JustReversed = false;
        float const delta = m_Speed * ts.GetDelta();
        newTime = m_Direction == Reverse ? AdvanceReverse(delta) : AdvanceForward(delta);
    }
    // Compared before m_Time is overwritten, since the old value is needed.
    bool const moved = MovedNoticeably(m_Time, newTime);
    m_Time = newTime;
    return moved;
}

float AnimationInstance::AdvanceForward(float delta)
{
    float const time = m_Time + delta;
    if (time < m_EndTime) {
        return time;
    }
    m_AtEnd = true;
    switch (m_EndMode) {
    case Wrap:
        m_JustLooped = true;
        // The overshoot is carried over to keep the pace even: with end 2.0, time 1.9 and delta
        // 0.3 give 2.2, so playback goes on at 0.2.
        return time - m_EndTime;
    case Stop:
        return m_EndTime;
    case PingPong:
        m_JustReversed = true;
        m_Direction = Reverse;
        // The overshoot is mirrored at the end: 2.2 with end 2.0 becomes 1.8, now running in
        // reverse.
        return m_EndTime - (time - m_EndTime);
    default:
        return time;
    }
}

float AnimationInstance::AdvanceReverse(float delta)
{
    float const time = m_Time - delta;
    // Landing exactly on 0 counts as reaching the start, just as landing on the end time does when
    // going forward.
    if (time > 0.0f) {
        return time;
    }
    switch (m_EndMode) {
    case Wrap:
        m_JustLooped = true;
        // The time is 0 or negative here: -0.2 with end 2.0 goes on at 1.8, while ping-pong below
        // turns it into 0.2.
        return time + m_EndTime;
    case Stop:
        m_AtEnd = true;
        return 0.0f;
    case PingPong:
        m_JustReversed = true;
        m_Direction = Forward;
        return -time;
    default:
        return time;
    }
}

void AnimationInstance::SaveState(SaveStateScope& scope) const
{
    scope.Set<float>(ZUtil::Keys::edTm, m_EndTime);
    scope.Set<float>(ZUtil::Keys::sped, m_Speed);
    scope.Set<int>(ZUtil::Keys::pbDr, static_cast<int>(m_Direction));
    scope.Set<int>(ZUtil::Keys::eOAA, static_cast<int>(m_EndMode));
    scope.Set<float>(ZUtil::Keys::time, m_Time);
    scope.Set<bool>(ZUtil::Keys::at_end, m_AtEnd);
    scope.Set<bool>(ZUtil::Keys::jLop, m_JustLooped);
    scope.Set<bool>(ZUtil::Keys::jRev, m_JustReversed);
}

void AnimationInstance::RestoreState(SaveStateScope& scope)
{
    RestoreIfSaved(scope, ZUtil::Keys::edTm, m_EndTime);
    RestoreIfSaved(scope, ZUtil::Keys::sped, m_Speed);
    // Saved as int, so it is read back through an int; starting from the current value keeps the
    // direction when nothing was saved.
    int direction = static_cast<int>(m_Direction);
    RestoreIfSaved(scope, ZUtil::Keys::pbDr, direction);
    m_Direction = static_cast<std::uint32_t>(direction);
    int endMode = static_cast<int>(m_EndMode);
    RestoreIfSaved(scope, ZUtil::Keys::eOAA, endMode);
    m_EndMode = static_cast<std::uint32_t>(endMode);
    RestoreIfSaved(scope, ZUtil::Keys::time, m_Time);
    RestoreIfSaved(scope, ZUtil::Keys::at_end, m_AtEnd);
    RestoreIfSaved(scope, ZUtil::Keys::jLop, m_JustLooped);
    RestoreIfSaved(scope, ZUtil::Keys::jRev, m_JustReversed);
}

} // namespace App
