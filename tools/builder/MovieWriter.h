#pragma once

#include "builder/Canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace Builder {

// How a movie's sound is encoded: MPEG audio layer II, as the game's movies
// are; or, as other writers' movies may be, AAC or 16-bit PCM (PCM only in a
// QuickTime movie).
enum class MovieSoundCodec { Mp2, Aac, Pcm };

// A short movie to encode: its pictures, drawn one by one, and its mono
// soundtrack (samples in [-1, 1]; empty for a silent movie).
struct MovieContent {
    int width = 192;  // pixels
    int height = 128; // pixels
    int fps = 24;
    int frameCount = 48;
    // Draws picture `index` into a canvas of width x height.
    std::function<void(int index, Canvas& picture)> draw;
    std::vector<float> sound;
    int sampleRate = 22050;
    int soundBitRate = 64000; // bits a second, where the codec compresses
    MovieSoundCodec soundCodec = MovieSoundCodec::Mp2;
    // Written as a QuickTime movie (MOV) rather than an MP4 file.
    bool quickTime = false;
    // Both tracks start this long after the movie does (a multiple of a
    // picture's length), as an edit list says: an empty edit, then the track.
    double startSeconds = 0.0;
};

// Writes the movie as an MP4 file: MPEG-4 part 2 video and MPEG audio layer
// II, encoders every build of FFmpeg's libavcodec has. The output is the same
// bytes for the same content. Throws std::runtime_error naming the step that
// failed.
void WriteMovie(std::string const& path, MovieContent const& content);

} // namespace Builder
