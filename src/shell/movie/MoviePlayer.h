#pragma once

#include "shell/movie/Movie.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/MovieScreen.h"
#include "shell/movie/MovieSound.h"

#include <memory>
#include <string>

namespace App {

// The movie player of the shell: the movie library decodes, the GL view
// shows the pictures, OpenAL plays the sound.
class MoviePlayer final : public Movie {
public:
    // Opens the file; throws MovieError when it cannot be played.
    explicit MoviePlayer(std::string const& path);

    bool Show(double seconds, int width, int height) override;

    // The factory the shell installs.
    static std::unique_ptr<Movie> Open(std::string const& path);

private:
    std::unique_ptr<IMovieDecoder> m_Decoder;
    MovieScreen m_Screen;
    std::unique_ptr<MovieSound> m_Sound;
};

} // namespace App
