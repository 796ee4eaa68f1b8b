#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"

#include <cstdint>
#include <vector>

namespace App {

// Turns decoded pictures into the tightly packed RGBA the movie screen
// uploads, scaled down to the size they are shown at in the same pass: a
// picture is read once, however large, and nothing of its full size is
// made beside the decoder's own. libswscale writes whole blocks of pixels,
// past the end of a row whose width is no multiple of its block, so it
// converts into a frame of FFmpeg's own, rows aligned and the whole padded;
// the rows are copied out from there. Lives in the movie decoder.
class MoviePictureConverter {
public:
    // Pictures larger than maxWidth x maxHeight come out scaled down to fit,
    // keeping their shape; none is scaled up.
    MoviePictureConverter(int maxWidth, int maxHeight);

    // Puts the picture into `into`, its pixels held here until the next
    // picture; false, `into` left as it was, when it cannot be converted.
    bool Convert(AVFrame const& picture, MoviePicture& into);

private:
    // The conversion frame, made anew for a picture of another size.
    bool FitFrame(int width, int height);

    int m_MaxWidth;
    int m_MaxHeight;
    MovieCodec::ScalerPtr m_Scaler;
    MovieCodec::FramePtr m_Rgba;
    std::vector<std::uint8_t> m_Pixels;
};

} // namespace App
