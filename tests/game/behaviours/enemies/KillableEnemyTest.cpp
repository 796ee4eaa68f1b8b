/*
 * Drives an enemy through its states of alive, dying and dead, and checks what may kill it: a
 * landing on its top, a body with enough momentum, or a direct call. Contacts come from real
 * bodies in the level's physics world, either the hero's or plain boxes added by the fixture, and
 * one such body records what the enemy reports back to it. A kill only marks the enemy at first;
 * the dying state begins after the frame's physics, shrinks the actor over its die time and ends
 * with it hidden. Tests therefore run a few frames between cause and check.
 */
#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/physics/PhysicsObject.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HeroTests;
using App::KillableEnemyBehaviour;

namespace {

// A body that hears what the enemies it touches tell it.
class RecordingAffector : public App::PhysicsObject, public App::IKillableEnemyAffector {
public:
    using App::PhysicsObject::PhysicsObject;
    // Keeps the values of the latest call and counts the calls, so that a landing reported twice
    // shows up in the count.
    void OnEnemyKilled(b2Vec2 const& point, b2Vec2 const& direction, float boost) override
    {
        ++kills;
        killPoint = point;
        killDirection = direction;
        killBoost = boost;
    }
    void OnHitByEnemy() override { ++hits; }

    int kills = 0;
    int hits = 0;
    b2Vec2 killPoint{0, 0};
    b2Vec2 killDirection{0, 0};
    float killBoost = 0;
};

constexpr float EnemyHalf = 16.0f;
constexpr float EnemyX = 240.0f;
constexpr float EnemyTop = GroundY + 2 * EnemyHalf;

class KillableEnemyTest : public HeroScene {
protected:
    // An enemy standing on the ground, 32 by 32.
    std::shared_ptr<KillableEnemyBehaviour> Enemy(Props const& properties = {})
    {
        // Centred half its height above the ground, so it stands there from the start. The
        // behaviour under test is second, behind the physics it needs.
        enemyActor = Place(App::ObjectType::Actor, EnemyClass,
                           FxTests::Around(b2Vec2(EnemyX, GroundY + EnemyHalf), 2 * EnemyHalf, 2 * EnemyHalf),
                           {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"fixedRotation", "1"}}},
                            BehaviourRecord{2, "KillableEnemyBehaviour", properties}});
        return std::dynamic_pointer_cast<KillableEnemyBehaviour>(enemyActor->GetBehaviours().at(1));
    }

    // A box body of the given mass, no gravity, at a position in pixels.
    template <typename T>
    b2Body* AddBody(T& object, b2Vec2 const& at, float halfSize, float mass)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = App::CollisionWorld::MetresPerPixel * at;
        // Without gravity the velocity a test sets stays as it is until the first contact.
        def.gravityScale = 0.0f;
        def.fixedRotation = true;
        b2Body* body = Level().GetCollisionWorld()->CreateBody(&object, def);
        b2PolygonShape shape;
        float const half = halfSize * App::CollisionWorld::MetresPerPixel;
        shape.SetAsBox(half, half);
        // Density is mass over area, and the area of the box is (2 × half)² = 4 × half². A half
        // size of 8 px is 0.125 m, so a mass of 5 needs a density of 80.
        body->CreateFixture(&shape, mass / (4.0f * half * half));
        return body;
    }

    std::shared_ptr<App::Actor> enemyActor;
};

} // namespace

TEST_F(KillableEnemyTest, ALandingOnTheTopKillsOnceAndTheAffectorRebounds)
{
    auto enemy = Enemy({{"jumpBoost", "24"}});
    // A few frames let the enemy settle on the ground before anything touches it.
    Run(5);
    RecordingAffector affector(Level().GenerateId());
    // Two fixtures falling together: both report the landing in the same steps.
    b2Body* body = AddBody(affector, b2Vec2(EnemyX, EnemyTop + 20.0f), 8.0f, 1.0f);
    b2PolygonShape second;
    second.SetAsBox(0.1f, 0.1f, b2Vec2(0.05f, 0.0f), 0.0f);
    body->CreateFixture(&second, 1.0f);
    body->SetLinearVelocity(b2Vec2(0.0f, -3.0f));
    ASSERT_TRUE(RunUntil([&] { return enemy->IsKilled(); }, 60));
    // Further steps give a second fixture's contact the chance to be reported, which would raise
    // the count above one.
    Run(2);
    EXPECT_EQ(affector.kills, 1);
    EXPECT_EQ(affector.hits, 0);
    EXPECT_NEAR(affector.killPoint.y, EnemyTop, 1.5f);
    EXPECT_NEAR(affector.killPoint.x, EnemyX, 9.0f);
    EXPECT_EQ(affector.killDirection, b2Vec2(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(affector.killBoost, 24.0f);
    EXPECT_EQ(enemy->GetState(), KillableEnemyBehaviour::State::Dying);
    // The body's lower edge in pixels: its centre times 64, less the half size of 8.
    EXPECT_LT(body->GetPosition().y * 64.0f - 8.0f, EnemyTop) << "a killed enemy does not stop the fall";

    ASSERT_TRUE(RunUntil([&] { return enemy->IsDead(); }, 20));
    EXPECT_FALSE(enemyActor->IsVisible());
}

TEST_F(KillableEnemyTest, TheHeroRisesOffAKilledEnemyWithoutCountingTheJump)
{
    auto enemy = Enemy({{"jumpBoost", "40"}});
    Run(5);
    Hero(b2Vec2(EnemyX, EnemyTop + 40.0f));
    ASSERT_TRUE(RunUntil([&] { return enemy->IsKilled(); }, 120));
    Run(1);
    // The rebound: 80 px plus the enemy's boost.
    EXPECT_NEAR(HeroVelocity().y, std::sqrt(1000.0f * 120.0f), 12.0f);
    // The rebound must not use up one of the hero's jumps.
    EXPECT_EQ(hero->GetJumpCount(), 0);
    EXPECT_FALSE(hero->IsDead());
}

// The boost is level data that reaches the hero's launch speed: one beyond
// any number would leave the hero's body infinite, then NaN.
class KillableEnemyBoostTest : public KillableEnemyTest, public testing::WithParamInterface<char const*> {};

TEST_P(KillableEnemyBoostTest, AnyJumpBoostLeavesTheRisingHeroFinite)
{
    auto enemy = Enemy({{"jumpBoost", GetParam()}});
    Run(5);
    Hero(b2Vec2(EnemyX, EnemyTop + 40.0f));
    ASSERT_TRUE(RunUntil([&] { return enemy->IsKilled(); }, 120));
    Run(3);
    b2Vec2 const v = HeroVelocity();
    b2Vec2 const p = HeroBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(p.x) && std::isfinite(p.y));
}

// "3e38" still fits in a float but overflows once multiplied for the launch speed; "-inf" would
// put a negative number under the square root.
INSTANTIATE_TEST_SUITE_P(HostileBoosts, KillableEnemyBoostTest, testing::Values("inf", "3e38", "nan", "-inf"));

TEST_F(KillableEnemyTest, TouchingALiveEnemyFromTheSideHurtsTheHero)
{
    auto enemy = Enemy();
    Run(5);
    // Low hops, so that it meets the enemy's side.
    Hero(b2Vec2(EnemyX - 60.0f, GroundY + HeroHalf + 2.0f), {{"jumpHeight", "4"}});
    // The hero starts 60 px to the left and walks into the enemy's side.
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return hero->IsDead(); }, 120));
    EXPECT_FALSE(enemy->IsKilled());
}

TEST_F(KillableEnemyTest, ADynamicBodyKillsOnlyWithEnoughMomentum)
{
    struct Case {
        float speed; // metres per second, mass 5: momentum 64 × 5 × speed
        bool kills;
    };
    // The momenta are 64 × 5 × 3 = 960 and 64 × 5 × 4 = 1280, and the enemy's default threshold
    // lies between them.
    for (Case const c : {Case{3.0f, false}, Case{4.0f, true}}) {
        auto enemy = Enemy();
        App::PhysicsObject crate(Level().GenerateId());
        // The box is 8 px from centre to edge and stands 8.5 px from the enemy's side, so it
        // starts half a pixel away and hits within the first frame.
        b2Body* body = AddBody(crate, b2Vec2(EnemyX - EnemyHalf - 8.5f, GroundY + EnemyHalf), 8.0f, 5.0f);
        body->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
        Run(4);
        EXPECT_EQ(enemy->IsKilled(), c.kills) << c.speed;
        // The crate is local to this pass, so its body must leave the world before the crate goes
        // out of scope.
        Level().GetCollisionWorld()->GetWorld()->DestroyBody(body);
        crate.DetachBody(body);
        // Takes this enemy out of play, since the next pass places another on the same spot.
        enemy->SetDead();
    }
}

TEST_F(KillableEnemyTest, FlattensOverItsDieTimeThenHidesAndASnapshotResumesTheFlattening)
{
    auto enemy = Enemy();
    Run(2);
    enemy->Kill();
    enemy->Kill(); // asked twice before the step ends: one death
    Run(1);        // the death starts after this frame's physics
    ASSERT_EQ(enemy->GetState(), KillableEnemyBehaviour::State::Dying);
    Run(3); // 0.05 s into dying
    // Halfway through the die time of 0.1 s the height is down to 1 - 0.5, while the width has
    // lost only half as much, 1 - 0.25.
    EXPECT_NEAR(enemyActor->GetScale().x, 0.75f, 0.01f);
    EXPECT_NEAR(enemyActor->GetScale().y, 0.5f, 0.02f);

    App::SaveState store;
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    enemy->SaveState(scope);
    // Past the end of the die time, so the restore has to bring the enemy back from dead to dying.
    Run(5);
    EXPECT_TRUE(enemy->IsDead());
    enemy->RestoreState(scope);
    EXPECT_EQ(enemy->GetState(), KillableEnemyBehaviour::State::Dying);
    Run(1);
    // Flattening goes on from the saved 0.05 s: one more frame makes 0.067 s, which leaves about a
    // third of the height.
    EXPECT_NEAR(enemyActor->GetScale().y, 1.0f - (0.05f + 1.0f / 60.0f) / 0.1f, 0.02f);

    // Reviving in the middle of dying has to undo the partial flattening as well.
    enemy->Revive();
    EXPECT_FALSE(enemy->IsKilled());
    EXPECT_TRUE(enemyActor->IsVisible());
    EXPECT_EQ(enemyActor->GetScale(), b2Vec2(1.0f, 1.0f));
}

TEST_F(KillableEnemyTest, ADieTimeOfZeroStillEndsInDeath)
{
    // The scale follows the share of the die time that has passed, and with a time of zero a plain
    // division would not give a finite number.
    auto enemy = Enemy({{"dieTime", "0"}});
    Run(1);
    enemy->Kill();
    Run(3);
    EXPECT_TRUE(enemy->IsDead());
    EXPECT_TRUE(std::isfinite(enemyActor->GetScale().x));
}

TEST_F(KillableEnemyTest, AnEnemyWithoutAPhysicsBehaviourStaysInert)
{
    // With no physics there are no contacts to kill it, but the direct calls SetDead and Revive
    // still have to work.
    auto actor = Place(App::ObjectType::Actor, EnemyClass, FxTests::Around(b2Vec2(EnemyX, 300), 32, 32),
                       {BehaviourRecord{1, "KillableEnemyBehaviour", {}}});
    auto enemy = std::dynamic_pointer_cast<KillableEnemyBehaviour>(actor->GetBehaviours().at(0));
    Run(5);
    EXPECT_FALSE(enemy->IsKilled());
    enemy->SetDead();
    EXPECT_TRUE(enemy->IsDead());
    enemy->Revive();
    EXPECT_FALSE(enemy->IsKilled());
}
