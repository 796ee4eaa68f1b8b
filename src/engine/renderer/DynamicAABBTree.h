#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ZRenderer {

// Closed overlap test: boxes that only touch overlap.
inline bool Overlaps(b2AABB const& a, b2AABB const& b)
{
    return !(a.lowerBound.x > b.upperBound.x || a.lowerBound.y > b.upperBound.y || b.lowerBound.x > a.upperBound.x ||
             b.lowerBound.y > a.upperBound.y);
}

// A dynamic bounding-volume tree: leaves hold boxes fattened by a margin so
// that small movements leave the tree alone; leaves are inserted where the
// surface-area heuristic finds them cheapest and the tree is kept balanced by
// rotations. Box2D's own tree fixes its margin at compile time for physics;
// drawing needs its own margin, so both are parameters here.
class DynamicAABBTree {
public:
    static constexpr std::int32_t NullNode = -1;

    DynamicAABBTree(float margin, float displacementMultiplier);

    // Returns the proxy id of a new leaf holding the fattened box.
    std::int32_t CreateProxy(b2AABB const& aabb, void* userData);
    void DestroyProxy(std::int32_t proxyId);
    // Reinserts the leaf when the box has left its fattened box, fattening the
    // new box by the margin and stretching it along the displacement times the
    // multiplier. Returns whether the leaf was reinserted.
    bool MoveProxy(std::int32_t proxyId, b2AABB const& aabb, b2Vec2 const& displacement);

    void* GetUserData(std::int32_t proxyId) const { return m_Nodes[Index(proxyId)].userData; }
    b2AABB const& GetFatAABB(std::int32_t proxyId) const { return m_Nodes[Index(proxyId)].aabb; }
    // Height of the root; 0 for a single leaf or an empty tree.
    std::int32_t GetHeight() const;

    // Calls callback(userData) for every leaf whose fattened box overlaps the
    // box. Walks with an explicit stack: 256 entries in place, then doubling.
    template <typename Callback>
    void Query(b2AABB const& aabb, Callback&& callback) const;

private:
    struct Node {
        b2AABB aabb{};
        void* userData = nullptr;
        std::int32_t parent = NullNode; // next free node while on the free list
        std::int32_t child1 = NullNode;
        std::int32_t child2 = NullNode;
        std::int32_t height = -1; // leaf 0, free -1

        bool IsLeaf() const { return child1 == NullNode; }
    };

    static std::size_t Index(std::int32_t id) { return static_cast<std::size_t>(id); }
    Node& At(std::int32_t id) { return m_Nodes[Index(id)]; }
    Node const& At(std::int32_t id) const { return m_Nodes[Index(id)]; }

    std::int32_t AllocateNode();
    void FreeNode(std::int32_t id);
    void InsertLeaf(std::int32_t leaf);
    void RemoveLeaf(std::int32_t leaf);
    std::int32_t FindBestSibling(b2AABB const& leafAABB) const;
    void RefitUpwardsFrom(std::int32_t id);
    std::int32_t Balance(std::int32_t a);
    std::int32_t Rotate(std::int32_t a, std::int32_t up, std::int32_t stay);
    void ReplaceChild(std::int32_t parent, std::int32_t oldChild, std::int32_t newChild);
    b2AABB Fatten(b2AABB const& aabb) const;

    float m_Margin;
    float m_DisplacementMultiplier;
    std::vector<Node> m_Nodes;
    std::int32_t m_Root = NullNode;
    std::int32_t m_FreeList = NullNode;
};

// A stack that keeps its first entries in place and moves to the heap only
// when a walk goes deeper.
class TraversalStack {
public:
    void Push(std::int32_t value)
    {
        if (m_Count == m_Capacity) {
            Grow();
        }
        Data()[m_Count++] = value;
    }
    std::int32_t Pop() { return Data()[--m_Count]; }
    bool Empty() const { return m_Count == 0; }

private:
    static constexpr std::size_t InPlaceCapacity = 256;

    std::int32_t* Data() { return m_Heap.empty() ? m_InPlace.data() : m_Heap.data(); }
    void Grow()
    {
        std::vector<std::int32_t> larger(m_Capacity * 2);
        std::copy(Data(), Data() + m_Count, larger.begin());
        m_Heap.swap(larger);
        m_Capacity *= 2;
    }

    std::array<std::int32_t, InPlaceCapacity> m_InPlace;
    std::vector<std::int32_t> m_Heap;
    std::size_t m_Count = 0;
    std::size_t m_Capacity = InPlaceCapacity;
};

template <typename Callback>
void DynamicAABBTree::Query(b2AABB const& aabb, Callback&& callback) const
{
    TraversalStack stack;
    stack.Push(m_Root);
    while (!stack.Empty()) {
        std::int32_t const id = stack.Pop();
        if (id == NullNode) {
            continue;
        }
        Node const& node = At(id);
        if (!Overlaps(node.aabb, aabb)) {
            continue;
        }
        if (node.IsLeaf()) {
            callback(node.userData);
        } else {
            stack.Push(node.child1);
            stack.Push(node.child2);
        }
    }
}

} // namespace ZRenderer
