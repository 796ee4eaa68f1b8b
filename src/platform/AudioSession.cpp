#include "platform/AudioSession.h"

#include <AL/alc.h>

namespace App {

std::atomic<AudioSession*> AudioSession::s_Current{nullptr};

AudioSession::AudioSession(MainThreadQueue& mainThread, bool musicSwitchedOff)
    : m_MainThread(mainThread)
    , m_MusicSwitchedOff(musicSwitchedOff)
{
    s_Current = this;
    ActivateMusic();
}

AudioSession::~AudioSession()
{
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
}

void AudioSession::DeactivateMusic()
{
    WithdrawMusic();
}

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
    // Nothing else on this platform claims the output for itself, so the
    // game's own music is allowed unless the player switched it off.
    SetCanPlay(!m_MusicSwitchedOff);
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
