#pragma once

namespace ZRenderer {

// Multiplies the current matrix by an orthographic projection, as glOrthof
// does, and like it leaves the matrix as it was for an empty box. glOrthof
// is OpenGL ES's alone (desktop OpenGL's glOrtho takes doubles, from another
// library): the matrix is built here, the same for both kinds of context.
void MultiplyByOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

} // namespace ZRenderer
