#pragma once

#include <functional>
#include <string>

namespace App {

// Confines the decoder before it reads the movie; says why it cannot, or
// nothing once it is confined.
using MovieConfine = std::function<std::string()>;

// The work of the program rux-movie: maps the shared memory, confines
// itself with `confine` and says so (Kind::Confined; a decoder that cannot
// be confined says why, Kind::Refused, and stops), then reads the game's
// requests about one movie (MovieMessages: the descriptors it finds open,
// what it is asked and how it answers), decodes the movie open on its
// descriptor with the movie decoder, writes the pictures into the shared
// memory and answers with them, the sound and the notices. Returns the
// program's exit status: 0 once the game closes its requests (or after a
// movie refused), 1 after a fault it reported, 2 on a request that does
// not parse.
int ServeMovie(MovieConfine const& confine);

} // namespace App
