#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"

#include <cstdint>
#include <vector>

namespace App {

// Turns decoded pictures into the tightly packed RGBA the movie screen
// uploads. libswscale writes whole blocks of pixels, past the end of a row
// whose width is no multiple of its block, so it converts into a frame of
// FFmpeg's own, rows aligned and the whole padded; the rows are copied out
// from there. Lives in the movie decoder.
class MoviePictureConverter {
public:
    MoviePictureConverter();

    // Puts the picture into `into` at its own size, its pixels held here
    // until the next picture; false, `into` left as it was, when it cannot
    // be converted.
    bool Convert(AVFrame const& picture, MoviePicture& into);
    // Puts the picture, scaled to width x height, into the width x height x 4
    // bytes at `into`; false when it cannot be converted.
    bool ConvertInto(AVFrame const& picture, int width, int height, std::uint8_t* into);

private:
    // Converts into the conversion frame at width x height.
    bool Scale(AVFrame const& picture, int width, int height);
    // The conversion frame, made anew for a picture of another size.
    bool FitFrame(int width, int height);

    MovieCodec::ScalerPtr m_Scaler;
    MovieCodec::FramePtr m_Rgba;
    std::vector<std::uint8_t> m_Pixels;
};

} // namespace App
