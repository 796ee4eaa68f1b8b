/*
 * Turns each movie description into a drawing callback plus a mono soundtrack and hands both to
 * WriteMovie. A frame depends only on the movie and its index, with no state carried over, so
 * frames can be drawn in any order. Positions scale with the frame size, with y growing upwards
 * from the bottom edge.
 */
#include "builder/SampleMovies.h"

#include "builder/Synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace Builder {

namespace {

// A movie shorter than twice this never reaches full brightness, because the two fades meet in the
// middle.
constexpr double FadeSeconds = 0.3;

Rgba FromRgb(std::array<std::uint8_t, 3> const& rgb) { return Rgba{rgb[0], rgb[1], rgb[2], 255}; }

void DrawPicture(MovieSource const& movie, int index, Canvas& canvas)
{
    auto const w = static_cast<float>(movie.width);
    auto const h = static_cast<float>(movie.height);
    double const t = static_cast<double>(index) / movie.fps;
    double const p = std::clamp(t / movie.seconds, 0.0, 1.0);
    // Fades from and to black at the two ends.
    double const light = std::clamp(std::min(t, movie.seconds - t) / FadeSeconds, 0.0, 1.0);
    auto const lit = [light](Rgba const& c) { return Rgba{0, 0, 0, 255}.Mix(c, static_cast<float>(light)); };

    // Painted back to front: the brown strip covers the lower 60% of the green, which leaves a
    // band of grass on top.
    canvas.VerticalGradient(0.0f, 0.0f, w, h, lit(FromRgb(movie.skyBottom)), lit(FromRgb(movie.skyTop)));
    canvas.FillCircle(w * 0.8f, h * 0.78f, h * 0.1f, lit(Rgba{255, 230, 90, 255}));
    float const ground = h * 0.22f;
    canvas.FillRect(0.0f, 0.0f, w, ground, lit(Rgba{70, 150, 60, 255}));
    canvas.FillRect(0.0f, 0.0f, w, ground * 0.6f, lit(Rgba{120, 80, 40, 255}));

    float const r = h * 0.09f;
    // Runs from -r to w + r, so the hero starts and ends just outside the picture.
    auto const x = static_cast<float>(-r + p * (w + 2.0f * r));
    // Each half wave of the sine is one hop: with 3 bounces the hero touches down at p = 0, 1/3,
    // 2/3 and 1.
    auto const hop = static_cast<float>(std::abs(std::sin(std::numbers::pi * movie.bounces * p)));
    float const y = ground + r + hop * h * 0.35f;
    canvas.FillCircle(x, y, r, lit(Rgba{240, 130, 40, 255}));
    canvas.FillCircle(x + r * 0.35f, y + r * 0.3f, r * 0.28f, lit(Rgba{255, 255, 255, 255}));
    canvas.FillCircle(x + r * 0.45f, y + r * 0.3f, r * 0.12f, lit(Rgba{20, 20, 20, 255}));
}

} // namespace

MovieContent DrawMovie(MovieSource const& movie)
{
    MovieContent content;
    content.width = movie.width;
    content.height = movie.height;
    content.fps = movie.fps;
    content.frameCount = std::max(1, static_cast<int>(std::lround(movie.seconds * movie.fps)));
    // Captures a copy of the movie, so the callback stays valid after the caller's reference is
    // gone.
    content.draw = [movie](int index, Canvas& canvas) { DrawPicture(movie, index, canvas); };
    content.sampleRate = SynthRate;
    if (!movie.voices.empty()) {
        content.sound = RenderSample(movie.voices);
        // Pads or cuts the sound to the movie's length: 2 seconds give 44100 samples.
        content.sound.resize(static_cast<std::size_t>(movie.seconds * SynthRate), 0.0f);
    }
    return content;
}

void WriteMovies(SampleGame const& game, std::string const& bundleDir)
{
    std::filesystem::path const out = std::filesystem::path(bundleDir) / "Media" / "Video";
    std::filesystem::create_directories(out);
    for (MovieSource const& movie : game.movies) {
        WriteMovie((out / movie.file).string(), DrawMovie(movie));
    }
}

} // namespace Builder
