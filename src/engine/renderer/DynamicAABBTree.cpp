/*
 * Leaves and the internal nodes that pair them share one vector and are named by index, so a proxy
 * id is just a leaf's index and stays valid while the vector grows. Creating, moving and
 * destroying a proxy come down to InsertLeaf and RemoveLeaf, which relink a few nodes and then
 * walk from the change to the root. On that walk RefitUpwardsFrom rebalances each ancestor and
 * recomputes its height and box from its children. An internal node has two children at all times,
 * which is why testing child1 alone tells a leaf.
 */
#include "engine/renderer/DynamicAABBTree.h"

#include <algorithm>
#include <cassert>

namespace ZRenderer {

namespace {

b2AABB Combine(b2AABB const& a, b2AABB const& b)
{
    b2AABB combined;
    combined.lowerBound = b2Min(a.lowerBound, b.lowerBound);
    combined.upperBound = b2Max(a.upperBound, b.upperBound);
    return combined;
}

float Perimeter(b2AABB const& box)
{
    return 2.0f * ((box.upperBound.x - box.lowerBound.x) + (box.upperBound.y - box.lowerBound.y));
}

// Shared edges count as contained, so a box that exactly fills its fat box does not cause a
// reinsertion.
bool Contains(b2AABB const& outer, b2AABB const& inner)
{
    return outer.lowerBound.x <= inner.lowerBound.x && outer.lowerBound.y <= inner.lowerBound.y &&
           inner.upperBound.x <= outer.upperBound.x && inner.upperBound.y <= outer.upperBound.y;
}

} // namespace

DynamicAABBTree::DynamicAABBTree(float margin, float displacementMultiplier)
    : m_Margin(margin), m_DisplacementMultiplier(displacementMultiplier)
{
}

// Growing the vector invalidates references obtained from At, so callers must hold indices or
// copies across this call.
std::int32_t DynamicAABBTree::AllocateNode()
{
    if (m_FreeList == NullNode) {
        m_Nodes.emplace_back();
        m_FreeList = static_cast<std::int32_t>(m_Nodes.size()) - 1;
        // A new slot becomes a free list of one entry; the null link leaves the list empty again
        // once the slot is taken below.
        At(m_FreeList).parent = NullNode;
    }
    std::int32_t const id = m_FreeList;
    m_FreeList = At(id).parent;
    At(id) = Node{};
    At(id).height = 0;
    return id;
}

void DynamicAABBTree::FreeNode(std::int32_t id)
{
    At(id) = Node{};
    At(id).parent = m_FreeList;
    m_FreeList = id;
}

b2AABB DynamicAABBTree::Fatten(b2AABB const& aabb) const
{
    b2Vec2 const r(m_Margin, m_Margin);
    b2AABB fat;
    fat.lowerBound = aabb.lowerBound - r;
    fat.upperBound = aabb.upperBound + r;
    return fat;
}

std::int32_t DynamicAABBTree::CreateProxy(b2AABB const& aabb, void* userData)
{
    std::int32_t const id = AllocateNode();
    At(id).aabb = Fatten(aabb);
    At(id).userData = userData;
    InsertLeaf(id);
    return id;
}

void DynamicAABBTree::DestroyProxy(std::int32_t proxyId)
{
    assert(At(proxyId).IsLeaf());
    // Unlinking comes first because FreeNode overwrites the parent link that RemoveLeaf follows.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool DynamicAABBTree::MoveProxy(std::int32_t proxyId, b2AABB const& aabb, b2Vec2 const& displacement)
{
    if (Contains(At(proxyId).aabb, aabb)) {
        return false;
    }
    RemoveLeaf(proxyId);

    // With margin 1 and multiplier 2, a box from (0,0) to (2,2) moved by (3,0) is fattened to
    // (-1,-1)-(3,3), then only its right edge is stretched by 6, to 9.
    b2AABB fat = Fatten(aabb);
    b2Vec2 const d = m_DisplacementMultiplier * displacement;
    (d.x < 0.0f ? fat.lowerBound.x : fat.upperBound.x) += d.x;
    (d.y < 0.0f ? fat.lowerBound.y : fat.upperBound.y) += d.y;
    At(proxyId).aabb = fat;

    InsertLeaf(proxyId);
    return true;
}

std::int32_t DynamicAABBTree::GetHeight() const { return m_Root == NullNode ? 0 : At(m_Root).height; }

// Needs a non-empty tree. The result may be an internal node, in which case the new leaf is paired
// with that whole subtree.
std::int32_t DynamicAABBTree::FindBestSibling(b2AABB const& leafAABB) const
{
    // Descend while adding the leaf below is cheaper than pairing it here,
    // by the surface-area heuristic (perimeter in two dimensions).
    std::int32_t id = m_Root;
    while (!At(id).IsLeaf()) {
        Node const& node = At(id);
        float const area = Perimeter(node.aabb);
        float const combinedArea = Perimeter(Combine(node.aabb, leafAABB));
        float const cost = 2.0f * combinedArea;
        // Every level passed on the way down has to grow around the leaf, and this growth is
        // charged to both children alike.
        float const inheritanceCost = 2.0f * (combinedArea - area);

        // For leaves spanning x 0-1 and 9-10, all boxes 1 high, a new box at x 1-2 costs 44 here,
        // 6 at the first child and 20 at the second, so the descent takes the first.
        auto const descendCost = [&](std::int32_t child) {
            b2AABB const combined = Combine(leafAABB, At(child).aabb);
            float const grown = At(child).IsLeaf() ? Perimeter(combined)
                                                   : Perimeter(combined) - Perimeter(At(child).aabb);
            return grown + inheritanceCost;
        };
        float const cost1 = descendCost(node.child1);
        float const cost2 = descendCost(node.child2);
        if (cost < cost1 && cost < cost2) {
            break;
        }
        id = cost1 < cost2 ? node.child1 : node.child2;
    }
    return id;
}

void DynamicAABBTree::InsertLeaf(std::int32_t leaf)
{
    if (m_Root == NullNode) {
        m_Root = leaf;
        At(leaf).parent = NullNode;
        return;
    }
    // Copied, since AllocateNode below may move the nodes.
    b2AABB const leafAABB = At(leaf).aabb;
    std::int32_t const sibling = FindBestSibling(leafAABB);
    std::int32_t const oldParent = At(sibling).parent;
    std::int32_t const newParent = AllocateNode();
    At(newParent).parent = oldParent;
    At(newParent).aabb = Combine(leafAABB, At(sibling).aabb);
    At(newParent).height = At(sibling).height + 1;
    At(newParent).child1 = sibling;
    At(newParent).child2 = leaf;
    At(sibling).parent = newParent;
    At(leaf).parent = newParent;
    if (oldParent == NullNode) {
        m_Root = newParent;
    } else {
        ReplaceChild(oldParent, sibling, newParent);
    }
    RefitUpwardsFrom(At(leaf).parent);
}

void DynamicAABBTree::RemoveLeaf(std::int32_t leaf)
{
    if (leaf == m_Root) {
        m_Root = NullNode;
        return;
    }
    std::int32_t const parent = At(leaf).parent;
    std::int32_t const grandParent = At(parent).parent;
    std::int32_t const sibling = At(parent).child1 == leaf ? At(parent).child2 : At(parent).child1;
    At(leaf).parent = NullNode;
    // The sibling's subtree is unchanged and nothing lies above it, so no refit is needed.
    if (grandParent == NullNode) {
        m_Root = sibling;
        At(sibling).parent = NullNode;
        FreeNode(parent);
        return;
    }
    ReplaceChild(grandParent, parent, sibling);
    At(sibling).parent = grandParent;
    FreeNode(parent);
    RefitUpwardsFrom(grandParent);
}

// Anything other than child1 is taken to be child2, so oldChild must really be a child of parent.
void DynamicAABBTree::ReplaceChild(std::int32_t parent, std::int32_t oldChild, std::int32_t newChild)
{
    if (At(parent).child1 == oldChild) {
        At(parent).child1 = newChild;
    } else {
        At(parent).child2 = newChild;
    }
}

void DynamicAABBTree::RefitUpwardsFrom(std::int32_t id)
{
    while (id != NullNode) {
        // Children are already refitted at this point, so Balance compares current heights. It may
        // put another node in this place, and the walk goes on from that one.
        id = Balance(id);
        Node& node = At(id);
        node.height = 1 + std::max(At(node.child1).height, At(node.child2).height);
        node.aabb = Combine(At(node.child1).aabb, At(node.child2).aabb);
        id = node.parent;
    }
}

// Rotates a child up when the two subtrees of `a` differ in height by more
// than one; returns the node now at a's place.
std::int32_t DynamicAABBTree::Balance(std::int32_t a)
{
    Node const& nodeA = At(a);
    if (nodeA.IsLeaf() || nodeA.height < 2) {
        return a;
    }
    std::int32_t const b = nodeA.child1;
    std::int32_t const c = nodeA.child2;
    std::int32_t const balance = At(c).height - At(b).height;
    if (balance > 1) {
        return Rotate(a, c, b);
    }
    if (balance < -1) {
        return Rotate(a, b, c);
    }
    return a;
}

// `up` (the taller child of a) takes a's place; a keeps `stay` and takes the
// shorter of up's children, up keeps the taller one.
std::int32_t DynamicAABBTree::Rotate(std::int32_t a, std::int32_t up, std::int32_t stay)
{
    // Both are read before child1 is overwritten. They exist because a child taller than its
    // sibling by two or more cannot be a leaf.
    std::int32_t const f = At(up).child1;
    std::int32_t const g = At(up).child2;

    At(up).child1 = a;
    At(up).parent = At(a).parent;
    At(a).parent = up;
    if (At(up).parent == NullNode) {
        m_Root = up;
    } else {
        ReplaceChild(At(up).parent, a, up);
    }

    bool const fTaller = At(f).height > At(g).height;
    std::int32_t const kept = fTaller ? f : g;
    std::int32_t const moved = fTaller ? g : f;
    At(up).child2 = kept;
    // a's taller child was `up`; it becomes `moved`, in the same slot.
    if (At(a).child1 == up) {
        At(a).child1 = moved;
    } else {
        At(a).child2 = moved;
    }
    At(moved).parent = a;

    // The lower node goes first, as the box and height of `up` are built from it. With `stay` at
    // height 0 and up's children at 1 and 0, a drops from 3 to 1 and `up` ends at 2.
    At(a).aabb = Combine(At(stay).aabb, At(moved).aabb);
    At(up).aabb = Combine(At(a).aabb, At(kept).aabb);
    At(a).height = 1 + std::max(At(stay).height, At(moved).height);
    At(up).height = 1 + std::max(At(a).height, At(kept).height);
    return up;
}

} // namespace ZRenderer
