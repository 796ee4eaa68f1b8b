/*
 * Checks the tree that finds the boxes overlapping a view. Its leaves store fattened boxes, so a
 * small move changes nothing and only a box that leaves its fat one gets a new one. Worked numbers
 * pin down the fattening, and a long random run compares the tree with a plain map of the same
 * leaves. That map has to mirror each create, move and destroy for the comparison to hold.
 */
#include "engine/renderer/DynamicAABBTree.h"

#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

using TestSupport::Box;

namespace {

void ExpectBox(b2AABB const& actual, b2AABB const& expected)
{
    EXPECT_FLOAT_EQ(actual.lowerBound.x, expected.lowerBound.x);
    EXPECT_FLOAT_EQ(actual.lowerBound.y, expected.lowerBound.y);
    EXPECT_FLOAT_EQ(actual.upperBound.x, expected.upperBound.x);
    EXPECT_FLOAT_EQ(actual.upperBound.y, expected.upperBound.y);
}

TEST(DynamicAABBTree, OverlapIsClosed)
{
    b2AABB const box = Box(0, 0, 10, 10);
    // Boxes that share just a corner or an edge overlap; a gap of 0.001 is enough to part them.
    EXPECT_TRUE(ZRenderer::Overlaps(box, Box(10, 10, 20, 20)));
    EXPECT_TRUE(ZRenderer::Overlaps(box, Box(-5, 3, 0, 4)));
    EXPECT_FALSE(ZRenderer::Overlaps(box, Box(10.001f, 0, 20, 10)));
    EXPECT_FALSE(ZRenderer::Overlaps(box, Box(0, -10, 10, -0.001f)));
}

TEST(DynamicAABBTree, LeavesAreFattenedByTheMarginAndStretchedAlongTheirDisplacement)
{
    ZRenderer::DynamicAABBTree tree(8.0f, 2.0f);
    int const proxy = tree.CreateProxy(Box(0, 0, 10, 10), nullptr);
    ExpectBox(tree.GetFatAABB(proxy), Box(-8, -8, 18, 18));

    // The box spans 7 to 17 and -7 to 3, within the fat -8 to 18, so nothing changes and the
    // displacement is not used.
    EXPECT_FALSE(tree.MoveProxy(proxy, Box(7, -7, 17, 3), b2Vec2(7, -7)));
    ExpectBox(tree.GetFatAABB(proxy), Box(-8, -8, 18, 18));

    // The margin of 8 gives 12 to 38 and -8 to 18. Twice the displacement is (6, -4), added only
    // on the side it points to: the right edge goes to 44 and the lower one to -12.
    EXPECT_TRUE(tree.MoveProxy(proxy, Box(20, 0, 30, 10), b2Vec2(3, -2)));
    ExpectBox(tree.GetFatAABB(proxy), Box(12, -12, 44, 18));
}

// Random inserts, moves and removals, checked against a plain list of the
// fattened boxes: the query must find exactly the overlapping leaves, and the
// rotations must keep the tree shallow.
TEST(DynamicAABBTree, QueriesMatchABruteForceSearchThroughManyChanges)
{
    ZRenderer::DynamicAABBTree tree(8.0f, 2.0f);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> position(0.0f, 2000.0f);
    std::uniform_real_distribution<float> size(1.0f, 60.0f);
    std::uniform_real_distribution<float> step(-20.0f, 20.0f);

    struct Leaf {
        int proxy;
        b2AABB bounds;
        b2AABB fat;
    };
    std::map<std::intptr_t, Leaf> leaves;
    // Keys are never used twice. They travel as the data pointer, which is not dereferenced.
    std::intptr_t nextKey = 1;
    auto randomBox = [&] {
        float const x = position(random);
        float const y = position(random);
        return Box(x, y, x + size(random), y + size(random));
    };
    // Has to use the same margin of 8 as the tree above.
    auto fatten = [](b2AABB box) { return Box(box.lowerBound.x - 8, box.lowerBound.y - 8, box.upperBound.x + 8,
                                              box.upperBound.y + 8); };

    for (int round = 0; round < 4000; ++round) {
        int const action = static_cast<int>(random() % 10);
        // Of the ten outcomes 0 to 4 insert, 5 to 7 move and 8 and 9 remove, so the tree tends to
        // grow. Under ten leaves it inserts regardless, which also keeps the modulo below from
        // dividing by zero.
        if (action < 5 || leaves.size() < 10) {
            b2AABB const bounds = randomBox();
            std::intptr_t const key = nextKey++;
            int const proxy = tree.CreateProxy(bounds, reinterpret_cast<void*>(key));
            leaves[key] = Leaf{proxy, bounds, fatten(bounds)};
        } else {
            auto it = leaves.begin();
            std::advance(it, static_cast<long>(random() % leaves.size()));
            if (action < 8) {
                Leaf& leaf = it->second;
                b2Vec2 const d(step(random), step(random));
                // Moves add up here even while the tree keeps its fat box, so a leaf can drift
                // until it leaves that box.
                leaf.bounds.lowerBound += d;
                leaf.bounds.upperBound += d;
                bool const inside = leaf.fat.lowerBound.x <= leaf.bounds.lowerBound.x &&
                                    leaf.fat.lowerBound.y <= leaf.bounds.lowerBound.y &&
                                    leaf.bounds.upperBound.x <= leaf.fat.upperBound.x &&
                                    leaf.bounds.upperBound.y <= leaf.fat.upperBound.y;
                // With no displacement there is no stretching, so plain fattening predicts the new
                // box.
                EXPECT_EQ(tree.MoveProxy(leaf.proxy, leaf.bounds, b2Vec2(0, 0)), !inside);
                if (!inside) {
                    leaf.fat = fatten(leaf.bounds);
                }
            } else {
                tree.DestroyProxy(it->second.proxy);
                leaves.erase(it);
            }
        }

        if (round % 200 == 0) {
            b2AABB const view = randomBox();
            std::set<std::intptr_t> expected;
            for (auto const& [key, leaf] : leaves) {
                // Tests the fat box, as the query reports a leaf even if its real bounds lie
                // outside the view.
                if (ZRenderer::Overlaps(leaf.fat, view)) {
                    expected.insert(key);
                }
            }
            std::set<std::intptr_t> found;
            tree.Query(view, [&](void* data) { found.insert(reinterpret_cast<std::intptr_t>(data)); });
            ASSERT_EQ(found, expected) << "round " << round;
            int const height = tree.GetHeight();
            // For 1000 leaves the logarithm rounds up to 10, which allows a height of 22.
            EXPECT_LE(height, 2 * static_cast<int>(std::ceil(std::log2(leaves.size() + 1))) + 2)
                << leaves.size() << " leaves";
        }
    }
    ASSERT_GT(leaves.size(), 500u);
    for (auto const& [key, leaf] : leaves) {
        tree.DestroyProxy(leaf.proxy);
    }
    int calls = 0;
    // A leaf drifts at most 20 a round on an axis, so 80000 in 4000 rounds; this view would still
    // meet one left behind.
    tree.Query(Box(-1e6f, -1e6f, 1e6f, 1e6f), [&](void*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tree.GetHeight(), 0);
}

} // namespace
