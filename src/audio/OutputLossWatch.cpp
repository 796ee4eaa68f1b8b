#include "audio/OutputLossWatch.h"

#include "audio/OpenALObjects.h"
#include "services/MainThreadQueue.h"
#include "util/Log.h"

namespace App {

namespace {

OutputLossWatch::Reading SharedOutputReading()
{
    return {ZAudio::SharedOutputConnected(), ZAudio::SharedOutputClock()};
}

} // namespace

OutputLossWatch::OutputLossWatch(MainThreadQueue& mainThread, Probe probe)
    : m_MainThread(mainThread)
    , m_Probe(probe ? std::move(probe) : Probe(&SharedOutputReading))
{
    LookAgainLater();
}

OutputLossWatch::~OutputLossWatch() { m_MainThread.CancelDelayed(this); }

void OutputLossWatch::LookAgainLater()
{
    m_MainThread.PostAfter(Period, this, [this] { Look(); });
}

void OutputLossWatch::Look()
{
    Reading const now = m_Probe();
    if (now.connected && !StoodStill(now.clock)) {
        LookAgainLater();
        return;
    }
    ZUtil::Log("Audio device lost: sound is off.");
}

bool OutputLossWatch::StoodStill(std::optional<std::int64_t> clock)
{
    if (!clock) {
        // No output now, or one without a clock: a later one starts anew.
        m_LastClock.reset();
        m_ClockMoved = false;
        m_StalledLooks = 0;
        return false;
    }
    if (clock != m_LastClock) {
        // A device that has not played yet is not one that stopped.
        m_ClockMoved = m_ClockMoved || m_LastClock.has_value();
        m_LastClock = clock;
        m_StalledLooks = 0;
        return false;
    }
    return m_ClockMoved && ++m_StalledLooks >= StalledLooksForLoss;
}

} // namespace App
