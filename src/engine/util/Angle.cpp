/*
 * Holds an angle in radians, kept between -Pi and Pi, and converts it from degrees and to and from
 * direction vectors. The setters here all end in Wrap, so RotateTowards can subtract two stored
 * angles and turn the shorter way round.
 */
#include "engine/util/Angle.h"

#include <cmath>

namespace ZUtil {

// Steps by whole turns, so 4.0 becomes about -2.28, while -Pi and Pi themselves stay as they are.
float Angle::Wrap(float radians)
{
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
    // Wrapping the difference picks the short way: from 3.0 towards -3.0 it is 6.0, wrapped to
    // about -0.28, so the angle grows across Pi.
    float const difference = Wrap(m_Radians - target.m_Radians);
    // Within one step the target is taken exactly, which keeps the angle from swinging about it.
    if (std::fabs(difference) <= maxStep) {
        m_Radians = target.m_Radians;
    } else if (difference < 0.0f) {
        m_Radians = Wrap(m_Radians + maxStep);
    } else {
        m_Radians = Wrap(m_Radians - maxStep);
    }
}

} // namespace ZUtil
