/*
 * Gives a test sound an identity through its sample rate, then finds the voices playing it by
 * asking OpenAL for the rate of each voice's buffer. Both functions must be given the same rate,
 * and that rate must belong to one sound only.
 */
#include "support/SoundVoices.h"

#include "assetwriter/SoundWriter.h"
#include "audio/OpenALSoundManager.h"

#include <AL/al.h>

namespace TestSupport {

void LoadMarkedSample(ZAudio::ISoundManager& sounds, std::string const& name, std::string const& path,
                      int sampleRate)
{
    // The last argument is the length in frames: at 8000 Hz, 8000 * 30 = 240000 frames last 30
    // seconds.
    AssetWriter::WriteSoundFile(path, AssetWriter::SoundFormat::Wav, 1, sampleRate, sampleRate * 30);
    sounds.LoadSample(name, path);
}

std::vector<b2Vec2> VoicesPlaying(ZAudio::ISoundManager const* sounds, int sampleRate)
{
    auto const* openAL = dynamic_cast<ZAudio::OpenALSoundManager const*>(sounds);
    std::vector<b2Vec2> found;
    if (openAL == nullptr) {
        return found;
    }
    for (std::size_t index = 0; index < ZAudio::OpenALSoundManager::VoiceCount; ++index) {
        ALuint const voice = openAL->GetVoice(index);
        ALint state = 0;
        ALint buffer = 0;
        alGetSourcei(voice, AL_SOURCE_STATE, &state);
        alGetSourcei(voice, AL_BUFFER, &buffer);
        // Stays 0 for a voice that is stopped or has no buffer, so such a voice cannot match a
        // positive rate.
        ALint rate = 0;
        if (state == AL_PLAYING && buffer != 0) {
            alGetBufferi(static_cast<ALuint>(buffer), AL_FREQUENCY, &rate);
        }
        if (state == AL_PLAYING && rate == sampleRate) {
            ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
            alGetSource3f(voice, AL_POSITION, &x, &y, &z);
            found.emplace_back(x, y);
        }
    }
    return found;
}

} // namespace TestSupport
