#pragma once

#include "util/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace App {

// A movie that cannot be played: missing, not a movie, or without a picture
// this build can decode. The message says which file and why.
class MovieError : public ZUtil::Error {
public:
    using ZUtil::Error::Error;
};

// The largest movie picture the game takes, on either side: far more than
// any screen shows, and at most 64 MB of RGBA. Larger pictures are refused
// before FFmpeg allocates for them.
constexpr int MaxPictureSide = 4096;

// One decoded picture: RGBA, the top row first, rows tightly packed. The
// decoder holds the pixels; they stay as they are until its next AdvanceTo.
struct MoviePicture {
    int width = 0;
    int height = 0;
    std::span<std::uint8_t const> rgba;
};

// A movie file being decoded, pulled by a clock: AdvanceTo says how far the
// movie has played, and the decoder reads just enough of the file.
class IMovieDecoder {
public:
    virtual ~IMovieDecoder() = default;

    // The movie has played for `seconds`: decodes on to the picture that
    // shows then and the sound a little beyond. True when the picture
    // changed. A read or decode fault mid-file ends the movie there.
    virtual bool AdvanceTo(double seconds) = 0;
    // The picture showing; empty before the first picture.
    virtual MoviePicture const& GetPicture() const = 0;
    // True once the last picture and the sound have played out by `seconds`,
    // and at the latest once the movie's length has passed.
    virtual bool HasEnded(double seconds) const = 0;

    // The sound's form, fixed when the movie opens: all of it comes out at
    // this rate and with this many channels, whatever its frames say. A
    // decoder opened without waiting says it has no sound until it is open.
    virtual bool HasSound() const = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    // Takes up to maxSamples interleaved samples of the sound decoded so far.
    virtual std::vector<std::int16_t> TakeSound(std::size_t maxSamples) = 0;
    // What the movie gave up on since the last call (sound it plays
    // without, pictures cut short), a line each naming the movie.
    virtual std::vector<std::string> TakeNotices() = 0;
};

// How the game opens a movie.
struct MovieDecoderOptions {
    // Whether each call waits for the decoder: a headless run's stepped
    // clock does, so its pictures are the same on every run. Otherwise (a
    // window) no call waits more than a few milliseconds: the open goes on
    // while the game shows black, the movie's clock starts once it is open,
    // and each call shows what the decoder has answered by then.
    bool waits = true;
    // Pictures larger than this (the framebuffer the game draws at) are
    // scaled down to fit, keeping their shape; none is scaled up.
    int maxWidth = MaxPictureSide;
    int maxHeight = MaxPictureSide;
};

// Opens a movie file for decoding by the program rux-movie, which holds the
// decoder and FFmpeg, in a process of its own: the game never loads FFmpeg,
// and the system bounds the decoder's memory and time whatever the file
// says. Throws MovieError when the file cannot be opened (or, waiting, when
// it cannot be played); later faults end the movie with a notice.
std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::string const& path, MovieDecoderOptions const& options = {});

} // namespace App
