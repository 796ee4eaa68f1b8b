// The movie library's one entry point, looked up by name when it is loaded.
#include "shell/movie/library/MovieDecoder.h"

extern "C" __attribute__((visibility("default"))) App::IMovieDecoder* rux_open_movie_decoder(char const* path)
{
    return new App::MovieDecoder(path);
}
