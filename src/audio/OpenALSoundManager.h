#pragma once

#include "audio/ISoundManager.h"
#include "audio/OpenALObjects.h"
#include "audio/SoundFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZAudio {

// The sound manager over OpenAL: a fixed pool of voices, samples decoded into
// buffers, an inverse-distance-clamped listener 480 units in front of the
// level's plane.
class OpenALSoundManager : public ISoundManager {
public:
    static constexpr std::size_t VoiceCount = 32;

    // Throws ZUtil::OpenALException when no device or context can be made.
    OpenALSoundManager();
    ~OpenALSoundManager() override;
    OpenALSoundManager(OpenALSoundManager const&) = delete;
    OpenALSoundManager& operator=(OpenALSoundManager const&) = delete;

    bool HasSample(std::string const& name) const override;
    void LoadSample(std::string const& name, std::string const& path) override;
    void Play(std::string const& name, b2Vec2 const& position, float pitch, float gain) override;
    void SetListenerPosition(b2Vec2 const& position) override;
    void SetVolume(float volume) override;
    float GetVolume() const override;

    // The OpenAL name of the pool's voice at index (creation order).
    ALuint GetVoice(std::size_t index) const;

private:
    OpenALSource* FindFreeVoice() const;
    void ReleaseFromVoices(ALuint buffer) const;

    std::shared_ptr<OpenALContext> m_Context;
    std::map<std::string, std::shared_ptr<OpenALBuffer>> m_Samples;
    std::shared_ptr<CutShortSounds> m_CutShort = std::make_shared<CutShortSounds>();
    std::vector<std::shared_ptr<OpenALSource>> m_Voices;
    float m_Volume = 1.0f;
};

} // namespace ZAudio
