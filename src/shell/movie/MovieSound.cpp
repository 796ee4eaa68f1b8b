/*
 * Streams decoded samples through a small ring of OpenAL buffers. Each Feed takes back the buffers
 * already played, refills them from the decoder, queues them and starts the source if it is not
 * playing. m_Buffers owns the buffers, while m_Free lists the names of those not queued. A null
 * m_Source marks a movie without output.
 */
#include "shell/movie/MovieSound.h"

#include "shell/movie/library/MovieDecoding.h"

#include <exception>

namespace App {

namespace {

// Together at most 0.6 seconds are queued, so a longer gap between two Feeds lets the sound run
// dry.
constexpr int BufferCount = 6;
constexpr int BuffersPerSecond = 10; // a tenth of a second each

} // namespace

MovieSound::MovieSound(int sampleRate, int channels) : m_SampleRate(sampleRate), m_Channels(channels)
{
    try {
        m_Context = ZAudio::SharedOutputContext();
        ZAudio::ScopedThreadContext bind(*m_Context);
        m_Source = std::make_unique<ZAudio::OpenALSource>();
        ZAudio::IgnoreListener(m_Source->Get());
        for (int i = 0; i < BufferCount; ++i) {
            m_Buffers.push_back(std::make_unique<ZAudio::OpenALBuffer>());
            m_Free.push_back(m_Buffers.back()->Get());
        }
    } catch (std::exception const&) {
        // No output: the movie plays without its sound.
        m_Buffers.clear();
        m_Source.reset();
        m_Context.reset();
        m_Free.clear();
    }
}

MovieSound::~MovieSound()
{
    if (!m_Context) {
        return;
    }
    ZAudio::ScopedThreadContext bind(*m_Context);
    if (m_Source) {
        // OpenAL refuses to delete a queued buffer, and to change AL_BUFFER on a playing source:
        // so stop, detach the queue, then delete, all with the context still bound.
        alSourceStop(m_Source->Get());
        alSourcei(m_Source->Get(), AL_BUFFER, 0);
    }
    m_Source.reset();
    m_Buffers.clear();
}

void MovieSound::Feed(IMovieDecoder& decoder)
{
    // The largest size_t asks for everything there is.
    if (!m_Source) {
        // Nothing hears it, but it is still taken so it does not pile up.
        decoder.TakeSound(static_cast<std::size_t>(-1));
        return;
    }
    ZAudio::ScopedThreadContext bind(*m_Context);
    ALuint const source = m_Source->Get();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        m_Free.push_back(buffer);
    }
    // Samples over all channels: 44100 Hz stereo gives 4410 * 2 = 8820. Dividing before
    // multiplying keeps the chunk a whole number of frames.
    auto const chunk = static_cast<std::size_t>(m_SampleRate / BuffersPerSecond * m_Channels);
    ALenum const format = m_Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    while (!m_Free.empty()) {
        std::vector<std::int16_t> const pcm = decoder.TakeSound(chunk);
        if (pcm.empty()) {
            break;
        }
        ALuint buffer = m_Free.back();
        // OpenAL copies the samples, so pcm may go at the end of each round.
        alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                     m_SampleRate);
        alSourceQueueBuffers(source, 1, &buffer);
        m_Free.pop_back();
    }
    ALint state = 0;
    ALint queued = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    // True at the first sound and after the queue ran dry, when OpenAL stops the source by itself
    // and new buffers alone would not restart it.
    if (state != AL_PLAYING && queued > 0) {
        alSourcePlay(source);
    }
}

} // namespace App
