#pragma once

#include <string>

namespace App {

// Confines the movie decoder program (rux-movie), once it has mapped the
// picture memory and before it reads a byte of its movie, so that a movie
// that takes over FFmpeg reaches nothing outside the decoder: no new
// privileges, a system-call filter in every thread that lets it do only what
// decoding needs on the one thread it has (read its movie and the game's
// requests, write its answers, private memory never made executable, the
// system's clocks and its memory and load totals, exit), each call bound
// in every argument to the decoder itself, and ends it at any other call,
// saying first which (MovieMessages::Kind::CallRefused; a SIGSYS another
// process sends it is said as that instead, Kind::SignalFromOutside, and
// ends it too); no signal's action changes after it, and no fault is
// caught, so that a refused call always ends it; an address space bounded
// by MovieMessages::DecoderMemoryBytes past what it has mapped by then, and
// no core file. Lives in rux-movie only. Returns why it cannot be confined (the
// movie is then not played), empty once it is.
std::string ConfineMovieDecoder();

} // namespace App
