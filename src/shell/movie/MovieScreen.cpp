/*
 * Keeps the latest movie picture in one GL texture and paints it over the whole framebuffer.
 * Upload copies the pixels and records the sizes of picture and texture; Draw turns those sizes
 * into a rectangle and texture coordinates, and can run many times for one upload. Draw changes GL
 * state under a SavedState, whose destructor puts it back on each way out, while Upload puts the
 * texture binding back itself.
 */
#include "shell/movie/MovieScreen.h"

#include "engine/renderer/Ortho.h"
#include "shell/movie/library/MovieDecoding.h"

#include <algorithm>
#include <array>

namespace App {

namespace {

// Doubles from 1 until the value is reached: 640 gives 1024, 512 stays 512, and zero or less gives
// 1.
int PowerOfTwoAtLeast(int value)
{
    int size = 1;
    while (size < value) {
        size *= 2;
    }
    return size;
}

// The GL state a movie picture changes, put back when it goes.
class SavedState {
public:
    SavedState()
    {
        glGetIntegerv(GL_VIEWPORT, m_Viewport.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_Clear.data());
        glGetFloatv(GL_CURRENT_COLOR, m_Colour.data());
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_ActiveTexture);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &m_ClientActiveTexture);
        // The two active units are read before this switch, the binding and the enables after it:
        // those belong to a texture unit, and the movie is drawn with unit 0.
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture);
        for (std::size_t i = 0; i < Capabilities.size(); ++i) {
            m_Enabled[i] = glIsEnabled(Capabilities[i]);
        }
        // Pushing leaves a copy on top of each stack, so Draw may overwrite it and one pop brings
        // the game's matrix back.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~SavedState()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        for (std::size_t i = 0; i < Capabilities.size(); ++i) {
            // Client arrays have enable calls of their own; glEnable does not take them.
            bool const client = i >= FirstClientState;
            if (m_Enabled[i]) {
                client ? glEnableClientState(Capabilities[i]) : glEnable(Capabilities[i]);
            } else {
                client ? glDisableClientState(Capabilities[i]) : glDisable(Capabilities[i]);
            }
        }
        // Still on unit 0, where the binding was read; switching units first would bind the game's
        // texture to the wrong one.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_Texture));
        glActiveTexture(static_cast<GLenum>(m_ActiveTexture));
        glClientActiveTexture(static_cast<GLenum>(m_ClientActiveTexture));
        glColor4f(m_Colour[0], m_Colour[1], m_Colour[2], m_Colour[3]);
        glClearColor(m_Clear[0], m_Clear[1], m_Clear[2], m_Clear[3]);
        glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    }
    // A copy would pop the matrix stacks a second time.
    SavedState(SavedState const&) = delete;
    SavedState& operator=(SavedState const&) = delete;

private:
    // Index of the first client array in Capabilities: the six entries before it go through
    // glEnable. Keep both in step when adding one.
    static constexpr std::size_t FirstClientState = 6;
    static constexpr std::array<GLenum, 9> Capabilities = {
        GL_TEXTURE_2D,   GL_BLEND,           GL_DEPTH_TEST,         GL_SCISSOR_TEST,  GL_ALPHA_TEST,
        GL_LIGHTING,     GL_VERTEX_ARRAY,    GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};
    std::array<GLint, 4> m_Viewport{};
    std::array<GLfloat, 4> m_Clear{};
    std::array<GLfloat, 4> m_Colour{};
    GLint m_ActiveTexture = GL_TEXTURE0;
    GLint m_ClientActiveTexture = GL_TEXTURE0;
    GLint m_Texture = 0;
    std::array<bool, Capabilities.size()> m_Enabled{};
};

} // namespace

MovieScreen::~MovieScreen()
{
    if (m_Texture != 0) {
        glDeleteTextures(1, &m_Texture);
    }
}

void MovieScreen::Upload(MoviePicture const& picture)
{
    // A decoder with no picture yet leaves the last uploaded one in place.
    if (picture.rgba.empty()) {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (m_Texture == 0) {
        glGenTextures(1, &m_Texture);
    }
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    // OpenGL ES 1.1 wants power-of-two sizes: the picture fills a corner.
    int const width = PowerOfTwoAtLeast(picture.width);
    int const height = PowerOfTwoAtLeast(picture.height);
    // The texture's sizes start at 0, so the first upload always allocates; later ones reuse the
    // storage while the rounded size stays the same.
    if (width != m_TextureWidth || height != m_TextureHeight) {
        // Only level 0 is filled, and GL's default minifying filter expects mipmaps: without this
        // the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Draw needs these beside the texture's sizes: a 640x360 picture covers only part of a
    // 1024x512 texture.
    m_PictureWidth = picture.width;
    m_PictureHeight = picture.height;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void MovieScreen::Draw(int width, int height) const
{
    // Declared before anything is changed, so the early return below restores the state too.
    SavedState const saved;
    glViewport(0, 0, width, height);
    // A scissor box left on by the game would confine the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Checked after the clear, so the screen is black even without a picture; it also keeps zero
    // out of the divisions below.
    if (m_Texture == 0 || width <= 0 || height <= 0 || m_PictureWidth <= 0 || m_PictureHeight <= 0) {
        return;
    }
    // Scaled to fit, centred: bars above and below or at the sides.
    float const scale = std::min(static_cast<float>(width) / static_cast<float>(m_PictureWidth),
                                 static_cast<float>(height) / static_cast<float>(m_PictureHeight));
    // A 640x360 picture on 1024x768 pixels has the scale min(1.6, 2.13) = 1.6, so it is drawn
    // 1024x576 with y0 = 96, a bar above and one below.
    float const w = static_cast<float>(m_PictureWidth) * scale;
    float const h = static_cast<float>(m_PictureHeight) * scale;
    float const x0 = (static_cast<float>(width) - w) * 0.5f;
    float const y0 = (static_cast<float>(height) - h) * 0.5f;
    // Half a texel in from the picture's edges, so filtering never reaches
    // the unused part of the texture.
    float const u0 = 0.5f / static_cast<float>(m_TextureWidth);
    float const v0 = 0.5f / static_cast<float>(m_TextureHeight);
    // For 640 pixels in a texture 1024 wide this is 639.5 / 1024, the centre of the last column.
    float const u1 = (static_cast<float>(m_PictureWidth) - 0.5f) / static_cast<float>(m_TextureWidth);
    float const v1 = (static_cast<float>(m_PictureHeight) - 0.5f) / static_cast<float>(m_TextureHeight);
    // The picture's first row is its top.
    GLfloat const corners[] = {x0, y0, x0 + w, y0, x0, y0 + h, x0 + w, y0 + h};
    // In the order of the corners above: the two at y0 take v1, the picture's last row, and the
    // two at y0 + h take v0, its first.
    GLfloat const texture[] = {u0, v1, u1, v1, u0, v0, u1, v0};

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the viewport, which is what the corners are measured in.
    ZRenderer::MultiplyByOrtho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    // GL's default texture environment multiplies the picture by the current colour, so anything
    // but white would tint it.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL reads client arrays while drawing, so both arrays must live until glDrawArrays returns.
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace App
