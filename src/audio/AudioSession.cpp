#include "audio/AudioSession.h"

#include "audio/OpenALObjects.h"
#include "services/MainThreadQueue.h"
#include "util/Exceptions.h"

#include <AL/alc.h>

#include <chrono>

namespace App {

namespace {

bool DefaultOutputAvailable()
{
    static std::atomic<bool> opened{false};
    if (opened) {
        // The audio layer has chosen its backend by now; naming the default
        // device opens nothing, so an output the game already holds
        // exclusively still counts.
        ALCchar const* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
        return name != nullptr && name[0] != '\0';
    }
    try {
        ZAudio::OpenALDevice const device;
        opened = true;
        return true;
    } catch (ZUtil::OpenALException const&) {
        return false;
    }
}

} // namespace

std::atomic<AudioSession*> AudioSession::s_Current{nullptr};

AudioSession::AudioSession(MainThreadQueue& mainThread, bool musicSwitchedOff, OutputProbe probe)
    : m_MainThread(mainThread)
    , m_MusicSwitchedOff(musicSwitchedOff)
    , m_Probe(probe ? std::move(probe) : OutputProbe(&DefaultOutputAvailable))
    , m_OutputLossWatch(mainThread)
{
    s_Current = this;
    ActivateMusic();
}

AudioSession::~AudioSession()
{
    CancelRetries();
    AudioSession* self = this;
    s_Current.compare_exchange_strong(self, nullptr);
}

AudioSession* AudioSession::Get()
{
    return s_Current;
}

void AudioSession::SetCanPlayMusicListener(std::weak_ptr<CanPlayMusicListener> listener)
{
    m_Listener = std::move(listener);
}

void AudioSession::ActivateMusic()
{
    DetectCanPlayMusic();
    if (m_CanPlayMusic) {
        return;
    }
    // One set of retries at a time, however often the application activates.
    CancelRetries();
    for (int seconds = 1; seconds <= 5; ++seconds) {
        m_MainThread.PostAfter(std::chrono::seconds(seconds), this, [this] { DetectCanPlayMusic(); });
    }
}

void AudioSession::DeactivateMusic()
{
    CancelRetries();
    WithdrawMusic();
}

void AudioSession::CancelRetries() { m_MainThread.CancelDelayed(this); }

void AudioSession::AudioInterrupted(bool began)
{
    if (began) {
        WithdrawMusic();
    } else {
        DetectCanPlayMusic();
    }
}

void AudioSession::DetectCanPlayMusic()
{
    // No other application claims the output on this platform: the game's
    // music may play unless it is switched off or there is no output.
    SetCanPlay(!m_MusicSwitchedOff && m_Probe());
    if (m_CanPlayMusic) {
        CancelRetries();
    }
}

void AudioSession::WithdrawMusic()
{
    SetCanPlay(false);
    // Sound effects stop too; the sound manager makes its context current
    // again before its next use.
    alcMakeContextCurrent(nullptr);
}

void AudioSession::SetCanPlay(bool allowed)
{
    if (allowed == m_CanPlayMusic) {
        return;
    }
    m_CanPlayMusic = allowed;
    if (auto const listener = m_Listener.lock()) {
        listener->CanPlayMusic(allowed);
    }
}

} // namespace App
