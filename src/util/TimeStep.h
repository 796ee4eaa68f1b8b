#pragma once

namespace ZUtil {

// One frame's timing: the measured frame time and the fixed sub-steps that
// simulate it. Inverses are 0 rather than infinite when their value is not
// positive, so a paused frame (no steps) can be divided by safely.
class TimeStep {
public:
    TimeStep() : TimeStep(0, 0.0f, 0.0f) {}
    TimeStep(int stepCount, float realDelta, float stepDelta);

    float GetRealDelta() const { return m_RealDelta; }
    float GetInverseRealDelta() const { return m_InverseRealDelta; }
    float GetDelta() const { return m_Delta; }
    float GetInverseDelta() const { return m_InverseDelta; }
    int GetStepCount() const { return m_StepCount; }
    float GetStepDelta() const { return m_StepDelta; }
    float GetInverseStepDelta() const { return m_InverseStepDelta; }

private:
    float m_RealDelta;
    float m_InverseRealDelta;
    float m_Delta;
    float m_InverseDelta;
    int m_StepCount;
    float m_StepDelta;
    float m_InverseStepDelta;
};

} // namespace ZUtil
