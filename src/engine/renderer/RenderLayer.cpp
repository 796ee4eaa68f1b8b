#include "engine/renderer/RenderLayer.h"

#include "engine/renderer/IRenderNodeDelegate.h"
#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/RenderNode.h"

#include <GLES/gl.h>

#include <algorithm>

namespace ZRenderer {

namespace {
constexpr std::size_t VisibleReserve = 1000;
} // namespace

RenderLayer::RenderLayer() : m_Tree(FatMargin, DisplacementMultiplier) { m_Visible.reserve(VisibleReserve); }

std::shared_ptr<RenderNode> RenderLayer::CreateNode(b2AABB const& bounds)
{
    return std::shared_ptr<RenderNode>(new RenderNode(*this, bounds));
}

void RenderLayer::FindVisible(b2AABB const& view)
{
    m_Visible.clear();
    m_Tree.Query(view, [this](void* userData) {
        if (userData != nullptr) {
            m_Visible.push_back(static_cast<RenderNode*>(userData));
        }
    });
}

void RenderLayer::AddInkAndCover(b2AABB const& view, InkArea& ink, OpaqueCover& cover)
{
    FindVisible(view);
    for (RenderNode const* node : m_Visible) {
        if (node->m_Delegate != nullptr) {
            node->m_Delegate->AddInk(ink);
            node->m_Delegate->AddOpaqueCover(cover);
        }
    }
}

void RenderLayer::FindVisibleInDepthOrder(b2AABB const& view)
{
    FindVisible(view);
    std::sort(m_Visible.begin(), m_Visible.end(),
              [](RenderNode const* a, RenderNode const* b) { return a->GetDepth() < b->GetDepth(); });
}

void RenderLayer::Render(b2AABB const& view, Renderer& renderer)
{
    FindVisibleInDepthOrder(view);
    for (RenderNode* node : m_Visible) {
        node->Render(renderer);
    }
}

void RenderLayer::Render(b2AABB const& view, Renderer& renderer, std::vector<PixelBox> const& boxes)
{
    FindVisibleInDepthOrder(view);
    for (RenderNode* node : m_Visible) {
        for (PixelBox const& box : boxes) {
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            node->Render(renderer);
        }
    }
}

RenderNode::RenderNode(RenderLayer& layer, b2AABB const& bounds)
    : m_Layer(&layer), m_ProxyId(layer.m_Tree.CreateProxy(bounds, this)), m_Bounds(bounds)
{
}

RenderNode::~RenderNode() { m_Layer->m_Tree.DestroyProxy(m_ProxyId); }

void RenderNode::SetBounds(b2AABB const& bounds)
{
    m_Bounds = bounds;
    m_Layer->m_Tree.MoveProxy(m_ProxyId, bounds, b2Vec2(0.0f, 0.0f));
}

void RenderNode::Render(Renderer& renderer)
{
    if (m_Delegate != nullptr) {
        m_Delegate->Render(renderer);
    }
}

} // namespace ZRenderer
