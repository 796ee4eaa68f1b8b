#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/switches/AlternatorTouchBlockBehaviour.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

namespace {

using namespace HeroTests;

// Animation sets of blocks with and without their two looks.
constexpr std::uint64_t BlockClass = 40;
constexpr std::uint64_t BareBlockClass = 41;

class TouchBlockTest : public HeroScene {
protected:
    TouchBlockTest()
    {
        AssetWriter::AnimationSetRecord set;
        set.clips = {{1, "on", 10, {AssetWriter::FullFrame(-1, 1)}, std::nullopt},
                     {2, "off", 10, {AssetWriter::FullFrame(-1, 1)}, std::nullopt}};
        AssetWriter::SaveAnimationSet(BundlePath(), BlockClass, set);
        AssetWriter::SaveAnimationSet(BundlePath(), BareBlockClass, AssetWriter::AnimationSetRecord{});
    }

    // Made as a level's objects are: they start together, after Start().
    std::shared_ptr<App::AlternatorTouchBlockBehaviour> Block(b2Vec2 const& at, bool on, unsigned mask = 1,
                                                              std::uint64_t classId = BlockClass)
    {
        ObjectRecord record = FxTests::Record(App::ObjectType::Actor, FxTests::Around(at, 64, 16), {},
                                              {BehaviourRecord{1, "AlternatorTouchBlockBehaviour",
                                                               {{"Alternation", on ? "1" : "0"},
                                                                {"AlternationMask", std::to_string(mask)}}}});
        record.classId = classId;
        auto actor = Spawn<App::Actor>(record);
        return std::dynamic_pointer_cast<App::AlternatorTouchBlockBehaviour>(actor->GetBehaviours().at(0));
    }
    void Start() { Level().StartPendingObjects(); }
};

TEST_F(TouchBlockTest, LandingOnTheOnBlockSwapsItWithItsPartnerAndTheHeroFallsThrough)
{
    Hero(b2Vec2(300, GroundY + 120));
    auto lit = Block(b2Vec2(300, GroundY + 60), true);
    auto dark = Block(b2Vec2(600, GroundY + 60), false);
    auto other = Block(b2Vec2(900, GroundY + 60), false, 2);
    Start();
    EXPECT_TRUE(lit->GetBody()->IsEnabled());
    EXPECT_FALSE(dark->GetBody()->IsEnabled());
    ASSERT_TRUE(RunUntil([&] { return !lit->IsOn(); }, 120));
    EXPECT_TRUE(dark->IsOn());
    EXPECT_FALSE(other->IsOn());
    // Off, the block lets the hero drop to the ground.
    EXPECT_TRUE(RunUntil([&] { return HeroHeight() < 5.0f; }, 120));
}

TEST_F(TouchBlockTest, ATouchRightAfterAnotherFlipIsIgnored)
{
    // The hero's lower edge half a pixel above the block's top: it lands
    // within a few steps, well inside a tenth of a second.
    Hero(b2Vec2(300, GroundY + 16 + HeroHalf + 0.5f));
    auto block = Block(b2Vec2(300, GroundY + 8), true);
    Start();
    // Something else flips it twice just before the hero lands.
    block->Alternate(1);
    block->Alternate(1);
    ASSERT_TRUE(block->IsOn());
    int frames = 0;
    for (; frames < 5 && HeroVelocity().y <= 0.0f; ++frames) {
        Run(1);
    }
    ASSERT_GT(HeroVelocity().y, 0.0f) << "the hero has landed and rebounded";
    Run(1);
    EXPECT_TRUE(block->IsOn()) << "landed " << frames << " steps after the flip";
    // The next landing, long after the flip, switches it as usual.
    EXPECT_TRUE(RunUntil([&] { return !block->IsOn(); }, 120));
}

TEST_F(TouchBlockTest, BlockWithoutItsAnimationsLogsAndStaysInert)
{
    auto block = Block(b2Vec2(300, GroundY + 60), true, 1, BareBlockClass);
    Start();
    EXPECT_FALSE(block->IsWorking());
    EXPECT_NO_THROW(block->Alternate(1));
    EXPECT_FALSE(block->IsOn());
    Hero(b2Vec2(300, GroundY + 120));
    EXPECT_NO_THROW(Run(60));
}

TEST_F(TouchBlockTest, StateAndMaskComeBackFromASnapshot)
{
    auto block = Block(b2Vec2(300, GroundY + 60), true, 5);
    Start();
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    block->SaveState(scope);
    block->Alternate(1);
    ASSERT_FALSE(block->IsOn());
    block->RestoreState(scope);
    EXPECT_TRUE(block->IsOn());
}

} // namespace
