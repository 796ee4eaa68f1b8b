#pragma once

#include "shell/movie/Movie.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace App {

class GLView;

// The game thread's side of a movie taking the screen: opens the movie asked
// for, shows its frame for the time since it began, and lets it go once it
// has played out, was skipped or could not be played.
class MoviePlayback {
public:
    // How movies are opened. Without one every movie is reported unplayable
    // and ends at once.
    void SetFactory(MovieFactory factory) { m_Factory = std::move(factory); }

    // Any thread: the playing movie ends at its next frame.
    void Skip() { m_Skip = true; }
    // Any thread: forgets a skip asked for before the next movie.
    void ClearSkip() { m_Skip = false; }

    // Game thread, view locked: opens newPath when it is not empty, then
    // shows the playing movie's frame at `now` (microseconds on the frame
    // clock). True when a movie frame was drawn; ended is set when the movie
    // has played out, was skipped or could not be played.
    bool Show(GLView& view, std::string const& newPath, std::int64_t now, bool& ended);
    // Game thread: stops and frees the movie playing, if any.
    void Stop() { m_Movie.reset(); }

private:
    MovieFactory m_Factory;
    std::atomic<bool> m_Skip{false};
    // Game thread only.
    std::unique_ptr<Movie> m_Movie;
    std::int64_t m_Start = 0;
};

} // namespace App
