/*
 * Starts actors with physics behaviours in a small scene and checks the bodies they get: shape,
 * material, collision filter, and how position and angle pass between actor and body. Property
 * strings and pixel sizes go in when the actor starts, and the resulting Box2D body and fixture
 * are read back in metres, 64 pixels to one. After that, moving the actor moves the body, and
 * running a frame copies the body's movement back to the actor. Pausing, the physics-active flag
 * and level snapshots are checked on the same path. The last tests feed in sizes, offsets and
 * materials that Box2D cannot take and expect limited values and a log line.
 */
#include "PhysicsFixtures.h"
#include "PhysicsScene.h"

#include "game/physics/CollisionFilter.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

using App::Actor;
using App::BasePhysicsBehaviour;
using PhysicsTest::PhysicsScene;
using PhysicsTest::PropertyMap;

namespace {

class PhysicsBehaviourTest : public PhysicsScene {};

TEST_F(PhysicsBehaviourTest, BoxCoversTheActorsAdjustedRectUnscaled)
{
    // Half sizes of 16 by 8 pixels around the actor's position. The adjustment is added to the top
    // edge alone, 8 - 4 = 4, so the box is no longer centred on the actor.
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(64, 128), b2Vec2(16, 8), {{"adjustTop", "-4"}});
    // The bounds must stay at 16 pixels to each side, not grow to 48.
    actor->SetScale(b2Vec2(3, 3));
    auto physics = PhysicsOf(actor);

    App::PhysicsRect const rect = physics->GetBounds();
    EXPECT_EQ(rect.left, -16.0f);
    EXPECT_EQ(rect.bottom, -8.0f);
    EXPECT_EQ(rect.right, 16.0f);
    EXPECT_EQ(rect.top, 4.0f);
    b2Body* body = physics->GetBody();
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_EQ(body->GetPosition(), b2Vec2(1, 2));
    b2AABB const extent = PhysicsTest::PolygonExtent(physics->GetFixture());
    // Pixels over 64: -16 / 64 = -0.25 and -8 / 64 = -0.125, and for the lowered top 4 / 64 =
    // 0.0625.
    EXPECT_EQ(extent.lowerBound, b2Vec2(-0.25f, -0.125f));
    EXPECT_EQ(extent.upperBound, b2Vec2(0.25f, 0.0625f));
}

TEST_F(PhysicsBehaviourTest, CircleIsAsWideAsTheRectAndNeverASensor)
{
    auto actor = StartActor("CirclePhysicsBehaviour", b2Vec2(0, 0), b2Vec2(16, 8), {{"sensor", "1"}});
    b2Fixture const* fixture = PhysicsOf(actor)->GetFixture();
    ASSERT_EQ(fixture->GetType(), b2Shape::e_circle);
    // Half the width, 16 / 64; the half height of 8 plays no part. The sensor property is given as
    // well but has no effect on a circle.
    EXPECT_EQ(fixture->GetShape()->m_radius, 0.25f);
    EXPECT_FALSE(fixture->IsSensor());
}

TEST_F(PhysicsBehaviourTest, PropertiesShapeTheBodyAndFixture)
{
    // The values differ from the defaults checked further down, so a property that was ignored
    // would show.
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(16, 16),
                            {{"fixedRotation", "1"},
                             {"isGravitated", "0"},
                             {"sensor", "1"},
                             {"density", "4"},
                             {"restitution", "0.25"},
                             {"friction", "0.75"}});
    auto physics = PhysicsOf(actor);
    EXPECT_TRUE(physics->GetBody()->IsFixedRotation());
    EXPECT_EQ(physics->GetBody()->GetGravityScale(), 0.0f);
    EXPECT_TRUE(physics->GetFixture()->IsSensor());
    EXPECT_EQ(physics->GetFixture()->GetDensity(), 4.0f);
    EXPECT_EQ(physics->GetFixture()->GetRestitution(), 0.25f);
    EXPECT_EQ(physics->GetFixture()->GetFriction(), 0.75f);

    // The same behaviour without properties, which pins down the defaults.
    auto plain = PhysicsOf(StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(16, 16)));
    EXPECT_FALSE(plain->GetBody()->IsFixedRotation());
    EXPECT_EQ(plain->GetBody()->GetGravityScale(), 1.0f);
    EXPECT_FALSE(plain->GetFixture()->IsSensor());
    EXPECT_EQ(plain->GetFixture()->GetDensity(), 2.5f);
    EXPECT_EQ(plain->GetFixture()->GetRestitution(), 0.5f);
    EXPECT_EQ(plain->GetFixture()->GetFriction(), 0.2f);
}

TEST_F(PhysicsBehaviourTest, CollisionPropertiesGiveTheCategoryAndMask)
{
    struct Case {
        PropertyMap properties;
        std::uint16_t category;
        std::uint16_t mask;
        b2BodyType type;
    };
    // A body starts with category 0x0001 and a full mask. Turning off collidePlayer clears 0x0008
    // and turning off collideOscillating clears 0x0004. Turning off collideOther keeps just those
    // two bits, 0x000C, so together with collidePlayer off it leaves 0x0004. staticPosition adds
    // 0x0002 to the category and makes the body kinematic. A value that is not a number, such as
    // "x", leaves the default.
    Case const cases[] = {
        {{}, 0x0001, 0xFFFF, b2_dynamicBody},
        {{{"staticPosition", "1"}}, 0x0003, 0xFFFF, b2_kinematicBody},
        {{{"collidePlayer", "0"}}, 0x0001, 0xFFF7, b2_dynamicBody},
        {{{"collideOscillating", "0"}}, 0x0001, 0xFFFB, b2_dynamicBody},
        {{{"collideOther", "0"}}, 0x0001, 0x000C, b2_dynamicBody},
        {{{"collidePlayer", "0"}, {"collideOther", "0"}}, 0x0001, 0x0004, b2_dynamicBody},
        {{{"collidePlayer", "x"}}, 0x0001, 0xFFFF, b2_dynamicBody},
    };
    for (Case const& c : cases) {
        for (char const* kind : {"BoxPhysicsBehaviour", "CirclePhysicsBehaviour"}) {
            auto physics = PhysicsOf(StartActor(kind, b2Vec2(0, 0), b2Vec2(8, 8), c.properties));
            EXPECT_EQ(physics->GetFixture()->GetFilterData().categoryBits, c.category) << kind;
            EXPECT_EQ(physics->GetFixture()->GetFilterData().maskBits, c.mask) << kind;
            // With group 0 Box2D decides by category and mask; two fixtures sharing another group
            // would bypass both.
            EXPECT_EQ(physics->GetFixture()->GetFilterData().groupIndex, 0) << kind;
            EXPECT_EQ(physics->GetBody()->GetType(), c.type) << kind;
        }
    }
}

// Whether two bodies touch after a step, as Box2D's filtering decides.
bool Touching(b2Body* body, b2Body* other)
{
    // Box2D lists a contact as soon as the bounding boxes overlap, so being in the list is not
    // enough and IsTouching has to be asked too.
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
        if (edge->other == other && edge->contact->IsTouching()) {
            return true;
        }
    }
    return false;
}

TEST_F(PhysicsBehaviourTest, PlayerDetectorsAndHeldBodiesMeetOnlyWhereCategoriesAllow)
{
    struct Case {
        char const* what;
        PropertyMap properties;
        std::uint16_t probeCategory;
        std::uint16_t probeMask;
        bool touching;
    };
    constexpr std::uint16_t Player = App::CollisionCategory::Player;
    constexpr std::uint16_t Detector = App::CollisionCategory::MoverDetector;
    // Covers the bits 0x0002 and 0x0004, and Box2D needs both sides to accept each other. An
    // ordinary body has category 0x0001, and 0x0001 & 0x0006 is 0, so the detector misses it. A
    // held body has 0x0003, which shares 0x0002 and is seen. With collideOscillating off the held
    // body's own mask refuses the detector instead.
    constexpr std::uint16_t DetectorMask = 0x0006;
    Case const cases[] = {
        {"player meets an ordinary body", {}, Player, 0xFFFF, true},
        {"player passes a body that ignores it", {{"collidePlayer", "0"}}, Player, 0xFFFF, false},
        {"detector ignores an ordinary body", {}, Detector, DetectorMask, false},
        {"detector sees a body holding its place", {{"staticPosition", "1"}}, Detector, DetectorMask, true},
        {"a held body can hide from detectors",
         {{"staticPosition", "1"}, {"collideOscillating", "0"}}, Detector, DetectorMask, false},
        {"a body colliding with nothing else still meets the player", {{"collideOther", "0"}}, Player, 0xFFFF, true},
        {"a body colliding with nothing else misses ordinary bodies",
         {{"collideOther", "0"}}, App::CollisionCategory::Ordinary, 0xFFFF, false},
    };
    for (Case const& c : cases) {
        auto physics = PhysicsOf(StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(16, 16), c.properties));
        physics->GetBody()->SetGravityScale(0.0f);
        b2BodyDef def;
        // Box2D makes no contact between two bodies unless one is dynamic, and a held body is
        // kinematic, so the probe has to be the dynamic one.
        def.type = b2_dynamicBody;
        def.gravityScale = 0.0f;
        // Made directly in the Box2D world, without a physics object, so its filter bits are
        // exactly those of the case.
        b2Body* probe = World().GetWorld()->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(0.1f, 0.1f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.filter.categoryBits = c.probeCategory;
        fixture.filter.maskBits = c.probeMask;
        probe->CreateFixture(&fixture);

        World().Step(PhysicsTest::Frame(1));
        EXPECT_EQ(Touching(physics->GetBody(), probe), c.touching) << c.what;
        // All cases share the origin. Removing the probe and disabling the actor's body keeps them
        // from touching those of the next case.
        World().GetWorld()->DestroyBody(probe);
        physics->SetPhysicsActive(false);
    }
}

TEST_F(PhysicsBehaviourTest, ActorFollowsItsFallingBodyAfterTheStep)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(64, 640), b2Vec2(8, 8));
    auto physics = PhysicsOf(actor);
    // Gives the body some turn, so that the angle check below does not merely compare zero with
    // zero.
    physics->GetBody()->SetAngularVelocity(1.0f);
    for (int i = 0; i < 10; ++i) {
        RunFrame();
    }
    b2Body const* body = physics->GetBody();
    EXPECT_LT(actor->GetPosition().y, 640.0f);
    // Multiplying by 64 changes only a float's exponent, so exact equality holds.
    EXPECT_EQ(actor->GetPosition(), 64.0f * body->GetPosition());
    EXPECT_EQ(actor->GetAngle(), body->GetAngle());
}

TEST_F(PhysicsBehaviourTest, MovingOrTurningTheActorTeleportsTheBody)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(8, 8));
    b2Body const* body = PhysicsOf(actor)->GetBody();
    // The body is moved at once, without a frame in between: 128 / 64 = 2 and -64 / 64 = -1.
    actor->SetPosition(b2Vec2(128, -64));
    EXPECT_EQ(body->GetPosition(), b2Vec2(2, -1));
    actor->SetAngle(0.5f);
    EXPECT_EQ(body->GetAngle(), 0.5f);
    RunFrame();
    EXPECT_EQ(actor->GetPosition(), 64.0f * body->GetPosition());
}

TEST_F(PhysicsBehaviourTest, WithoutApplyRotationOnlyPositionsPassBetweenActorAndBody)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(8, 8));
    auto physics = PhysicsOf(actor);
    physics->SetApplyRotation(false);
    b2Body* body = physics->GetBody();

    actor->SetAngle(1.0f);
    EXPECT_EQ(body->GetAngle(), 0.0f);
    // The body has to turn by itself here, to show that its angle no longer reaches the actor
    // either.
    body->SetAngularVelocity(2.0f);
    actor->SetPosition(b2Vec2(64, 0));
    EXPECT_EQ(body->GetPosition(), b2Vec2(1, 0));
    RunFrame();
    EXPECT_NE(body->GetAngle(), 0.0f);
    // The actor keeps the angle it was given while its position still follows the body.
    EXPECT_EQ(actor->GetAngle(), 1.0f);
    EXPECT_EQ(actor->GetPosition(), 64.0f * body->GetPosition());
}

TEST_F(PhysicsBehaviourTest, PausedActorsBodyIsDisabledAndLeftAloneUntilUnpausedWithPhysicsActive)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 640), b2Vec2(8, 8));
    auto physics = PhysicsOf(actor);
    b2Body const* body = physics->GetBody();

    actor->SetPaused(true);
    EXPECT_FALSE(body->IsEnabled());
    RunFrame();
    // The actor neither falls nor has its position overwritten while paused.
    EXPECT_EQ(actor->GetPosition(), b2Vec2(0, 640));

    physics->SetPhysicsActive(false);
    // A body is enabled only when its actor is unpaused and its physics is active. Here the pause
    // ends first, so the body stays disabled until the flag is set again.
    actor->SetPaused(false);
    EXPECT_FALSE(body->IsEnabled());
    physics->SetPhysicsActive(true);
    EXPECT_TRUE(body->IsEnabled());
}

TEST_F(PhysicsBehaviourTest, ActorStartingPausedGetsADisabledBody)
{
    // The last argument starts the actor paused.
    auto paused = Start<Actor>(App::ObjectType::Actor, "BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(8, 8), {}, {},
                               true);
    auto physics = PhysicsOf(paused);
    // The flag records what was asked for, not whether the body is enabled. That is how unpausing
    // alone can enable the body afterwards.
    EXPECT_TRUE(physics->IsPhysicsActive());
    EXPECT_FALSE(physics->GetBody()->IsEnabled());
    paused->SetPaused(false);
    EXPECT_TRUE(physics->GetBody()->IsEnabled());
}

TEST_F(PhysicsBehaviourTest, RestoringTheBehaviourSetsItsFlagsButLeavesTheBody)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(8, 8));
    auto physics = PhysicsOf(actor);
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    physics->SaveState(scope);

    physics->SetPhysicsActive(false);
    physics->RestoreState(scope);
    EXPECT_TRUE(physics->IsPhysicsActive());
    // The behaviour's own state holds its flags, and restoring it does not touch the body. The
    // body's enabled state comes back with the world's state, as the level snapshot test shows.
    EXPECT_FALSE(physics->GetBody()->IsEnabled());
}

TEST_F(PhysicsBehaviourTest, LevelSnapshotRestoresABodyInFlightAndTheBehavioursFlags)
{
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 640), b2Vec2(8, 8));
    auto physics = PhysicsOf(actor);
    physics->GetBody()->SetLinearVelocity(b2Vec2(2, 3));
    RunFrame();
    // Taken in mid-flight. The position and velocity are read right after it with no step between,
    // so they equal what was saved.
    Level().TakeSnapshot();
    b2Vec2 const position = physics->GetBody()->GetPosition();
    b2Vec2 const velocity = physics->GetBody()->GetLinearVelocity();

    for (int i = 0; i < 5; ++i) {
        RunFrame();
    }
    // Disables the body as well, so the restore has to undo both the flag and the disabled body,
    // on top of five frames of movement.
    physics->SetPhysicsActive(false);
    Level().RestoreSnapshot();

    EXPECT_TRUE(physics->IsPhysicsActive());
    EXPECT_TRUE(physics->GetBody()->IsEnabled());
    EXPECT_TRUE(physics->GetBody()->IsAwake());
    EXPECT_EQ(physics->GetBody()->GetPosition(), position);
    EXPECT_EQ(physics->GetBody()->GetLinearVelocity(), velocity);
}

TEST_F(PhysicsBehaviourTest, BoxGroupIsOneSolidKinematicBoxOverTheMatrix)
{
    // These are properties of the matrix and set the size of its cells. The body must ignore them
    // and cover the whole matrix: half sizes of 64 by 16 pixels give 1 by 0.25 m.
    PropertyMap const cells{{"actletWidth", "16"}, {"actletHeight", "16"}};
    auto matrix = Start<App::ActletMatrix>(App::ObjectType::ActletMatrix, "BoxGroupPhysicsBehaviour",
                                           b2Vec2(128, 64), b2Vec2(64, 16), {}, cells);
    auto group = PhysicsOf<App::BoxGroupPhysicsBehaviour>(matrix);
    ASSERT_NE(group, nullptr);
    b2Body* body = group->GetBody();
    EXPECT_EQ(body->GetType(), b2_kinematicBody);
    EXPECT_TRUE(body->IsFixedRotation());
    EXPECT_EQ(body->GetPosition(), b2Vec2(2, 1));
    b2Fixture const* fixture = group->GetFixture();
    EXPECT_FALSE(fixture->IsSensor());
    // The same category as a body with staticPosition set, although no such property is given
    // here.
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0003);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    b2AABB const extent = PhysicsTest::PolygonExtent(fixture);
    EXPECT_EQ(extent.lowerBound, b2Vec2(-1, -0.25f));
    EXPECT_EQ(extent.upperBound, b2Vec2(1, 0.25f));

    auto passable = Start<App::ActletMatrix>(App::ObjectType::ActletMatrix, "BoxGroupPhysicsBehaviour",
                                             b2Vec2(0, 0), b2Vec2(16, 16), {{"collidePlayer", "0"}}, cells);
    EXPECT_EQ(PhysicsOf<App::BoxGroupPhysicsBehaviour>(passable)->GetFixture()->GetFilterData().maskBits, 0xFFF7);
}

TEST_F(PhysicsBehaviourTest, BoxGroupBodyFollowsTheMatrixUnturnedAndStaysSolidWhenPaused)
{
    // The cells are given an angle of 30, which must not turn the body: it stays one upright box
    // over the matrix.
    PropertyMap const cells{{"actletWidth", "16"}, {"actletHeight", "16"}, {"actletAngle", "30"}};
    auto matrix = Start<App::ActletMatrix>(App::ObjectType::ActletMatrix, "BoxGroupPhysicsBehaviour",
                                           b2Vec2(0, 0), b2Vec2(32, 16), {}, cells);
    b2Body const* body = PhysicsOf<App::BoxGroupPhysicsBehaviour>(matrix)->GetBody();
    EXPECT_EQ(body->GetAngle(), 0.0f);

    matrix->SetPosition(b2Vec2(-64, 192));
    EXPECT_EQ(body->GetPosition(), b2Vec2(-1, 3));
    EXPECT_EQ(body->GetAngle(), 0.0f);

    matrix->SetPaused(true);
    // Unlike the box behaviour's body, this one stays enabled during a pause, so other bodies can
    // still collide with it.
    EXPECT_TRUE(body->IsEnabled());
    RunFrame();
    EXPECT_EQ(matrix->GetPosition(), b2Vec2(-64, 192));
}

} // namespace

TEST_F(PhysicsBehaviourTest, ShapesTooSmallOrInsideOutAreHeldAtTheSmallestBox2DTakesWithALogLine)
{
    // The shortest side a shape may have, in metres: twice the smallest half extent.
    float const smallest = 2.0f * App::PhysicsRect::MinimumHalfExtent * App::CollisionWorld::MetresPerPixel;
    struct Case {
        char const* behaviour;
        b2Vec2 halfSize;
        PropertyMap properties;
    };
    // An adjustTop of -20 puts the top at 8 - 20 = -12, below the bottom at -8. An adjustRight of
    // -16 brings the right edge to 8 - 16 = -8, where the unadjusted left edge is. The circle
    // takes its radius from the width, so a half width of 0 is enough to make it too small.
    Case const cases[] = {
        {"BoxPhysicsBehaviour", b2Vec2(0, 0), {}},
        {"BoxPhysicsBehaviour", b2Vec2(-8, 8), {}},                    // bounds given upper before lower
        {"BoxPhysicsBehaviour", b2Vec2(8, 8), {{"adjustTop", "-20"}}}, // adjusted inside out
        {"BoxPhysicsBehaviour", b2Vec2(8, 8), {{"adjustLeft", "nan"}, {"adjustRight", "-16"}}},
        {"BoxPhysicsBehaviour", b2Vec2(16, 16), {{"adjustTop", "-2147483648"}}}, // far inside out
        {"CirclePhysicsBehaviour", b2Vec2(0, 4), {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.behaviour + std::string(" ") + std::to_string(c.halfSize.x));
        // Google Test allows one capture of standard output at a time, so it is ended right after
        // the actor has started and before the next case begins another.
        testing::internal::CaptureStdout();
        auto actor = StartActor(c.behaviour, b2Vec2(64, 64), c.halfSize, c.properties);
        std::string const log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string(c.behaviour) + ": \"size\""), std::string::npos) << log;
        b2Fixture const* fixture = PhysicsOf(actor)->GetFixture();
        if (fixture->GetType() == b2Shape::e_circle) {
            EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, smallest / 2.0f);
        } else {
            b2AABB const extent = PhysicsTest::PolygonExtent(fixture);
            b2Vec2 const size = extent.upperBound - extent.lowerBound;
            // A lower limit rather than equality, because some cases collapse one axis and leave
            // the other at its full size. The 0.99 allows for rounding in the corner positions.
            EXPECT_GE(size.x, smallest * 0.99f);
            EXPECT_GE(size.y, smallest * 0.99f);
        }
    }
    // All the bodies made above are stepped together, since Box2D would fail on a degenerate shape
    // while colliding or solving and not necessarily when it is created.
    for (int frame = 0; frame < 10; ++frame) {
        RunFrame();
    }
}

// An adjustment that moves a small body's centre far off its owner: Box2D's
// inertia about the origin would cancel to nothing (and Box2D asserts), so
// the centre is held within 256 half sides, with a log line.
TEST_F(PhysicsBehaviourTest, AdjustmentsThatMoveTheCentreFarOffAreHeldWithALogLine)
{
    for (char const* behaviour : {"CirclePhysicsBehaviour", "BoxPhysicsBehaviour"}) {
        SCOPED_TRACE(behaviour);
        testing::internal::CaptureStdout();
        // Opposite edges move by the same amount, so the adjustments ask for a shifted box and not
        // for a larger one.
        auto actor = StartActor(behaviour, b2Vec2(64, 64), b2Vec2(16, 16),
                                {{"adjustLeft", "inf"}, {"adjustRight", "inf"}, {"adjustTop", "-1e30"},
                                 {"adjustBottom", "-1e30"}, {"density", "1"}});
        std::string const log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string(behaviour) + ": \"adjust\""), std::string::npos) << log;
        b2Body const* body = PhysicsOf(actor)->GetBody();
        EXPECT_GT(body->GetInertia(), 0.0f);
        b2Vec2 const centre = App::CollisionWorld::PixelsPerMetre * body->GetLocalCenter();
        // The limit is 256 half sides of 16 pixels, so 4096 pixels or 64 m. The sign follows the
        // direction of the adjustment: right for x and down for y.
        EXPECT_FLOAT_EQ(centre.x, 256.0f * 16.0f);
        EXPECT_FLOAT_EQ(centre.y, -256.0f * 16.0f);
    }
}

TEST_F(PhysicsBehaviourTest, MaterialsBox2DCannotTakeAreHeldAtTheNearestSafeValueWithALogLine)
{
    testing::internal::CaptureStdout();
    // One value below its range, one that is not a number and one above its range. The first goes
    // to the lower limit 0, the last to the upper limit 1000, and the friction falls back to its
    // default of 0.2, as it has no nearest limit.
    auto actor = StartActor("BoxPhysicsBehaviour", b2Vec2(0, 0), b2Vec2(16, 16),
                            {{"density", "-3"}, {"friction", "nan"}, {"restitution", "inf"}});
    std::string const log = testing::internal::GetCapturedStdout();
    b2Fixture const* fixture = PhysicsOf(actor)->GetFixture();
    EXPECT_EQ(fixture->GetDensity(), 0.0f);
    EXPECT_EQ(fixture->GetFriction(), 0.2f);
    EXPECT_EQ(fixture->GetRestitution(), 1000.0f);
    // The log line names the object's id and the behaviour, so the bad property can be traced to
    // its owner.
    std::string const object = "Object " + std::to_string(actor->GetId()) + ", BoxPhysicsBehaviour: ";
    for (char const* line : {"\"density\" is -3, outside 0..1e+06; using 0.", "\"friction\" is not a number; using 0.2.",
                             "\"restitution\" is inf, outside 0..1000; using 1000."}) {
        EXPECT_NE(log.find(object + line), std::string::npos) << line << "\n" << log;
    }
    // Shows that Box2D can step a body with the replaced values, including a density of zero on a
    // dynamic body.
    for (int frame = 0; frame < 10; ++frame) {
        RunFrame();
    }
}
