#pragma once

#include "builder/MovieWriter.h"
#include "shell/movie/library/MovieDecoder.h"
#include "shell/movie/library/MovieDecoding.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace MovieTest {

// A movie of solid pictures, picture i in colours[i % size], with a 440 Hz
// tone lasting soundSeconds (none when 0), for the builder's writer.
inline Builder::MovieContent SolidMovie(std::vector<Builder::Rgba> const& colours, int frames, int fps,
                                        double soundSeconds, int width = 32, int height = 16, int sampleRate = 22050)
{
    Builder::MovieContent content;
    content.width = width;
    content.height = height;
    content.fps = fps;
    content.frameCount = frames;
    content.sampleRate = sampleRate;
    content.draw = [colours, width, height](int index, Builder::Canvas& canvas) {
        canvas.FillRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                        colours[static_cast<std::size_t>(index) % colours.size()]);
    };
    auto const samples = static_cast<std::size_t>(soundSeconds * content.sampleRate);
    content.sound.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        content.sound[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) /
                                                               content.sampleRate));
    }
    return content;
}

// The same, written with the builder's writer.
inline void WriteSolidMovie(std::string const& path, std::vector<Builder::Rgba> const& colours, int frames, int fps,
                            double soundSeconds, int width = 32, int height = 16)
{
    Builder::WriteMovie(path, SolidMovie(colours, frames, fps, soundSeconds, width, height));
}

// The decoder in the test's own process, where what it allocates can be
// measured and no bound of the decoder program's cuts the work short.
inline std::unique_ptr<App::IMovieDecoder> OpenInThisProcess(std::string const& path)
{
    return std::make_unique<App::MovieDecoder>(path, ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

inline Builder::Rgba const Red{255, 0, 0, 255};
inline Builder::Rgba const Green{0, 255, 0, 255};
inline Builder::Rgba const Blue{0, 0, 255, 255};
inline Builder::Rgba const Magenta{255, 0, 255, 255};

// Near enough for a lossy codec.
inline bool Near(int a, int b) { return std::abs(a - b) <= 40; }

inline std::string ReadAll(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds as the decoder's notices write them ("1.02 s").
inline std::string Seconds(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The movie's length as FFmpeg states it, which the decoder ends it by; below
// 0 where FFmpeg states none. Its releases read some damaged files' lengths
// apart (7.1 and 5.1 differ where the tracks have no edit list).
inline double StatedLength(std::string const& path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), av_find_input_format("mp4"), nullptr) < 0) {
        return -1.0;
    }
    double length = -1.0;
    if (avformat_find_stream_info(input, nullptr) >= 0 && input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        length = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&input);
    return length;
}

// The decoder driven as the game drives it, a 60th of a second a step, for
// at most a minute of movie.
struct PlayedOut {
    double endedAt = -1.0; // below 0: it never ended
    std::vector<std::int16_t> sound;
    std::vector<std::string> notices;
    // The most sound ever decoded past the clock, in seconds.
    double soundAhead = 0.0;
};

inline PlayedOut PlayOut(App::IMovieDecoder& decoder)
{
    PlayedOut played;
    for (int frame = 0; frame < 3600; ++frame) {
        double const seconds = frame / 60.0;
        decoder.AdvanceTo(seconds);
        std::vector<std::int16_t> const sound = decoder.TakeSound(100000);
        played.sound.insert(played.sound.end(), sound.begin(), sound.end());
        if (decoder.HasSound()) {
            double const decoded = static_cast<double>(played.sound.size()) / decoder.GetChannels() /
                                   decoder.GetSampleRate();
            played.soundAhead = std::max(played.soundAhead, decoded - seconds);
        }
        for (std::string& notice : decoder.TakeNotices()) {
            played.notices.push_back(std::move(notice));
        }
        if (decoder.HasEnded(seconds)) {
            played.endedAt = seconds;
            break;
        }
    }
    return played;
}

} // namespace MovieTest
