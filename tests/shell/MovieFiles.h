#pragma once

#include "builder/MovieWriter.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace MovieTest {

// A movie of solid pictures, picture i in colours[i % size], with a 440 Hz
// tone lasting soundSeconds (none when 0), written with the builder's writer.
inline void WriteSolidMovie(std::string const& path, std::vector<Builder::Rgba> const& colours, int frames, int fps,
                            double soundSeconds, int width = 32, int height = 16)
{
    Builder::MovieContent content;
    content.width = width;
    content.height = height;
    content.fps = fps;
    content.frameCount = frames;
    content.draw = [colours, width, height](int index, Builder::Canvas& canvas) {
        canvas.FillRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                        colours[static_cast<std::size_t>(index) % colours.size()]);
    };
    auto const samples = static_cast<std::size_t>(soundSeconds * content.sampleRate);
    for (std::size_t i = 0; i < samples; ++i) {
        content.sound.push_back(0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) /
                                                                content.sampleRate)));
    }
    Builder::WriteMovie(path, content);
}

inline Builder::Rgba const Red{255, 0, 0, 255};
inline Builder::Rgba const Green{0, 255, 0, 255};
inline Builder::Rgba const Blue{0, 0, 255, 255};
inline Builder::Rgba const Magenta{255, 0, 255, 255};

// Near enough for a lossy codec.
inline bool Near(int a, int b) { return std::abs(a - b) <= 40; }

} // namespace MovieTest
