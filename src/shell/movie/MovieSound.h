#pragma once

#include "audio/OpenALObjects.h"

#include <memory>
#include <vector>

namespace App {

class IMovieDecoder;

// A movie's sound, streamed through an OpenAL source of its own on a context
// of its own (bound per call to the calling thread), so the game's sound
// manager is not disturbed. Without an output device the movie is silent.
class MovieSound {
public:
    MovieSound(int sampleRate, int channels);
    ~MovieSound();
    MovieSound(MovieSound const&) = delete;
    MovieSound& operator=(MovieSound const&) = delete;

    // Hands the source what the decoder has decoded, as far as its buffers
    // allow, and keeps it playing.
    void Feed(IMovieDecoder& decoder);

private:
    int const m_SampleRate;
    int const m_Channels;
    std::shared_ptr<ZAudio::OpenALContext> m_Context;
    std::unique_ptr<ZAudio::OpenALSource> m_Source;
    std::vector<std::unique_ptr<ZAudio::OpenALBuffer>> m_Buffers;
    std::vector<ALuint> m_Free;
};

} // namespace App
