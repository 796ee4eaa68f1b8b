#pragma once

#include "shell/movie/Movie.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/MovieScreen.h"
#include "shell/movie/MovieSound.h"

#include <memory>
#include <string>

namespace App {

// The movie player of the shell: a decoder decodes, the GL view shows the
// pictures, OpenAL plays the sound.
class MoviePlayer final : public Movie {
public:
    explicit MoviePlayer(std::unique_ptr<IMovieDecoder> decoder);

    bool Show(double seconds, int width, int height) override;

    // The factory the shell installs: each movie decoded by the program
    // rux-movie, pictures no larger than the framebuffer; with a stepped
    // clock (headless) every frame waits for the decoder's answer, so a run
    // shows the same pictures every time.
    static MovieFactory Factory(bool steppedClock);

private:
    std::unique_ptr<IMovieDecoder> m_Decoder;
    MovieScreen m_Screen;
    std::unique_ptr<MovieSound> m_Sound;
};

} // namespace App
