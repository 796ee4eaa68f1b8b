#include "engine/renderer/OpaqueCover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ZRenderer {

namespace {

// How surely a pixel centre must lie inside: the GL's own rounding of the
// same corners may differ from ours by a little.
constexpr double CentreMargin = 0.01;
// Enough for the cuts the four edges can make in turn.
constexpr int MaxPasses = 8;

int ToPixel(double value)
{
    double const limit = static_cast<double>(std::numeric_limits<int>::max() / 2);
    return static_cast<int>(std::clamp(value, -limit, limit));
}

// The pixels whose centres i + 0.5 lie within the model rectangle moved in
// from each side by `margin` pixels (out, when negative); none when the
// transform turns or the corners are not finite.
std::optional<PixelBox> CentresWithin(WindowTransform const& transform, b2AABB const& rect, double margin)
{
    if (!transform.KeepsAxes()) {
        return std::nullopt;
    }
    auto const a = transform.ToWindow(rect.lowerBound.x, rect.lowerBound.y);
    auto const b = transform.ToWindow(rect.upperBound.x, rect.upperBound.y);
    if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(b[0]) || !std::isfinite(b[1])) {
        return std::nullopt;
    }
    auto const first = [margin](double low) { return ToPixel(std::ceil(low - 0.5 + margin)); };
    auto const end = [margin](double high) { return ToPixel(std::floor(high - 0.5 - margin)) + 1; };
    return PixelBox{first(std::min(a[0], b[0])), first(std::min(a[1], b[1])), end(std::max(a[0], b[0])),
                    end(std::max(a[1], b[1]))};
}

// Appends `box` cut into columns `stripWidth` wide from its left edge, each
// cut down by `cut`: empty columns are left out and a column of the same
// height as the one before it joins it.
template <typename Cut>
void AddColumns(PixelBox const& box, int stripWidth, Cut const& cut, std::vector<PixelBox>& columns)
{
    int const width = std::max(stripWidth, 1);
    for (int x = box.x0; x < box.x1;) {
        int const end = box.x1 - x > width ? x + width : box.x1;
        PixelBox const column = cut(PixelBox{x, box.y0, end, box.y1});
        x = end;
        if (column.IsEmpty()) {
            continue;
        }
        PixelBox* last = columns.empty() ? nullptr : &columns.back();
        if (last != nullptr && last->x1 == column.x0 && last->y0 == column.y0 && last->y1 == column.y1) {
            last->x1 = column.x1;
        } else {
            columns.push_back(column);
        }
    }
}

// A box seen from one edge: `along` runs the edge, `depth` goes inward.
struct Span {
    int along0, along1, depth0, depth1;
};

} // namespace

bool InteriorsOverlap(b2AABB const& a, b2AABB const& b)
{
    return a.lowerBound.x < b.upperBound.x && b.lowerBound.x < a.upperBound.x && a.lowerBound.y < b.upperBound.y &&
           b.lowerBound.y < a.upperBound.y;
}

bool RectanglesApart(std::vector<b2AABB> rects)
{
    std::sort(rects.begin(), rects.end(),
              [](b2AABB const& a, b2AABB const& b) { return a.lowerBound.x < b.lowerBound.x; });
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size() && rects[j].lowerBound.x < rects[i].upperBound.x; ++j) {
            if (InteriorsOverlap(rects[i], rects[j])) {
                return false;
            }
        }
    }
    return true;
}

PixelBox PixelBox::Intersect(PixelBox const& other) const
{
    return PixelBox{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

void OpaqueCover::BeginDraws(PixelBox const& clip)
{
    m_Transform = WindowTransform::Current();
    m_Clip = clip;
}

void OpaqueCover::Add(b2AABB const& rect)
{
    // Only the pixels whose centres lie surely inside.
    std::optional<PixelBox> const box = CentresWithin(m_Transform, rect, CentreMargin);
    if (box && !box->Intersect(m_Clip).IsEmpty()) {
        m_Boxes.push_back(box->Intersect(m_Clip));
    }
}

void InkArea::BeginDraws(PixelBox const& clip)
{
    m_Transform = WindowTransform::Current();
    m_Clip = clip;
    m_Boxes.clear();
}

void InkArea::Add(b2AABB const& rect)
{
    // Every pixel whose centre may lie inside.
    std::optional<PixelBox> const box = CentresWithin(m_Transform, rect, -CentreMargin);
    if (!box) {
        AddAll();
    } else if (!box->Intersect(m_Clip).IsEmpty()) {
        m_Boxes.push_back(box->Intersect(m_Clip));
    }
}

PixelBox InkArea::Within(PixelBox const& box) const
{
    PixelBox reach{box.x1, box.y1, box.x0, box.y0};
    for (PixelBox const& b : m_Boxes) {
        PixelBox const c = b.Intersect(box);
        if (!c.IsEmpty()) {
            reach = PixelBox{std::min(reach.x0, c.x0), std::min(reach.y0, c.y0), std::max(reach.x1, c.x1),
                             std::max(reach.y1, c.y1)};
        }
    }
    return reach.IsEmpty() ? PixelBox{} : reach;
}

PixelBox OpaqueCover::Uncovered(PixelBox box) const
{
    m_Near.clear();
    for (PixelBox const& b : m_Boxes) {
        if (!b.Intersect(box).IsEmpty()) {
            m_Near.push_back(b);
        }
    }
    if (m_Near.empty()) {
        return box;
    }
    for (int pass = 0; pass < MaxPasses && !box.IsEmpty(); ++pass) {
        PixelBox const before = box;
        box.y0 += CoveredDepth(box, Edge::Lower, m_Near);
        box.y1 -= CoveredDepth(box, Edge::Upper, m_Near);
        box.x0 += CoveredDepth(box, Edge::Left, m_Near);
        box.x1 -= CoveredDepth(box, Edge::Right, m_Near);
        if (box == before) {
            break;
        }
    }
    return box.IsEmpty() ? PixelBox{} : box;
}

void OpaqueCover::UncoveredStrips(PixelBox const& box, int stripWidth, std::vector<PixelBox>& strips) const
{
    strips.clear();
    AddColumns(box, stripWidth, [this](PixelBox const& column) { return Uncovered(column); }, strips);
}

void InkArea::CutToInk(int stripWidth, std::vector<PixelBox>& boxes) const
{
    m_Cut.clear();
    for (PixelBox const& box : boxes) {
        AddColumns(box, stripWidth, [this](PixelBox const& column) { return Within(column); }, m_Cut);
    }
    boxes.swap(m_Cut);
}

int OpaqueCover::CoveredDepth(PixelBox const& box, Edge edge, std::vector<PixelBox> const& boxes)
{
    if (box.IsEmpty()) {
        return 0;
    }
    bool const across = edge == Edge::Lower || edge == Edge::Upper;
    int const along0 = across ? box.x0 : box.y0;
    int const along1 = across ? box.x1 : box.y1;
    int const depth = across ? box.y1 - box.y0 : box.x1 - box.x0;
    std::vector<Span> spans;
    for (PixelBox const& b : boxes) {
        PixelBox const c = b.Intersect(box);
        if (c.IsEmpty()) {
            continue;
        }
        switch (edge) {
        case Edge::Lower:
            spans.push_back({c.x0, c.x1, c.y0 - box.y0, c.y1 - box.y0});
            break;
        case Edge::Upper:
            spans.push_back({c.x0, c.x1, box.y1 - c.y1, box.y1 - c.y0});
            break;
        case Edge::Left:
            spans.push_back({c.y0, c.y1, c.x0 - box.x0, c.x1 - box.x0});
            break;
        case Edge::Right:
            spans.push_back({c.y0, c.y1, box.x1 - c.x1, box.x1 - c.x0});
            break;
        }
    }
    // Nearest the edge first, so each line's reach grows by boxes that touch it.
    std::sort(spans.begin(), spans.end(), [](Span const& a, Span const& b) { return a.depth0 < b.depth0; });
    std::vector<int> reach(static_cast<std::size_t>(along1 - along0), 0);
    for (Span const& s : spans) {
        for (int i = s.along0; i < s.along1; ++i) {
            int& r = reach[static_cast<std::size_t>(i - along0)];
            if (s.depth0 <= r) {
                r = std::max(r, s.depth1);
            }
        }
    }
    return std::min(depth, *std::min_element(reach.begin(), reach.end()));
}

} // namespace ZRenderer
