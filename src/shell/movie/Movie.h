#pragma once

#include <functional>
#include <memory>
#include <string>

namespace App {

// A movie on screen. While it plays the game thread shows it in place of the
// game's frames; it is made, shown and destroyed on that thread, with the
// GL view's context current.
class Movie {
public:
    virtual ~Movie() = default;

    // Shows the movie as it stands `seconds` after it began, full screen in a
    // framebuffer of width x height pixels. False once it has played out.
    virtual bool Show(double seconds, int width, int height) = 0;
};

// Opens the movie at path, to be shown in a framebuffer of width x height
// pixels; throws (MovieError) when it cannot be played.
using MovieFactory = std::function<std::unique_ptr<Movie>(std::string const& path, int width, int height)>;

} // namespace App
