/*
 * Checks how a physics object ties itself to a Box2D body, passes step and contact events to its
 * listeners, saves and restores its body's state, and keeps count of the force and torque applied
 * to it. The fixture gives each test a fresh world, event log and save scope. Recording objects
 * and listeners append to that one log, so its order shows who heard an event first. Bodies come
 * from AddBox, and a log that already holds setup events is cleared before the event under test.
 */
#include "PhysicsFixtures.h"

#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

using App::CollisionWorld;
using App::PhysicsObject;
using PhysicsTest::AddBox;
using PhysicsTest::EventLog;
using PhysicsTest::Frame;
using PhysicsTest::RecordingListener;
using PhysicsTest::RecordingObject;
namespace Keys = ZUtil::Keys;

namespace {

class PhysicsObjectTest : public ::testing::Test {
protected:
    // Objects made inside a test body are destroyed before the fixture's members, so the world
    // still exists when they go.
    CollisionWorld world{nullptr};
    EventLog log;
    App::SaveState state;
    // The scope keeps the address of the state, so the state has to be declared before it.
    App::SaveStateScope scope{&state, App::SaveState::RootScope};
};

// The message has to match in full. An action that throws nothing is reported as a failure, and an
// exception of another type passes through to the test framework, which fails the test as well.
void ExpectInvalidOperation(std::function<void()> const& action, std::string const& message)
{
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (ZUtil::InvalidOperationException const& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST_F(PhysicsObjectTest, AttachAndDetachRefuseAMismatchedBody)
{
    PhysicsObject object(1);
    PhysicsObject other(2);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    b2Body* otherBody = AddBox(world, &other, b2Vec2(5, 0), b2Vec2(1, 1));

    ExpectInvalidOperation([&] { object.AttachBody(otherBody); }, "A PhysicsObject can have only one body.");
    ExpectInvalidOperation([&] { object.DetachBody(otherBody); },
                           "Detached body does not match previously attached body.");
    // Both refused calls must leave the first link as it was.
    EXPECT_EQ(object.GetBody(), body);

    object.DetachBody(body);
    EXPECT_EQ(object.GetBody(), nullptr);
    // Detaching cuts the link but does not destroy the body, so both boxes are still in the world.
    // With nothing attached now, even the object's former body counts as a mismatch.
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 2);
    ExpectInvalidOperation([&] { object.DetachBody(body); },
                           "Detached body does not match previously attached body.");
    EXPECT_EQ(CollisionWorld::GetPhysicsObject(body), nullptr) << "a detached body no longer leads to its object";
}

TEST_F(PhysicsObjectTest, ListenersHearEveryEventAfterTheObjectsOwnHookFirstRegisteredFirst)
{
    RecordingObject object(1, "object", &log);
    RecordingListener first("first", &log);
    RecordingListener second("second", &log);
    object.AddListener(&first);
    object.AddListener(&second);
    EXPECT_EQ(first.GetSource(), &object);

    // The name is the ending expected in the log: a side flag of false gives ":B" and true gives
    // ":A". The contact can be null because the recorders do not read it.
    struct Event {
        std::string name;
        std::function<void()> fire;
    };
    Event const events[] = {
        {"pre", [&] { object.PreStep(Frame(1)); }},
        {"post", [&] { object.PostStep(Frame(1)); }},
        {"begin:B", [&] { object.BeginContact(false, nullptr); }},
        {"end:A", [&] { object.EndContact(true, nullptr); }},
        {"presolve:B", [&] { object.PreSolve(false, nullptr); }},
        {"postsolve:A", [&] { object.PostSolve(true, nullptr); }},
    };
    for (Event const& event : events) {
        // Without clearing, entries of the previous event would spoil the comparison with exactly
        // three.
        log.clear();
        event.fire();
        EXPECT_EQ(log, (EventLog{"object." + event.name, "first." + event.name, "second." + event.name}));
    }
}

TEST_F(PhysicsObjectTest, RemovingAListenerStopsItsEventsAndUnknownListenersAreIgnored)
{
    RecordingObject object(1, "object", &log);
    RecordingListener kept("kept", &log);
    RecordingListener stranger("stranger", &log);
    object.AddListener(&kept);
    {
        // Goes out of scope while still registered. Its destruction has to take it off the
        // object's list, or the PostStep below would call a listener that no longer exists.
        RecordingListener shortLived("shortLived", &log);
        object.AddListener(&shortLived);
    }
    object.RemoveListener(&stranger);

    object.PostStep(Frame(1));
    EXPECT_EQ(log, (EventLog{"object.post", "kept.post"}));
}

TEST_F(PhysicsObjectTest, RemovedListenerForgetsItsSourceSoItMayOutliveItAndJoinAnother)
{
    RecordingListener listener("listener", &log);
    RecordingListener elsewhere("elsewhere", &log);
    PhysicsObject other(3);
    other.AddListener(&elsewhere);
    {
        PhysicsObject source(1);
        source.AddListener(&listener);
        source.RemoveListener(&listener);
        // This listener belongs to the other object, so the call must not clear its source.
        source.RemoveListener(&elsewhere);
        EXPECT_EQ(listener.GetSource(), nullptr);
        EXPECT_EQ(elsewhere.GetSource(), &other) << "removing a listener of another object changes nothing";
    }
    // The first source is already gone here. A listener that still had a source would be refused,
    // so joining a new object also shows that the removal cleared it.
    PhysicsObject next(2);
    EXPECT_NO_THROW(next.AddListener(&listener));
    EXPECT_EQ(listener.GetSource(), &next);
}

TEST_F(PhysicsObjectTest, ListenerOfADestroyedSourceIsLeftWithoutOne)
{
    RecordingListener listener("listener", &log);
    {
        PhysicsObject object(1);
        object.AddListener(&listener);
    }
    // No RemoveListener was called: the object's own destruction has to clear the source, or the
    // next registration would be refused.
    EXPECT_EQ(listener.GetSource(), nullptr);
    PhysicsObject next(2);
    EXPECT_NO_THROW(next.AddListener(&listener));
}

TEST_F(PhysicsObjectTest, SecondRegistrationOfAListenerIsRefusedAndLeavesTheListAlone)
{
    RecordingObject first(1, "first", &log);
    RecordingObject second(2, "second", &log);
    RecordingListener listener("listener", &log);
    first.AddListener(&listener);

    EXPECT_THROW(second.AddListener(&listener), ZUtil::InvalidOperationException);
    EXPECT_THROW(first.AddListener(&listener), ZUtil::InvalidOperationException);
    // The second object logs only itself, so the refused listener did not join it. The first logs
    // the listener once, so registering it again did not double it.
    second.PreStep(Frame(1));
    first.PreStep(Frame(1));
    EXPECT_EQ(log, (EventLog{"second.pre", "first.pre", "listener.pre"}));
}

TEST_F(PhysicsObjectTest, DestroyingAnObjectEndsItsContactsForItsListenersAndTheOtherBody)
{
    RecordingObject ground(1, "ground", &log);
    AddBox(world, &ground, b2Vec2(0, 0), b2Vec2(5, 1), b2_staticBody);
    auto crate = std::make_unique<RecordingObject>(2, "crate", &log);
    RecordingListener watcher("watcher", &log);
    crate->AddListener(&watcher);
    // The crate's lower edge is at 1.9 - 1 = 0.9 and the ground's top at 0 + 1 = 1, so they
    // overlap by 0.1 and one step is enough to begin the contact.
    AddBox(world, crate.get(), b2Vec2(0, 1.9f), b2Vec2(1, 1));
    world.Step(Frame(1));
    log.clear();

    // The crate's own hook leaves no entry: RecordingObject has no destructor body, so its
    // overrides are already gone when the base class ends the contact. That leaves one entry from
    // the ground and one from the watcher.
    crate.reset();

    ASSERT_EQ(log.size(), 2u);
    // Neither the order of the two entries nor the side flag is fixed, so just the names are
    // checked.
    EXPECT_TRUE(log[0].starts_with("ground.end:") || log[1].starts_with("ground.end:"));
    EXPECT_TRUE(log[0].starts_with("watcher.end:") || log[1].starts_with("watcher.end:"));
    EXPECT_EQ(watcher.GetSource(), nullptr);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 1);
}

TEST_F(PhysicsObjectTest, SaveAndRestoreNeedABodyAndEveryKey)
{
    PhysicsObject bodiless(1);
    EXPECT_THROW(bodiless.SaveState(scope), ZUtil::SerializationException);
    EXPECT_THROW(bodiless.RestoreState(scope), ZUtil::SerializationException);

    PhysicsObject object(2);
    AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    // The body is there but nothing has been saved yet, so reading a missing key throws.
    EXPECT_THROW(object.RestoreState(scope), std::bad_variant_access);
    object.SaveState(scope);
    // Stores an int where the angle is read as a float; a wrong type is refused just like a
    // missing key.
    scope.Set(Keys::angl, 1);
    EXPECT_THROW(object.RestoreState(scope), std::bad_variant_access);
}

TEST_F(PhysicsObjectTest, SaveWritesTheBodysStateUnderItsKeys)
{
    PhysicsObject object(1);
    b2Body* body = AddBox(world, &object, b2Vec2(2, 3), b2Vec2(1, 1));
    body->SetTransform(b2Vec2(2, 3), 0.5f);
    body->SetLinearVelocity(b2Vec2(-1, 1));
    body->SetAngularVelocity(0.25f);
    body->SetGravityScale(0.0f);
    body->SetEnabled(false);
    // No step runs between this and the save, so the torque is still accumulated when it is
    // written.
    object.ApplyTorque(3.0f, true);

    object.SaveState(scope);

    // Box2D numbers its body types 0 static, 1 kinematic and 2 dynamic, and the type is saved as
    // that int.
    EXPECT_EQ(scope.Get<int>(Keys::type), 2);
    EXPECT_FALSE(scope.Get<bool>(Keys::actd));
    EXPECT_EQ(scope.Get<b2Vec2>(Keys::pos).y, 3.0f);
    EXPECT_EQ(scope.Get<float>(Keys::angl), 0.5f);
    EXPECT_EQ(scope.Get<b2Vec2>(Keys::lVel).x, -1.0f);
    EXPECT_EQ(scope.Get<float>(Keys::aVel), 0.25f);
    EXPECT_EQ(scope.Get<float>(Keys::grvt), 0.0f);
    EXPECT_EQ(scope.Get<b2Vec2>(Keys::forc).x, 0.0f);
    EXPECT_EQ(scope.Get<float>(Keys::torq), 3.0f);
}

TEST_F(PhysicsObjectTest, RestoringAStaticTypeIgnoresSavedVelocitiesAndForce)
{
    PhysicsObject object(1);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    object.SaveState(scope);
    // Starts from a complete save of a dynamic body, then turns the type to static (0) and adds
    // motion that a static body cannot have.
    scope.Set(Keys::type, 0);
    scope.Set(Keys::lVel, b2Vec2(5, 5));
    scope.Set(Keys::aVel, 2.0f);
    scope.Set(Keys::forc, b2Vec2(100, 0));

    object.RestoreState(scope);

    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(object.GetAppliedForce().x, 0.0f);
}

TEST_F(PhysicsObjectTest, RestoringASleepingRestingDynamicBodyWakesIt)
{
    PhysicsObject object(1);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    // Box2D's velocity setters wake a body just for a non-zero velocity, so putting back a
    // velocity of zero would leave this one asleep.
    body->SetAwake(false);
    object.SaveState(scope);

    object.RestoreState(scope);

    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(body->GetLinearVelocity().Length(), 0.0f);
}

TEST_F(PhysicsObjectTest, AppliedForceIsRecordedAsTheBodyAccumulatesItUntilTheStepClearsIt)
{
    PhysicsObject object(1);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    PhysicsObject anchor(2);
    AddBox(world, &anchor, b2Vec2(9, 0), b2Vec2(1, 1), b2_staticBody);

    anchor.ApplyForceToCenter(b2Vec2(1, 0), true);
    body->SetAwake(false);
    object.ApplyForceToCenter(b2Vec2(1, 0), false);
    EXPECT_EQ(object.GetAppliedForce().x, 0.0f) << "a sleeping body ignores a force that does not wake it";
    EXPECT_EQ(anchor.GetAppliedForce().x, 0.0f) << "a static body takes no force";

    // This call wakes the body, so the next two take effect although they pass false for waking.
    // The force (0, 4) at (1, 0) turns the body about its centre (0, 0) by 1 * 4 - 0 * 0 = 4, and
    // the torque of 1 makes 5.
    object.ApplyForceToCenter(b2Vec2(2, 0), true);
    object.ApplyForce(b2Vec2(0, 4), b2Vec2(1, 0), false);
    object.ApplyTorque(1.0f, false);
    EXPECT_EQ(object.GetAppliedForce().x, 2.0f);
    EXPECT_EQ(object.GetAppliedForce().y, 4.0f);
    EXPECT_EQ(object.GetAppliedTorque(), 5.0f);

    // Box2D clears a body's forces at the end of a step, and the object's record has to go back to
    // zero with them.
    world.Step(Frame(1));
    EXPECT_EQ(object.GetAppliedForce().Length(), 0.0f);
    EXPECT_EQ(object.GetAppliedTorque(), 0.0f);
}

} // namespace
