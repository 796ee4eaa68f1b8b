#pragma once

#include <array>

namespace ZRenderer {

// The map from model coordinates to window pixels that the context's current
// projection, model-view matrix and viewport make, read back from GL.
class WindowTransform {
public:
    using Point = std::array<double, 2>;

    static WindowTransform Current();
    // The window pixels a draw can reach now: the viewport, cut to the
    // scissor box while that is on. x0, y0, x1, y1.
    static std::array<double, 4> ReachableBox();

    Point ToWindow(double x, double y) const;
    // Whether model axes stay window axes (no rotation or shear), so that a
    // model rectangle stays a window rectangle.
    bool KeepsAxes() const;
    // The viewport: x, y, width, height.
    std::array<int, 4> const& GetViewport() const { return m_Viewport; }

private:
    // Column-major projection x model-view.
    std::array<float, 16> m_Matrix{};
    std::array<int, 4> m_Viewport{};
};

} // namespace ZRenderer
