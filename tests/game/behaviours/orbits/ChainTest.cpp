/*
 * Builds chains and companions from templates and checks where a swinging ball's pieces and an
 * orbiting moon end up. The fixture writes animation sets and templates into a project, opens it,
 * registers the behaviours and then makes the level. Anchor() spawns an object with the tested
 * behaviour and starts it, after which its pieces can be read. Steps() advances the collision
 * world alone, and that is enough to move the swing and the orbit.
 */
#include "support/LevelFixture.h"
#include "support/ProjectFixture.h"

#include "assetwriter/AnimationSetWriter.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/orbits/OrbitingObjectBehaviour.h"
#include "game/behaviours/orbits/WreckingBallControllerBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint64_t PieceSet = 1;
// The tests write these ids as text in their properties ("100", "101", "102"), so both have to
// change together.
constexpr std::uint64_t LinkTemplate = 100;
constexpr std::uint64_t BallTemplate = 101;
constexpr std::uint64_t MoonTemplate = 102;
constexpr float Pi = 3.1415927f;

// The square is centred on its origin, so half is the distance from centre to edge that the
// spacing sums below add up. The optional body is a sensor without gravity, so neither its weight
// nor a collision pushes a piece off its path.
AssetWriter::ObjectRecord Template(std::uint64_t id, float half, bool withBody)
{
    AssetWriter::ObjectRecord record;
    // A template is keyed by its class, which also names its animation set.
    record.classId = id;
    record.bounds[0] = -half;
    record.bounds[1] = -half;
    record.bounds[2] = half;
    record.bounds[3] = half;
    if (withBody) {
        record.behaviours = {{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"sensor", "1"}}}};
    }
    return record;
}

// A level of a project whose templates are chain links (8 high), a ball
// (32 high) and a body-less moon (10 high).
class ChainTest : public TestSupport::ProjectTest {
protected:
    ChainTest()
    {
        for (std::uint64_t set : {PieceSet, LinkTemplate, BallTemplate, MoonTemplate}) {
            AssetWriter::SaveAnimationSet(BundlePath(), set, AssetWriter::AnimationSetRecord{});
        }
        AssetWriter::ProjectFile file;
        file.templates = {Template(LinkTemplate, 4.0f, true), Template(BallTemplate, 16.0f, true),
                          Template(MoonTemplate, 5.0f, false)};
        WriteProject(file);
        App::Project& project = OpenProject();
        // Has to come before an anchor is spawned, because the records name their behaviours by
        // text.
        App::RegisterGameBehaviours(project.GetBehaviourRegistry());
        m_Level = std::make_unique<App::LevelTask>(&m_Mutex, &project, project.GetBehaviourRegistry());
        m_Layer = m_Level->CreateLayer();
    }

    std::shared_ptr<App::Actor> Anchor(std::string const& behaviour, std::map<std::string, std::string> properties,
                                       std::vector<AssetWriter::BehaviourRecord> extra = {})
    {
        AssetWriter::ObjectRecord record = Template(PieceSet, 10.0f, false);
        // The extra behaviours come first in the list, so an owner's physics stands before the
        // behaviour under test.
        record.behaviours = std::move(extra);
        record.behaviours.push_back({9, behaviour, std::move(properties)});
        auto anchor = std::dynamic_pointer_cast<App::Actor>(
            m_Level->SpawnObject(TestSupport::MakeObjectData(record), m_Layer));
        m_Level->StartPendingObjects();
        return anchor;
    }

    // Gives the first behaviour that is a T or derives from it, so asking for BasePhysicsBehaviour
    // finds a box body too. The result is null when none fits.
    template <typename T>
    static std::shared_ptr<T> BehaviourOf(App::IObject const& object)
    {
        for (auto const& behaviour : object.GetBehaviours()) {
            if (auto typed = std::dynamic_pointer_cast<T>(behaviour)) {
                return typed;
            }
        }
        return {};
    }

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each step is a sixtieth of a second, so 60 steps make one second of swing or orbit.
            m_Level->GetCollisionWorld()->Step(ZUtil::TimeStep(1, 1.0f / 60.0f, 1.0f / 60.0f));
        }
    }

    std::unique_ptr<App::LevelTask> m_Level;
    // Declared after m_Level, so this reference to the layer is released before the level is
    // destroyed.
    std::shared_ptr<App::LevelLayer> m_Layer;
};

TEST_F(ChainTest, WreckingBallLaysItsChainOutAtItsSpacingsAndStartsAtTheEndOfItsSwing)
{
    auto anchor = Anchor("WreckingBallControllerBehaviour",
                         {{"NumLinks", "2"}, {"LinkClass", "100"}, {"EndClass", "101"}, {"LinkSpacing", "2"},
                          {"LastLinkSpacing", "6"}, {"MaxAngle", "30"}});
    auto ball = BehaviourOf<App::WreckingBallControllerBehaviour>(*anchor);
    ASSERT_TRUE(ball);
    // Two links and the end piece.
    ASSERT_EQ(ball->GetPieceCount(), 3u);
    // TimeOffset 0: cos 0 = 1, the chain leans out on the +x side, 30 degrees from straight down.
    float const a = 30.0f * Pi / 180.0f - Pi / 2.0f;
    // The angle is 30 - 90 = -60 degrees, so d is about (0.5, -0.866) and the ball, 52 from the
    // anchor, hangs near (26, -45).
    b2Vec2 const d(std::cos(a), std::sin(a));
    // Distances from the anchor: 10 + 4 + 2, then + 4 + 4 + 2, then + 4 + 16 + 6.
    float const expected[] = {16.0f, 26.0f, 52.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        b2Vec2 const p = ball->GetPiece(i)->GetPosition();
        EXPECT_NEAR(p.x, expected[i] * d.x, 0.01f) << i;
        EXPECT_NEAR(p.y, expected[i] * d.y, 0.01f) << i;
    }
}

TEST_F(ChainTest, WreckingBallDrivesItsPiecesAlongTheSwingAndResumesFromARestoredTime)
{
    auto anchor = Anchor("WreckingBallControllerBehaviour",
                         {{"EndClass", "101"}, {"Period", "1"}, {"MaxAngle", "60"}, {"TimeOffset", "0.5"}});
    auto ball = BehaviourOf<App::WreckingBallControllerBehaviour>(*anchor);
    // Half a period in: hanging straight down, moving toward -x.
    EXPECT_NEAR(ball->GetDirection().x, 0.0f, 1e-5f);
    Steps(15);
    // Box2D keeps the position in units of 64 pixels, while the targets are in pixels.
    b2Vec2 const body = 64.0f * BehaviourOf<App::BasePhysicsBehaviour>(*ball->GetPiece(0))->GetBody()->GetPosition();
    std::vector<b2Vec2> const targets = ball->GetTargets();
    EXPECT_LT(body.x, -1.0f);
    EXPECT_NEAR(body.x, targets[0].x, 1.5f);

    App::SaveState state;
    // One scope serves both the save and the restore, so both work on the same state.
    App::SaveStateScope scope(&state, 1);
    ball->SaveState(scope);
    Steps(20);
    ball->RestoreState(scope);
    // The 15 steps before the save make 15 / 60 = 0.25 s, and the 20 steps after it are undone.
    // The TimeOffset of 0.5 is not part of GetTime().
    EXPECT_NEAR(ball->GetTime(), 0.25f, 1e-4f);
}

// Level data can ask for any number of links: the chain stops at the cap,
// and at the first link its template cannot make.
TEST_F(ChainTest, WreckingBallLinksAreCappedAndStopAtATemplateThatMakesNothing)
{
    struct Case {
        char const* links;
        char const* linkClass;
        std::size_t pieces;
    } const cases[] = {
        {"100000", "102", App::MaxSpawnCount},
        {"2147483647", "555", 0},
        {"-5", "102", 0},
    };
    // No EndClass is given, so the counts are of links alone. Class 555 has no template: its first
    // link already fails and ends the chain at 0, although the largest 32-bit int is asked for. A
    // negative number makes no links either.
    for (Case const& c : cases) {
        auto anchor = Anchor("WreckingBallControllerBehaviour", {{"NumLinks", c.links}, {"LinkClass", c.linkClass}});
        auto ball = BehaviourOf<App::WreckingBallControllerBehaviour>(*anchor);
        ASSERT_TRUE(ball) << c.links;
        EXPECT_EQ(ball->GetPieceCount(), c.pieces) << c.links;
    }
}

TEST_F(ChainTest, WreckingBallWithAZeroPeriodSwingsWithoutNaN)
{
    // Dividing the time by this period would give infinity or NaN, which must not get into the
    // body's position.
    auto anchor = Anchor("WreckingBallControllerBehaviour", {{"EndClass", "101"}, {"Period", "0"}});
    auto ball = BehaviourOf<App::WreckingBallControllerBehaviour>(*anchor);
    Steps(10);
    b2Vec2 const p = BehaviourOf<App::BasePhysicsBehaviour>(*ball->GetPiece(0))->GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(ChainTest, OrbitingCompanionIsScaledCirclesItsMovingOwnerAndFollowsItsState)
{
    auto owner = Anchor("OrbitingObjectBehaviour",
                        {{"class", "102"}, {"scale", "2"}, {"radius", "50"}, {"period", "4"}},
                        {{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}}}});
    auto orbit = BehaviourOf<App::OrbitingObjectBehaviour>(*owner);
    auto moon = orbit->GetCompanion();
    ASSERT_TRUE(moon);
    EXPECT_EQ(moon->GetScale().x, 2.0f);
    // A radius of 50 at scale 2 gives a distance of 100, and the orbit starts on the +x side of
    // the owner, which is at the origin.
    EXPECT_NEAR(moon->GetPosition().x, 100.0f, 0.01f);
    owner->SetPosition(b2Vec2(300.0f, 0.0f));
    owner->SetVisible(false);
    Steps(60);  // a quarter turn round the owner's new place
    // The 60 steps are one of the period's 4 seconds, so the moon has turned from +x to +y and is
    // 100 above the owner at (300, 0). Only the owner was moved and hidden, so the orbit has to
    // take centre and visibility from it while it runs, not once at the start.
    EXPECT_NEAR(moon->GetPosition().x, 300.0f, 0.5f);
    EXPECT_NEAR(moon->GetPosition().y, 100.0f, 0.5f);
    EXPECT_FALSE(moon->IsVisible());
}

} // namespace
