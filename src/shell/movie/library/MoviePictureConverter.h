#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"

namespace App {

// Turns decoded pictures into the tightly packed RGBA the movie screen
// uploads. libswscale writes whole blocks of pixels, past the end of a row
// whose width is no multiple of its block, so it converts into a frame of
// FFmpeg's own, rows aligned and the whole padded; the rows are copied out
// from there. Lives in the movie library.
class MoviePictureConverter {
public:
    MoviePictureConverter();

    // Puts the picture into `into` at its own size; false, `into` left as it
    // was, when it cannot be converted.
    bool Convert(AVFrame const& picture, MoviePicture& into);

private:
    // The conversion frame, made anew for a picture of another size.
    bool FitFrame(int width, int height);

    MovieCodec::ScalerPtr m_Scaler;
    MovieCodec::FramePtr m_Rgba;
};

} // namespace App
