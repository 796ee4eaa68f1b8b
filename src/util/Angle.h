#pragma once

#include "util/MathUtil.h"

#include <box2d/box2d.h>

namespace ZUtil {

// An angle in radians, always kept in the closed range [-pi, pi].
class Angle {
public:
    static constexpr float Pi = ZUtil::Pi;
    static constexpr float TwoPi = 2.0f * ZUtil::Pi;

    Angle() = default;

    Angle& SetRadians(float radians);
    Angle& SetDegrees(float degrees);
    Angle& SetFromVector(b2Vec2 const& vector);

    float GetRadians() const { return m_Radians; }
    float GetDegrees() const { return m_Radians * 57.29578f; }
    b2Vec2 ToVector() const;

    // Turns the short way round by at most maxStep, never overshooting.
    void RotateTowards(Angle const& target, float maxStep);

    static float Wrap(float radians);

private:
    float m_Radians = 0.0f;
};

} // namespace ZUtil
