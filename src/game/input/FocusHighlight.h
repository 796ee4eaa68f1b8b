#pragma once

#include <box2d/b2_math.h>

#include <array>
#include <optional>

namespace App {

// The moving frame that marks the focused menu item: it slides from the
// previous focus to the new one in 0.1 s with a smooth step, and its four
// corners pulse outward by one unit twice a second. Time is simulated time,
// so a paused game freezes both.
class FocusHighlight {
public:
    struct Rect {
        b2Vec2 centre{0.0f, 0.0f};
        b2Vec2 halfSize{0.0f, 0.0f};
    };
    // Upper left, upper right, lower right, lower left.
    using Corners = std::array<b2Vec2, 4>;

    static constexpr float SlideTime = 0.1f;

    void Advance(float seconds) { m_Time += seconds; }
    // A change of focus: the slide starts from the previous focus's rectangle
    // (or, with none, directly at the new one) towards the new one. Losing
    // the focus leaves the target where it was.
    void ChangeFocus(std::optional<Rect> const& previous, std::optional<Rect> const& next);
    // Lets the frame follow a focus that moves.
    void SetTargetCentre(b2Vec2 const& centre) { m_Target.centre = centre; }

    Rect GetRect() const;
    float GetPulse() const;
    Corners GetCorners() const;

private:
    float m_Time = 0.0f;
    float m_FocusTime = 0.0f;
    Rect m_Start;
    Rect m_Target;
};

} // namespace App
