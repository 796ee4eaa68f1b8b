#include "audio/OutputLossWatch.h"

#include "audio/OpenALObjects.h"
#include "services/MainThreadQueue.h"
#include "util/Log.h"

namespace App {

OutputLossWatch::OutputLossWatch(MainThreadQueue& mainThread, ConnectionProbe probe)
    : m_MainThread(mainThread)
    , m_Probe(probe ? std::move(probe) : ConnectionProbe(&ZAudio::SharedOutputConnected))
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
    if (m_Probe()) {
        LookAgainLater();
        return;
    }
    ZUtil::Log("Audio device lost: sound is off.");
}

} // namespace App
