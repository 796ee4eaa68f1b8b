/*
 * Fires pooled bullets across a small scene and checks when they go back to their pool, which
 * shows as an inactive bullet with a hidden, paused actor. Two kinds of bullet share one base
 * type: what both must do runs as a parameterised test, and their differences, such as how far
 * outside the view they may fly and whether they are drawn before or behind the shooter, have
 * tests of their own. The fixture sets up camera, burst effect and blocks first, then each test
 * makes and fires its bullets. A frame is mostly two sub-steps of 1/120 s, in which a bullet at
 * 600 px/s covers 10 px.
 */
#include "game/behaviours/boss/FinalBossBulletBehaviour.h"
#include "game/behaviours/enemies/EnemyBulletBehaviour.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

#include "support/MechanismScene.h"

#include <cmath>

namespace {

using namespace MechanismTests;
using App::PooledBulletBehaviour;

// A camera over (240, 160) seeing 480 by 320, a shooter block at (100, 160)
// and, further right, a target block at (300, 160); bullets of both kinds
// with a burst effect of 12 particles.
class BulletTest : public MechanismScene {
protected:
    BulletTest()
    {
        SpawnCamera(b2Vec2(240.0f, 160.0f));
        m_Effect = StartEffect(12);
        m_Shooter = StartWall(Around({100, 160}, 40, 40));
        m_Target = StartWall(Around({300, 160}, 40, 40));
    }

    // The defaults are added with emplace, so values passed by a test win. Each call replaces
    // m_BulletActor; a test with two bullets must keep the first actor itself before making the
    // second.
    std::shared_ptr<PooledBulletBehaviour> MakeBullet(char const* className, Props properties = {},
                                                      bool killable = false)
    {
        properties.emplace("effect", std::to_string(EffectClass));
        properties.emplace("speed", "600");
        std::vector<BehaviourRecord> behaviours = {{1, "BoxPhysicsBehaviour", {{"fixedRotation", "1"}}},
                                                   {2, className, properties}};
        if (killable) {
            behaviours.push_back({3, "KillableEnemyBehaviour", {}});
        }
        m_BulletActor = StartActor(Around({0, 0}, 8, 8), behaviours);
        // Looked up by the shared base type, so the same helper serves both class names.
        return BehaviourOf<PooledBulletBehaviour>(m_BulletActor);
    }

    std::shared_ptr<App::ParticleEffect> m_Effect;
    std::shared_ptr<App::Actor> m_Shooter;
    std::shared_ptr<App::Actor> m_Target;
    std::shared_ptr<App::Actor> m_BulletActor;
};

// The parameter is the class name of the bullet behaviour to create.
class BothBullets : public BulletTest, public ::testing::WithParamInterface<char const*> {};

TEST_P(BothBullets, PassesItsShooterAndParksAtTheFirstOtherBodyWithOneBurst)
{
    auto bullet = MakeBullet(GetParam());
    // A new bullet starts parked, before anything has been fired.
    EXPECT_FALSE(bullet->IsActive());
    EXPECT_FALSE(m_BulletActor->IsVisible());
    EXPECT_TRUE(m_BulletActor->IsPaused());
    // A second fixture on the target: two contacts solved in the same sub-step.
    b2PolygonShape extra;
    extra.SetAsBox(0.3f, 0.3f);
    BodyOf(m_Target)->CreateFixture(&extra, 1.0f);

    // Launched from the shooter's centre, so the bullet overlaps the shooter's body from the start
    // and must not count that as a hit.
    bullet->Fire(m_Shooter, b2Vec2(100.0f, 160.0f), b2Vec2(1.0f, 0.0f));
    EXPECT_TRUE(bullet->IsActive());
    EXPECT_TRUE(m_BulletActor->IsVisible());
    RunFrame(2, 1.0f / 120.0f);
    // The overlap set holds ids of physics objects, hence the cast, which picks the id of that
    // base class.
    EXPECT_EQ(bullet->GetOverlaps().count(static_cast<App::PhysicsObject&>(*BehaviourOf<App::BasePhysicsBehaviour>(m_Shooter)).GetId()), 1u);
    EXPECT_FALSE(bullet->IsJustFired());
    // The target's left face is at 280 and the bullet's front starts at 104, so about 18 frames
    // suffice; the limit of 30 only keeps a failing run from looping on.
    for (int i = 0; i < 30 && bullet->IsActive(); ++i) {
        RunFrame(2, 1.0f / 120.0f);
    }
    EXPECT_FALSE(bullet->IsActive()) << "the target was not overlapped at launch";
    EXPECT_FALSE(m_BulletActor->IsVisible());
    EXPECT_TRUE(m_BulletActor->IsPaused());
    EXPECT_GT(m_BulletActor->GetPosition().x, 250.0f);
    // The burst belongs at the point of impact, the target's left face at 300 - 20 = 280. The
    // tolerance of 6 covers the bullet's half width of 4.
    EXPECT_NEAR(m_Effect->GetPosition().x, 280.0f, 6.0f);
    EXPECT_EQ(LiveParticles(*m_Effect), 12) << "one hit, one burst";
}

TEST_P(BothBullets, FiringABulletInFlightChangesNothing)
{
    auto bullet = MakeBullet(GetParam());
    bullet->Fire(m_Shooter, b2Vec2(100.0f, 250.0f), b2Vec2(1.0f, 0.0f));
    RunFrame(2, 1.0f / 120.0f);
    b2Vec2 const at = m_BulletActor->GetPosition();
    // Every argument differs from the first call, so any of them taking effect would move or turn
    // the bullet.
    bullet->Fire(nullptr, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    EXPECT_EQ(m_BulletActor->GetPosition().x, at.x);
    EXPECT_GT(BodyOf(m_BulletActor)->GetLinearVelocity().x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothBullets, ::testing::Values("EnemyBulletBehaviour", "FinalBossBulletBehaviour"));

TEST_F(BulletTest, AnEnemyBulletThatHitsNothingReturnsToThePoolOnceWellOutsideTheView)
{
    auto bullet = MakeBullet("EnemyBulletBehaviour");
    // Above both blocks, flying right out of the view (its right edge is at 480).
    bullet->Fire(m_Shooter, b2Vec2(400.0f, 250.0f), b2Vec2(1.0f, 0.0f));
    // From 400 to 560 takes about 16 frames. The bullet is then 80 px past the right edge.
    while (m_BulletActor->GetPosition().x < 560.0f) {
        RunFrame(2, 1.0f / 120.0f);
    }
    EXPECT_TRUE(bullet->IsActive()) << "just out of sight it keeps flying";
    for (int i = 0; i < 60 && bullet->IsActive(); ++i) {
        RunFrame(2, 1.0f / 120.0f);
    }
    EXPECT_FALSE(bullet->IsActive());
    // The limit is half a view beyond the edge, 480 + 240 = 720. The upper bound leaves room for
    // the distance flown before the bullet is parked.
    EXPECT_GT(m_BulletActor->GetPosition().x, 720.0f);
    EXPECT_LT(m_BulletActor->GetPosition().x, 760.0f);
    EXPECT_EQ(LiveParticles(*m_Effect), 0) << "leaving the view bursts nothing";
}

TEST_F(BulletTest, AnEnemyBulletFiredFarOutsideTheViewParksOnlyWhenNotFlyingIntoIt)
{
    // The view is 0 to 480 across and 0 to 320 up; half a view beyond it, 720 and 480.
    struct Case {
        b2Vec2 from;
        b2Vec2 direction;
        bool arrives;
    };
    // The first four cases fly straight towards the view or straight away from it. The last one
    // flies left but at height 900, so it passes above the view and must park although its
    // horizontal direction looks right.
    for (Case const c : {Case{{1000, 250}, {-1, 0}, true}, Case{{1000, 250}, {1, 0}, false},
                         Case{{240, 900}, {0, -1}, true}, Case{{240, 900}, {0, 1}, false},
                         Case{{1000, 900}, {-1, 0}, false}}) {
        auto bullet = MakeBullet("EnemyBulletBehaviour");
        bullet->Fire(nullptr, c.from, c.direction);
        RunFrame(2, 1.0f / 120.0f);
        EXPECT_EQ(bullet->IsActive(), c.arrives) << c.from.x << ", " << c.from.y << " towards " << c.direction.x
                                                 << ", " << c.direction.y;
        if (!c.arrives) {
            continue;
        }
        // Testing the right and upper edges is enough, because the arriving shots come from the
        // right or from above.
        auto inView = [&] {
            b2Vec2 const p = m_BulletActor->GetPosition();
            return p.x < 480.0f && p.y < 320.0f;
        };
        // The longer way, from 900 down to 320, is 580 px or about 58 frames, so 120 leave ample
        // room.
        for (int i = 0; i < 120 && bullet->IsActive() && !inView(); ++i) {
            RunFrame(2, 1.0f / 120.0f);
        }
        // The loop also ends when the bullet parks, so both conditions are checked again.
        EXPECT_TRUE(bullet->IsActive() && inView()) << "the shot from " << c.from.x << ", " << c.from.y
                                                    << " reaches the view";
        bullet->Deactivate();
    }
}

TEST_F(BulletTest, AnEnemyBulletOnceSeenParksWhenTheViewLeavesItBehind)
{
    auto bullet = MakeBullet("EnemyBulletBehaviour");
    bullet->Fire(nullptr, b2Vec2(240.0f, 250.0f), b2Vec2(-1.0f, 0.0f));
    RunFrame(2, 1.0f / 120.0f);
    ASSERT_TRUE(bullet->IsActive());
    // The camera jumps far left: the shot, still flying towards the view, is far behind it.
    Level().GetActiveCamera()->SetPosition(b2Vec2(-3000.0f, 160.0f));
    // The view's right edge is now at -3000 + 240 = -2760, some 3000 px from the bullet. An unseen
    // shot flying towards the view would be spared, but this one has been seen already.
    RunFrame(2, 1.0f / 120.0f);
    EXPECT_FALSE(bullet->IsActive());
}

TEST_F(BulletTest, TheBossBulletParksAsSoonAsItLeavesTheView)
{
    auto bullet = MakeBullet("FinalBossBulletBehaviour");
    bullet->Fire(m_Shooter, b2Vec2(400.0f, 250.0f), b2Vec2(1.0f, 0.0f));
    for (int i = 0; i < 60 && bullet->IsActive(); ++i) {
        RunFrame(2, 1.0f / 120.0f);
    }
    EXPECT_FALSE(bullet->IsActive());
    // Parked within 20 px of the edge at 480, where the enemy's bullet would fly on to 720.
    EXPECT_LT(m_BulletActor->GetPosition().x, 500.0f);
}

TEST_F(BulletTest, EnemyBulletTurnsToItsFlightOnlyWithWillRotate)
{
    auto turning = MakeBullet("EnemyBulletBehaviour", {{"willRotate", "1"}});
    // Kept here because the next MakeBullet replaces m_BulletActor.
    auto turningActor = m_BulletActor;
    auto plain = MakeBullet("EnemyBulletBehaviour");
    turning->Fire(nullptr, b2Vec2(200.0f, 250.0f), b2Vec2(0.0f, 1.0f));
    plain->Fire(nullptr, b2Vec2(220.0f, 250.0f), b2Vec2(0.0f, 1.0f));
    // Straight up is a quarter turn from the positive x axis. The angle is set by Fire itself, as
    // no frame runs in between.
    EXPECT_FLOAT_EQ(turningActor->GetAngle(), static_cast<float>(M_PI) / 2.0f);
    EXPECT_FLOAT_EQ(m_BulletActor->GetAngle(), 0.0f);
}

TEST_F(BulletTest, TheEnemyBulletIsDrawnBehindItsShooterAndTheBossBulletInFront)
{
    m_Shooter->SetZIndex(10);
    auto enemy = MakeBullet("EnemyBulletBehaviour");
    enemy->Fire(m_Shooter, b2Vec2(100.0f, 160.0f), b2Vec2(1.0f, 0.0f));
    // One below the shooter's index of 10; the boss bullet gets one above.
    EXPECT_EQ(m_BulletActor->GetZIndex(), 9);
    auto boss = MakeBullet("FinalBossBulletBehaviour");
    boss->Fire(m_Shooter, b2Vec2(100.0f, 160.0f), b2Vec2(1.0f, 0.0f));
    EXPECT_EQ(m_BulletActor->GetZIndex(), 11);
}

TEST_F(BulletTest, AKilledBossBulletParksAfterTheNextSubStepAndComesBackAliveWhenFired)
{
    auto bullet = MakeBullet("FinalBossBulletBehaviour", {}, true);
    auto killable = BehaviourOf<App::KillableEnemyBehaviour>(m_BulletActor);
    bullet->Fire(nullptr, b2Vec2(200.0f, 250.0f), b2Vec2(0.0f, 1.0f));
    // The bullet is still active after this call; it takes one sub-step to notice the death and
    // park.
    killable->SetDead();
    RunFrame(1, 1.0f / 120.0f);
    EXPECT_FALSE(bullet->IsActive());
    bullet->Fire(nullptr, b2Vec2(200.0f, 250.0f), b2Vec2(0.0f, 1.0f));
    EXPECT_FALSE(killable->IsDead());
    EXPECT_TRUE(bullet->IsActive());
}

TEST_F(BulletTest, ARestoreKeepsAnEnemyBulletInFlightAndParksABossBullet)
{
    auto enemy = MakeBullet("EnemyBulletBehaviour");
    auto enemyActor = m_BulletActor;
    auto boss = MakeBullet("FinalBossBulletBehaviour");
    // Both launch points lie inside the shooter, which spans 80 to 120, and are 24 px apart, so
    // the 8 px wide bullets touch the shooter but not each other.
    enemy->Fire(m_Shooter, b2Vec2(88.0f, 160.0f), b2Vec2(0.0f, 1.0f));
    boss->Fire(m_Shooter, b2Vec2(112.0f, 160.0f), b2Vec2(0.0f, 1.0f));
    RunFrame(2, 1.0f / 120.0f);
    // Taken as a copy, since the bullet's own set may change once it is deactivated.
    std::set<std::uint64_t> const overlaps = enemy->GetOverlaps();
    ASSERT_EQ(overlaps.size(), 1u);
    Level().TakeSnapshot();
    // Parking the bullet after the snapshot makes sure that its later activity comes from the
    // restore.
    enemy->Deactivate();
    RunFrame();
    Level().RestoreSnapshot();
    // A frame of zero sub-steps, so the restored state is checked before any body moves.
    RunFrame(0);
    EXPECT_TRUE(enemy->IsActive());
    EXPECT_EQ(enemy->GetOverlaps(), overlaps);
    EXPECT_TRUE(enemyActor->IsVisible());
    EXPECT_FALSE(boss->IsActive());
    EXPECT_FALSE(m_BulletActor->IsVisible());
    EXPECT_EQ(boss->GetOverlaps(), overlaps) << "the set comes back even though the bullet parks";
}

TEST_F(BulletTest, AnOwnerWithoutABodyIsPlacedButNeverMoves)
{
    // No physics behaviour is given. Fire can still set the actor's position, but there is no body
    // to carry the velocity, so the bullet stays active at 200.
    m_BulletActor = StartActor(Around({0, 0}, 8, 8), {{2, "EnemyBulletBehaviour", {{"speed", "600"}}}});
    auto bullet = BehaviourOf<PooledBulletBehaviour>(m_BulletActor);
    bullet->Fire(nullptr, b2Vec2(200.0f, 250.0f), b2Vec2(1.0f, 0.0f));
    RunFrame(2, 1.0f / 120.0f);
    EXPECT_TRUE(bullet->IsActive());
    EXPECT_EQ(m_BulletActor->GetPosition().x, 200.0f);
}

} // namespace
