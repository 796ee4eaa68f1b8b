#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"

#include <cstdint>
#include <string>

namespace App {

// FFmpeg's own bound on a picture's area (a codec's max_pixels), so that no
// frame larger than the game shows is ever allocated.
constexpr std::int64_t MaxPicturePixels = std::int64_t{MaxPictureSide} * MaxPictureSide;

bool IsShowablePictureSize(int width, int height);

// The size a picture is shown at: its own, or scaled down to fit within
// maxWidth x maxHeight keeping its shape (never up), at least a pixel on
// each side.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize FittedPictureSize(int width, int height, int maxWidth, int maxHeight);

// "larger than the game shows (...)", the reason given when a picture is refused.
std::string LargerThanShown();

// Throws MovieError naming the movie when its pictures are of a size the
// game does not show.
void RefuseUnshowablePictures(std::string const& path, int width, int height);

// The same for the size each picture stream's MPEG-4 header states, read
// before any picture is decoded; a stream without one passes.
void RefuseLargePictures(std::string const& path, AVFormatContext const& input);

} // namespace App
