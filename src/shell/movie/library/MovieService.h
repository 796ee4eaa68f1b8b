#pragma once

namespace App {

// The work of the program rux-movie: reads the game's requests about one
// movie (MovieMessages: the descriptors it finds open, what it is asked and
// how it answers), decodes the movie open on its descriptor with the movie
// decoder, writes the pictures into the shared memory and answers with
// them, the sound and the notices. Returns the program's exit status: 0
// once the game closes its requests (or after a movie refused), 1 after a
// fault it reported, 2 on a request that does not parse.
int ServeMovie();

} // namespace App
