#pragma once

namespace ZEngine {

// One acceleration sample along the device axes.
struct AccelerationEvent {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Holds the newest acceleration sample handed over by the shell.
class AccelerometerFilter {
public:
    void AddSample(AccelerationEvent const& sample) { m_Latest = sample; }
    AccelerationEvent GetLatest() const { return m_Latest; }

private:
    AccelerationEvent m_Latest;
};

} // namespace ZEngine
