#pragma once

#include "builder/Canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace Builder {

// A short movie to encode: its pictures, drawn one by one, and its mono
// soundtrack (samples in [-1, 1]; empty for a silent movie).
struct MovieContent {
    int width = 192;  // pixels, even
    int height = 128; // pixels, even
    int fps = 24;
    int frameCount = 48;
    // Draws picture `index` into a canvas of width x height.
    std::function<void(int index, Canvas& picture)> draw;
    std::vector<float> sound;
    int sampleRate = 22050;
};

// Writes the movie as an MP4 file: MPEG-4 part 2 video and MPEG audio layer
// II, encoders every build of FFmpeg's libavcodec has. The output is the same
// bytes for the same content. Throws std::runtime_error naming the step that
// failed.
void WriteMovie(std::string const& path, MovieContent const& content);

} // namespace Builder
