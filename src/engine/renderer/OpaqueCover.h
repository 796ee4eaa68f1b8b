#pragma once

#include "engine/renderer/WindowTransform.h"

#include <box2d/box2d.h>

#include <vector>

namespace ZRenderer {

// A rectangle of whole window pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox Intersect(PixelBox const& other) const;
    bool operator==(PixelBox const&) const = default;
};

// The window pixels that draws still to come fill with opaque colour,
// whatever lies below them, so that what an earlier draw puts there is never
// seen. Drawables add the rectangles they fill; earlier draws are then cut to
// what is left uncovered.
class OpaqueCover {
public:
    void Clear() { m_Boxes.clear(); }
    // Reads the current matrices and viewport for the Add calls that follow;
    // what they add is cut to `clip` (the scissor box the draws will have).
    void BeginDraws(PixelBox const& clip);
    // A rectangle in the current model coordinates that the draws fill.
    // Only the pixels whose centres lie surely inside count; under a rotation
    // nothing does.
    void Add(b2AABB const& rect);
    // `box` less the bands along its edges that the cover fills completely:
    // a draw cut to the result shows the same pixels. Empty when all is covered.
    PixelBox Uncovered(PixelBox box) const;
    // `box` cut into columns `stripWidth` wide, each cut down by Uncovered,
    // neighbours of the same height joined again: a draw repeated under each
    // box of the result shows the same pixels. Empty when all is covered.
    void UncoveredStrips(PixelBox const& box, int stripWidth, std::vector<PixelBox>& strips) const;
    bool IsEmpty() const { return m_Boxes.empty(); }

private:
    enum class Edge { Lower, Upper, Left, Right };
    // How far from `edge` into `box` every line across it is covered by `boxes`.
    static int CoveredDepth(PixelBox const& box, Edge edge, std::vector<PixelBox> const& boxes);

    WindowTransform m_Transform;
    PixelBox m_Clip;
    std::vector<PixelBox> m_Boxes;
    // Reused by Uncovered: the boxes that reach into the box it cuts.
    mutable std::vector<PixelBox> m_Near;
};

// True when the two rectangles share an interior point.
bool InteriorsOverlap(b2AABB const& a, b2AABB const& b);
// True when no two of the rectangles share an interior point: drawn in one
// go, none is drawn over another.
bool RectanglesApart(std::vector<b2AABB> rects);

// The window pixels that a layer's draws may change: the rest of the box
// they are cut to can be left out of it without changing a pixel. Drawables
// add the rectangles they may change; one that cannot tell adds its whole box.
class InkArea {
public:
    // Reads the current matrices and viewport for the Add calls that follow;
    // what they add is cut to `clip`, and nothing is added yet.
    void BeginDraws(PixelBox const& clip);
    // A rectangle in the current model coordinates that the draws may change:
    // every pixel whose centre may lie inside counts. Under a rotation the
    // whole box does.
    void Add(b2AABB const& rect);
    // The draws may change any pixel of the box.
    void AddAll() { m_Boxes.assign(1, m_Clip); }
    // The smallest box holding all that the added rectangles reach of `box`;
    // empty when they reach none of it.
    PixelBox Within(PixelBox const& box) const;
    // Each box, in columns `stripWidth` wide from its left edge, cut to what
    // the ink reaches in that column; columns it misses are left out and
    // neighbours that come out of one height are joined again.
    void CutToInk(int stripWidth, std::vector<PixelBox>& boxes) const;

private:
    WindowTransform m_Transform;
    PixelBox m_Clip;
    std::vector<PixelBox> m_Boxes;
    // Reused by CutToInk.
    mutable std::vector<PixelBox> m_Cut;
};

} // namespace ZRenderer
