#pragma once

#include "engine/renderer/DynamicAABBTree.h"
#include "engine/renderer/OpaqueCover.h"

#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace ZRenderer {

class RenderNode;
class Renderer;

// A culling container for one level layer's drawables: each frame it draws
// only the nodes whose fattened bounds overlap the view, by ascending depth.
class RenderLayer {
public:
    // Leaves are fattened by this many world units, so small movements leave
    // the tree alone.
    static constexpr float FatMargin = 8.0f;
    static constexpr float DisplacementMultiplier = 2.0f;

    RenderLayer();
    RenderLayer(RenderLayer const&) = delete;
    RenderLayer& operator=(RenderLayer const&) = delete;

    std::shared_ptr<RenderNode> CreateNode(b2AABB const& bounds);
    void Render(b2AABB const& view, Renderer& renderer);
    // The same under each scissor box in turn, the scissor test on. The boxes
    // do not overlap, so each node can be drawn under all of them before the
    // next: every pixel still sees the nodes in depth order, and the state a
    // node sets is set once rather than once a box. Where a box's edges lie
    // in what a node draws solid, the node is drawn there with blending off.
    void Render(b2AABB const& view, Renderer& renderer, std::vector<PixelBox> const& boxes);
    // Where the nodes Render would draw for `view` may change pixels, and
    // what they fill opaquely.
    void AddInkAndCover(b2AABB const& view, InkArea& ink, OpaqueCover& cover);

private:
    friend class RenderNode;
    void FindVisible(b2AABB const& view);
    void FindVisibleInDepthOrder(b2AABB const& view);

    DynamicAABBTree m_Tree;
    std::vector<RenderNode*> m_Visible;
    // Reused by Render: where the node being drawn is solid.
    OpaqueCover m_Solid;
};

} // namespace ZRenderer
