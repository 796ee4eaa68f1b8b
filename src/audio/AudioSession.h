#pragma once

#include "audio/OutputLossWatch.h"

#include <atomic>
#include <functional>
#include <memory>

namespace App {

class MainThreadQueue;

// Told on the main thread whenever the music permission changes value.
class CanPlayMusicListener {
public:
    virtual ~CanPlayMusicListener() = default;
    virtual void CanPlayMusic(bool allowed) = 0;
};

// The application's audio session: decides whether the game may play its own
// music and tells one listener of every change. Music is allowed while it is
// not switched off and an audio output can be opened; a failed decision on
// activation is tried again after 1 to 5 seconds on the main-thread queue.
// Entering the background or an interruption withdraws it and leaves no
// OpenAL context current. While it lives, a sound output lost mid-game is
// said once (OutputLossWatch). Main thread only, apart from Get and
// GetMainThread.
class AudioSession {
public:
    // True when the music has an output to play through now.
    using OutputProbe = std::function<bool()>;

    // Becomes the process's session until it is destroyed. Without a probe,
    // whether OpenAL has a default output (its null device when there is no
    // card: music then plays silently, as sound effects do).
    AudioSession(MainThreadQueue& mainThread, bool musicSwitchedOff, OutputProbe probe = {});
    ~AudioSession();
    AudioSession(AudioSession const&) = delete;
    AudioSession& operator=(AudioSession const&) = delete;

    // The session of the running application, or null.
    static AudioSession* Get();
    MainThreadQueue& GetMainThread() const { return m_MainThread; }

    bool CanPlayMusic() const { return m_CanPlayMusic; }
    // Replaces the listener without telling it the current value. The session
    // does not keep it alive: a listener that has gone is not told.
    void SetCanPlayMusicListener(std::weak_ptr<CanPlayMusicListener> listener);

    // The application became active: decide again.
    void ActivateMusic();
    // The application went to the background.
    void DeactivateMusic();
    // An interruption (a call, an alarm) began or ended.
    void AudioInterrupted(bool began);

    // The decision itself; also what the delayed retries run.
    void DetectCanPlayMusic();

private:
    void CancelRetries();
    void WithdrawMusic();
    void SetCanPlay(bool allowed);

    MainThreadQueue& m_MainThread;
    bool const m_MusicSwitchedOff;
    OutputProbe const m_Probe;
    bool m_CanPlayMusic = false;
    std::weak_ptr<CanPlayMusicListener> m_Listener;
    OutputLossWatch m_OutputLossWatch;

    static std::atomic<AudioSession*> s_Current;
};

} // namespace App
