/*
 * Computes the focus frame from an accumulated clock: a focus change records the time and both
 * rectangles, and the getters derive slide, pulse and corners from these without changing
 * anything.
 */
#include "game/input/FocusHighlight.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {

b2Vec2 Mix(b2Vec2 const& from, b2Vec2 const& to, float s) { return (1.0f - s) * from + s * to; }

} // namespace

void FocusHighlight::ChangeFocus(std::optional<Rect> const& previous, std::optional<Rect> const& next)
{
    m_FocusTime = m_Time;
    if (next) {
        m_Target = *next;
    }
    // Must follow the target's update: without a previous rectangle the slide starts on the new
    // target and so stands still.
    m_Start = previous ? *previous : m_Target;
}

FocusHighlight::Rect FocusHighlight::GetRect() const
{
    // At 0.025 s into the slide f is 0.25 and s is 0.15625; at 0.05 s both are 0.5.
    float const f = std::clamp((m_Time - m_FocusTime) / ((m_FocusTime + SlideTime) - m_FocusTime), 0.0f, 1.0f);
    float const s = f * f * (3.0f - 2.0f * f);
    if (s <= 0.0f) {
        return m_Start;
    }
    if (s >= 1.0f) {
        return m_Target;
    }
    return Rect{Mix(m_Start.centre, m_Target.centre, s), Mix(m_Start.halfSize, m_Target.halfSize, s)};
}

// Ranges from -1 to 1: a quarter cycle, 0.125 s, gives 1 and 0.375 s gives -1.
float FocusHighlight::GetPulse() const { return std::sin(2.0f * m_Time * 6.2831855f); }

FocusHighlight::Corners FocusHighlight::GetCorners() const
{
    Rect const rect = GetRect();
    float const p = GetPulse();
    float const left = rect.centre.x - rect.halfSize.x - p;
    float const right = rect.centre.x + rect.halfSize.x + p;
    float const upper = rect.centre.y + rect.halfSize.y + p;
    float const lower = rect.centre.y - rect.halfSize.y - p;
    return {b2Vec2(left, upper), b2Vec2(right, upper), b2Vec2(right, lower), b2Vec2(left, lower)};
}

} // namespace App
