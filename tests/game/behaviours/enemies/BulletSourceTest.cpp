/*
 * Runs a turret behaviour in a simulated level, frame by frame, and checks when, where and how
 * often it fires. The turret takes its bullets from a pool found by class id, so a minimal bullet
 * is defined here that records whether it flies and along which direction. One fixture puts
 * waiting bullets into the level before the turret is placed; the other supplies templates
 * instead, so that the pool has to make its own copies. Timing checks count frames of 1/60 s
 * against the turret's interval, and the numbers of frames are chosen to land just before or just
 * after a shot.
 */
#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/enemies/BulletSource.h"
#include "game/behaviours/enemies/IBullet.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "util/SaveState.h"

#include "assetwriter/ProjectWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HeroTests;
using App::BulletSource;

namespace {

// A pooled bullet as the game's bullets behave towards their source: fired,
// it shows, wakes and flies at 300 px/s along the direction.
class TestBullet : public App::Behaviour<App::Actor>, public App::IBullet {
public:
    TestBullet(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : App::Behaviour<App::Actor>(id, data)
    {
    }
    bool IsActive() const override { return active; }
    // The shooter is ignored. A bullet already in flight, or one whose owner is gone, leaves the
    // call without effect, so firing twice cannot redirect it or overwrite firedAlong.
    void Fire(std::shared_ptr<App::Object> const&, b2Vec2 const& position, b2Vec2 const& direction) override
    {
        auto actor = GetOwner();
        if (active || !actor) {
            return;
        }
        active = true;
        firedAlong = direction;
        actor->SetVisible(true);
        actor->SetPaused(false);
        actor->SetPosition(position);
        // The physics behaviour has to be the actor's first one, because it is fetched by index 0
        // and used without a null check. Both places that build bullets list BoxPhysicsBehaviour
        // first for this reason.
        auto physics = std::dynamic_pointer_cast<App::BasePhysicsBehaviour>(actor->GetBehaviours().at(0));
        // Bodies move in metres per second at 64 pixels per metre, so 300 px/s becomes 4.6875 m/s.
        // The direction must have length 1 for the speed to come out right.
        physics->GetBody()->SetLinearVelocity((300.0f / 64.0f) * direction);
    }
    void Deactivate() override
    {
        // The flag is cleared even without an owner, so the bullet counts as free in either case.
        // firedAlong is kept and still tells the last shot.
        active = false;
        if (auto actor = GetOwner()) {
            actor->SetVisible(false);
            actor->SetPaused(true);
        }
    }

    bool active = false;
    b2Vec2 firedAlong{0, 0};
};

// Counterclockwise from the positive x axis, between -180 and 180: (0, -1) gives -90.
float Degrees(b2Vec2 const& v) { return std::atan2(v.y, v.x) * 57.29578f; }

class BulletSourceTest : public HeroScene {
protected:
    // The class name must be known to the registry before a record that names "TestBullet" is
    // spawned.
    BulletSourceTest() { m_Level->Registry().Register<TestBullet>("TestBullet"); }

    // Bullets waiting in the level, paused and hidden: bodies without gravity
    // that hurt what they touch.
    void Bullets(int count)
    {
        // Each bullet waits 20 px left of the one before, at -500, -520, -540, and is 8 px wide,
        // so the waiting bodies never touch each other.
        for (int i = 0; i < count; ++i) {
            // The order of the behaviours fixes their indices: physics at 0, which Fire relies on,
            // and TestBullet at 2, which is fetched after spawning.
            ObjectRecord record = FxTests::Record(
                App::ObjectType::Actor, FxTests::Around(b2Vec2(-500.0f - 20.0f * i, 1000.0f), 8, 8), {},
                {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"fixedRotation", "1"}}},
                 BehaviourRecord{2, "KillableEnemyBehaviour", {{"vulnerableMomentum", "100000"}, {"vulnerableSize", "0"}}},
                 BehaviourRecord{3, "TestBullet", {}}});
            // The turret is given this same id as its "bulletClass"; without it the pool would not
            // find the bullets.
            record.classId = BulletClass;
            record.startPaused = 1;
            record.visible = 0;
            bullets.push_back(std::dynamic_pointer_cast<TestBullet>(Spawn<App::Actor>(record)->GetBehaviours().at(2)));
        }
        // Tests call this before placing a turret, so the bullets are already started when it
        // looks for its pool.
        Level().StartPendingObjects();
    }
    std::shared_ptr<BulletSource> Turret(b2Vec2 const& at, Props properties)
    {
        // emplace keeps an existing entry, so a test that passes its own "bulletClass" overrides
        // this one.
        properties.emplace("bulletClass", std::to_string(BulletClass));
        turretActor = Place(App::ObjectType::Actor, EnemyClass, FxTests::Around(at, 16, 16),
                            {BehaviourRecord{1, "BulletSource", properties}});
        return std::dynamic_pointer_cast<BulletSource>(turretActor->GetBehaviours().at(0));
    }
    int Flying() const
    {
        int count = 0;
        for (auto const& bullet : bullets) {
            count += bullet->IsActive() ? 1 : 0;
        }
        return count;
    }

    std::vector<std::shared_ptr<TestBullet>> bullets;
    std::shared_ptr<App::Actor> turretActor;
};

// A level whose project holds a bullet template and a crate template.
class BulletPoolTest : public HeroScene {
protected:
    BulletPoolTest() : HeroScene(Templates()) { m_Level->Registry().Register<TestBullet>("TestBullet"); }

    // Static because its result is the argument of the base constructor, which runs before this
    // fixture's own part exists.
    static AssetWriter::ProjectFile Templates()
    {
        AssetWriter::ProjectFile project;
        // Here TestBullet is the second behaviour, at index 1; physics stays at index 0 as Fire
        // needs it.
        ObjectRecord bullet =
            FxTests::Record(App::ObjectType::Actor, FxTests::Around(b2Vec2(-500.0f, 1000.0f), 8, 8), {},
                            {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}}},
                             BehaviourRecord{2, "TestBullet", {}}});
        bullet.classId = BulletClass;
        bullet.startPaused = 1;
        bullet.visible = 0;
        ObjectRecord crate = FxTests::Record(App::ObjectType::Actor, FxTests::Around(b2Vec2(300.0f, 500.0f), 16, 16),
                                             {}, {BehaviourRecord{1, "BoxPhysicsBehaviour", {}}});
        crate.classId = CrateClass;
        project.templates = {bullet, crate};
        return project;
    }
    std::shared_ptr<BulletSource> Turret(std::uint64_t bulletClass, int poolSize)
    {
        auto actor = Place(App::ObjectType::Actor, EnemyClass, FxTests::Around(b2Vec2(100, 400), 16, 16),
                           {BehaviourRecord{1, "BulletSource",
                                            {{"bulletClass", std::to_string(bulletClass)},
                                             {"bulletPoolSize", std::to_string(poolSize)}}}});
        // One frame passes before the source is handed back, so callers read the pool size and
        // count objects after it has run.
        Run(1);
        return std::dynamic_pointer_cast<BulletSource>(actor->GetBehaviours().at(0));
    }
    std::size_t ObjectsOf(std::uint64_t classId) const
    {
        std::size_t count = 0;
        for (auto const& object : m_Level->Level().GetObjects()) {
            // Copies carry the class id of their template as data id, which lets the number of
            // copies be counted.
            count += object->GetDataId() == classId ? 1 : 0;
        }
        return count;
    }
};

} // namespace

// Copies of anything but a bullet would all stand on one spot: a pool copies
// a template only when its first object is a bullet, however large the pool.
TEST_F(BulletPoolTest, APoolCopiesOnlyATemplateWhoseFirstObjectIsABullet)
{
    EXPECT_EQ(Turret(BulletClass, 6)->GetPoolSize(), 6u);
    EXPECT_EQ(ObjectsOf(BulletClass), 6u);
    // The second turret takes the six bullets already in the level and adds two, giving eight
    // objects in total rather than fourteen.
    EXPECT_EQ(Turret(BulletClass, 8)->GetPoolSize(), 8u) << "the first six are shared";
    EXPECT_EQ(ObjectsOf(BulletClass), 8u);

    // A pool of 1024 shows that the refusal comes after the first copy and not after the whole
    // pool has been made.
    EXPECT_EQ(Turret(CrateClass, 1024)->GetPoolSize(), 0u);
    EXPECT_EQ(ObjectsOf(CrateClass), 1u) << "only the first copy, which shows it is no bullet";
    EXPECT_EQ(Turret(CrateClass, 1024)->GetPoolSize(), 0u);
    EXPECT_EQ(ObjectsOf(CrateClass), 1u) << "a crate already in the level is no bullet either";
}

TEST_F(BulletSourceTest, FiresOnTheFirstUpdatePastItsIntervalWithItsExtraShots)
{
    Bullets(3);
    // Equal minimum and maximum times pin the interval to 2 s. The target (0, -1) points the
    // barrel straight down, and the extra shots are angles relative to it.
    auto turret = Turret(b2Vec2(100, 400), {{"timeMin", "2"}, {"timeMax", "2"}, {"targetingMode", "static"},
                                            {"targetX", "0"}, {"targetY", "-1"}, {"extraShots", "-15,15"}});
    EXPECT_EQ(turret->GetPoolSize(), 3u);
    EXPECT_NEAR(turret->GetDirection().GetDegrees(), -90.0f, 1e-3f);
    // 120 frames add up to 2 s, which is not yet past the interval; the shot comes with frame 121.
    Run(120);
    EXPECT_EQ(Flying(), 0);
    Run(1);
    ASSERT_EQ(Flying(), 3);
    // The main shot takes the first bullet and the extra ones follow in list order: -90, then -90
    // - 15 = -105, then -90 + 15 = -75.
    EXPECT_NEAR(Degrees(bullets[0]->firedAlong), -90.0f, 0.01f);
    EXPECT_NEAR(Degrees(bullets[1]->firedAlong), -105.0f, 0.01f);
    EXPECT_NEAR(Degrees(bullets[2]->firedAlong), -75.0f, 0.01f);
    // 121 frames of 1/60 s carried the timer just past 2: the rest is kept.
    EXPECT_NEAR(turret->GetShotTimer(), 121.0f / 60.0f - 2.0f, 1e-3f);
}

TEST_F(BulletSourceTest, APoolThatRunsDrySkipsTheRemainingShots)
{
    Bullets(2);
    // Three shots are due but only two bullets exist, so the last extra shot finds none. The list
    // is separated by a space here instead of a comma.
    Turret(b2Vec2(100, 400), {{"timeMin", "1"}, {"timeMax", "1"}, {"timeOffset", "0.5"}, {"extraShots", "-15 15"}});
    // The timer starts at 0.5 s: after 29 frames it stands at about 0.98 s, and two more carry it
    // past the interval of 1 s.
    Run(29);
    EXPECT_EQ(Flying(), 0) << "an offset of 0.5 s brings the first shot forward";
    Run(2);
    EXPECT_EQ(Flying(), 2);
}

TEST_F(BulletSourceTest, SnapsToItsValidAnglesAndHoldsFireUntilTheBarrelIsThere)
{
    Hero(b2Vec2(100.0f + 100.0f * std::cos(0.698f), 400.0f + 100.0f * std::sin(0.698f))); // 40 degrees
    // A static body does not fall, so the angle from turret to hero stays as placed.
    HeroBody()->SetType(b2_staticBody);
    Bullets(1);
    auto turret = Turret(b2Vec2(100, 400), {{"timeMin", "0.5"}, {"timeMax", "0.5"}, {"targetingMode", "target"},
                                            {"targetClass", std::to_string(HeroClass)},
                                            {"targetValidAngles", "0;90;180;-90"}, {"faceTarget", "1"}});
    // 40 degrees lies nearer to 0 than to 90, the border being 45, so the barrel starts at 0.
    // Moving the hero to 50 degrees crosses that border.
    EXPECT_EQ(turret->GetDirection().GetDegrees(), 0.0f);

    heroActor->SetPosition(b2Vec2(100.0f + 100.0f * std::cos(0.873f), 400.0f + 100.0f * std::sin(0.873f))); // 50
    Run(1);
    EXPECT_NEAR(turret->GetTargetDirection().GetDegrees(), 90.0f, 1e-3f);
    // By now 51 frames have passed and the barrel has turned about 76 degrees. The interval of 0.5
    // s ran out long before, so only the unfinished turn holds the shot back.
    Run(50);
    EXPECT_EQ(Flying(), 0) << "turning 90 degrees at 90 per second takes a second";
    EXPECT_NEAR(turretActor->GetAngle(), turret->GetDirection().GetRadians(), 1e-6f);
    ASSERT_TRUE(RunUntil([&] { return Flying() == 1; }, 20));
    EXPECT_NEAR(Degrees(bullets[0]->firedAlong), 90.0f, 0.01f);
}

TEST_F(BulletSourceTest, ItsBulletsHitTheHero)
{
    // Low hops keep the hero at the height of the turret, whose bullets fly level. The 250 px
    // between them take about 0.83 s at 300 px/s, well within the 120 frames allowed.
    Hero(b2Vec2(400.0f, GroundY + HeroHalf + 1.0f), {{"jumpHeight", "1"}});
    Bullets(1);
    Turret(b2Vec2(150.0f, GroundY + HeroHalf + 1.0f), {{"timeMin", "0.2"}, {"timeMax", "0.2"}, {"targetingMode", "target"},
                                    {"targetClass", std::to_string(HeroClass)}});
    EXPECT_TRUE(RunUntil([&] { return hero->IsDead(); }, 120));
}

TEST_F(BulletSourceTest, AngleListsThatAreMissingOrDoNotParseAreEmpty)
{
    std::vector<float> angles;
    // Commas, semicolons and spaces all separate entries and may be mixed in one list.
    EXPECT_TRUE(BulletSource::ParseAngleList("0,90;180 -90", angles));
    EXPECT_EQ(angles, (std::vector<float>{0.0f, 90.0f, 180.0f, -90.0f}));
    // Covers an empty list, an empty entry, a word, a trailing separator and values that are not
    // finite. In "0,nan" the first entry is valid, yet nothing of it may remain in the output.
    for (char const* bad : {"", "0,,90", "ten", "5,", "0,nan", "inf", "90 -inf"}) {
        std::vector<float> out;
        EXPECT_FALSE(BulletSource::ParseAngleList(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }

    Bullets(2);
    auto turret = Turret(b2Vec2(100, 400), {{"timeMin", "0"}, {"timeMax", "0"}, {"targetValidAngles", "0,,90"}});
    Run(3);
    EXPECT_GT(turret->GetNextShotTime(), 0.0f) << "an interval of 0 is taken as one frame";
    EXPECT_GE(Flying(), 1) << "the bad list is ignored, so the turret fires wherever it points";
}

// Values that turn the turret, and with "faceTarget" its body, must be
// numbers: one that is not counts as its default.
TEST_F(BulletSourceTest, AFacingTurretWithNonFiniteValuesKeepsAFiniteAngle)
{
    // Each pass adds a turret and leaves the earlier ones in the level; turretActor refers to the
    // newest, which is the one checked.
    for (char const* bad : {"nan", "inf", "-inf"}) {
        Bullets(1);
        auto turret = Turret(b2Vec2(100, 400), {{"faceTarget", "1"}, {"targetingMode", "static"}, {"turnSpeed", bad},
                                                {"targetX", bad}, {"targetY", "1"}, {"timeMin", bad},
                                                {"timeMax", bad}, {"timeOffset", bad}});
        Run(30);
        EXPECT_TRUE(std::isfinite(turretActor->GetAngle())) << bad;
        EXPECT_TRUE(std::isfinite(turret->GetDirection().GetRadians())) << bad;
    }
}

TEST_F(BulletSourceTest, AKilledTurretStopsFiring)
{
    Bullets(2);
    // Placed by hand because Turret() builds an actor with the bullet source alone, while this one
    // also needs a body and the behaviour that can be killed.
    turretActor = Place(App::ObjectType::Actor, EnemyClass, FxTests::Around(b2Vec2(100, 400), 16, 16),
                        {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}}},
                         BehaviourRecord{2, "KillableEnemyBehaviour", {}},
                         BehaviourRecord{3, "BulletSource",
                                         {{"bulletClass", std::to_string(BulletClass)}, {"timeMin", "0.5"},
                                          {"timeMax", "0.5"}}}});
    auto enemy = std::dynamic_pointer_cast<App::KillableEnemyBehaviour>(turretActor->GetBehaviours().at(1));
    enemy->Kill();
    // 60 frames are 1 s, time for a shot at the interval of 0.5 s had the turret been alive.
    Run(60);
    EXPECT_EQ(Flying(), 0);
    enemy->Revive();
    // 40 frames are about 0.67 s, which holds one interval of 0.5 s but not two, so one of the two
    // bullets stays in the pool.
    Run(40);
    EXPECT_EQ(Flying(), 1);
}

TEST_F(BulletSourceTest, ASnapshotBringsBackTheBarrelAndTheTimers)
{
    Bullets(1);
    auto turret = Turret(b2Vec2(100, 400), {{"timeMin", "1"}, {"timeMax", "3"}, {"targetingMode", "static"},
                                            {"targetX", "-1"}, {"targetY", "0"}, {"turnSpeed", "45"}});
    // A third of a second is less than the shortest interval, so the snapshot is taken before the
    // first shot, while the barrel may still be turning at 45 degrees per second.
    Run(20);
    App::SaveState store;
    // The scope is given a pointer to the store, so the store is declared first and outlives it.
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    turret->SaveState(scope);
    float const timer = turret->GetShotTimer();
    float const interval = turret->GetNextShotTime();
    float const direction = turret->GetDirection().GetRadians();
    // 200 frames are 3.3 s, longer than the longest interval, so the timer has started over before
    // the restore.
    Run(200);
    turret->RestoreState(scope);
    EXPECT_FLOAT_EQ(turret->GetShotTimer(), timer);
    EXPECT_FLOAT_EQ(turret->GetNextShotTime(), interval);
    EXPECT_FLOAT_EQ(turret->GetDirection().GetRadians(), direction);
    // The interval is drawn from the range between the two times, with the lower end included and
    // the upper one left out.
    EXPECT_GE(interval, 1.0f);
    EXPECT_LT(interval, 3.0f);
}
