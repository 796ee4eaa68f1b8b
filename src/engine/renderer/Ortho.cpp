#include "engine/renderer/Ortho.h"

#include <GLES/gl.h>

namespace ZRenderer {

void MultiplyByOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    if (left == right || bottom == top || zNear == zFar) {
        return; // GL refuses such a box, changing nothing
    }
    // Column by column, each term worked as GL's own projection works it, so
    // that the matrix comes out bit for bit the same.
    GLfloat const matrix[16] = {2.0f / (right - left),
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                2.0f / (top - bottom),
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                -2.0f / (zFar - zNear),
                                0.0f,
                                -(right + left) / (right - left),
                                -(top + bottom) / (top - bottom),
                                -(zFar + zNear) / (zFar - zNear),
                                1.0f};
    glMultMatrixf(matrix);
}

} // namespace ZRenderer
