#pragma once

#include <string>

namespace App {

class MovieFile;

// The work a movie's index asks of FFmpeg, looked at before FFmpeg reads it.
// A game movie has a picture track and a sound track, each with an edit list
// of an edit or two; FFmpeg's work on a track's index grows with its edits,
// and a list of thousands holds a frame for seconds. Returns why the file
// asks for far more than a game movie (its edits, or more boxes than are
// worth reading), or nothing when it does not. Reads only box headers, a
// bounded number of them.
std::string MovieLayoutFault(MovieFile const& file);

} // namespace App
