/*
 * Sends bit masks to a list of counting targets and checks who flips. A target reacts when its own
 * mask shares a bit with the one sent, and it reacts once per send however many bits match. The
 * list does not keep its targets alive, so sending has to cope with entries whose object is gone.
 */
#include "game/behaviours/switches/AlternationTarget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A target that counts its flips with the one rule every target shares.
class FlipCounter : public App::IAlternationTarget {
public:
    explicit FlipCounter(unsigned int mask) : m_Mask(mask) {}
    void Alternate(unsigned int mask) override
    {
        if (App::AlternationMatches(m_Mask, mask)) {
            ++flips;
        }
    }
    int flips = 0;

private:
    unsigned int m_Mask;
};

TEST(Alternation, TargetFlipsOnceWhenSeveralBitsAreSharedAndNotAtAllWhenNoneIs)
{
    auto target = std::make_shared<FlipCounter>(3U);
    App::AlternationTargetList targets{target};
    // 3 and 3 share two bits, yet this is one flip; flipping once per bit would bring the target
    // back to its old state.
    App::SendAlternation(targets, 3U);
    EXPECT_EQ(target->flips, 1);
    // 3 and 4 have no bit in common, and 0 shares none with any mask, so the count stays at 1.
    App::SendAlternation(targets, 4U);
    App::SendAlternation(targets, 0U);
    EXPECT_EQ(target->flips, 1);
}

TEST(Alternation, ExpiredTargetsAreSkippedAndStayInTheList)
{
    auto first = std::make_shared<FlipCounter>(1U);
    auto gone = std::make_shared<FlipCounter>(1U);
    auto last = std::make_shared<FlipCounter>(1U);
    App::AlternationTargetList targets{first, gone, last};
    // This was the only owner, so the middle entry expires. The target after it must still be
    // reached, and the list keeps its three entries.
    gone.reset();
    App::SendAlternation(targets, 1U);
    EXPECT_EQ(first->flips, 1);
    EXPECT_EQ(last->flips, 1);
    EXPECT_EQ(targets.size(), 3U);
}

} // namespace
