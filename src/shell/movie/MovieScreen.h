#pragma once

#include <GLES/gl.h>

namespace App {

struct MoviePicture;

// Draws a movie's pictures full screen through the GL view's context:
// scaled to fit, centred, black bars where the shapes differ. It leaves the
// GL state as it found it, so the game's renderer, which remembers what it
// set, draws on correctly after the movie. Game thread, context current.
class MovieScreen {
public:
    MovieScreen() = default;
    ~MovieScreen();
    MovieScreen(MovieScreen const&) = delete;
    MovieScreen& operator=(MovieScreen const&) = delete;

    void Upload(MoviePicture const& picture);
    // Clears the framebuffer of width x height pixels to black and draws the
    // last picture uploaded, if any.
    void Draw(int width, int height) const;

private:
    GLuint m_Texture = 0;
    int m_TextureWidth = 0;  // a power of two, at least the picture's
    int m_TextureHeight = 0;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
};

} // namespace App
