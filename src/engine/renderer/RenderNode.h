#pragma once

#include <box2d/box2d.h>

#include <cstdint>

namespace ZRenderer {

class IRenderNodeDelegate;
class RenderLayer;
class Renderer;

// One drawable's entry in a render layer: its bounds in the layer's culling
// tree, its depth and what it draws. Made by RenderLayer::CreateNode and owned
// by the drawable; the layer must outlive its nodes.
class RenderNode {
public:
    RenderNode(RenderNode const&) = delete;
    RenderNode& operator=(RenderNode const&) = delete;
    ~RenderNode();

    // A node without a delegate is culled and sorted but draws nothing.
    void SetDelegate(IRenderNodeDelegate* delegate) { m_Delegate = delegate; }
    b2AABB const& GetBounds() const { return m_Bounds; }
    // Moves the node's leaf only when the bounds leave its fattened box.
    void SetBounds(b2AABB const& bounds);
    int GetDepth() const { return m_Depth; }
    // Takes effect at the next render.
    void SetDepth(int depth) { m_Depth = depth; }
    void Render(Renderer& renderer);

private:
    friend class RenderLayer;
    RenderNode(RenderLayer& layer, b2AABB const& bounds);

    RenderLayer* m_Layer;
    std::int32_t m_ProxyId;
    IRenderNodeDelegate* m_Delegate = nullptr;
    b2AABB m_Bounds;
    int m_Depth = 0;
};

} // namespace ZRenderer
