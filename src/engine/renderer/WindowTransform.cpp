/*
 * Maps model points to window pixels with the matrices and viewport GL holds at the time of the
 * call. Current takes a snapshot, so later matrix changes do not reach it, whereas ReachableBox
 * reads GL afresh.
 */
#include "engine/renderer/WindowTransform.h"

#include <GLES/gl.h>

#include <algorithm>

namespace ZRenderer {

WindowTransform WindowTransform::Current()
{
    std::array<GLfloat, 16> modelView{}, projection{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    WindowTransform transform;
    for (std::size_t col = 0; col < 4; ++col) {
        for (std::size_t row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) {
                // Projection times model-view, both column-major as GL returns them: element (row,
                // col) is at col * 4 + row.
                sum += projection[k * 4 + row] * modelView[col * 4 + k];
            }
            transform.m_Matrix[col * 4 + row] = sum;
        }
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    transform.m_Viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
    return transform;
}

std::array<double, 4> WindowTransform::ReachableBox()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<double, 4> box{double(viewport[0]), double(viewport[1]), double(viewport[0] + viewport[2]),
                              double(viewport[1] + viewport[3])};
    // Cuts the box, held as left, bottom, right, top, to the scissor box. Where the two do not
    // overlap it comes out inverted: a viewport from 0 to 100 and a scissor from 150 to 170 give
    // left 150, right 100.
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        box[0] = std::max(box[0], double(scissor[0]));
        box[1] = std::max(box[1], double(scissor[1]));
        box[2] = std::min(box[2], double(scissor[0] + scissor[2]));
        box[3] = std::min(box[3], double(scissor[1] + scissor[3]));
    }
    return box;
}

WindowTransform::Point WindowTransform::ToWindow(double x, double y) const
{
    // The point lies at z = 0, so the third column is left out.
    auto const row = [&](std::size_t r) { return m_Matrix[r] * x + m_Matrix[4 + r] * y + m_Matrix[12 + r]; };
    double const w = row(3) != 0.0 ? row(3) : 1.0;
    // Takes -1..1 to the viewport: 0.5 across a viewport 800 wide at 0 gives 600.
    return {m_Viewport[0] + (row(0) / w + 1.0) * 0.5 * m_Viewport[2],
            m_Viewport[1] + (row(1) / w + 1.0) * 0.5 * m_Viewport[3]};
}

// When true, each window axis depends linearly on its own model axis alone, so ModelReach can
// invert the mapping from two points. A zero scale still passes and is tested there.
bool WindowTransform::KeepsAxes() const
{
    // No x from y, no y from x, and no perspective.
    return m_Matrix[4] == 0.0f && m_Matrix[1] == 0.0f && m_Matrix[3] == 0.0f && m_Matrix[7] == 0.0f &&
           m_Matrix[15] == 1.0f;
}

} // namespace ZRenderer
