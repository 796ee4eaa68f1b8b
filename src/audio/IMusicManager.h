#pragma once

#include <memory>
#include <string>

namespace ZAudio {

// Plays one music track at a time, sounding only while the platform allows
// the game to play its own music.
class IMusicManager {
public:
    virtual ~IMusicManager() = default;

    virtual void Stop() = 0;
    // loops: 0 plays once, n plays n + 1 times, a negative count loops until
    // stopped. False when the track does not open or the player refuses it.
    virtual bool Play(std::string const& path, int loops) = 0;
    virtual void SetVolume(float volume) = 0;
};

// The platform's music manager; the engine creates one, on the game thread.
std::unique_ptr<IMusicManager> CreateMusicManager();

} // namespace ZAudio
