#pragma once

#include <atomic>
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
// music and tells one listener of every change. Music is allowed from start-up
// unless it is switched off; entering the background or an interruption
// withdraws it and leaves no OpenAL context current. Main thread only, apart
// from Get and GetMainThread.
class AudioSession {
public:
    // Becomes the process's session until it is destroyed.
    AudioSession(MainThreadQueue& mainThread, bool musicSwitchedOff);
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

private:
    void DetectCanPlayMusic();
    void WithdrawMusic();
    void SetCanPlay(bool allowed);

    MainThreadQueue& m_MainThread;
    bool const m_MusicSwitchedOff;
    bool m_CanPlayMusic = false;
    std::weak_ptr<CanPlayMusicListener> m_Listener;

    static std::atomic<AudioSession*> s_Current;
};

} // namespace App
