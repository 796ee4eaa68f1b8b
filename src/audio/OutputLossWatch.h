#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace App {

class MainThreadQueue;

// Looks at the sound output every Period on the main-thread queue and says
// once, as the line at start says that no device opened, when it is lost
// mid-game (its sound server ended, its card was unplugged): sound is off
// from then on and the game plays on silently, looking no more.
//
// Lost is what the device says (ALC_CONNECTED), or an output that no longer
// takes sound: its clock, which had moved, has stood still for a whole
// second of looks, as some backends (OpenAL Soft's PipeWire one) play on
// into a server that has gone without saying so. Silence counts as sound
// taken, so a quiet or paused game never counts; OpenAL's null output takes
// sound as the wall clock goes. The stillness must last StalledLooksForLoss
// looks a period apart, so a game stopped and resumed meanwhile (its mixer
// with it) does not count.
class OutputLossWatch {
public:
    static constexpr std::chrono::milliseconds Period{250};
    static constexpr int StalledLooksForLoss = 4;

    // What a look at the output finds.
    struct Reading {
        bool connected = true;
        // How much it has played, in nanoseconds; none where it is not told.
        std::optional<std::int64_t> clock;
    };
    using Probe = std::function<Reading()>;

    // Without a probe, the output that sounds, music and movies share
    // (ZAudio::SharedOutputConnected, ZAudio::SharedOutputClock).
    explicit OutputLossWatch(MainThreadQueue& mainThread, Probe probe = {});
    ~OutputLossWatch();
    OutputLossWatch(OutputLossWatch const&) = delete;
    OutputLossWatch& operator=(OutputLossWatch const&) = delete;

private:
    void LookAgainLater();
    void Look();
    // Whether the clock read now makes the output lost.
    bool StoodStill(std::optional<std::int64_t> clock);

    MainThreadQueue& m_MainThread;
    Probe const m_Probe;
    std::optional<std::int64_t> m_LastClock;
    bool m_ClockMoved = false;
    int m_StalledLooks = 0;
};

} // namespace App
