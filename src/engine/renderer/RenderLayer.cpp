/*
 * Draws a layer's nodes by asking the tree which of them meet the view, sorting those by depth and
 * leaving the drawing to each node's delegate. A node enters the tree when built, moves in it with
 * SetBounds and leaves it when destroyed, so it must not outlive its layer. The visible list holds
 * plain pointers and is refilled by each query.
 */
#include "engine/renderer/RenderLayer.h"

#include "engine/renderer/IRenderNodeDelegate.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/Renderer.h"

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
    // The sort is not stable: nodes of equal depth may come out in either order.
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
    if (boxes.empty()) {
        return;
    }
    PixelBox all = boxes.front();
    for (PixelBox const& box : boxes) {
        all = PixelBox{std::min(all.x0, box.x0), std::min(all.y0, box.y0), std::max(all.x1, box.x1),
                       std::max(all.y1, box.y1)};
    }
    m_Solid.BeginDraws(all);
    auto const drawUnder = [&renderer](RenderNode* node, PixelBox const& box) {
        if (!box.IsEmpty()) {
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            node->Render(renderer);
        }
    };
    for (RenderNode* node : m_Visible) {
        // Gathered afresh for each node, or one node's solid area would turn off blending for the
        // next.
        m_Solid.Clear();
        if (node->m_Delegate != nullptr) {
            node->m_Delegate->AddSolid(m_Solid);
        }
        for (PixelBox const& box : boxes) {
            PixelBox const open = m_Solid.IsEmpty() ? box : m_Solid.Uncovered(box);
            if (!(open == box)) {
                // The bands along the box's edges that the node draws solid.
                PixelBox const middle = open.IsEmpty() ? PixelBox{box.x0, box.y1, box.x1, box.y1} : open;
                // When nothing is left open, the middle is an empty strip at the box's top edge,
                // so the first band below is the whole box and the other three are empty.
                renderer.SetSolidDraws(true);
                // The four bands and the open part tile the box without overlap, so no pixel gets
                // the node twice. For a box from (0, 0) to (100, 100) left open from (20, 30) to
                // (100, 100), the bottom band is 100 x 30, the left one 20 x 70, and the top and
                // right ones are empty.
                drawUnder(node, PixelBox{box.x0, box.y0, box.x1, middle.y0});
                drawUnder(node, PixelBox{box.x0, middle.y1, box.x1, box.y1});
                drawUnder(node, PixelBox{box.x0, middle.y0, middle.x0, middle.y1});
                drawUnder(node, PixelBox{middle.x1, middle.y0, box.x1, middle.y1});
                renderer.SetSolidDraws(false);
            }
            drawUnder(node, open);
        }
    }
}

// The tree is given this pointer as the proxy's user data, which is what FindVisible casts back to
// a node.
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
