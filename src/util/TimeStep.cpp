/*
 * Works out a frame's simulated time and the inverses once, at construction, so that the getters
 * only read.
 */
#include "util/TimeStep.h"

namespace ZUtil {

namespace {
float InverseOrZero(float value) { return value > 0.0f ? 1.0f / value : 0.0f; }
} // namespace

// m_InverseDelta reads m_Delta, so m_Delta must stay declared before it.
TimeStep::TimeStep(int stepCount, float realDelta, float stepDelta)
    : m_RealDelta(realDelta),
      m_InverseRealDelta(InverseOrZero(realDelta)),
      m_Delta(static_cast<float>(stepCount) * stepDelta),
      m_InverseDelta(InverseOrZero(m_Delta)),
      m_StepCount(stepCount),
      m_StepDelta(stepDelta),
      m_InverseStepDelta(InverseOrZero(stepDelta)) {}

} // namespace ZUtil
