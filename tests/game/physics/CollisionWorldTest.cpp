/*
 * Drives a collision world through single frames and checks what comes out: the order of hooks,
 * world steps, queued callbacks and contact events, the link between a physics object and its
 * Box2D body, and saving and restoring body state. The recording objects and listeners append
 * strings such as "older.pre" to one shared log, so most ordering checks are comparisons of that
 * log with an expected list. A frame is split into sub-steps, and in each one the pre hooks run,
 * Box2D steps, the post hooks run, and the waiting callbacks follow. Bodies have to be added
 * through the world before stepping, and the log must outlive the objects that write to it.
 */
#include "PhysicsFixtures.h"

#include "util/Exceptions.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using App::CollisionWorld;
using App::PhysicsObject;
using PhysicsTest::AddBox;
using PhysicsTest::EventLog;
using PhysicsTest::Frame;
using PhysicsTest::RecordingListener;
using PhysicsTest::RecordingObject;

namespace {

// Logs the time step each hook receives and where its body was at the time.
class StepProbe : public PhysicsObject {
public:
    explicit StepProbe(std::uint64_t id) : PhysicsObject(id) {}

    // Holds pre and post entries interleaved, two for each sub-step, so a frame of two sub-steps
    // leaves four.
    std::vector<ZUtil::TimeStep> steps;
    // Index i is the body's height just ahead of sub-step i, and the same index in heightsAfter is
    // its height once that sub-step is done.
    std::vector<float> heightsBefore;
    std::vector<float> heightsAfter;

protected:
    void OnPreStep(ZUtil::TimeStep const& step) override
    {
        steps.push_back(step);
        heightsBefore.push_back(GetBody()->GetPosition().y);
    }
    void OnPostStep(ZUtil::TimeStep const& step) override
    {
        steps.push_back(step);
        heightsAfter.push_back(GetBody()->GetPosition().y);
    }
};

// The log with the side flags dropped, for tests where Box2D's choice of
// fixture A does not matter.
EventLog WithoutSides(EventLog log)
{
    // The log came in by value, so the caller's copy keeps its flags. An entry "ground.begin:A"
    // becomes "ground.begin", while "ground.post" has no flag and stays whole.
    for (std::string& entry : log) {
        if (entry.ends_with(":A") || entry.ends_with(":B")) {
            entry.resize(entry.size() - 2);
        }
    }
    return log;
}

// Gives the position of the first match, or log.size() when the entry is missing. A missing entry
// therefore sorts after all real ones, and an EXPECT_LT with it on the left fails as it should.
std::size_t IndexOf(EventLog const& log, std::string const& entry)
{
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

TEST(CollisionWorld, GravityIsThePixelGravityInMetres)
{
    CollisionWorld world(nullptr);
    EXPECT_EQ(world.GetWorld()->GetGravity().x, 0.0f);
    // With 64 pixels to the metre this is 500 pixels per second squared downwards: -500 / 64 =
    // -7.8125. Binary floats hold that value exactly, which is why plain equality works.
    EXPECT_EQ(world.GetWorld()->GetGravity().y, -7.8125f);
}

TEST(CollisionWorld, CreateBodyMakesTheObjectTheBodysUserDataAndAttachesIt)
{
    CollisionWorld world(nullptr);
    PhysicsObject object(7);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    EXPECT_EQ(object.GetBody(), body);
    EXPECT_EQ(CollisionWorld::GetPhysicsObject(body), &object);
}

TEST(CollisionWorld, CreateBodyRefusedByItsObjectLeavesNoBodyBehind)
{
    CollisionWorld world(nullptr);
    auto object = std::make_unique<PhysicsObject>(7);
    b2Body* body = AddBox(world, object.get(), b2Vec2(0, 0), b2Vec2(1, 1));

    // The object already has a body, so the second request throws. The count of 1 below shows that
    // the failed call left no extra body in the Box2D world, and the first body stays attached.
    EXPECT_THROW(world.CreateBody(object.get(), b2BodyDef()), ZUtil::InvalidOperationException);
    EXPECT_EQ(object->GetBody(), body);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 1);

    // No body is left pointing at the object once it is gone.
    object.reset();
    // Destroying the object takes its body out of the world too.
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 0);
    // A step visits the bodies that remain and calls their objects' hooks, so a body still
    // pointing at the destroyed object would be found here.
    world.Step(Frame(1));
}

TEST(CollisionWorld, SubStepRunsPreHooksThenWorldStepThenPostHooksThenCallbacks)
{
    CollisionWorld world(nullptr);
    EventLog log;
    RecordingObject older(1, "older", &log);
    RecordingObject newer(2, "newer", &log);
    AddBox(world, &older, b2Vec2(0, 0), b2Vec2(1, 1));
    AddBox(world, &newer, b2Vec2(5, 0), b2Vec2(1, 1));
    world.AddPostStepCallback([&](ZUtil::TimeStep const&) { log.push_back("callback"); });

    world.Step(Frame(1));

    // Box2D lists the newest body first.
    EXPECT_EQ(log, (EventLog{"newer.pre", "older.pre", "newer.post", "older.post", "callback"}));
}

TEST(CollisionWorld, EveryHookOfAFrameGetsTheSameOneStepTimeStepAndTheWorldStepsBetweenPreAndPost)
{
    CollisionWorld world(nullptr);
    StepProbe probe(1);
    AddBox(world, &probe, b2Vec2(0, 10), b2Vec2(1, 1));
    std::vector<ZUtil::TimeStep> callbackSteps;
    world.AddPostStepCallback([&](ZUtil::TimeStep const& step) { callbackSteps.push_back(step); });

    // Two sub-steps of 0.02 s within a frame that really lasted 0.05 s. Hooks see a step count of
    // 1, because they are called per sub-step and would otherwise advance their own state twice
    // over.
    world.Step(ZUtil::TimeStep(2, 0.05f, 0.02f));

    // Two sub-steps times two hooks.
    ASSERT_EQ(probe.steps.size(), 4u);
    for (ZUtil::TimeStep const& step : probe.steps) {
        EXPECT_EQ(step.GetStepCount(), 1);
        EXPECT_EQ(step.GetStepDelta(), 0.02f);
        EXPECT_EQ(step.GetRealDelta(), 0.05f);
    }
    // The callback was queued once and runs once, although the frame has two sub-steps.
    ASSERT_EQ(callbackSteps.size(), 1u);
    EXPECT_EQ(callbackSteps[0].GetStepCount(), 1);
    ASSERT_EQ(probe.heightsAfter.size(), 2u);
    EXPECT_LT(probe.heightsAfter[0], probe.heightsBefore[0]);
    // Nothing moves the body between the post hook of one sub-step and the pre hook of the next,
    // so the two heights are exactly equal. The checks on either side show that gravity acts
    // between pre and post.
    EXPECT_EQ(probe.heightsBefore[1], probe.heightsAfter[0]);
    EXPECT_LT(probe.heightsAfter[1], probe.heightsBefore[1]);
}

TEST(CollisionWorld, FrameWithoutStepsRunsNothingAndCallbacksWaitForTheNextSteppedFrame)
{
    CollisionWorld world(nullptr);
    EventLog log;
    RecordingObject object(1, "object", &log);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 10), b2Vec2(1, 1));
    world.AddPostStepCallback([&](ZUtil::TimeStep const&) { log.push_back("callback"); });

    // A step count of zero: no hook runs, the body stays put, and the callback remains queued
    // instead of being dropped.
    world.Step(ZUtil::TimeStep(0, 1.0f / 60.0f, 1.0f / 60.0f));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(body->GetPosition().y, 10.0f);

    world.Step(Frame(2));
    // The waiting callback runs after the first of the two sub-steps, not at the end of the frame,
    // and is gone by the second.
    EXPECT_EQ(log, (EventLog{"object.pre", "object.post", "callback", "object.pre", "object.post"}));
}

TEST(CollisionWorld, EmptyCallbackIsSkipped)
{
    CollisionWorld world(nullptr);
    int calls = 0;
    // A default-constructed callback has no target to call. It must not stop the one queued behind
    // it from running.
    world.AddPostStepCallback(CollisionWorld::PostStepCallback());
    world.AddPostStepCallback([&](ZUtil::TimeStep const&) { ++calls; });
    world.Step(Frame(1));
    EXPECT_EQ(calls, 1);
}

TEST(CollisionWorld, CallbackQueuedByACallbackRunsAfterTheFollowingSubStep)
{
    CollisionWorld world(nullptr);
    EventLog log;
    RecordingObject object(1, "object", &log);
    AddBox(world, &object, b2Vec2(0, 10), b2Vec2(1, 1));
    // The inner callback joins the queue while the queue is being worked through. If the world
    // kept going until the queue was empty, "second" would follow "first" directly; the expected
    // log has a whole sub-step between them.
    world.AddPostStepCallback([&](ZUtil::TimeStep const&) {
        log.push_back("first");
        world.AddPostStepCallback([&](ZUtil::TimeStep const&) { log.push_back("second"); });
    });

    world.Step(Frame(2));
    EXPECT_EQ(log, (EventLog{"object.pre", "object.post", "first", "object.pre", "object.post", "second"}));
}

// An object that, on touching anything, queues the removal of the body it touched.
class Remover : public RecordingObject {
public:
    // Takes the address of the owning pointer, not of the crate, because the ground is built
    // before the crate exists.
    Remover(CollisionWorld& world, EventLog* log, std::unique_ptr<RecordingObject>* victim)
        : RecordingObject(1, "ground", log), m_World(world), m_Victim(victim) {}

protected:
    void OnBeginContact(bool side, b2Contact* contact) override
    {
        RecordingObject::OnBeginContact(side, contact);
        // Box2D locks its world while it reports contacts, and a body cannot be destroyed then.
        // Queuing the removal moves it to after the sub-step, when the lock is off.
        m_World.AddPostStepCallback([this](ZUtil::TimeStep const&) {
            Write("callback");
            m_Victim->reset();
        });
    }

private:
    CollisionWorld& m_World;
    std::unique_ptr<RecordingObject>* m_Victim;
};

TEST(CollisionWorld, CallbackQueuedFromAContactRunsOnceAfterItsSubStepAndMayDestroyBodies)
{
    CollisionWorld world(nullptr);
    EventLog log;
    std::unique_ptr<RecordingObject> crate;
    Remover ground(world, &log, &crate);
    AddBox(world, &ground, b2Vec2(0, 0), b2Vec2(5, 1), b2_staticBody);
    crate = std::make_unique<RecordingObject>(2, "crate", &log);
    // The ground's top is at y = 1 and the crate's bottom at 1.9 - 1 = 0.9, so they overlap and
    // the contact begins in the first sub-step.
    AddBox(world, crate.get(), b2Vec2(0, 1.9f), b2Vec2(1, 1));

    world.Step(Frame(2));
    log = WithoutSides(log);

    EXPECT_EQ(crate, nullptr);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ground.callback"), 1);
    std::size_t const callback = IndexOf(log, "ground.callback");
    EXPECT_LT(IndexOf(log, "ground.begin"), IndexOf(log, "ground.post"));
    // The callback comes directly after the ground's post hook, in the same sub-step as the
    // contact that queued it.
    EXPECT_EQ(IndexOf(log, "ground.post") + 1, callback);
    // The crate's destruction ended the contact; the second sub-step saw only the ground.
    EXPECT_EQ(EventLog(log.begin() + static_cast<long>(callback) + 1, log.end()),
              (EventLog{"ground.end", "ground.pre", "ground.post"}));
}

// Records its contact events only when the side flag really names its own fixture.
class SideCheckingObject : public RecordingObject {
public:
    using RecordingObject::RecordingObject;

protected:
    void OnBeginContact(bool side, b2Contact* contact) override
    {
        // A true side flag means that the receiver owns fixture A, and a false one fixture B.
        b2Fixture* own = side ? contact->GetFixtureA() : contact->GetFixtureB();
        Write(own->GetBody() == GetBody() ? "begin:" + PhysicsTest::SideName(side) : "begin:wrong side");
    }
};

TEST(CollisionWorld, ContactReachesFixtureAsObjectAndListenersFirstThenFixtureBs)
{
    CollisionWorld world(nullptr);
    EventLog log;
    SideCheckingObject left(1, "left", &log);
    SideCheckingObject right(2, "right", &log);
    RecordingListener leftListener("leftListener", &log);
    RecordingListener rightListener("rightListener", &log);
    left.AddListener(&leftListener);
    right.AddListener(&rightListener);
    AddBox(world, &left, b2Vec2(0, 0), b2Vec2(1, 1), b2_staticBody);
    // The left box reaches x = 1 and the right one starts at 1.5 - 1 = 0.5, so they touch at once.
    AddBox(world, &right, b2Vec2(1.5f, 0), b2Vec2(1, 1));

    world.Step(Frame(1));
    // Disabling a body makes Box2D destroy its contacts, which produces the "end" events without
    // another step.
    right.GetBody()->SetEnabled(false);

    for (std::string const event : {"begin", "presolve", "postsolve", "end"}) {
        EventLog heard;
        std::copy_if(log.begin(), log.end(), std::back_inserter(heard), [&](std::string const& entry) {
            return entry.find("." + event + ":") != std::string::npos;
        });
        // Two objects and two listeners hear each event once.
        ASSERT_EQ(heard.size(), 4u) << event;
        // Which body supplies fixture A is Box2D's choice, so the first entry decides which of the
        // two mirrored orders to expect.
        bool const leftIsA = heard[0] == "left." + event + ":A";
        EventLog const expected =
            leftIsA ? EventLog{"left." + event + ":A", "leftListener." + event + ":A", "right." + event + ":B",
                               "rightListener." + event + ":B"}
                    : EventLog{"right." + event + ":A", "rightListener." + event + ":A", "left." + event + ":B",
                               "leftListener." + event + ":B"};
        EXPECT_EQ(heard, expected) << event;
    }
}

TEST(CollisionWorld, ContactWithABodyThatHasNoPhysicsObjectReachesOnlyTheOtherObject)
{
    CollisionWorld world(nullptr);
    EventLog log;
    SideCheckingObject crate(1, "crate", &log);
    AddBox(world, nullptr, b2Vec2(0, 0), b2Vec2(5, 1), b2_staticBody);
    AddBox(world, &crate, b2Vec2(0, 1.9f), b2Vec2(1, 1));

    world.Step(Frame(1));

    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](std::string const& entry) { return entry.starts_with("crate.begin:"); }),
              1);
    // The count above accepts any "crate.begin:" entry, so this rules out that the one counted was
    // the wrong-side form. An index equal to the size means not found.
    EXPECT_EQ(IndexOf(log, "crate.begin:wrong side"), log.size());
}

// Copies the values out of a body, so a snapshot stays as it was while the body moves on.
struct BodySnapshot {
    b2Vec2 position;
    float angle;
    b2Vec2 linearVelocity;
    float angularVelocity;
    bool awake;
    bool enabled;

    explicit BodySnapshot(b2Body const* body)
        : position(body->GetPosition()),
          angle(body->GetAngle()),
          linearVelocity(body->GetLinearVelocity()),
          angularVelocity(body->GetAngularVelocity()),
          awake(body->IsAwake()),
          enabled(body->IsEnabled())
    {
    }
};

// Compares floats exactly, on purpose: a restored body has to continue just as the saved one did,
// and a tolerance would hide small drift.
void ExpectSame(BodySnapshot const& actual, BodySnapshot const& expected)
{
    EXPECT_EQ(actual.position.x, expected.position.x);
    EXPECT_EQ(actual.position.y, expected.position.y);
    EXPECT_EQ(actual.angle, expected.angle);
    EXPECT_EQ(actual.linearVelocity.x, expected.linearVelocity.x);
    EXPECT_EQ(actual.linearVelocity.y, expected.linearVelocity.y);
    EXPECT_EQ(actual.angularVelocity, expected.angularVelocity);
    EXPECT_EQ(actual.awake, expected.awake);
    EXPECT_EQ(actual.enabled, expected.enabled);
}

TEST(CollisionWorld, SaveAndRestoreRoundTripAMovingBodyAndItsPendingForce)
{
    CollisionWorld world(nullptr);
    PhysicsObject object(42);
    b2Body* body = AddBox(world, &object, b2Vec2(1, 10), b2Vec2(0.5f, 0.5f));
    body->SetLinearVelocity(b2Vec2(3, 4));
    body->SetAngularVelocity(2);
    world.Step(Frame(3));

    // The force is applied above the body's centre, so it turns the body as well as pushing it. It
    // has not been stepped yet, so it exists only as a pending force when the state is saved.
    object.ApplyForce(b2Vec2(20, 0), body->GetWorldPoint(b2Vec2(0, 0.5f)), true);
    App::SaveState state;
    App::SaveStateScope root(&state, App::SaveState::RootScope);
    world.SaveState(root);
    BodySnapshot const saved(body);
    world.Step(Frame(1));
    // The reference for the end of the test: the saved state plus one frame, with the pending
    // force used up.
    BodySnapshot const oneFrameOn(body);

    world.Step(Frame(5));
    // Putting a body to sleep makes Box2D zero its velocities and forces, so the restore has to
    // bring back all of them and wake the body.
    body->SetAwake(false);
    world.RestoreState(root);
    ExpectSame(BodySnapshot(body), saved);
    // Matches the reference only if the pending force and torque came back; position and velocity
    // alone would give a different result.
    world.Step(Frame(1));
    ExpectSame(BodySnapshot(body), oneFrameOn);
}

TEST(CollisionWorld, RestoreLeavesABodyWhoseObjectCameAfterTheSave)
{
    CollisionWorld world(nullptr);
    PhysicsObject early(1);
    AddBox(world, &early, b2Vec2(0, 10), b2Vec2(1, 1));
    App::SaveState state;
    App::SaveStateScope root(&state, App::SaveState::RootScope);
    world.SaveState(root);

    PhysicsObject late(2);
    b2Body* lateBody = AddBox(world, &late, b2Vec2(5, 10), b2Vec2(1, 1));
    world.Step(Frame(10));
    BodySnapshot const before(lateBody);

    // The saved state has no entry for the late object. Its body is passed over, while the early
    // one goes back to y = 10.
    EXPECT_NO_THROW(world.RestoreState(root));
    ExpectSame(BodySnapshot(lateBody), before);
    EXPECT_EQ(early.GetBody()->GetPosition().y, 10.0f);
}

TEST(CollisionWorld, ObjectsThatOutliveTheWorldLoseTheirBodiesSafely)
{
    auto object = std::make_unique<PhysicsObject>(1);
    {
        CollisionWorld world(nullptr);
        AddBox(world, object.get(), b2Vec2(0, 0), b2Vec2(1, 1));
    }
    // The world's destruction cleared the object's body pointer, so destroying the object
    // afterwards has no body left to remove.
    EXPECT_EQ(object->GetBody(), nullptr);
    object.reset();
}

} // namespace
