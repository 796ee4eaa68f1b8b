#pragma once

#include "audio/IMusicManager.h"
#include "audio/AudioSession.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace ZAudio {

class CutShortSounds;
class OpenALContext;
class StreamingMusicManager;
class StreamingMusicTrack;

// The music manager's agent on the main thread: it listens to the audio
// session for permission changes and passes them on while its manager lives.
class MusicManagerRequestDelegate : public App::CanPlayMusicListener {
public:
    explicit MusicManagerRequestDelegate(StreamingMusicManager* manager);

    void Initialize();
    void CanPlayMusic(bool allowed) override;
    // Later calls reach no manager.
    void CancelAll();

private:
    std::recursive_mutex m_Mutex;
    StreamingMusicManager* m_Manager;
};

// Plays one track at a time through the game's own streaming player. The
// track sounds only while the audio session allows music; the permission
// arrives on the main thread, first through the delegate's Initialize, which
// the constructor posts there.
class StreamingMusicManager : public IMusicManager {
public:
    StreamingMusicManager();
    ~StreamingMusicManager() override;
    StreamingMusicManager(StreamingMusicManager const&) = delete;
    StreamingMusicManager& operator=(StreamingMusicManager const&) = delete;

    void Stop() override;
    bool Play(std::string const& path, int loops) override;
    void SetVolume(float volume) override;

    // Main thread.
    void InitialiseOnMainThread();
    void TakePermission(bool allowed);

    std::shared_ptr<StreamingMusicTrack> GetCurrentTrack() const;

private:
    // Names a track that does not open, with why, the first time; false.
    bool Refuse(std::string const& path, std::string const& why);

    mutable std::recursive_mutex m_Mutex;
    std::shared_ptr<MusicManagerRequestDelegate> m_Delegate;
    bool m_CanPlayMusic = false;
    std::shared_ptr<OpenALContext> m_Output;
    std::shared_ptr<CutShortSounds> m_CutShort;
    std::shared_ptr<StreamingMusicTrack> m_Track;
    std::set<std::string> m_Refused; // the tracks already named as not opening
};

} // namespace ZAudio
