#include "util/Angle.h"

#include <cmath>

namespace ZUtil {

namespace {
constexpr float FarOut = 65536.0f;
}

float Angle::Wrap(float radians)
{
    // Far out, one 2 pi at a time would take long, or forever once 2 pi is
    // below the value's precision (and always for infinity, which becomes NaN).
    if (!(std::fabs(radians) <= FarOut)) {
        radians = std::remainder(radians, TwoPi);
    }
    while (radians > Pi) {
        radians -= TwoPi;
    }
    while (radians < -Pi) {
        radians += TwoPi;
    }
    return radians;
}

Angle& Angle::SetRadians(float radians)
{
    m_Radians = Wrap(radians);
    return *this;
}

Angle& Angle::SetDegrees(float degrees) { return SetRadians(degrees * 0.017453292f); }

Angle& Angle::SetFromVector(b2Vec2 const& vector) { return SetRadians(std::atan2(vector.y, vector.x)); }

b2Vec2 Angle::ToVector() const { return b2Vec2(std::cos(m_Radians), std::sin(m_Radians)); }

void Angle::RotateTowards(Angle const& target, float maxStep)
{
    float const difference = Wrap(m_Radians - target.m_Radians);
    if (std::fabs(difference) <= maxStep) {
        m_Radians = target.m_Radians;
    } else if (difference < 0.0f) {
        m_Radians = Wrap(m_Radians + maxStep);
    } else {
        m_Radians = Wrap(m_Radians - maxStep);
    }
}

} // namespace ZUtil
