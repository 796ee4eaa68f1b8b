/*
 * Steers one music player from two independent flags, the game's wish to play and the platform's
 * permission. Play, Stop and SetAllowed each record a changed flag and then call Apply, which
 * turns the pair into one Play or Stop on the player. Permission starts out false, so a new track
 * stays silent until SetAllowed(true).
 */
#include "audio/StreamingMusicTrack.h"

#include "audio/StreamingMusicPlayer.h"
#include "util/Log.h"

namespace ZAudio {

StreamingMusicTrack::StreamingMusicTrack(std::shared_ptr<OpenALContext> output, std::string const& path, int loops,
                                         std::shared_ptr<CutShortSounds> cutShort)
    : m_Player(StreamingMusicPlayer::Open(std::move(output), path, loops, std::move(cutShort)))
{
}

// Defined here because deleting through the unique_ptr needs the complete player type, which the
// header only forward-declares.
StreamingMusicTrack::~StreamingMusicTrack() = default;

bool StreamingMusicTrack::IsValid() const
{
    return m_Player != nullptr;
}

bool StreamingMusicTrack::Play()
{
    if (!m_Player || m_Playing) {
        return true;
    }
    m_Playing = true;
    return Apply();
}

void StreamingMusicTrack::Stop()
{
    if (!m_Player || !m_Playing) {
        return;
    }
    m_Playing = false;
    Apply();
}

bool StreamingMusicTrack::SetAllowed(bool allowed)
{
    if (!m_Player || allowed == m_Allowed) {
        return true;
    }
    m_Allowed = allowed;
    return Apply();
}

void StreamingMusicTrack::SetVolume(float volume)
{
    if (m_Player) {
        m_Player->SetVolume(volume);
    }
}

bool StreamingMusicTrack::IsSounding() const
{
    return m_Player && m_Player->IsPlaying();
}

double StreamingMusicTrack::GetPosition() const
{
    return m_Player ? m_Player->GetPosition() : 0.0;
}

float StreamingMusicTrack::GetVolume() const
{
    return m_Player ? m_Player->GetVolume() : 0.0f;
}

bool StreamingMusicTrack::Apply()
{
    if (!m_Player) {
        return true;
    }
    // A Play without permission ends here and still reports true; a later SetAllowed(true) then
    // starts the track.
    if (!m_Allowed || !m_Playing) {
        m_Player->Stop();
        return true;
    }
    if (!m_Player->Play()) {
        ZUtil::Log("Failed to play music.");
        return false;
    }
    return true;
}

} // namespace ZAudio
