#pragma once

#include <memory>
#include <string>

namespace ZAudio {

class CutShortSounds;
class OpenALContext;
class StreamingMusicPlayer;

// One music track: its player, whether the platform allows music and whether
// the game wants the track to play. It sounds only when both hold.
class StreamingMusicTrack {
public:
    StreamingMusicTrack(std::shared_ptr<OpenALContext> output, std::string const& path, int loops,
                        std::shared_ptr<CutShortSounds> cutShort = nullptr);
    ~StreamingMusicTrack();
    StreamingMusicTrack(StreamingMusicTrack const&) = delete;
    StreamingMusicTrack& operator=(StreamingMusicTrack const&) = delete;

    // The file opened.
    bool IsValid() const;

    // Play and SetAllowed return false when the player refused to play; the track
    // stays wanted, so a later permission change tries again.
    bool Play();
    void Stop();
    bool SetAllowed(bool allowed);
    void SetVolume(float volume);

    bool IsSounding() const;
    double GetPosition() const;
    float GetVolume() const;

private:
    bool Apply();

    std::unique_ptr<StreamingMusicPlayer> m_Player;
    bool m_Allowed = false;
    bool m_Playing = false;
};

} // namespace ZAudio
