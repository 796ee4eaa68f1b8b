#include "audio/OpenALSoundManager.h"

#include "audio/SoundFile.h"

namespace ZAudio {

namespace {

// Sources lie in the plane z = 0 and the listener stands this far in front
// of it: a sound within about 200 units of the listener's x and y plays at
// full gain, and the distance factor never falls below 520 / 1000.
constexpr float ListenerDistance = 480.0f;
constexpr float ReferenceDistance = 520.0f;
constexpr float MaxDistance = 1000.0f;

} // namespace

OpenALSoundManager::OpenALSoundManager()
    : m_Context(SharedOutputContext())
{
    m_Context->MakeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    m_Voices.reserve(VoiceCount);
    for (std::size_t i = 0; i < VoiceCount; ++i) {
        m_Voices.push_back(std::make_shared<OpenALSource>());
    }
}

OpenALSoundManager::~OpenALSoundManager()
{
    // The session may have cleared the current context; voices and buffers
    // can only be deleted with it current.
    m_Context->MakeCurrent();
    m_Voices.clear();
    m_Samples.clear();
}

bool OpenALSoundManager::HasSample(std::string const& name) const
{
    return m_Samples.contains(name);
}

void OpenALSoundManager::LoadSample(std::string const& name, std::string const& path)
{
    DecodedSound const sound = DecodeSoundSample(path, MaxSoundSampleBytes, m_CutShort);
    m_Context->MakeCurrent();
    auto buffer = std::make_shared<OpenALBuffer>();
    ALenum const format = sound.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer->Get(), format, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t)), sound.sampleRate);
    auto const previous = m_Samples.find(name);
    if (previous != m_Samples.end()) {
        ReleaseFromVoices(previous->second->Get());
    }
    m_Samples[name] = std::move(buffer);
}

void OpenALSoundManager::Play(std::string const& name, b2Vec2 const& position, float pitch, float gain)
{
    auto const sample = m_Samples.find(name);
    if (sample == m_Samples.end()) {
        return;
    }
    m_Context->MakeCurrent();
    OpenALSource* const voice = FindFreeVoice();
    if (voice == nullptr || m_Volume <= 0.0f) {
        return;
    }
    ALuint const source = voice->Get();
    float const volumeGain = m_Volume * m_Volume * m_Volume * m_Volume * gain;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alSourcef(source, AL_PITCH, pitch);
    alSourcef(source, AL_GAIN, volumeGain);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, ReferenceDistance);
    alSourcef(source, AL_MAX_DISTANCE, MaxDistance);
    alSource3f(source, AL_POSITION, position.x, position.y, 0.0f);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->second->Get()));
    alSourceRewind(source);
    alSourcePlay(source);
}

void OpenALSoundManager::SetListenerPosition(b2Vec2 const& position)
{
    m_Context->MakeCurrent();
    alListener3f(AL_POSITION, position.x, position.y, ListenerDistance);
}

void OpenALSoundManager::SetVolume(float volume)
{
    m_Volume = volume;
}

float OpenALSoundManager::GetVolume() const
{
    return m_Volume;
}

ALuint OpenALSoundManager::GetVoice(std::size_t index) const
{
    return m_Voices.at(index)->Get();
}

void OpenALSoundManager::ReleaseFromVoices(ALuint buffer) const
{
    // OpenAL refuses to delete a buffer that a voice still holds, which would
    // leak the replaced sample; stop those voices first.
    for (auto const& voice : m_Voices) {
        ALint attached = 0;
        alGetSourcei(voice->Get(), AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == buffer) {
            alSourceStop(voice->Get());
            alSourcei(voice->Get(), AL_BUFFER, 0);
        }
    }
}

OpenALSource* OpenALSoundManager::FindFreeVoice() const
{
    // Playing and paused voices are busy; initial and stopped ones are free.
    for (auto const& voice : m_Voices) {
        ALint state = AL_INITIAL;
        alGetSourcei(voice->Get(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED) {
            return voice.get();
        }
    }
    return nullptr;
}

std::unique_ptr<ISoundManager> CreateSoundManager()
{
    return std::make_unique<OpenALSoundManager>();
}

} // namespace ZAudio
