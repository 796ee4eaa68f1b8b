#pragma once

#include "builder/MovieWriter.h"
#include "builder/Sample.h"

#include <string>

namespace Builder {

// The pictures and the sound of a sample movie, ready to encode: the sky
// fading in from black, the hero hopping across the ground, the fade out.
MovieContent DrawMovie(MovieSource const& movie);

// Writes every movie of the game under Media/Video/ of the bundle folder.
void WriteMovies(SampleGame const& game, std::string const& bundleDir);

} // namespace Builder
