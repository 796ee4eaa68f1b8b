#pragma once

#include "game/level/AnimationInstance.h"

#include "util/MathUtil.h"

#include <cmath>
#include <memory>

namespace App {

// Starts the instance at the phase (seconds) wrapped into its length. An
// instance without length, or a phase that is not a number, keeps its time:
// there is no period to wrap into.
inline void SetWrappedPhase(std::shared_ptr<AnimationInstance> const& instance, float phase)
{
    if (instance && instance->GetEndTime() > 0.0f && std::isfinite(phase)) {
        instance->SetTime(ZUtil::PositiveModulo(phase, instance->GetEndTime()));
    }
}

// The phase of a cell on a travelling wave: equal along lines of equal
// y - x, one second for every 200 pixels across them.
inline float DiagonalWavePhase(b2Vec2 const& cellCentre)
{
    return (cellCentre.y - cellCentre.x) / 200.0f;
}

} // namespace App
