#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace App {

// A movie that cannot be played: missing, not a movie, or without a picture
// this build can decode. The message says which file and why.
class MovieError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One decoded picture: RGBA, the top row first.
struct MoviePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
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
    // The picture showing; empty before the first AdvanceTo.
    virtual MoviePicture const& GetPicture() const = 0;
    // True once the last picture and the sound have played out by `seconds`,
    // and at the latest once the movie's length has passed.
    virtual bool HasEnded(double seconds) const = 0;

    virtual bool HasSound() const = 0;
    // The sound's form, fixed when the movie opens: all of it comes out at
    // this rate and with this many channels, whatever its frames say.
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    // Takes up to maxSamples interleaved samples of the sound decoded so far.
    virtual std::vector<std::int16_t> TakeSound(std::size_t maxSamples) = 0;
    // What the movie gave up on since the last call (sound it plays
    // without, pictures cut short), a line each naming the movie.
    virtual std::vector<std::string> TakeNotices() = 0;
};

// Opens a movie file with the movie library, which holds the decoder and
// FFmpeg: it is loaded for the first movie open and unloaded with the last,
// since FFmpeg's libraries take about 17 MB that a level does not need.
// Throws MovieError when the file cannot be played or the library not loaded.
std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::string const& path);

} // namespace App
