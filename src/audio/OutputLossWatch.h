#pragma once

#include <chrono>
#include <functional>

namespace App {

class MainThreadQueue;

// Looks at the sound output every Period on the main-thread queue and says
// once, as the line at start says that no device opened, when it is lost
// mid-game (its sound server ended, its card was unplugged): sound is off
// from then on and the game plays on silently, looking no more.
class OutputLossWatch {
public:
    static constexpr std::chrono::seconds Period{1};
    // False once the output is lost.
    using ConnectionProbe = std::function<bool()>;

    // Without a probe, the output that sounds, music and movies share
    // (ZAudio::SharedOutputConnected).
    explicit OutputLossWatch(MainThreadQueue& mainThread, ConnectionProbe probe = {});
    ~OutputLossWatch();
    OutputLossWatch(OutputLossWatch const&) = delete;
    OutputLossWatch& operator=(OutputLossWatch const&) = delete;

private:
    void LookAgainLater();
    void Look();

    MainThreadQueue& m_MainThread;
    ConnectionProbe const m_Probe;
};

} // namespace App
