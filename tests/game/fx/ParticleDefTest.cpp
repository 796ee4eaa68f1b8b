/*
 * Checks how a particle definition turns text properties into fixed values and random samples, and
 * how a set of definitions picks one by weight. Each test owns a seeded random engine and passes
 * it by pointer, so runs repeat. Equal range ends or a zero deviation remove chance; where it
 * remains, tests check bounds or shares over many samples. The animation lookup alone needs a game
 * engine and a bundle on disk, which its fixture provides.
 */
#include "game/fx/ParticleDef.h"

#include "support/FxLevelTest.h"

#include "assetwriter/AnimationSetWriter.h"
#include "engine/core/Engine.h"
#include "game/level/Animation.h"
#include "game/level/AnimationSet.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/TempDir.h"
#include "util/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>

using App::ParticleDef;
using App::ParticleDefSet;
using App::Properties;
using App::RandomEngine;
using FxTests::Box;

namespace {

// Values stay text because the definition parses them itself, so a test can also pass something
// unreadable.
Properties Props(std::initializer_list<std::pair<char const*, char const*>> entries)
{
    Properties properties;
    for (auto const& [key, value] : entries) {
        properties.Set(key, value);
    }
    return properties;
}

b2Rot const Unrotated(0.0f);

} // namespace

TEST(ParticleDef, EmptyOrReversedRangesGiveTheirMinimumWithoutADraw)
{
    // The reversed pair 5, 2 gives 5, its first bound, not the smaller number. A copy of the
    // random engine compares equal to it until a number is drawn, which makes a draw visible.
    RandomEngine engine(7);
    for (auto const& [min, max] : {std::pair{3.0f, 3.0f}, std::pair{5.0f, 2.0f}}) {
        RandomEngine const before = engine;
        EXPECT_EQ(App::UniformRange(&engine, min, max).Sample(), min);
        EXPECT_EQ(engine, before);
    }
    RandomEngine const before = engine;
    float const value = App::UniformRange(&engine, 1.0f, 2.0f).Sample();
    EXPECT_NE(engine, before);
    EXPECT_GE(value, 1.0f);
    EXPECT_LT(value, 2.0f);
}

TEST(ParticleDef, NormalValuesDrawEvenWithoutDeviation)
{
    RandomEngine engine(7);
    RandomEngine const before = engine;
    // The result is exactly the mean, yet the random engine moves on, unlike with an empty uniform
    // range.
    EXPECT_EQ(App::NormalValue(&engine, 4.0f, 0.0f).Sample(), 4.0f);
    EXPECT_NE(engine, before);
}

TEST(ParticleDef, OffsetAlonePlacesEveryParticleAtOneFractionOfTheBox)
{
    RandomEngine engine(1);
    // Across 100 to 200 the fraction 0.2 gives 100 + 0.2 x 100 = 120; y falls in the middle of 10
    // to 30.
    ParticleDef def(&engine, nullptr, Props({{"offsetX", "0.2"}}));
    b2Vec2 const p = def.SamplePosition(Box(100, 10, 200, 30), Unrotated);
    EXPECT_FLOAT_EQ(p.x, 120.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f) << "offsetY defaults to the centre";
}

TEST(ParticleDef, OffsetRangesFillTheBoxAndTurnWithTheEmitter)
{
    RandomEngine engine(1);
    ParticleDef fill(&engine, nullptr, Props({{"offsetMinX", "0"}, {"offsetMaxX", "1"}, {"offsetMinY", "0"},
                                              {"offsetMaxY", "1"}}));
    // Shows that samples stay inside the box, edges included, not that they spread over it.
    for (int i = 0; i < 100; ++i) {
        b2Vec2 const p = fill.SamplePosition(Box(0, 0, 10, 20), Unrotated);
        EXPECT_TRUE(p.x >= 0.0f && p.x <= 10.0f && p.y >= 0.0f && p.y <= 20.0f) << p.x << ", " << p.y;
    }
    // The right edge's middle of a box turned a quarter counter-clockwise is its top middle.
    ParticleDef right(&engine, nullptr, Props({{"offsetX", "1"}}));
    // The box given is the one the turned emitter covers. From its centre (5, 10) the start lies
    // half the height, 10, straight up, at (5, 20).
    b2Vec2 const p = right.SamplePosition(Box(0, 0, 10, 20), b2Rot(std::numbers::pi_v<float> / 2));
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, 20.0f, 1e-4f);
}

TEST(ParticleDef, VelocityFollowsDirectionSpeedAndDepth)
{
    RandomEngine engine(1);
    // Angles are in degrees, with 90 pointing along +y.
    ParticleDef up(&engine, nullptr, Props({{"thetaMin", "90"}, {"thetaMax", "90"}, {"velocityStddev", "0"},
                                            {"velocityMean", "10"}}));
    b2Vec2 v = up.SampleVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 10.0f, 1e-5f);
    // A depth of 0.6 leaves sqrt(1 - 0.36) = 0.8 of the speed in the plane, so 10 becomes 8, and
    // 180 degrees turns it to -x.
    ParticleDef deep(&engine, nullptr, Props({{"thetaMin", "180"}, {"thetaMax", "180"}, {"velocityStddev", "0"},
                                              {"velocityMean", "10"}, {"depthMin", "0.6"}, {"depthMax", "0.6"}}));
    v = deep.SampleVelocity();
    EXPECT_NEAR(v.x, -8.0f, 1e-4f) << "the in-plane part of a direction 0.6 out of the plane";
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
}

TEST(ParticleDef, DefaultsAndReadValues)
{
    RandomEngine engine(1);
    ParticleDef defaults(&engine, nullptr, Properties());
    EXPECT_EQ(defaults.GetSpawnPriority(), 1.0f);
    EXPECT_EQ(defaults.GetExplosionMinimum(), 0);
    EXPECT_EQ(defaults.GetColour(), ZUtil::Colour<float>(1, 1, 1, 1));
    EXPECT_EQ(defaults.GetFadeInEnd(), 0.5f);
    EXPECT_EQ(defaults.GetFadeOutStart(), 0.5f);
    EXPECT_EQ(defaults.GetGravity(), b2Vec2(0, 0));
    EXPECT_EQ(defaults.GetSize(), b2Vec2(16, 16));
    EXPECT_EQ(defaults.GetAnimationScale(), 1.0f);
    EXPECT_EQ(defaults.GetAnimation(), nullptr);
    EXPECT_EQ(defaults.GetStartTime(), 0.0f);
    EXPECT_FALSE(defaults.IsBounded());
    // The seed is fixed, so these bounds hold or fail alike on every run. Angle and phase ranges
    // leave out their upper ends, 360 and 1.
    for (int i = 0; i < 50; ++i) {
        float const lifetime = defaults.SampleLifetime();
        EXPECT_TRUE(lifetime > 0.4f && lifetime < 1.6f) << lifetime;
        float const angle = defaults.SampleStartAngle();
        EXPECT_TRUE(angle >= 0.0f && angle < 360.0f) << angle;
        float const phase = defaults.SampleAnimationStart();
        EXPECT_TRUE(phase >= 0.0f && phase < 1.0f) << phase;
    }

    // Properties are read independently: alpha alone leaves red, green and blue at 1, sizeX alone
    // leaves the height at 16, and a bounded value of 2 counts as set.
    ParticleDef read(&engine, nullptr,
                     Props({{"alpha", "0.25"}, {"gravityY", "-50"}, {"sizeX", "4"}, {"bounded", "2"},
                            {"explosionMinSpawn", "3"}, {"startTime", "0.5"}, {"fadeinEnd", "junk"}}));
    EXPECT_EQ(read.GetColour(), ZUtil::Colour<float>(1, 1, 1, 0.25f));
    EXPECT_EQ(read.GetGravity(), b2Vec2(0, -50));
    EXPECT_EQ(read.GetSize(), b2Vec2(4, 16));
    EXPECT_TRUE(read.IsBounded());
    EXPECT_EQ(read.GetExplosionMinimum(), 3);
    EXPECT_EQ(read.GetStartTime(), 0.5f);
    EXPECT_EQ(read.GetFadeInEnd(), 0.5f) << "an unreadable value gives the default";
}

TEST(ParticleDef, AngularVelocityBoundsAreOrderedSmallerFirst)
{
    RandomEngine engine(3);
    // The bounds are swapped into 10 to 90 here; handed to a uniform range as they stand, they
    // would give 90 each time. Samples below 15 and above 85 show that the whole span is used.
    ParticleDef def(&engine, nullptr, Props({{"angularVelocityMin", "90"}, {"angularVelocityMax", "10"}}));
    float lowest = 1000.0f;
    float highest = -1000.0f;
    for (int i = 0; i < 500; ++i) {
        float const w = def.SampleAngularVelocity();
        lowest = std::min(lowest, w);
        highest = std::max(highest, w);
    }
    EXPECT_GE(lowest, 10.0f);
    EXPECT_LT(lowest, 15.0f);
    EXPECT_LT(highest, 90.0f);
    EXPECT_GT(highest, 85.0f);
}

TEST(ParticleDefSet, PicksKindsInProportionToTheirPriority)
{
    // Both lists run in the order the kinds are added, and shares are fractions of all picks.
    struct Case {
        std::vector<char const*> priorities;
        std::vector<double> shares;
    };
    // Weights 1 and 3 give 1/4 and 3/4. A zero among other weights is never picked, but when all
    // are zero the last kind is picked every time.
    Case const cases[] = {
        {{"1", "3"}, {0.25, 0.75}},
        {{"2", "0", "1"}, {2.0 / 3.0, 0.0, 1.0 / 3.0}},
        {{"0"}, {1.0}},
        {{"0", "0", "0"}, {0.0, 0.0, 1.0}},
    };
    for (Case const& c : cases) {
        RandomEngine engine(11);
        ParticleDefSet set(&engine);
        for (char const* priority : c.priorities) {
            set.Add(nullptr, Props({{"spawnPriority", priority}}));
        }
        ASSERT_EQ(set.GetCount(), static_cast<int>(c.priorities.size()));
        std::vector<int> counts(c.priorities.size(), 0);
        // With 8000 picks a share's standard deviation is at most about 0.0056, so the tolerance
        // of 0.02 is over three deviations wide.
        int const picks = 8000;
        for (int i = 0; i < picks; ++i) {
            ParticleDef* picked = set.Pick();
            for (int k = 0; k < set.GetCount(); ++k) {
                // Compares addresses: Pick returns one of the set's own definitions, not a copy.
                counts[static_cast<std::size_t>(k)] += set.GetDef(k) == picked ? 1 : 0;
            }
        }
        for (std::size_t k = 0; k < counts.size(); ++k) {
            EXPECT_NEAR(counts[k] / double(picks), c.shares[k], 0.02) << "kind " << k << " of " << c.priorities.size();
        }
    }
}

TEST(ParticleDefSet, EmptySetPicksNothing)
{
    RandomEngine engine(1);
    ParticleDefSet set(&engine);
    // Callers have to allow for null when a set may be empty.
    EXPECT_EQ(set.Pick(), nullptr);
    EXPECT_EQ(set.GetCount(), 0);
}

class ParticleDefAnimationTest : public TestSupport::GLTest {
protected:
    // The set is written to the bundle before it is loaded, and the id 9 given to the writer is
    // the file name in the path. The engine gets the bundle's path first.
    ParticleDefAnimationTest()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&engine);
        engine.Init(false, "", bundle.Path().string(), "", 64.0f, 64.0f);
        AssetWriter::AnimationSetRecord record;
        record.clips = {AssetWriter::AnimationClipRecord{42, "spark", 10, {AssetWriter::FullFrame(-1, 1)}, {}}};
        AssetWriter::SaveAnimationSet(bundle.Path().string(), 9, record);
        set = std::make_shared<App::AnimationSet>("Media/Anims/9.panims");
    }
    ~ParticleDefAnimationTest() override
    {
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    // Members are destroyed in reverse order, so the directory outlives both the engine and the
    // animation set.
    TestSupport::TempDir bundle;
    ZEngine::Engine engine;
    std::shared_ptr<App::AnimationSet> set;
};

TEST_F(ParticleDefAnimationTest, AnimationIsLookedUpByIdInTheEffectsSet)
{
    // This random engine hides the fixture's member of the same name.
    RandomEngine engine(1);
    EXPECT_EQ(ParticleDef(&engine, set, Props({{"animation", "42"}})).GetAnimation()->GetName(), "spark");
    // An id the set lacks gives null instead of failing, and so does 0.
    EXPECT_EQ(ParticleDef(&engine, set, Props({{"animation", "43"}})).GetAnimation(), nullptr);
    EXPECT_EQ(ParticleDef(&engine, set, Props({{"animation", "0"}})).GetAnimation(), nullptr);
}
