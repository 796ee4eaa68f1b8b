/*
 * Fires pooled bullets in a level loaded from a written file and checks how they meet its
 * geometry: solid ground stops a shot, while a one-way strip lets it through from below. The
 * fixture writes the level, loads it and steps it once, so a test begins with two bullets waiting
 * off to the side. A bullet is fetched by object id, fired, and moved by stepping the loaded
 * level, not the one of the base fixture. The suite runs once per bullet kind.
 */
#include "game/behaviours/enemies/PooledBulletBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"

#include "assetwriter/AnimationSetWriter.h"
#include "support/FxLevelTest.h"
#include "support/LevelFiles.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

namespace {

using AssetWriter::GeometryPolyline;
using AssetWriter::LevelLayerRecord;
using AssetWriter::LevelObjectEntry;
using AssetWriter::LevelRecord;
using FxTests::Around;
using FxTests::Record;
using Kind = App::LevelGeometryFormat::Kind;

constexpr std::uint64_t LayerId = 1;
constexpr std::uint64_t BulletClass = 50;

// A level read from its file: solid ground from y 0 to 64, a one-way strip
// at y 200 from x 200 to 600, a camera over (240, 160) and two bullets of
// each kind.
class BulletGeometryTest : public FxTests::FxLevelTest, public ::testing::WithParamInterface<char const*> {
protected:
    BulletGeometryTest()
    {
        AssetWriter::SaveAnimationSet(BundlePath(), BulletClass, AssetWriter::AnimationSetRecord{});
        LevelRecord level;
        level.width = 2000.0f;
        level.height = 1000.0f;
        LevelLayerRecord layer;
        layer.id = LayerId;
        level.layers = {layer};
        // The first point is repeated at the end to close the ring.
        GeometryPolyline ground{Kind::SolidChain, 1, {{0, 0}, {2000, 0}, {2000, 64}, {0, 64}, {0, 0}}, {}};
        GeometryPolyline strip{Kind::OneWayStrip, 0, {{200, 200}, {600, 200}}, {}};
        level.geometry.polylines = {ground, strip};
        LevelObjectEntry camera{Record(App::ObjectType::Camera, Around({240, 160}, 2, 2)), LayerId};
        camera.record.id = 1;
        level.objects = {camera};
        for (std::uint64_t id : {2, 3}) {
            // The order of behaviours matters: Bullet() takes the one at index 1, which is the
            // kind under test, while the body comes first at index 0.
            LevelObjectEntry bullet{Record(App::ObjectType::Actor, Around({-300, -300}, 8, 8), {},
                                           {{1, "BoxPhysicsBehaviour", {}}, {2, GetParam(), {{"speed", "300"}}}}),
                                    LayerId};
            bullet.record.id = id;
            bullet.record.classId = BulletClass;
            level.objects.push_back(bullet);
        }
        m_Loaded = TestSupport::LevelFiles::Load(m_Files.Write(level), m_Level->Registry());
        Step(1);
    }

    void Step(int frames)
    {
        ZUtil::TimeStep const ts(1, FxTests::FrameTime, FxTests::FrameTime);
        for (int i = 0; i < frames; ++i) {
            m_Loaded->OnUpdate(ts);
        }
    }

    std::shared_ptr<App::PooledBulletBehaviour> Bullet(std::uint64_t id)
    {
        auto actor = m_Loaded->FindObject<App::Actor>(id);
        return std::dynamic_pointer_cast<App::PooledBulletBehaviour>(actor->GetBehaviours().at(1));
    }

    TestSupport::LevelFiles m_Files;
    // Declared after m_Files and so destroyed before it.
    std::shared_ptr<App::LevelTask> m_Loaded;
};

TEST_P(BulletGeometryTest, AShotFiredIntoTheGroundHitsItAndAShotUpThroughAOneWayStripPasses)
{
    auto grounded = Bullet(2);
    auto rising = Bullet(3);
    // Touching the ground at launch must not make every wall a pass-through.
    grounded->Fire(nullptr, b2Vec2(100.0f, 66.0f), b2Vec2(0.0f, -1.0f));
    // Starts 50 units under the strip at y 200 and must end beyond 210, which shows that it
    // crossed the strip instead of stopping there.
    rising->Fire(nullptr, b2Vec2(400.0f, 150.0f), b2Vec2(0.0f, 1.0f));
    Step(20);
    EXPECT_FALSE(grounded->IsActive());
    EXPECT_TRUE(grounded->GetOverlaps().empty());
    EXPECT_TRUE(rising->IsActive());
    EXPECT_GT(m_Loaded->FindObject<App::Actor>(3)->GetPosition().y, 210.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BulletGeometryTest,
                         ::testing::Values("EnemyBulletBehaviour", "FinalBossBulletBehaviour"));

} // namespace
